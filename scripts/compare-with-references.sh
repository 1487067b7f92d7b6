#!/bin/bash
# Extracts each ARCHIVE with `zarvel32 --extract-to DIR --include-path` and with the tool
# that reads its kind best, and prints one line per archive: the verdict, the name, each
# side's exit status with the count of files and links written, and what zarvel32 said.
#
#   scripts/compare-with-references.sh ARCHIVE...      (Z=path/to/zarvel32 to choose a build)
#
# The references: lhasa for LZH (.lzh .lha .lzs .pma and self-extracting programs), arj for
# ARJ, nomarch for ARC, unar for StuffIt, PAK and ZOO, unzip for ZIP, gzip for single .gz/.Z files, bsdtar
# for the rest (REF=tool takes one for all). Verdicts: same (files, folders and links alike),
# same-files (folders differ), case (names differ in case only: lhasa writes DOS names in
# lower case), same-bytes (the same data under names decoded otherwise), same-content (a
# single file restored under another name), diff, zfail (zarvel32 failed and wrote nothing),
# refail (the reference failed too), FALSE-OK (zarvel32 said done, the trees differ).
# With KEEP=1 the differing lines of the two trees are shown.
here=$(cd "$(dirname "$0")" && pwd)
Z=${Z:-$here/../build/bin/zarvel32}
T=$(mktemp -d /tmp/cmpXXXX)
tree() { (cd "$1" && find . -mindepth 1 \( -type f -printf 'F %p %s ' -exec sh -c 'md5sum < "$1" | cut -c1-8' _ {} \; \) -o \( -type l -printf 'L %p -> %l\n' \) -o \( -type d -printf 'D %p\n' \) | LC_ALL=C sort); }
for a in "$@"; do
  a=$(realpath "$a")
  rm -rf "$T"/*; mkdir -p "$T/r" "$T/z"
  b=$(basename "$a"); low=$(echo "$b" | tr A-Z a-z)
  magic=$(head -c 64 "$a" | xxd -p | tr -d '\n')
  ref=bsdtar
  case "$low" in
    *.tar.gz|*.tgz|*.tar.z|*.taz) ;;
    *.gz|*.z) ref=single;;
    *.zip) ref=unzip;;
  esac
  case "$low" in
    *.lzh|*.lha|*.lzs|*.pma|*.exe|*.lhz) ref=lhasa;;
    *.arj|*.a0?) ref=arj;;
    *.sit|*.sea|*.bin|*.hqx|*.pak|*.zoo|*.cpt) ref=unar;;
    *.arc) ref=nomarch;;
  esac
  [ -n "$REF" ] && ref=$REF
  case $ref in
    lhasa) (cd "$T/r" && timeout 60 lhasa xqf "$a" >/dev/null 2>&1); rr=$?;;
    arj) (cd "$T/r" && timeout 60 arj x -y "$a" >/dev/null 2>&1); rr=$?;;
    nomarch) (cd "$T/r" && timeout 60 nomarch -U "$a" >/dev/null 2>&1); rr=$?;;
    unar) timeout 60 unar -q -D -o "$T/r" "$a" >/dev/null 2>&1; rr=$?;;
    bsdtar) (cd "$T/r" && timeout 60 bsdtar -xf "$a" >/dev/null 2>&1); rr=$?;;
    unzip) (cd "$T/r" && timeout 60 unzip -o -qq "$a" >/dev/null 2>&1); rr=$?;;
    single) n=$(basename "$a"); n=${n%.*}; timeout 60 gzip -dc < "$a" > "$T/r/$n" 2>/dev/null; rr=$?; [ $rr -eq 2 ] && rr=0; [ $rr -ne 0 ] && rm -f "$T/r/$n";;
  esac
  # refuse absolute/..: compare only what lies inside
  timeout 120 env QT_QPA_PLATFORM=offscreen "$Z" --extract-to "$T/z" --include-path "$a" > "$T/zout" 2>&1; zr=$?
  tree "$T/r" > "$T/rt"; tree "$T/z" > "$T/zt"
  nr=$(grep -ac '^[FL]' "$T/rt"); nz=$(grep -ac '^[FL]' "$T/zt")
  if cmp -s "$T/rt" "$T/zt"; then s=same; 
  elif [ $(grep '^[FL]' "$T/rt" | cmp -s - <(grep '^[FL]' "$T/zt"); echo $?) = 0 ]; then s=same-files;
  elif [ "$(grep '^[FL]' "$T/rt" | tr A-Z a-z)" = "$(grep '^[FL]' "$T/zt" | tr A-Z a-z)" ]; then s=case;
  elif [ $ref = single ] && [ "$(grep '^F' "$T/rt" | awk '{print $NF}')" = "$(grep '^F' "$T/zt" | awk '{print $NF}')" ]; then s=same-content;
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
