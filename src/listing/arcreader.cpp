// ARC and PAK archives: a sequence of headers, each followed by the entry's compressed
// data, ended by the two bytes 0x1A 0x00 (often followed by 0x1A fill or, in PAK
// archives, by extended records that the list does not show).
//
// Header (offsets from the header's first byte):
//    0  1  marker 0x1A
//    1  1  method (0: end of archive)
//    2 13  file name, padded with 0 bytes
//   15  4  compressed size
//   19  2  DOS date
//   21  2  DOS time
//   23  2  CRC-16
//   25  4  original size (left out for method 1, whose data is stored as is)

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/listingerror.h"
#include "listing/readers.h"

namespace {
constexpr quint8 kMarker = 0x1A;
constexpr qint64 kMethodOffset = 1;
constexpr qint64 kNameOffset = 2;
constexpr qint64 kNameLength = 13;
constexpr qint64 kPackedOffset = 15;
constexpr qint64 kDateOffset = 19;
constexpr qint64 kTimeOffset = 21;
constexpr qint64 kCrcOffset = 23;
constexpr qint64 kOriginalOffset = 25;
constexpr qint64 kHeaderSize = 29;
constexpr qint64 kOldHeaderSize = 25; // method 1: no original size
constexpr quint8 kEndMethod = 0;
constexpr quint8 kOldStoredMethod = 1;

QString MethodText(int method)
{
    switch (method) {
    case 0:
    case 1:
    case 2:
        return QStringLiteral("None");
    case 3:
        return QStringLiteral("RLE");
    case 4:
        return QStringLiteral("Huffman");
    case 5:
        return QStringLiteral("12 bit LZW");
    case 6:
    case 7:
    case 8:
        return QStringLiteral("LZW w RLE");
    case 9:
        return QStringLiteral("Squashing");
    case 10:
        return QStringLiteral("Crushing");
    case 11:
        return QStringLiteral("Distilled");
    default:
        return UnknownMethodText(method);
    }
}

// Thirteen 0x1A bytes where a name should be: fill after the archive's end.
bool IsFill(const ArchiveFile &file, qint64 nameAt)
{
    for (qint64 i = 0; i < kNameLength; ++i) {
        if (file.u8(nameAt + i) != kMarker)
            return false;
    }
    return true;
}
} // namespace

bool StartsAsArc(const ArchiveFile &file)
{
    return file.size() == 0 || file.u8(0) == kMarker;
}

void ReadArcEntries(const ArchiveFile &file, EntryReport &report)
{
    qint64 at = 0;
    // An archive that ends right after an entry's data, or with a lone marker byte, has
    // lost only its end marker.
    while (at < file.size()) {
        if (file.u8(at) != kMarker) {
            throw ListingError(QStringLiteral("No ARC header at offset %1, where the next "
                                              "entry should begin. The entries before it "
                                              "are listed.")
                                   .arg(at));
        }
        if (!file.has(at, 2))
            return;
        const quint8 method = file.u8(at + kMethodOffset);
        if (method == kEndMethod)
            return;
        const qint64 headerSize = method == kOldStoredMethod ? kOldHeaderSize : kHeaderSize;
        if (file.has(at + kNameOffset, kNameLength) && IsFill(file, at + kNameOffset))
            return;
        file.need(at, headerSize);

        ArchiveEntry entry;
        entry.Layout = RowLayout::Standard;
        entry.StoredName = file.zeroTerminated(at + kNameOffset, kNameLength);
        const quint32 packed = file.u32le(at + kPackedOffset);
        entry.PackedSize = packed;
        entry.UnpackedSize = method == kOldStoredMethod ? packed : file.u32le(at + kOriginalOffset);
        entry.Method = method;
        entry.SetMethodText(MethodText(method));
        entry.Crc = file.u16le(at + kCrcOffset);
        entry.StampKind = StampForm::Dos;
        entry.Stamp = (qint64(file.u16le(at + kDateOffset)) << 16) | file.u16le(at + kTimeOffset);
        const QByteArray stored = entry.StoredName;
        report.AddEntry(std::move(entry));

        const qint64 dataAt = at + headerSize;
        if (qint64(packed) > file.size() - dataAt) {
            throw ListingError(QStringLiteral("The data of \"%1\" reaches past the end of "
                                              "the file: the archive is cut short.")
                                   .arg(DecodeName(stored)));
        }
        at = dataAt + packed;
        report.Passed(at);
    }
}
