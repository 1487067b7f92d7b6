#!/bin/bash
# Extracts each ARCHIVE with `zarvel32 --extract-to DIR --include-path` and with the tool
# that reads its kind best, and prints one line per archive: the verdict, the name, the
# reference used and each side's exit status with the count of files and links written,
# and what zarvel32 said.
#
#   scripts/compare-with-references.sh ARCHIVE...      (Z=path/to/zarvel32 to choose a build)
#
# The references, tried in turn until one exits 0 (else the one that wrote the most counts):
# lhasa then unar for LZH (.lzh .lha .lzs .pma, programs that carry LZH headers), arj for ARJ,
# unar then nomarch for ARC and PAK, unar for StuffIt and ZOO, unzip then bsdtar then unar
# for ZIP, bsdtar then 7zz for 7z, bsdtar then unar for RAR (unar first for the first
# volume of a set: bsdtar reads the one volume it is given), `dpkg-deb -R` for .deb (the
# files the package installs, its control files under DEBIAN/), the tool of each single
# compressed file (gzip, xz, bzip2, zstd, lzip), bsdtar for the rest; a file whose extension
# says nothing goes by its first bytes (REF=tool takes one for all). Verdicts: same (files,
# folders and links alike), same-files (folders differ), case (names differ in case only:
# lhasa writes DOS names in lower case), same-bytes (the same data under names decoded
# otherwise), same-content (a single file restored under another name), diff, zfail
# (zarvel32 failed and wrote nothing), refail (every reference failed and wrote nothing),
# FALSE-OK (zarvel32 said done, the trees differ).
# With KEEP=1 the differing lines of the two trees are shown.
here=$(cd "$(dirname "$0")" && pwd)
Z=${Z:-$here/../build/bin/zarvel32}
T=$(mktemp -d /tmp/cmpXXXX)
tree() { (cd "$1" && find . -mindepth 1 \( -type f -printf 'F %p %s ' -exec sh -c 'md5sum < "$1" | cut -c1-8' _ {} \; \) -o \( -type l -printf 'L %p -> %l\n' \) -o \( -type d -printf 'D %p\n' \) | LC_ALL=C sort); }
# reference TOOL ARCHIVE DIR: TOOL takes ARCHIVE out into DIR; its exit status.
reference() {
  local n r
  case $1 in
    lhasa) (cd "$3" && timeout 60 lhasa xqf "$2");;
    arj) (cd "$3" && timeout 60 arj x -v -y "$2");;
    unar) timeout 60 unar -q -D -o "$3" "$2";;
    nomarch) (cd "$3" && timeout 60 nomarch -U "$2");;
    bsdtar) (cd "$3" && timeout 60 bsdtar -xf "$2");;
    unzip) (cd "$3" && timeout 60 unzip -o -qq "$2");;
    7zz) timeout 60 7zz x -y -bso0 -bsp0 -p -o"$3" "$2";;
    dpkg) timeout 60 dpkg-deb -R "$2" "$3";;
    gzip|xz|bzip2|zstd|lzip)
      n=$(basename "$2"); n=${n%.*}
      timeout 60 "$1" -dc < "$2" > "$3/$n"; r=$?
      [ "$1" = gzip ] && [ $r -eq 2 ] && r=0
      [ $r -ne 0 ] && rm -f "$3/$n"
      return $r;;
  esac
} </dev/null >/dev/null 2>&1
for a in "$@"; do
  a=$(realpath "$a")
  rm -rf "${T:?}"/*; mkdir -p "$T/z"
  b=$(basename "$a"); low=$(echo "$b" | tr A-Z a-z)
  magic=$(head -c 8 "$a" | xxd -p | tr -d '\n')
  refs=bsdtar
  case "$low" in
    *.tar.*|*.tgz|*.taz|*.tbz|*.tbz2|*.txz|*.tlz|*.tlzma|*.tzst) ;;
    *.gz|*.z) refs=gzip;;
    *.xz|*.lzma) refs=xz;;
    *.bz2) refs=bzip2;;
    *.zst) refs=zstd;;
    *.lz) refs=lzip;;
    *.zip|*.jar|*.zipx) refs="unzip bsdtar unar";;
    *.lzh|*.lha|*.lzs|*.pma|*.lhz) refs="lhasa unar";;
    *.arj|*.a[0-9][0-9]) refs=arj;;
    *.arc|*.pak|*.ark) refs="unar nomarch";;
    *.sit|*.sea|*.bin|*.hqx|*.zoo|*.cpt) refs=unar;;
    *.7z) refs="bsdtar 7zz";;
    *.part1.rar|*.part01.rar|*.part001.rar|*.part0001.rar) refs="unar bsdtar";; # bsdtar reads one volume
    *.rar) refs="bsdtar unar";;
    *.deb) refs=dpkg;;
    *.cab|*.iso|*.cpio|*.xar|*.a|*.ar|*.tar) ;;
    *)
      case "$magic" in
        ????2d6c????2d*|????2d706d??2d*) refs="lhasa unar";;
        60ea*) refs=arj;;
        504b0304*) refs="unzip bsdtar unar";;
        1a0[0-9a-f]*|1a1[0-9a-f]*) refs="unar nomarch";;
        5a4f4f20*) refs=unar;;
        *) # a program: lhasa when it carries LZH headers, else what bsdtar or unar find in it
           if LC_ALL=C grep -aqE -- '-(lh[0-9a-z]|lz[s45]|pm[0-2s])-' "$a"; then refs="lhasa unar bsdtar"; else refs="bsdtar unar"; fi;;
      esac;;
  esac
  [ -n "$REF" ] && refs=$REF
  # The first reference that exits 0 having written something counts; else one that exits 0,
  # else the one that wrote the most (a tool that does not find the archive in a program
  # may exit 0 having written nothing).
  ref=; rr=1; nr=-1
  for tool in $refs; do
    rm -rf "$T/t"; mkdir -p "$T/t"
    reference "$tool" "$a" "$T/t"; r=$?
    n=$(tree "$T/t" | grep -ac '^[FL]')
    if [ -z "$ref" ] || [ "$n" -gt "$nr" ] || { [ $r -eq 0 ] && [ $rr -ne 0 ] && [ "$n" -ge "$nr" ]; }; then
      rm -rf "$T/r"; mv "$T/t" "$T/r"; ref=$tool; rr=$r; nr=$n
    fi
    [ $rr -eq 0 ] && [ "$nr" -gt 0 ] && break
  done
  single=; case $ref in gzip|xz|bzip2|zstd|lzip) single=1;; esac
  # refuse absolute/..: compare only what lies inside
  timeout 120 env QT_QPA_PLATFORM=offscreen "$Z" --extract-to "$T/z" --include-path "$a" > "$T/zout" 2>&1; zr=$?
  tree "$T/r" > "$T/rt"; tree "$T/z" > "$T/zt"
  nz=$(grep -ac '^[FL]' "$T/zt")
  if cmp -s "$T/rt" "$T/zt"; then s=same;
  elif [ $(grep '^[FL]' "$T/rt" | cmp -s - <(grep '^[FL]' "$T/zt"); echo $?) = 0 ]; then s=same-files;
  elif [ "$(grep '^[FL]' "$T/rt" | tr A-Z a-z)" = "$(grep '^[FL]' "$T/zt" | tr A-Z a-z)" ]; then s=case;
  elif [ -n "$single" ] && [ "$(grep '^F' "$T/rt" | awk '{print $NF}')" = "$(grep '^F' "$T/zt" | awk '{print $NF}')" ]; then s=same-content;
  elif [ "$(grep -a '^F' "$T/rt" | awk '{print $NF}' | sort)" = "$(grep -a '^F' "$T/zt" | awk '{print $NF}' | sort)" ] && [ "$nr" = "$nz" ]; then s=same-bytes;
  else s=diff; fi
  cls=$s
  if [ $rr -ne 0 ] && [ $nr -eq 0 ]; then cls="refail"; fi
  if [ $zr -eq 0 ] && [ "$s" = diff ] && [ "$cls" != refail ]; then cls="FALSE-OK"; fi
  if [ $zr -ne 0 ] && [ $nz -eq 0 ] && [ "$cls" = diff ]; then cls="zfail"; fi
  printf '%s\t%s\tref=%s:%d(%d)\tz=%d(%d)\t%s\n' "$cls" "$b" "$ref" $rr $nr $zr $nz "$(tr '\n' ' ' < "$T/zout" | cut -c1-200)"
  if [ -n "$KEEP" ]; then diff "$T/rt" "$T/zt" | head -20; fi
done
rm -rf "$T"
