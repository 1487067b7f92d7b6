// ZOO archives: an archive header that points to the first directory entry, and a chain
// of directory entries, each pointing to the next; an entry whose next pointer is 0 ends
// the chain. All numbers little-endian.
//
// Archive header:
//    0 20  text, "ZOO 2.10 Archive.^Z"
//   20  4  tag 0xFDC4A7DC
//   24  4  position of the first directory entry
//
// Directory entry (offsets from its position):
//    0  4  tag 0xFDC4A7DC
//    4  1  entry type (1; 2 carries the variable part below)
//    5  1  packing method
//    6  4  position of the next directory entry (0: this is the end of the chain)
//   10  4  position of the entry's data
//   14  2  DOS date
//   16  2  DOS time
//   18  2  CRC-16 of the file
//   20  4  original size
//   24  4  stored size
//   28  2  version needed to extract
//   30  1  deleted flag (deleted entries are listed too)
//   31  1  structure
//   32  4  comment position
//   36  2  comment size
//   38 13  MS-DOS name, ending in a 0 byte
// type 2 only:
//   51  2  length of the variable part, which starts at 56
//   53  1  time zone
//   54  2  CRC-16 of the entry
//   56  1  long name length a
//   57  1  directory name length b
//   58  a  long name
//   58+a b directory name
//   ...    system id, attributes, version flags

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/listingerror.h"
#include "listing/readers.h"

namespace {
constexpr quint32 kZooTag = 0xFDC4A7DC;
constexpr qint64 kArchiveTagOffset = 20;
constexpr qint64 kFirstEntryOffset = 24;

constexpr qint64 kEntryTypeOffset = 4;
constexpr qint64 kEntryMethodOffset = 5;
constexpr qint64 kEntryNextOffset = 6;
constexpr qint64 kEntryDateOffset = 14;
constexpr qint64 kEntryTimeOffset = 16;
constexpr qint64 kEntryCrcOffset = 18;
constexpr qint64 kEntryOriginalOffset = 20;
constexpr qint64 kEntryStoredOffset = 24;
constexpr qint64 kEntryNameOffset = 38;
constexpr qint64 kEntryNameLength = 13;
constexpr qint64 kEntrySize = 51;
constexpr qint64 kEntryVarLengthOffset = 51;
constexpr qint64 kEntryVarPartOffset = 56;
constexpr quint8 kLongEntryType = 2;

QString MethodText(int method)
{
    switch (method) {
    case 0:
        return QStringLiteral("None");
    case 1:
        return QStringLiteral("LZW");
    case 2:
        return QStringLiteral("LZH");
    default:
        return UnknownMethodText(method);
    }
}

// The name as stored: the directory and the long name of a type-2 entry when it carries
// them, else the MS-DOS name.
QByteArray StoredNameAt(const ArchiveFile &file, qint64 at)
{
    QByteArray name = file.zeroTerminated(at + kEntryNameOffset, kEntryNameLength);
    if (file.u8(at + kEntryTypeOffset) != kLongEntryType)
        return name;
    file.need(at, kEntryVarPartOffset);
    const qint64 varLength = file.u16le(at + kEntryVarLengthOffset);
    const qint64 varEnd = at + kEntryVarPartOffset + varLength;
    if (varLength < 2)
        return name;
    file.need(at + kEntryVarPartOffset, varLength);
    const int longLength = file.u8(at + kEntryVarPartOffset);
    const int dirLength = file.u8(at + kEntryVarPartOffset + 1);
    const qint64 longAt = at + kEntryVarPartOffset + 2;
    const qint64 dirAt = longAt + longLength;
    if (dirAt + dirLength > varEnd)
        return name; // the lengths disagree with the variable part: keep the short name
    const QByteArray longName = file.zeroTerminated(longAt, longLength);
    const QByteArray dirName = file.zeroTerminated(dirAt, dirLength);
    if (!longName.isEmpty())
        name = longName;
    if (dirName.isEmpty())
        return name;
    return dirName + (dirName.endsWith('/') || dirName.endsWith('\\') ? "" : "/") + name;
}

QString ChainDamaged(qint64 at, const QString &what)
{
    return QStringLiteral("The chain of ZOO entries is damaged: the entry at offset %1 %2. "
                          "The entries before that are listed.")
        .arg(at)
        .arg(what);
}
} // namespace

bool StartsAsZoo(const ArchiveFile &file)
{
    return file.has(0, kFirstEntryOffset + 4) && file.u32le(kArchiveTagOffset) == kZooTag;
}

void ReadZooEntries(const ArchiveFile &file, EntryReport &report)
{
    qint64 at = file.u32le(kFirstEntryOffset);
    for (;;) {
        file.need(at, kEntrySize);
        if (file.u32le(at) != kZooTag)
            throw ListingError(ChainDamaged(at, QStringLiteral("lacks the ZOO tag")));
        const quint32 next = file.u32le(at + kEntryNextOffset);
        if (next == 0)
            return; // the empty entry that ends the chain

        ArchiveEntry entry;
        entry.Layout = RowLayout::Standard;
        entry.StoredName = StoredNameAt(file, at);
        const quint8 method = file.u8(at + kEntryMethodOffset);
        entry.PackedSize = file.u32le(at + kEntryStoredOffset);
        entry.UnpackedSize = file.u32le(at + kEntryOriginalOffset);
        entry.Method = method;
        entry.SetMethodText(MethodText(method));
        entry.Crc = file.u16le(at + kEntryCrcOffset);
        entry.StampKind = StampForm::Dos;
        entry.Stamp = (qint64(file.u16le(at + kEntryDateOffset)) << 16)
                      | file.u16le(at + kEntryTimeOffset);
        report.AddEntry(std::move(entry));

        // Entries follow each other through the file, so the chain only goes forward;
        // anything else would list entries twice or never end.
        if (qint64(next) <= at)
            throw ListingError(
                ChainDamaged(at, QStringLiteral("points back to offset %1").arg(next)));
        if (qint64(next) >= file.size())
            throw ListingError(ChainDamaged(
                at, QStringLiteral("points past the end of the file (offset %1)").arg(next)));
        at = next;
    }
}
