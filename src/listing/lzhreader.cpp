// LZH archives (also LHA, and the LArc methods -lzs- and -lz5-): a plain sequence of
// headers, each followed by the entry's compressed data, usually ended by one 0 byte.
//
// Level 0 and level 1 base header (offsets from the header's first byte):
//    0  1  header size: bytes from offset 2 to the end of the base header
//    1  1  checksum of those bytes
//    2  5  method id, "-lh5-"
//    7  4  compressed size (level 1: compressed size plus all extended headers)
//   11  4  original size
//   15  2  DOS time
//   17  2  DOS date
//   19  1  attribute (level 1: always 0x20)
//   20  1  header level
//   21  1  name length n
//   22  n  name (directories separated by "\", "/" or 0xFF)
//   22+n 2 CRC-16 of the file (left out by some very old level-0 writers)
//  level 0: 24+n  optional extension: "U" (UNIX: version 1, time 4, mode 2, uid 2, gid 2)
//  level 1: 24+n 1 OS id ("M" MS-DOS, "U" UNIX ...)
//           25+n 2 size of the first extended header (0: none)
//
// Level 2 header:
//    0  2  total header size, extended headers included
//    2  5  method id
//    7  4  compressed size
//   11  4  original size
//   15  4  UNIX time (seconds since 1970)
//   19  1  reserved
//   20  1  header level
//   21  2  CRC-16 of the file
//   23  1  OS id
//   24  2  size of the first extended header
//
// Level 3 header: as level 2, but offset 0 holds the word size 4, the total header size
// is a 4-byte number at 24 and the first extended header's size a 4-byte number at 28.
//
// Extended header: 1 type, the data, then the size of the next extended header (2 bytes,
// 4 at level 3). Each size counts the whole extended header: type, data and next size.

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/listingerror.h"
#include "listing/readers.h"

#include <QByteArrayView>

#include <cstring>

namespace {
constexpr qint64 kMethodOffset = 2;
constexpr qint64 kMethodLength = 5;
constexpr qint64 kPackedOffset = 7;
constexpr qint64 kOriginalOffset = 11;
constexpr qint64 kTimeOffset = 15; // DOS time and date at levels 0 and 1, UNIX time above
constexpr qint64 kDosDateOffset = 17;
constexpr qint64 kLevelOffset = 20;
constexpr qint64 kNameLengthOffset = 21; // levels 0 and 1
constexpr qint64 kNameOffset = 22;       // levels 0 and 1
constexpr qint64 kLevel2CrcOffset = 21;
constexpr qint64 kLevel2OsOffset = 23;
constexpr qint64 kLevel2FirstExtOffset = 24;
constexpr qint64 kLevel2FixedSize = 26;
constexpr qint64 kLevel3TotalSizeOffset = 24;
constexpr qint64 kLevel3FirstExtOffset = 28;
constexpr qint64 kLevel3FixedSize = 32;

// Extended header types.
constexpr quint8 kExtFileName = 0x01;
constexpr quint8 kExtDirectory = 0x02;
constexpr quint8 kExtLargeSizes = 0x42; // 8-byte compressed and original sizes
constexpr quint8 kExtUnixTime = 0x54;

// Method ids and the codes the entry table keeps for them; any other id is 9.
struct MethodCode {
    const char *id;
    qint16 code;
};
const MethodCode kMethodCodes[] = {
    {"-lh0-", 0}, {"-lh1-", 1}, {"-lh4-", 4}, {"-lh5-", 5}, {"-lzs-", 6}, {"-lz5-", 7},
};

qint16 MethodCodeOf(const QByteArray &id)
{
    for (const MethodCode &m : kMethodCodes) {
        if (id == m.id)
            return m.code;
    }
    return 9;
}

// "-xxx-" with three visible ASCII characters between the dashes: what every LZH
// header starts with after its size and checksum. Anything else is not a header.
bool IsMethodId(const ArchiveFile &file, qint64 at)
{
    if (!file.has(at, kMethodLength))
        return false;
    const uchar *id = file.data() + at;
    if (id[0] != '-' || id[4] != '-')
        return false;
    for (int i = 1; i < 4; ++i) {
        if (id[i] <= ' ' || id[i] >= 0x7F)
            return false;
    }
    return true;
}

// One header as read: where the entry's data starts and what the row shows.
struct LzhHeader {
    QByteArray method;
    QByteArray name;      // file name part (may still hold a directory at levels 0 and 1)
    QByteArray directory; // from the directory extension, 0xFF already turned into "\"
    quint64 packed = 0;
    quint64 original = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    qint64 unixTime = 0;
    bool hasUnixTime = false;
    quint16 crc = 0;
    quint8 os = 0;
    qint64 dataStart = 0;
};

QString HeaderDamaged(qint64 at, const QString &what)
{
    return QStringLiteral("The LZH header at offset %1 is damaged (%2). The entries before "
                          "it are listed.")
        .arg(at)
        .arg(what);
}

// Walks the extended headers from `at`, whose size is `size`; `width` is the width of the
// size fields (2, or 4 at level 3). Returns the position after the last one. `limit`
// bounds them (the end of a level-2 header, or the end of the file).
qint64 ReadExtendedHeaders(const ArchiveFile &file, qint64 headerAt, qint64 at, quint32 size,
                           int width, qint64 limit, LzhHeader &header, bool &hasLargeSizes)
{
    while (size != 0) {
        if (size < quint32(1 + width))
            throw ListingError(HeaderDamaged(
                headerAt, QStringLiteral("an extended header of %1 bytes").arg(size)));
        if (qint64(size) > limit - at) {
            if (!file.has(at, size))
                throw ListingError::Truncated(at, size, file.size());
            throw ListingError(
                HeaderDamaged(headerAt, QStringLiteral("its extended headers overrun it")));
        }
        const quint8 type = file.u8(at);
        const qint64 dataAt = at + 1;
        const qint64 dataLength = qint64(size) - 1 - width;
        switch (type) {
        case kExtFileName:
            header.name = file.bytes(dataAt, dataLength);
            break;
        case kExtDirectory:
            header.directory = file.bytes(dataAt, dataLength);
            header.directory.replace('\xff', '\\');
            break;
        case kExtLargeSizes:
            if (dataLength >= 16) {
                header.packed = file.u64le(dataAt);
                header.original = file.u64le(dataAt + 8);
                hasLargeSizes = true;
            }
            break;
        case kExtUnixTime:
            if (dataLength >= 4 && !header.hasUnixTime) {
                header.unixTime = qint64(file.u32le(dataAt));
                header.hasUnixTime = true;
            }
            break;
        default:
            break; // CRC of the header, comment, attributes, owner: nothing the list shows
        }
        const qint64 nextSizeAt = at + size - width;
        at += size;
        size = width == 4 ? file.u32le(nextSizeAt) : file.u16le(nextSizeAt);
    }
    return at;
}

// Reads the header at `at`, which starts with a non-zero byte and a method id.
LzhHeader ReadHeader(const ArchiveFile &file, qint64 at)
{
    LzhHeader header;
    header.method = file.bytes(at + kMethodOffset, kMethodLength);
    header.packed = file.u32le(at + kPackedOffset);
    header.original = file.u32le(at + kOriginalOffset);
    const quint8 level = file.u8(at + kLevelOffset);
    bool hasLargeSizes = false;

    switch (level) {
    case 0:
    case 1: {
        const qint64 baseEnd = at + 2 + file.u8(at);
        const int nameLength = file.u8(at + kNameLengthOffset);
        const qint64 nameEnd = at + kNameOffset + nameLength;
        // Level 1 needs the CRC, the OS id and the first extension size after the name.
        const qint64 needed = level == 0 ? nameEnd : nameEnd + 5;
        if (needed > baseEnd)
            throw ListingError(HeaderDamaged(
                at, QStringLiteral("its name of %1 bytes does not fit").arg(nameLength)));
        file.need(at, baseEnd - at);
        header.dosTime = file.u16le(at + kTimeOffset);
        header.dosDate = file.u16le(at + kDosDateOffset);
        header.name = file.bytes(at + kNameOffset, nameLength);
        if (nameEnd + 2 <= baseEnd)
            header.crc = file.u16le(nameEnd);
        header.dataStart = baseEnd;
        if (level == 0) {
            if (nameEnd + 3 <= baseEnd)
                header.os = file.u8(nameEnd + 2);
            break;
        }
        header.os = file.u8(nameEnd + 2);
        // The compressed size counts the extended headers too.
        const qint64 extStart = baseEnd;
        header.dataStart = ReadExtendedHeaders(file, at, extStart, file.u16le(baseEnd - 2), 2,
                                               file.size(), header, hasLargeSizes);
        const quint64 extLength = quint64(header.dataStart - extStart);
        if (!hasLargeSizes) {
            if (extLength > header.packed)
                throw ListingError(HeaderDamaged(
                    at, QStringLiteral("its extended headers are larger than the entry")));
            header.packed -= extLength;
        }
        break;
    }
    case 2:
    case 3: {
        const bool wide = level == 3;
        const qint64 fixed = wide ? kLevel3FixedSize : kLevel2FixedSize;
        file.need(at, fixed);
        const quint32 total = wide ? file.u32le(at + kLevel3TotalSizeOffset) : file.u16le(at);
        if (qint64(total) < fixed)
            throw ListingError(
                HeaderDamaged(at, QStringLiteral("a header size of %1 bytes").arg(total)));
        file.need(at, total);
        header.unixTime = qint64(file.u32le(at + kTimeOffset));
        header.hasUnixTime = true;
        header.crc = file.u16le(at + kLevel2CrcOffset);
        header.os = file.u8(at + kLevel2OsOffset);
        const qint64 firstExt = at + (wide ? kLevel3FirstExtOffset : kLevel2FirstExtOffset);
        const quint32 firstSize = wide ? file.u32le(firstExt) : file.u16le(firstExt);
        // Whatever follows the last extended header up to the total size is padding
        // (a level-2 header whose size would end in a 0 byte gets one more byte). LHA 2.01
        // for OS-9/68k (OS id 'K') leaves the closing size word out of the total: its
        // extended headers are walked to their end, and the data start there.
        const bool os9 = !wide && header.os == 'K';
        const qint64 end = ReadExtendedHeaders(file, at, at + fixed, firstSize, wide ? 4 : 2,
                                               os9 ? file.size() : at + total, header, hasLargeSizes);
        header.dataStart = os9 ? qMax(end, at + qint64(total)) : at + total;
        break;
    }
    default:
        throw ListingError(HeaderDamaged(at, QStringLiteral("unknown header level %1").arg(level)));
    }
    return header;
}

// The stored name as one text: the directory (ending in "\") and the file name.
QByteArray StoredNameOf(const LzhHeader &header)
{
    QByteArray name = header.name;
    name.replace('\xff', '\\');
    if (header.directory.isEmpty())
        return name;
    QByteArray stored = header.directory;
    if (!stored.endsWith('\\') && !stored.endsWith('/'))
        stored += '\\';
    return stored + name;
}
} // namespace

bool StartsAsLzh(const ArchiveFile &file)
{
    // An empty file, or one ended at once by its 0 byte, is an LZH archive without entries.
    return !file.has(0, 2) || file.u8(0) == 0 || IsMethodId(file, kMethodOffset);
}

namespace {
// A self-extracting program keeps its archive behind its own code, within this many bytes
// of the start.
constexpr qint64 kMaxProgramPart = 1 << 20;
// An Amiga self-extractor carries a small archive of its own (its usage text) before the
// real one; this text stands in its code.
constexpr char kAmigaExtractorId[] = "LhASFX V1.2,";
constexpr qint64 kLevel0MinimumSize = 20; // the base header's bytes after size and checksum
constexpr quint16 kLevel3WordSize = 4;

// The method ids of LZH, LArc and PMarc archives ("-pms-" marks PMarc's extractor code).
bool IsArchiverMethodId(const uchar *id)
{
    if (id[0] != '-' || id[4] != '-')
        return false;
    if (id[1] == 'l' && id[2] == 'h')
        return id[3] > ' ' && id[3] < 0x7F;
    if (id[1] == 'l' && id[2] == 'z')
        return id[3] == 's' || id[3] == '4' || id[3] == '5';
    return id[1] == 'p' && id[2] == 'm' && id[3] >= '0' && id[3] <= '2';
}

// Where the entry of a header at `at` found inside a program ends, or -1 when the bytes
// there only look like a header: its level must be known, a level 0 or 1 header's checksum
// must hold, the header must read whole, its data must fit the file, and what follows must
// be the end of the archive or another header.
qint64 CheckedEntryEnd(const ArchiveFile &file, qint64 at)
{
    if (!file.has(at, kLevel2FixedSize))
        return -1;
    const quint8 level = file.u8(at + kLevelOffset);
    if (level <= 1) {
        const qint64 size = file.u8(at);
        if (size < kLevel0MinimumSize || !file.has(at + 2, size))
            return -1;
        quint8 sum = 0;
        for (qint64 i = 0; i < size; ++i)
            sum = quint8(sum + file.data()[at + 2 + i]);
        if (sum != file.u8(at + 1))
            return -1;
    } else if (level == 3) {
        if (file.u16le(at) != kLevel3WordSize)
            return -1;
    } else if (level != 2) {
        return -1;
    }
    LzhHeader header;
    try {
        header = ReadHeader(file, at);
    } catch (const ListingError &) {
        return -1;
    }
    if (header.packed > quint64(file.size() - header.dataStart))
        return -1;
    const qint64 end = header.dataStart + qint64(header.packed);
    if (!file.has(end, 1) || file.u8(end) == 0 || IsMethodId(file, end + kMethodOffset))
        return end;
    return -1;
}

// The first header within the program part that checks, or -1. Behind the Amiga
// extractor's id the first archive is the extractor's own and is passed over.
qint64 FindHeaderInProgram(const ArchiveFile &file)
{
    const qint64 limit = qMin(file.size(), kMaxProgramPart);
    const QByteArrayView program(reinterpret_cast<const char *>(file.data()), limit);
    qint64 passUntil = program.indexOf(QByteArrayView(kAmigaExtractorId));
    bool passOne = passUntil >= 0;
    const uchar *data = file.data();
    for (qint64 dash = kMethodOffset; dash + kMethodLength <= limit; ++dash) {
        const void *hit = std::memchr(data + dash, '-', size_t(limit - dash));
        if (!hit)
            break;
        dash = static_cast<const uchar *>(hit) - data;
        if (dash + kMethodLength > file.size() || !IsArchiverMethodId(data + dash))
            continue;
        const qint64 at = dash - kMethodOffset;
        if (at < passUntil)
            continue;
        const qint64 end = CheckedEntryEnd(file, at);
        if (end < 0)
            continue;
        if (!passOne)
            return at;
        passOne = false;
        passUntil = end;
    }
    return -1;
}
} // namespace

qint64 FindLzhArchive(const ArchiveFile &file)
{
    // PMarc's extractor program starts with what looks like a header of method "-pms-".
    const bool pmarcExtractor =
        file.has(kMethodOffset, kMethodLength)
        && std::memcmp(file.data() + kMethodOffset, "-pms-", kMethodLength) == 0;
    if (!file.has(0, 2))
        return 0;
    if (file.u8(0) == 0) {
        // The end marker of an empty archive, or the start of a program (an Amiga one
        // starts with zero bytes) with an archive behind it.
        const qint64 behind = FindHeaderInProgram(file);
        return behind >= 0 ? behind : 0;
    }
    if (IsMethodId(file, kMethodOffset) && !pmarcExtractor)
        return 0;
    return FindHeaderInProgram(file);
}

void ReadLzhEntries(const ArchiveFile &file, qint64 start, EntryReport &report)
{
    qint64 at = start;
    // One 0 byte ends the archive; an archive may also end right after the last entry,
    // or with one byte of fill after it.
    while (file.has(at, 2) && file.u8(at) != 0) {
        if (!IsMethodId(file, at + kMethodOffset)) {
            throw ListingError(QStringLiteral("No LZH header at offset %1, where the next "
                                              "entry should begin. The entries before it "
                                              "are listed.")
                                   .arg(at));
        }
        const LzhHeader header = ReadHeader(file, at);

        ArchiveEntry entry;
        entry.Layout = RowLayout::Standard;
        entry.StoredName = StoredNameOf(header);
        // A directory entry (-lhd-) is stored with a separator at the end: list it by
        // its own name, beside the directory that holds it.
        entry.IsDirectory = header.method == "-lhd-" || entry.StoredName.endsWith('\\')
                            || entry.StoredName.endsWith('/');
        while (entry.StoredName.endsWith('\\') || entry.StoredName.endsWith('/'))
            entry.StoredName.chop(1);
        // Names from MS-DOS are code page 437; other hosts store the bytes of their own names.
        entry.Coding = header.os != 'M' ? UnixHostCoding(entry.StoredName) : NameCoding::Cp437;
        if (header.hasUnixTime) {
            entry.StampKind = StampForm::Unix;
            entry.Stamp = header.unixTime;
        } else {
            entry.StampKind = StampForm::Dos;
            entry.Stamp = (qint64(header.dosDate) << 16) | header.dosTime;
        }
        entry.SetMethodText(QString::fromLatin1(header.method));
        entry.PackedSize = header.packed;
        entry.UnpackedSize = header.original;
        entry.Method = MethodCodeOf(header.method);
        entry.Crc = header.crc;
        const QByteArray stored = entry.StoredName;
        const NameCoding coding = entry.Coding;
        report.AddEntry(std::move(entry));

        if (header.packed > quint64(file.size() - header.dataStart)) {
            throw ListingError(QStringLiteral("The data of \"%1\" reaches past the end of "
                                              "the file: the archive is cut short.")
                                   .arg(DecodeName(stored, coding)));
        }
        at = header.dataStart + qint64(header.packed);
        report.Passed(at);
    }
}
