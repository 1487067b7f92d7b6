// ARJ archives: plain, one volume of a set, or behind the code of a self-extracting program.
//
// Every header starts with this basic header (little-endian):
//
//   offset size
//     0     2   header id 0xEA60 (bytes 0x60 0xEA)
//     2     2   basic header size: bytes from offset 4 to the end of the comment;
//               0 marks the end of the archive
//     4     1   first header size: the fixed fields from offset 4 on, extra data included;
//               the file name starts right behind them (Debian's arj writes 46 in file
//               headers: 30 bytes of fields and 16 bytes of extra data)
//     5     1   archiver version
//     6     1   minimum version to extract
//     7     1   host OS (2 is UNIX: the time stamp at 12 is then seconds since 1970)
//     8     1   flags
//     9     1   method
//    10     1   file type (2 in the main header)
//    11     1   reserved
//    12     2   DOS time  \ or one 32-bit UNIX time
//    14     2   DOS date  /
//    16     4   compressed size
//    20     4   original size
//    24     4   file CRC-32
//    28     2   file spec position
//    30     2   file access mode
//    32     2   host data
//    ..         extra data, the file name and the comment, each name ending in a 0 byte
//
// Behind the basic header stand its CRC-32 (4 bytes) and the extended headers: each a
// 2-byte size, that many bytes and a 4-byte CRC, the chain ending with a size of 0. The
// entry's data follows.

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/readers.h"

#include <QLatin1String>

#include <array>
#include <cstring>

namespace {
constexpr quint16 kHeaderId = 0xEA60;
constexpr int kIdOffset = 0;
constexpr int kBasicSizeOffset = 2;
constexpr int kFirstSizeOffset = 4;
constexpr int kHostOsOffset = 7;
constexpr int kFlagsOffset = 8;
constexpr int kMethodOffset = 9;
constexpr int kFileTypeOffset = 10;
constexpr int kTimeOffset = 12;
constexpr int kDateOffset = 14;
constexpr int kPackedOffset = 16;
constexpr int kOriginalOffset = 20;
constexpr int kCrcOffset = 24;
constexpr int kBasicStart = 4;     // the basic header size counts from here
constexpr int kFixedFields = 30;   // fixed fields from offset 4 on
constexpr int kMaxBasicSize = 2600;
constexpr int kLeastTail = 36;     // a file header takes more than this
constexpr quint8 kHostUnix = 2;
constexpr quint8 kMainHeaderType = 2;
constexpr quint8 kDirectoryType = 3;

const QString kInvalidHeaderRow = QStringLiteral("Invalid header ID");

// CRC-32 (the ZIP polynomial), as ARJ uses it for its headers.
quint32 Crc32(const uchar *data, qint64 length)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (qint64 i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A main header stands at `offset`: the id, a basic header size that an archiver writes,
// the main header's file type and a header CRC that checks. Two bytes 0x60 0xEA alone turn
// up in extractor code, and a file header is not where an archive starts.
bool IsMainHeader(const ArchiveFile &file, qint64 offset)
{
    if (!file.has(offset, kBasicStart) || file.u16le(offset + kIdOffset) != kHeaderId)
        return false;
    const quint16 basicSize = file.u16le(offset + kBasicSizeOffset);
    if (basicSize < kFixedFields || basicSize > kMaxBasicSize)
        return false;
    if (!file.has(offset + kBasicStart, qint64(basicSize) + 4)
        || file.u8(offset + kFileTypeOffset) != kMainHeaderType)
        return false;
    return Crc32(file.data() + offset + kBasicStart, basicSize)
           == file.u32le(offset + kBasicStart + basicSize);
}

// The offsets at which self-extractor modules end, in the order they are tried.
struct ProbeRange {
    qint64 first;
    qint64 last;
};
const ProbeRange kProbes[] = {
    {0, 0},          {6510, 6510},   {17838, 17838}, {5779, 6398},   {16028, 16028},
    {16029, 18398},  {17964, 17964}, {26917, 26917}, {25999, 26998}, {33191, 33198},
    {34999, 35008},
};

} // namespace

// Where the main header starts, or -1. The known module ends come first; then the whole
// file is searched, since extractor modules of other sizes put the archive elsewhere.
qint64 FindArjMainHeader(const ArchiveFile &file)
{
    for (const ProbeRange &range : kProbes) {
        for (qint64 offset = range.first; offset <= range.last; ++offset) {
            if (offset >= file.size())
                break;
            if (IsMainHeader(file, offset))
                return offset;
        }
    }
    const uchar *data = file.data();
    for (qint64 offset = 0; offset + kBasicStart <= file.size(); ++offset) {
        const void *hit = std::memchr(data + offset, 0x60, size_t(file.size() - offset));
        if (!hit)
            break;
        offset = static_cast<const uchar *>(hit) - data;
        if (IsMainHeader(file, offset))
            return offset;
    }
    return -1;
}

quint8 ArjHeaderFlags(const ArchiveFile &file, qint64 header)
{
    return file.u8(header + kFlagsOffset);
}

namespace {
// Where the data behind the header at `offset` starts: past the basic header, its CRC and
// the chain of extended headers.
qint64 DataStart(const ArchiveFile &file, qint64 offset, quint16 basicSize)
{
    qint64 pos = offset + kBasicStart + basicSize + 4;
    for (;;) {
        const quint16 extendedSize = file.u16le(pos);
        pos += 2;
        if (extendedSize == 0)
            return pos;
        pos += qint64(extendedSize) + 4;
    }
}

QString MethodText(int method)
{
    static const QString kNames[] = {QStringLiteral("None"), QStringLiteral("lz1"),
                                     QStringLiteral("lz2"), QStringLiteral("lz3"),
                                     QStringLiteral("lz4")};
    if (method >= 0 && method < 5)
        return kNames[method];
    return UnknownMethodText(method);
}

ListingError DamagedHeader(qint64 offset)
{
    return ListingError(QStringLiteral("The archive is damaged: the header at offset %1 is "
                                       "not valid. The entries before it are listed.")
                            .arg(offset));
}
} // namespace

void ReadArjEntries(const ArchiveFile &file, qint64 mainHeader, EntryReport &report)
{
    qint64 pos = DataStart(file, mainHeader, file.u16le(mainHeader + kBasicSizeOffset));
    for (;;) {
        if (file.u16le(pos + kIdOffset) != kHeaderId) {
            report.AddNote(kInvalidHeaderRow);
            return;
        }
        const quint16 basicSize = file.u16le(pos + kBasicSizeOffset);
        if (basicSize < kFixedFields) // the end-of-archive header has size 0
            return;
        file.need(pos, kBasicStart + qint64(basicSize) + 4);
        const quint8 firstSize = file.u8(pos + kFirstSizeOffset);
        if (firstSize < kFixedFields || firstSize > basicSize || basicSize > kMaxBasicSize)
            throw DamagedHeader(pos);

        ArchiveEntry entry;
        entry.Layout = RowLayout::Arj;
        const qint64 nameStart = pos + kBasicStart + firstSize;
        entry.StoredName = file.zeroTerminated(nameStart, basicSize - firstSize);
        // UNIX hosts store the UTF-8 bytes of their file names; DOS names are code page 437.
        const bool unixHost = file.u8(pos + kHostOsOffset) == kHostUnix;
        entry.Coding = unixHost ? UnixHostCoding(entry.StoredName) : NameCoding::Cp437;
        entry.IsDirectory = file.u8(pos + kFileTypeOffset) == kDirectoryType;
        entry.Flags = file.u8(pos + kFlagsOffset);
        const quint8 method = file.u8(pos + kMethodOffset);
        entry.PackedSize = file.u32le(pos + kPackedOffset);
        entry.UnpackedSize = file.u32le(pos + kOriginalOffset);
        entry.Method = method;
        entry.SetMethodText(MethodText(method));
        entry.Crc = file.u32le(pos + kCrcOffset);
        if (unixHost) {
            entry.StampKind = StampForm::Unix;
            entry.Stamp = file.u32le(pos + kTimeOffset);
        } else {
            entry.StampKind = StampForm::Dos;
            entry.Stamp = (qint64(file.u16le(pos + kDateOffset)) << 16) | file.u16le(pos + kTimeOffset);
        }
        const quint32 packed = file.u32le(pos + kPackedOffset);
        report.AddEntry(std::move(entry));

        const qint64 dataStart = DataStart(file, pos, basicSize);
        // The entry's data must be there in full, or the archive was cut short.
        file.need(dataStart, packed);
        pos = dataStart + packed;
        report.Passed(pos);
        if (file.size() - pos < kLeastTail) {
            // Only the end-of-archive header (id and a size of 0) may stand here.
            if (!file.has(pos, 4) || file.u16le(pos) != kHeaderId || file.u16le(pos + 2) != 0)
                throw ListingError(
                    QStringLiteral("The archive is cut short: its end marker is missing "
                                   "after offset %1. The entries before it are listed.")
                        .arg(pos));
            return;
        }
    }
}
