// Files that hold one compressed file: GZIP, Unix compress, pack and SCO LZH. Each gives
// one row. The first two bytes tell the kind; a file that starts with "PK" is a ZIP
// archive under another name and goes to the ZIP reader.
//
// GZIP header (numbers little-endian):
//
//   offset size field
//        0    2 magic 1F 8B (1F 9E in the earliest versions)
//        2    1 compression method, 8 = deflate
//        3    1 flags: 0x02 header CRC, 0x04 extra field, 0x08 original name,
//                      0x10 comment, 0x20 encrypted, 0xC0 reserved
//        4    4 modification time
//        8    1 extra flags
//        9    1 operating system
//       10      extra field (2-byte length, then the bytes), original name (to a NUL),
//               comment (to a NUL), header CRC (2 bytes), each only when its flag is set
//
// The compressed data follow; the last 8 bytes of the file are the CRC-32 and the
// original size modulo 2^32.
//
// pack: 1F 1E, then the original size as 4 bytes big-endian. compress: 1F 9D and a byte
// of settings. SCO LZH: 1F A0.

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/readers.h"
#include "platform/pathutils.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
constexpr qint64 kGzipHeaderSize = 10;
constexpr qint64 kGzipTrailerSize = 8;
constexpr qint64 kMethodOffset = 2;
constexpr qint64 kFlagsOffset = 3;
constexpr qint64 kPackSizeOffset = 2;

constexpr quint8 kDeflate = 8;
constexpr quint8 kFlagHeaderCrc = 0x02;
constexpr quint8 kFlagExtra = 0x04;
constexpr quint8 kFlagName = 0x08;
constexpr quint8 kFlagComment = 0x10;
constexpr quint8 kFlagEncrypted = 0x20;
constexpr quint8 kFlagsReserved = 0xC0;

} // namespace

SingleKind SingleKindOf(const ArchiveFile &file)
{
    if (!file.has(0, 2))
        return SingleKind::Unknown;
    const quint8 first = file.u8(0);
    const quint8 second = file.u8(1);
    if (first == 'P' && second == 'K')
        return SingleKind::Zip;
    if (first != 0x1F)
        return SingleKind::Unknown;
    switch (second) {
    case 0x8B:
    case 0x9E:
        return SingleKind::Gzip;
    case 0x1E:
        return SingleKind::Pack;
    case 0x9D:
        return SingleKind::Compress;
    case 0xA0:
        return SingleKind::ScoLzh;
    default:
        return SingleKind::Unknown;
    }
}

namespace {

[[noreturn]] void CutShort(const QString &what, qint64 fileSize)
{
    throw ListingError(QStringLiteral("The GZIP file is damaged or cut short: its %1 reaches "
                                      "past the end of the file (%2 bytes).")
                           .arg(what)
                           .arg(fileSize));
}

struct GzipFacts {
    QString methodText;
    QByteArray storedName; // empty when the header names no file
    qint64 dataStart = kGzipHeaderSize;
};

GzipFacts ReadGzipHeader(const ArchiveFile &file)
{
    if (!file.has(0, kGzipHeaderSize))
        CutShort(QStringLiteral("header"), file.size());
    GzipFacts facts;
    const quint8 flags = file.u8(kFlagsOffset);
    facts.methodText = file.u8(kMethodOffset) == kDeflate ? QStringLiteral("GZIP")
                                                           : QStringLiteral("Unknown");
    if (flags & kFlagEncrypted)
        facts.methodText = QStringLiteral("GZIP - Encrypted");
    if (flags & kFlagsReserved)
        facts.methodText = QStringLiteral("GZIP - Reserved");

    qint64 pos = kGzipHeaderSize;
    if (flags & kFlagExtra) {
        if (!file.has(pos, 2))
            CutShort(QStringLiteral("extra field"), file.size());
        const qint64 length = file.u16le(pos);
        if (!file.has(pos + 2, length))
            CutShort(QStringLiteral("extra field"), file.size());
        pos += 2 + length;
    }
    if (flags & kFlagName) {
        facts.storedName = file.zeroTerminated(pos, file.size());
        pos += facts.storedName.size() + 1;
    }
    if (flags & kFlagComment) {
        if (pos > file.size())
            CutShort(QStringLiteral("comment"), file.size());
        pos += file.zeroTerminated(pos, file.size()).size() + 1;
    }
    // The header CRC-16 closes the header.
    if (flags & kFlagHeaderCrc)
        pos += 2;
    if (pos > file.size() - kGzipTrailerSize)
        CutShort(QStringLiteral("header"), file.size());
    facts.dataStart = pos;
    return facts;
}

} // namespace

ArchiveKind ReadSingleFile(const ArchiveFile &file, SingleKind kind, const QString &path,
                           EntryReport &report)
{
    const qint64 length = file.size();
    ArchiveEntry entry;
    entry.Layout = RowLayout::SingleFile;
    ArchiveKind archiveKind = KindPacked;
    entry.StoredName = NameFromArchivePath(path).toUtf8();
    entry.Coding = NameCoding::Utf8;

    if (kind == SingleKind::Gzip) {
        const GzipFacts facts = ReadGzipHeader(file);
        if (!facts.storedName.isEmpty()) {
            entry.StoredName = facts.storedName;
            entry.Coding = UnixHostCoding(entry.StoredName);
        }
        entry.SetMethodText(facts.methodText);
        archiveKind = KindZip;
        entry.Method = 8;
        entry.PackedSize = quint64(length - facts.dataStart - kGzipTrailerSize);
        entry.Crc = file.u32le(length - kGzipTrailerSize);
        entry.UnpackedSize = file.u32le(length - 4);
    } else {
        // These headers keep no time: the row shows the file's own.
        entry.StampKind = StampForm::Unix;
        entry.Stamp = QFileInfo(path).lastModified().toSecsSinceEpoch();
        entry.PackedSize = quint64(length);
        entry.UnpackedKnown = false;
        switch (kind) {
        case SingleKind::Pack:
            entry.SetMethodText(QStringLiteral("Packed"));
            entry.Method = 1;
            if (!file.has(kPackSizeOffset, 4)) {
                throw ListingError(
                    QStringLiteral("The packed file is cut short: it ends before the "
                                   "original size in its header."));
            }
            entry.UnpackedSize = file.u32be(kPackSizeOffset);
            entry.UnpackedKnown = true;
            break;
        case SingleKind::Compress:
            entry.SetMethodText(QStringLiteral("Unix Compressed"));
            entry.Method = 0;
            break;
        case SingleKind::ScoLzh:
            entry.SetMethodText(QStringLiteral("SCO LZH Compress"));
            entry.Method = 2;
            entry.PackedSize = quint64(length - 2);
            break;
        default:
            entry.SetMethodText(QStringLiteral("Unknown"));
            archiveKind = KindUnknown;
            break;
        }
    }
    report.AddEntry(std::move(entry));
    return archiveKind;
}
