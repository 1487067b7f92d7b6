#!/bin/sh
# Builds the Debian package from build/, installs it with apt and tries the installed Zarvel
# as a user would, with the build folder moved out of the way: a listing and extractions from
# the command line, the window under Xvfb started through its menu entry with an archive whose
# path holds blanks, the menu entry and AppStream data, "Open with" for ARJ, the MIME kinds
# the system lacked, the manual page and lintian. Nothing may be written beside the installed
# program. Needs root (apt) and the packages of scripts/deps.sh.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)

fail() {
    echo "package-test: $*" >&2
    exit 1
}

cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build -j"$(nproc)"
rm -f build/zarvel_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/zarvel_*.deb)
echo "package-test: $deb"
dpkg-deb --field "$deb" Depends
lintian --fail-on error "$deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "./$deb" >/dev/null

work=$(mktemp -d)
away="$root/build.away.$$"
xvfb=
cleanup() {
    status=$?
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    [ -d "$away" ] && mv "$away" "$root/build"
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT INT TERM
mv "$root/build" "$away"

# A fresh user: the per-user folder is where the archiver's links and the help file go.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8 TZ=UTC
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$work"
[ "$(command -v zarvel32)" = /usr/bin/zarvel32 ] || fail "zarvel32 is not the installed one"
beside() { ls -A /usr/bin /usr/lib/zarvel /usr/share/zarvel; }
before=$(beside)

# Archives in a folder whose name holds blanks.
mkdir -p "src files/docs" "arc dir"
printf 'first file\n' >"src files/readme.txt"
seq 1 2000 >"src files/docs/numbers.txt"
(cd "src files" && arj a -r -y "../arc dir/my samples.arj" "readme.txt" docs >/dev/null)
(cd "src files" && zip -q -r "../arc dir/my samples.zip" "readme.txt" docs)

zarvel32 --list "arc dir/my samples.arj" >list.txt || fail "--list failed"
grep -q "numbers.txt" list.txt && grep -qi "readme.txt" list.txt || fail "--list shows: $(cat list.txt)"
for kind in arj zip; do
    zarvel32 --extract-to "out $kind" --include-path "arc dir/my samples.$kind" || fail "--extract-to $kind failed"
    cmp "src files/docs/numbers.txt" "out $kind/docs/numbers.txt" || fail "$kind: numbers.txt differs"
    cmp "src files/readme.txt" "out $kind/readme.txt" || fail "$kind: readme.txt differs"
done

# The window, started as a file manager starts it: through the menu entry, one path.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 20); do [ -s "$work/display" ] && break; sleep 1; done
export DISPLAY=":$(cat "$work/display")"
gio launch /usr/share/applications/com.corvane.Zarvel.desktop "$work/arc dir/my samples.arj" \
    >/dev/null 2>&1 || fail "gio launch failed"
window=
for _ in $(seq 1 30); do
    window=$(xdotool search --onlyvisible --name '^Zarvel32$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 1
done
[ -n "$window" ] || fail "the window did not open"
pid=$(xdotool getwindowpid "$window")
[ "$(readlink "/proc/$pid/exe")" = /usr/bin/zarvel32 ] || fail "the window is not the installed program"
/usr/bin/python3 "$root/tests/e2e/wmclose.py" Zarvel32 || kill "$pid"
for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the window did not close"; }
ini="$XDG_CONFIG_HOME/Corvane/Zarvel32.ini"
grep -qx "SourceD=$work/arc dir" "$ini" || fail "the archive's folder did not reach the window: $(cat "$ini")"
grep -qx "ArjDir32=$XDG_DATA_HOME/Corvane/Zarvel32/" "$ini" || fail "the archiver's folder is not the user's own"
[ -x "$XDG_DATA_HOME/Corvane/Zarvel32/pkunzip" ] || fail "pkunzip was not linked into the user's folder"
[ -f "$XDG_DATA_HOME/Corvane/Zarvel32/Zarvel32.hlp" ] || fail "the help file was not placed"
kill "$xvfb" 2>/dev/null || true
xvfb=

[ "$(beside)" = "$before" ] || fail "files were written beside the installed program"

desktop-file-validate /usr/share/applications/com.corvane.Zarvel.desktop
appstreamcli validate --no-net /usr/share/metainfo/com.corvane.Zarvel.metainfo.xml
default=$(xdg-mime query default application/x-arj)
[ "$default" = com.corvane.Zarvel.desktop ] || fail "xdg-mime names \"$default\" for ARJ"
printf 'SZDD\210\360\047\063A\0\0\0\0\0' >"setup.ex_"
printf '\037\036\0\0\0\0' >"old.z"
for pair in "arc dir/my samples.arj:application/x-arj" "setup.ex_:application/x-ms-compress-szdd" \
    "old.z:application/x-pack"; do
    kind=$(gio info -a standard::content-type "${pair%:*}" | sed -n 's/^ *standard::content-type: //p')
    [ "$kind" = "${pair##*:}" ] || fail "${pair%:*} is $kind"
done
MANWIDTH=80 man zarvel32 2>/dev/null | grep -q -- "--extract-to" || fail "man zarvel32 shows no page"
echo "package-test: the installed package works"
