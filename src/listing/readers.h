#pragma once
// The format readers. Each walks the entries of bytes the dispatcher chose it for and
// reports them (and its notes) through an EntryReport; damage ends it with a
// ListingError. A reader makes no row text and shows nothing: the dispatcher decides
// what follows. Each lives in its own file.

#include "listing/archivefile.h"
#include "listing/entries.h"

#include <QSet>
#include <QString>
#include <QStringList>

class EntryReport;
class ListingRun;

// ARJ: where the main header starts (also behind a self-extractor's code), or -1.
qint64 FindArjMainHeader(const ArchiveFile &file);
void ReadArjEntries(const ArchiveFile &file, qint64 mainHeader, EntryReport &report);
// The flags byte of the ARJ header at `header` (kArjVolume ...).
quint8 ArjHeaderFlags(const ArchiveFile &file, qint64 header);

// ZIP: the central directory, found from the end record.
struct ZipDirectory {
    qint64 start = 0;    // where the first central directory header stands
    quint64 entries = 0; // the announced number of entries
};
bool FindZipDirectory(const ArchiveFile &file, ZipDirectory &dir);
void ReadZipEntries(const ArchiveFile &file, const ZipDirectory &dir, EntryReport &report);
// A ZIP archive without its central directory (cut short): whether it starts with a
// member's local header, then the walk over the local headers from the start, which reports
// every member whose data lie whole in the file.
struct ZipWalk {
    qint64 end = 0;        // where the walk stopped: the first header it could not take
    quint64 entries = 0;   // the members reported
    QByteArray cutMember;  // the stored name of the member whose data the end cuts, if any
};
bool StartsAsZipMember(const ArchiveFile &file);
ZipWalk ReadZipLocalEntries(const ArchiveFile &file, EntryReport &report);

// LZH: whether the file starts as one; where the archive starts (0, or behind the code of
// a self-extracting program), or -1; then the walk from there.
bool StartsAsLzh(const ArchiveFile &file);
qint64 FindLzhArchive(const ArchiveFile &file);
void ReadLzhEntries(const ArchiveFile &file, qint64 start, EntryReport &report);
// ARC and ZOO: whether the file starts as one of them, then the walk.
bool StartsAsArc(const ArchiveFile &file);
void ReadArcEntries(const ArchiveFile &file, EntryReport &report);
bool StartsAsZoo(const ArchiveFile &file);
void ReadZooEntries(const ArchiveFile &file, EntryReport &report);

// TAR: the walk takes its bytes from a source, so that the same walk lists a TAR file and
// the TAR inside a compressed file.
class TarSource {
public:
    virtual ~TarSource() = default;
    // The next `length` bytes, or what is left of them before the end (`got` says how many).
    // The bytes stay valid until the next call. Damage in the source throws ListingError.
    virtual const uchar *Read(qint64 length, qint64 &got) = 0;
    // The next `length` bytes (or what is left of them) without passing them: the next Read
    // gets them again. The bytes stay valid until the next call; bytes handed out before
    // may not. `got` is -1 when the source cannot look that far ahead (more than
    // kTarLookLimit bytes of a decoded stream).
    virtual const uchar *Peek(qint64 length, qint64 &got) = 0;
    // Passes the next `length` bytes; returns how many there were before the end.
    virtual quint64 Skip(quint64 length) = 0;
};
constexpr qint64 kTarLookLimit = qint64(16) << 20;
void ReadTarEntries(TarSource &source, EntryReport &report);
void ReadTarEntries(const ArchiveFile &file, EntryReport &report);
// Whether a 512-byte block is a TAR header whose checksum holds, or all zero bytes (the
// end of an archive).
constexpr qint64 kTarBlockSize = 512;
bool IsTarHeaderOrEnd(const uchar *block);
// A TAR archive compressed as a whole: the compression the file's first bytes show, whether
// there is one, whether its decoded bytes begin as a TAR archive, then the walk,
// decompressing as it goes.
enum class TarCompression { None, Gzip, Compress, Xz, Bzip2, Zstd, Lzip, Lzma };
TarCompression TarCompressionOf(const ArchiveFile &file);
bool StartsAsCompressedTar(const ArchiveFile &file);
bool DecodesToTar(const ArchiveFile &file);
void ReadCompressedTarEntries(const ArchiveFile &file, EntryReport &report);

// Debian packages: whether the file starts as one (an ar archive whose first member is
// "debian-binary"), then the control files (named below "DEBIAN/") and the files of its
// data member, both TAR archives, compressed or not.
bool StartsAsDebianPackage(const ArchiveFile &file);
void ReadDebianPackage(const ArchiveFile &file, EntryReport &report);

// StuffIt: where the archive header stands (0, or behind a MacBinary header), or -1.
qint64 FindStuffItArchive(const ArchiveFile &file);
void ReadStuffItEntries(const ArchiveFile &file, qint64 base, EntryReport &report);
// StuffIt 5: the same, for its own archive header.
qint64 FindStuffIt5Archive(const ArchiveFile &file);
void ReadStuffIt5Entries(const ArchiveFile &file, qint64 base, EntryReport &report);

// The GZIP family: the kind the first two bytes tell.
enum class SingleKind { Zip, Gzip, Pack, Compress, ScoLzh, Unknown };
SingleKind SingleKindOf(const ArchiveFile &file);
// The one entry of a GZIP, pack, compress or SCO LZH file; returns the archive kind.
ArchiveKind ReadSingleFile(const ArchiveFile &file, SingleKind kind, const QString &path,
                           EntryReport &report);

// The expand format: the one entry, named after the expanded file.
void ReadExpandedFile(const ArchiveFile &file, const QString &path, EntryReport &report);

// The kinds listed through libarchive (libarchivereader.cpp): an archive, or a single file
// compressed by xz, bzip2, zstd, lzip or lzma.
void ReadLibarchiveArchive(const QString &path, ListingRun &run);
void ReadLibarchiveSingle(const QString &path, ListingRun &run);
// The formats those kinds are read with; the unpacking finds them with the same readers.
struct archive;
void SupportLibarchiveListedFormats(archive *a);
// Whether libarchive takes the file for an archive of a kind it reads (no single files).
bool LibarchiveRecognises(const QString &path);
// The volumes of the RAR volume set the file belongs to, first to last ("x.part1.rar",
// "x.part2.rar" ...; "x.rar", "x.r00" ...), or the file alone.
QStringList RarVolumeSet(const QString &path);
// Whether the RAR archive's end says that another volume follows it.
bool RarVolumeContinues(const QString &path);
// The names of a RAR 5 archive's encrypted files, which libarchive 3.6 does not tell.
QSet<QByteArray> Rar5EncryptedNames(const QString &path);

// The dispatcher's step for each extension (listarchive.cpp): the reader with what comes
// before and after it.
void ReadArjArchive(const QString &path, ListingRun &run);
void ReadZipArchive(const QString &path, ListingRun &run);
