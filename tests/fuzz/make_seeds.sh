#!/bin/sh
# Writes the fuzzer's seed archives into tests/fuzz/seeds with the real archivers: one
# small archive of each format that the listing reads. The files are kept in the tree;
# run this again only to renew them.
set -e
cd "$(dirname "$0")"
seeds=$(pwd)/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p docs
printf 'hello, world\r\n' > HELLO.TXT
printf 'a b c a b c a b c a b c a b c\n' > docs/NOTES.TXT
touch -d '2001-02-03 04:05:06' HELLO.TXT docs/NOTES.TXT docs

arj a -y seed.arj HELLO.TXT docs/NOTES.TXT >/dev/null
zip -q -r seed.zip HELLO.TXT docs
lha aq seed.lzh HELLO.TXT docs/NOTES.TXT
arc a seed.arc HELLO.TXT docs/NOTES.TXT >/dev/null
cp seed.arc seed.pak
tar --format=gnu -b1 -cf seed.tar HELLO.TXT docs
tar --format=pax -b1 -cf seedpax.tar HELLO.TXT docs
gzip -c HELLO.TXT > seed.gz
gzip -n -c docs/NOTES.TXT > seedn.gz
compress -c docs/NOTES.TXT > seed.z
gzip -n -c seed.tar > seed.tgz
compress -c seedpax.tar > seed.taz
cp HELLO.TXT HELLO.EXE && mscompress HELLO.EXE && mv HELLO.EXE_ seed.ex_
# A self-extracting program: a stub, then the LZH archive.
{ printf 'MZ'; head -c 510 /dev/zero; cat seed.lzh; } > seedsfx.exe

rm -f "$seeds"/seed*
for f in seed*; do cp "$f" "$seeds/$f"; chmod 644 "$seeds/$f"; done

# The kinds listed through libarchive, each holding the same two files.
rm -f "$seeds"/la-*
7zz a -bso0 la-lzma2.7z HELLO.TXT docs/NOTES.TXT
7zz a -bso0 -ms=on -m0=PPMd la-ppmd.7z HELLO.TXT docs/NOTES.TXT
7zz a -bso0 -pseed la-aes.7z HELLO.TXT docs/NOTES.TXT
bsdtar -cf la.cpio --format newc HELLO.TXT docs
bsdtar -cf la.iso --format iso9660 --options 'iso9660:!pad' HELLO.TXT docs
bsdtar -cf la.xar --format xar HELLO.TXT docs
bsdtar -cf la.ar --format ar HELLO.TXT docs/NOTES.TXT
bsdtar -cJf la.txz HELLO.TXT docs
bsdtar -cjf la.tbz2 HELLO.TXT docs
bsdtar --zstd -cf la.tzst HELLO.TXT docs
xz -c HELLO.TXT > la.xz
gcab -c -z la.cab HELLO.TXT docs/NOTES.TXT
for f in la*; do cp "$f" "$seeds/$f"; chmod 644 "$seeds/$f"; done
