// ZIP archives, listed from the central directory (all numbers little-endian).
//
// End of central directory record, at most 65,535 comment bytes before the end:
//   offset size
//     0     4   signature "PK\5\6"
//     4     2   number of this disk
//     6     2   disk where the central directory starts
//     8     2   entries on this disk
//    10     2   total number of entries (0xFFFF: see the ZIP64 record)
//    12     4   size of the central directory (0xFFFFFFFF: see the ZIP64 record)
//    16     4   offset of the central directory (0xFFFFFFFF: see the ZIP64 record)
//    20     2   comment length
//
// ZIP64 end of central directory locator, right before that record:
//     0     4   signature "PK\6\7"
//     4     4   disk of the ZIP64 record
//     8     8   offset of the ZIP64 end of central directory record
//    16     4   number of disks
//
// ZIP64 end of central directory record:
//     0     4   signature "PK\6\6"
//     4     8   size of the rest of the record
//    12     2   version made by
//    14     2   version needed
//    16     4   number of this disk
//    20     4   disk where the central directory starts
//    24     8   entries on this disk
//    32     8   total number of entries
//    40     8   size of the central directory
//    48     8   offset of the central directory
//
// Central directory header:
//     0     4   signature "PK\1\2"
//     4     2   version made by (upper byte: the host, 3 for UNIX)
//     6     2   version needed
//     8     2   general-purpose flags (bit 11: the name is UTF-8; bits 1 and 2: implode variant)
//    10     2   compression method
//    12     2   DOS time
//    14     2   DOS date
//    16     4   CRC-32
//    20     4   compressed size   (0xFFFFFFFF: in the ZIP64 extra field)
//    24     4   uncompressed size (0xFFFFFFFF: in the ZIP64 extra field)
//    28     2   file name length
//    30     2   extra field length
//    32     2   file comment length
//    34     2   disk number start
//    36     2   internal attributes
//    38     4   external attributes
//    42     4   relative offset of the local header
//    46         file name, extra field, file comment
//
// Local file header, in front of each member's data:
//     0     4   signature "PK\3\4"
//     4     2   version needed
//     6     2   general-purpose flags (bit 3: CRC and sizes follow the data, in a descriptor)
//     8     2   compression method
//    10     2   DOS time
//    12     2   DOS date
//    14     4   CRC-32
//    18     4   compressed size   (0xFFFFFFFF: in the ZIP64 extra field)
//    22     4   uncompressed size (0xFFFFFFFF: in the ZIP64 extra field)
//    26     2   file name length
//    28     2   extra field length
//    30         file name, extra field, then the member's data
//
// Data descriptor, after the data when flag bit 3 is set: the signature "PK\7\8" (which
// some writers leave out), CRC-32, compressed size, uncompressed size (4 bytes each).
//
// Extra field: blocks of a 2-byte id, a 2-byte size and the data. The ZIP64 block (id 1)
// holds, in this order, the 8-byte uncompressed size, compressed size and header offset,
// each only when its field above is 0xFFFFFFFF. Info-ZIP's Unicode path block (id 0x7075)
// holds a version byte (1), the CRC-32 of the name field it was written for, and the name
// in UTF-8.

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/readers.h"

#include <QLatin1String>

#include <zlib.h>

namespace {
constexpr quint32 kEndSignature = 0x06054B50;
constexpr quint32 kZip64EndSignature = 0x06064B50;
constexpr quint32 kZip64LocatorSignature = 0x07064B50;
constexpr quint32 kHeaderSignature = 0x02014B50;

constexpr int kEndSize = 22;
constexpr int kEndEntriesOffset = 10;
constexpr int kEndDirSizeOffset = 12;
constexpr int kEndDirOffsetOffset = 16;
constexpr int kEndCommentOffset = 20;
constexpr qint64 kMaxComment = 65535;

constexpr int kLocatorSize = 20;
constexpr int kLocatorRecordOffset = 8;
constexpr int kZip64EndSize = 56;
constexpr int kZip64EntriesOffset = 32;
constexpr int kZip64DirSizeOffset = 40;
constexpr int kZip64DirOffsetOffset = 48;

constexpr quint32 kLocalSignature = 0x04034B50;
constexpr quint32 kDescriptorSignature = 0x08074B50;
constexpr int kLocalSize = 30;
constexpr int kLocalFlagsOffset = 6;
constexpr int kLocalMethodOffset = 8;
constexpr int kLocalTimeOffset = 10;
constexpr int kLocalDateOffset = 12;
constexpr int kLocalCrcOffset = 14;
constexpr int kLocalPackedOffset = 18;
constexpr int kLocalUnpackedOffset = 22;
constexpr int kLocalNameLengthOffset = 26;
constexpr int kLocalExtraLengthOffset = 28;
constexpr quint16 kDescriptorFlag = 0x0008;
constexpr int kDescriptorSize = 12;   // without its signature
constexpr int kDescriptorSize64 = 20; // the same with 8-byte sizes

constexpr int kHeaderSize = 46;
constexpr int kMadeByHostOffset = 5; // the upper byte of "version made by"
constexpr int kFlagsOffset = 8;
constexpr int kMethodOffset = 10;
constexpr int kTimeOffset = 12;
constexpr int kDateOffset = 14;
constexpr int kCrcOffset = 16;
constexpr int kPackedOffset = 20;
constexpr int kUnpackedOffset = 24;
constexpr int kNameLengthOffset = 28;
constexpr int kExtraLengthOffset = 30;
constexpr int kCommentLengthOffset = 32;
constexpr int kExternalAttributesOffset = 38;
constexpr quint32 kDosFolderAttribute = 0x10;

constexpr quint16 kUtf8Flag = 0x0800;
constexpr quint8 kHostUnix = 3;
constexpr quint8 kHostDos = 0;
constexpr quint16 kZip64ExtraId = 0x0001;
constexpr quint16 kUnicodePathId = 0x7075;
constexpr quint32 kSaturated32 = 0xFFFFFFFF;

using Directory = ZipDirectory;

// Where the central directory of the end record at `end` starts, and how many entries it
// announces; false when the record does not describe a directory in this file.
bool DescribeDirectory(const ArchiveFile &file, qint64 end, Directory &dir)
{
    quint64 entries = file.u16le(end + kEndEntriesOffset);
    quint64 dirSize = file.u32le(end + kEndDirSizeOffset);
    quint64 dirOffset = file.u32le(end + kEndDirOffsetOffset);
    qint64 dirEnd = end; // the directory ends where the end records begin

    const qint64 locator = end - kLocatorSize;
    if (file.has(locator, kLocatorSize) && file.u32le(locator) == kZip64LocatorSignature) {
        const quint64 record = file.u64le(locator + kLocatorRecordOffset);
        if (record <= quint64(locator - kZip64EndSize)
            && file.u32le(qint64(record)) == kZip64EndSignature) {
            const qint64 at = qint64(record);
            entries = file.u64le(at + kZip64EntriesOffset);
            dirSize = file.u64le(at + kZip64DirSizeOffset);
            dirOffset = file.u64le(at + kZip64DirOffsetOffset);
            dirEnd = at;
        }
    }
    if (dirSize > quint64(dirEnd))
        return false;
    if (entries == 0) {
        dir = {dirEnd, 0};
        return true;
    }
    if (dirOffset < quint64(file.size()) && file.has(qint64(dirOffset), 4)
        && file.u32le(qint64(dirOffset)) == kHeaderSignature) {
        dir = {qint64(dirOffset), entries};
        return true;
    }
    // Bytes put in front of the archive (an extractor program) without fixing the offsets:
    // the directory still ends where the end records begin.
    const qint64 shifted = dirEnd - qint64(dirSize);
    if (file.has(shifted, 4) && file.u32le(shifted) == kHeaderSignature) {
        dir = {shifted, entries};
        return true;
    }
    return false;
}

} // namespace

// The end-of-central-directory record, searched backwards from the end over the whole
// range an archive comment can take. The last record whose comment fits the file and whose
// directory is found wins; a signature inside a comment is passed over.
bool FindZipDirectory(const ArchiveFile &file, ZipDirectory &dir)
{
    const qint64 last = file.size() - kEndSize;
    const qint64 first = qMax<qint64>(0, last - kMaxComment);
    const uchar *data = file.data();
    for (qint64 at = last; at >= first; --at) {
        if (data[at] != 'P' || data[at + 1] != 'K' || file.u32le(at) != kEndSignature)
            continue;
        if (at + kEndSize + file.u16le(at + kEndCommentOffset) > file.size())
            continue;
        if (DescribeDirectory(file, at, dir))
            return true;
    }
    return false;
}

namespace {
QString MethodText(int method, quint16 flags)
{
    static const QString kNames[] = {
        QStringLiteral("None"),       QStringLiteral("Shrunk"),     QStringLiteral("Reduced(1)"),
        QStringLiteral("Reduced(2)"), QStringLiteral("Reduced(3)"), QStringLiteral("Reduced(4)"),
        QStringLiteral("Imploded"),   QStringLiteral("Tokenized"),  QStringLiteral("Deflated")};
    if (method == 6) {
        switch (flags & 6) {
        case 0:
            return QStringLiteral("Imploded 4K/D 2 SFano");
        case 2:
            return QStringLiteral("Imploded 8K/D 2 SFano");
        case 6:
            return QStringLiteral("Imploded 8K/D 3 SFano");
        default:
            return kNames[6];
        }
    }
    if (method >= 0 && method < 9)
        return kNames[method];
    return UnknownMethodText(method);
}

// Replaces the sizes that are 0xFFFFFFFF by their 64-bit values from the ZIP64 extra field.
void ReadZip64Sizes(const ArchiveFile &file, qint64 extra, qint64 extraLength,
                    quint64 &packed, quint64 &unpacked)
{
    const qint64 end = extra + extraLength;
    qint64 block = extra;
    while (block + 4 <= end) {
        const quint16 id = file.u16le(block);
        const quint16 size = file.u16le(block + 2);
        const qint64 data = block + 4;
        if (data + size > end)
            return;
        if (id == kZip64ExtraId) {
            qint64 field = data;
            if (unpacked == kSaturated32 && field + 8 <= data + size) {
                unpacked = file.u64le(field);
                field += 8;
            }
            if (packed == kSaturated32 && field + 8 <= data + size)
                packed = file.u64le(field);
            return;
        }
        block = data + size;
    }
}

// The UTF-8 name a Unicode path block gives the entry; empty when there is none, or when
// its CRC-32 says that the name field was changed after it was written (the name field then
// stands, as unzip and libarchive take it).
QByteArray UnicodePathName(const ArchiveFile &file, qint64 extra, qint64 extraLength, QByteArrayView name)
{
    const qint64 end = extra + extraLength;
    qint64 block = extra;
    while (block + 4 <= end) {
        const quint16 id = file.u16le(block);
        const quint16 size = file.u16le(block + 2);
        const qint64 data = block + 4;
        if (data + size > end)
            return QByteArray();
        if (id == kUnicodePathId && size > 5 && file.u8(data) == 1) {
            const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef *>(name.data()), uInt(name.size())));
            if (file.u32le(data + 1) != crc)
                return QByteArray();
            const QByteArray utf8(reinterpret_cast<const char *>(file.data()) + data + 5, size - 5);
            const bool valid = !utf8.contains('\0') && Utf8FormOf(utf8) != Utf8Form::NotUtf8;
            return valid ? utf8 : QByteArray();
        }
        block = data + size;
    }
    return QByteArray();
}

} // namespace

void ReadZipEntries(const ArchiveFile &file, const ZipDirectory &dir, EntryReport &report)
{
    qint64 pos = dir.start;
    for (quint64 i = 0; i < dir.entries; ++i) {
        const quint32 signature = file.u32le(pos);
        // The directory ended before the announced number of entries.
        if (signature == kEndSignature || signature == kZip64EndSignature)
            return;
        if (signature != kHeaderSignature)
            throw ListingError(
                QStringLiteral("The archive is damaged: no central directory header at "
                               "offset %1. The entries before it are listed.")
                    .arg(pos));
        file.need(pos, kHeaderSize);
        const quint16 flags = file.u16le(pos + kFlagsOffset);
        const quint16 method = file.u16le(pos + kMethodOffset);
        const qint64 nameLength = file.u16le(pos + kNameLengthOffset);
        const qint64 extraLength = file.u16le(pos + kExtraLengthOffset);
        const qint64 commentLength = file.u16le(pos + kCommentLengthOffset);
        file.need(pos + kHeaderSize, nameLength + extraLength + commentLength);

        ArchiveEntry entry;
        entry.Layout = RowLayout::Zip;
        entry.StoredName = report.KeepName(
            QByteArrayView(reinterpret_cast<const char *>(file.data()) + pos + kHeaderSize, nameLength));
        // Names are code page 437 unless flagged as UTF-8; UNIX zip programs store the
        // UTF-8 bytes of their file names without the flag.
        if (flags & kUtf8Flag)
            entry.Coding = NameCoding::Utf8;
        else if (file.u8(pos + kMadeByHostOffset) == kHostUnix)
            entry.Coding = UnixHostCoding(entry.StoredName);
        // A name in a code page with its Unicode path block is the block's UTF-8 name, as unzip
        // and libarchive name the entry.
        if (!(flags & kUtf8Flag)) {
            const QByteArray unicode = UnicodePathName(file, pos + kHeaderSize + nameLength, extraLength,
                                                       QByteArrayView(entry.StoredName));
            if (!unicode.isEmpty()) {
                entry.StoredName = report.KeepName(unicode);
                entry.Coding = NameCoding::Utf8;
            }
        }
        // A folder is named with a "/" at its end; DOS archivers also mark one by its
        // attributes alone.
        entry.IsDirectory = entry.StoredName.endsWith('/') || entry.StoredName.endsWith('\\')
                            || (file.u8(pos + kMadeByHostOffset) == kHostDos
                                && (file.u32le(pos + kExternalAttributesOffset) & kDosFolderAttribute));

        quint64 packed = file.u32le(pos + kPackedOffset);
        quint64 unpacked = file.u32le(pos + kUnpackedOffset);
        if (packed == kSaturated32 || unpacked == kSaturated32)
            ReadZip64Sizes(file, pos + kHeaderSize + nameLength, extraLength, packed, unpacked);
        entry.PackedSize = packed;
        entry.UnpackedSize = unpacked;
        entry.Method = qint16(method);
        entry.SetMethodText(MethodText(method, flags));
        entry.Flags = qint16(flags);
        entry.Crc = file.u32le(pos + kCrcOffset);
        entry.StampKind = StampForm::Dos;
        entry.Stamp = (qint64(file.u16le(pos + kDateOffset)) << 16) | file.u16le(pos + kTimeOffset);
        report.AddEntry(std::move(entry));

        pos += kHeaderSize + nameLength + extraLength + commentLength;
        report.Passed(pos);
    }
}

namespace {
// Where the data of a member whose sizes follow them end, from `data` on: the first data
// descriptor (with its signature) whose compressed size is the distance to it; -1 when none
// is in the file. A ZIP64 member's descriptor holds 8-byte sizes. Its size in *length.
qint64 DescriptorAt(const ArchiveFile &file, qint64 data, bool zip64, qint64 *length, quint32 *crc,
                    quint64 *packed, quint64 *unpacked)
{
    *length = zip64 ? 4 + kDescriptorSize64 : 4 + kDescriptorSize;
    const uchar *bytes = file.data();
    for (qint64 at = data; at + *length <= file.size(); ++at) {
        if (bytes[at] != 'P' || bytes[at + 1] != 'K' || file.u32le(at) != kDescriptorSignature)
            continue;
        const quint64 size = zip64 ? file.u64le(at + 8) : file.u32le(at + 8);
        if (size != quint64(at - data))
            continue;
        *crc = file.u32le(at + 4);
        *packed = size;
        *unpacked = zip64 ? file.u64le(at + 16) : file.u32le(at + 12);
        return at;
    }
    return -1;
}
} // namespace

bool StartsAsZipMember(const ArchiveFile &file)
{
    return file.has(0, 4) && file.u32le(0) == kLocalSignature;
}

ZipWalk ReadZipLocalEntries(const ArchiveFile &file, EntryReport &report)
{
    ZipWalk walk;
    qint64 pos = 0;
    while (file.has(pos, kLocalSize) && file.u32le(pos) == kLocalSignature) {
        const quint16 flags = file.u16le(pos + kLocalFlagsOffset);
        const quint16 method = file.u16le(pos + kLocalMethodOffset);
        const qint64 nameLength = file.u16le(pos + kLocalNameLengthOffset);
        const qint64 extraLength = file.u16le(pos + kLocalExtraLengthOffset);
        if (!file.has(pos + kLocalSize, nameLength + extraLength))
            break;
        const QByteArray name = QByteArray(reinterpret_cast<const char *>(file.data()) + pos + kLocalSize, nameLength);
        const qint64 data = pos + kLocalSize + nameLength + extraLength;
        quint32 crc = file.u32le(pos + kLocalCrcOffset);
        quint64 packed = file.u32le(pos + kLocalPackedOffset);
        quint64 unpacked = file.u32le(pos + kLocalUnpackedOffset);
        const bool zip64 = packed == kSaturated32 || unpacked == kSaturated32;
        if (zip64)
            ReadZip64Sizes(file, pos + kLocalSize + nameLength, extraLength, packed, unpacked);
        qint64 next;
        if (flags & kDescriptorFlag) {
            qint64 length = 0;
            const qint64 descriptor = DescriptorAt(file, data, zip64, &length, &crc, &packed, &unpacked);
            next = descriptor < 0 ? -1 : descriptor + length;
        } else {
            next = packed <= quint64(file.size() - data) ? data + qint64(packed) : -1;
        }
        if (next < 0) {
            // The member's data run past the end of the file.
            walk.cutMember = name;
            break;
        }
        ArchiveEntry entry;
        entry.Layout = RowLayout::Zip;
        entry.StoredName = report.KeepName(QByteArrayView(name));
        // The local header does not tell the system that made it: a name that is valid
        // UTF-8 is taken as UTF-8 (as UNIX zip programs write them), any other as code page 437.
        entry.Coding = (flags & kUtf8Flag) ? NameCoding::Utf8 : UnixHostCoding(name);
        entry.IsDirectory = name.endsWith('/') || name.endsWith('\\');
        entry.PackedSize = packed;
        entry.UnpackedSize = unpacked;
        entry.Method = qint16(method);
        entry.SetMethodText(MethodText(method, flags));
        entry.Flags = qint16(flags);
        entry.Crc = crc;
        entry.StampKind = StampForm::Dos;
        entry.Stamp = (qint64(file.u16le(pos + kLocalDateOffset)) << 16) | file.u16le(pos + kLocalTimeOffset);
        report.AddEntry(std::move(entry));
        ++walk.entries;
        pos = next;
        report.Passed(pos);
    }
    walk.end = pos;
    return walk;
}
