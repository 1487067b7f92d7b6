#include "listing/innerarchives.h"
#include "listing/listingerror.h"
#include "listing/readers.h"
#include "platform/pathutils.h"

#include <zlib.h>

#include <array>

namespace {
// ZIP local file header (little-endian):
//   offset size
//     0     4   signature "PK\3\4"
//     6     2   general-purpose flags (bit 0: encrypted)
//    26     2   file name length
//    28     2   extra field length
//    30         file name, extra field, then the member's data
constexpr quint32 kLocalSignature = 0x04034B50;
constexpr int kLocalNameLengthOffset = 26;
constexpr int kLocalExtraLengthOffset = 28;
constexpr int kLocalHeaderSize = 30;
// Central directory header fields the reader does not keep.
constexpr int kCentralPackedOffset = 20;
constexpr int kCentralUnpackedOffset = 24;
constexpr int kCentralNameLengthOffset = 28;
constexpr int kCentralExtraLengthOffset = 30;
constexpr int kCentralLocalOffset = 42;
constexpr int kCentralHeaderSize = 46;
constexpr quint16 kZip64ExtraId = 0x0001;
constexpr quint32 kSaturated32 = 0xFFFFFFFF;
constexpr quint16 kZipEncrypted = 0x0001;
constexpr int kZipStored = 0;
constexpr int kZipDeflated = 8;
// ARC: methods 1 (old) and 2 store the data as they are.
constexpr int kArcOldStored = 1;
constexpr int kArcStored = 2;
constexpr qint64 kTarBlock = 512;

struct NameKind {
    const char *ending; // the end of the name, after a dot
    InnerKind kind;
};
// Two-part endings first.
const NameKind kInnerNames[] = {
    {"tar.gz", InnerKind::CompressedTar}, {"tar.z", InnerKind::CompressedTar},
    {"tgz", InnerKind::CompressedTar},    {"taz", InnerKind::CompressedTar},
    {"zip", InnerKind::Zip},              {"arj", InnerKind::Arj},
    {"lzh", InnerKind::Lzh},              {"lha", InnerKind::Lzh},
    {"lzs", InnerKind::Lzh},              {"pma", InnerKind::Lzh},
    {"arc", InnerKind::Arc},              {"pak", InnerKind::Arc},
    {"zoo", InnerKind::Zoo},              {"tar", InnerKind::Tar},
    {"sit", InnerKind::StuffIt},
};

// CRC-16 as ARC and LZH keep it (polynomial 0xA001, reflected, starting at 0).
quint16 Crc16(const uchar *data, qint64 length)
{
    static const auto table = [] {
        std::array<quint16, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xA001u ^ (c >> 1) : c >> 1;
            t[n] = quint16(c);
        }
        return t;
    }();
    quint16 crc = 0;
    for (qint64 i = 0; i < length; ++i)
        crc = quint16(table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

quint32 Crc32(const uchar *data, qint64 length)
{
    uLong crc = crc32(0, nullptr, 0);
    while (length > 0) {
        const uInt piece = uInt(qMin<qint64>(length, 1 << 30));
        crc = crc32(crc, data, piece);
        data += piece;
        length -= piece;
    }
    return quint32(crc);
}

// Where a ZIP member's data start, from its central header and its local header; -1 when
// the headers do not say it.
qint64 ZipDataStart(const ArchiveFile &file, qint64 central)
{
    if (!file.has(central, kCentralHeaderSize))
        return -1;
    quint64 local = file.u32le(central + kCentralLocalOffset);
    if (local == kSaturated32) {
        // The ZIP64 block holds the sizes first, each only when its field is saturated.
        const qint64 nameLength = file.u16le(central + kCentralNameLengthOffset);
        const qint64 extraLength = file.u16le(central + kCentralExtraLengthOffset);
        qint64 block = central + kCentralHeaderSize + nameLength;
        const qint64 end = block + extraLength;
        local = quint64(-1);
        while (block + 4 <= end && file.has(block, 4)) {
            const quint16 size = file.u16le(block + 2);
            if (file.u16le(block) == kZip64ExtraId) {
                qint64 field = block + 4;
                field += file.u32le(central + kCentralUnpackedOffset) == kSaturated32 ? 8 : 0;
                field += file.u32le(central + kCentralPackedOffset) == kSaturated32 ? 8 : 0;
                if (field + 8 <= block + 4 + size && file.has(field, 8))
                    local = file.u64le(field);
                break;
            }
            block += 4 + size;
        }
    }
    if (local > quint64(file.size()) || !file.has(qint64(local), kLocalHeaderSize)
        || file.u32le(qint64(local)) != kLocalSignature)
        return -1;
    const qint64 at = qint64(local);
    return at + kLocalHeaderSize + file.u16le(at + kLocalNameLengthOffset) + file.u16le(at + kLocalExtraLengthOffset);
}

// A deflated member unpacked in memory: its `unpacked` bytes exactly, or empty.
QByteArray Inflated(const uchar *data, qint64 packed, qint64 unpacked)
{
    QByteArray out(unpacked, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return QByteArray();
    stream.next_in = const_cast<uchar *>(data);
    stream.avail_in = uInt(qMin<qint64>(packed, kInnerUnpackLimit * 2));
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(unpacked);
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == uLong(unpacked);
    inflateEnd(&stream);
    return whole ? out : QByteArray();
}
} // namespace

InnerKind InnerKindOfName(const QString &storedName)
{
    const QString name = FileNamePart(storedName);
    for (const NameKind &known : kInnerNames) {
        if (name.endsWith(QLatin1Char('.') + QLatin1String(known.ending), Qt::CaseInsensitive))
            return known.kind;
    }
    return InnerKind::None;
}

InnerKind InnerKindOfListing(qint16 kind, const ArchiveFile &file)
{
    switch (kind) {
    case KindZip:
        return InnerKind::Zip;
    case KindArj:
        return InnerKind::Arj;
    case KindLzh:
        return InnerKind::Lzh;
    case KindArc:
        return InnerKind::Arc;
    case KindTar:
        // A compressed TAR's readers pass offsets of the compressed stream, no member's.
        return StartsAsCompressedTar(file) ? InnerKind::None : InnerKind::Tar;
    default:
        return InnerKind::None;
    }
}

void WalkInner(const ArchiveFile &file, InnerKind kind, EntryReport &report)
{
    const auto notThis = [](const char *what) {
        throw ListingError(QStringLiteral("This is not %1.").arg(QLatin1String(what)));
    };
    switch (kind) {
    case InnerKind::Zip: {
        ZipDirectory dir;
        if (!FindZipDirectory(file, dir))
            notThis("a ZIP archive: its end record is missing");
        ReadZipEntries(file, dir, report);
        break;
    }
    case InnerKind::Arj: {
        const qint64 main = FindArjMainHeader(file);
        if (main < 0)
            notThis("an ARJ archive: no main header");
        ReadArjEntries(file, main, report);
        break;
    }
    case InnerKind::Lzh: {
        const qint64 start = FindLzhArchive(file);
        if (start < 0)
            notThis("an LZH archive: no LZH header");
        ReadLzhEntries(file, start, report);
        break;
    }
    case InnerKind::Arc:
        if (!StartsAsArc(file))
            notThis("an ARC archive: no ARC header at its start");
        ReadArcEntries(file, report);
        break;
    case InnerKind::Zoo:
        if (!StartsAsZoo(file))
            notThis("a ZOO archive: its header lacks the ZOO tag");
        ReadZooEntries(file, report);
        break;
    case InnerKind::Tar:
        ReadTarEntries(file, report);
        break;
    case InnerKind::CompressedTar:
        if (!StartsAsCompressedTar(file))
            notThis("a TAR archive compressed by gzip or compress");
        ReadCompressedTarEntries(file, report);
        break;
    case InnerKind::StuffIt: {
        const qint64 base = FindStuffItArchive(file);
        const qint64 base5 = base < 0 ? FindStuffIt5Archive(file) : -1;
        if (base >= 0)
            ReadStuffItEntries(file, base, report);
        else if (base5 >= 0)
            ReadStuffIt5Entries(file, base5, report);
        else
            notThis("a StuffIt archive");
        break;
    }
    case InnerKind::None:
        break;
    }
}

qint64 FirstPassOf(const ArchiveFile &file, InnerKind kind)
{
    ZipDirectory dir;
    if (kind == InnerKind::Zip && FindZipDirectory(file, dir))
        return dir.start;
    return -1;
}

bool MemberPlaces::Wanted(int index, const ArchiveEntry &)
{
    return m_wanted.contains(index);
}

void MemberPlaces::AddEntry(ArchiveEntry entry)
{
    m_open = false;
    const int index = m_count++;
    if (!Wanted(index, entry))
        return;
    MemberPlace place;
    place.index = index;
    place.name = entry.FullName();
    place.headerAt = m_kind == InnerKind::Zip ? m_lastPass : -1;
    place.entry = std::move(entry);
    m_places.append(std::move(place));
    m_open = m_kind != InnerKind::Zip;
}

void MemberPlaces::Passed(qint64 offset)
{
    if (m_open)
        m_places.last().dataEnd = offset;
    m_open = false;
    m_lastPass = offset;
}

namespace {
// Where a member's bytes stand in the archive that holds it and how they are kept.
struct MemberData {
    bool known = false; // a member of a kind and method that can be looked into
    qint64 start = -1;
    bool stored = false;
    bool deflated = false;
    bool crc16 = false;  // the CRC is CRC-16 (LZH, ARC), else CRC-32
    bool checked = true; // the archive keeps a CRC of the data
};

MemberData DataOf(const ArchiveFile &outer, InnerKind outerKind, const MemberPlace &place, qint64 packed)
{
    const ArchiveEntry &e = place.entry;
    MemberData data;
    switch (outerKind) {
    case InnerKind::Zip:
        if (e.Flags & kZipEncrypted)
            return data;
        data.start = ZipDataStart(outer, place.headerAt);
        data.stored = e.Method == kZipStored;
        data.deflated = e.Method == kZipDeflated;
        break;
    case InnerKind::Arj:
        // A member split over volumes has only a part of its data here.
        if (e.Flags & (kArjVolume | kArjContinued))
            return data;
        data.start = place.dataEnd - packed;
        data.stored = e.Method == 0;
        break;
    case InnerKind::Lzh:
        data.start = place.dataEnd - packed;
        data.stored = e.MethodText() == QLatin1String("-lh0-") || e.MethodText() == QLatin1String("-lz4-")
                      || e.MethodText() == QLatin1String("-pm0-");
        data.crc16 = true;
        break;
    case InnerKind::Arc:
        data.start = place.dataEnd - packed;
        data.stored = e.Method == kArcOldStored || e.Method == kArcStored;
        data.crc16 = true;
        break;
    case InnerKind::Tar:
        // The data fill whole blocks before the next header; a TAR keeps no checksum of them.
        data.start = place.dataEnd - (packed + kTarBlock - 1) / kTarBlock * kTarBlock;
        data.stored = true;
        data.checked = false;
        break;
    default:
        return data;
    }
    data.known = (data.stored || data.deflated) && (place.dataEnd >= 0 || outerKind == InnerKind::Zip);
    return data;
}

// Takes what looking into the member costs from the budget that all inner archives share;
// false (the problem told once, when the budget runs out) when it is spent.
bool TakeFromBudget(qint64 cost, qint64 &budget, QString &problem)
{
    if (budget < 0)
        return false; // spent, and told once
    if (cost > budget) {
        budget = -1;
        problem = QStringLiteral("not looked into: the archives inside the one on disk hold more bytes than it "
                                 "allows for (their data overlap, or they unpack to too much).");
        return false;
    }
    budget -= cost;
    return true;
}

// The member's bytes: in place when stored, else inflated into memory.
std::unique_ptr<ArchiveFile> MemberBytes(const uchar *data, qint64 packed, bool stored, quint64 unpackedSize,
                                         QString &problem)
{
    if (stored)
        return std::make_unique<ArchiveFile>(data, packed);
    if (unpackedSize > quint64(kInnerUnpackLimit)) {
        problem = QStringLiteral("not looked into: it unpacks to more than %1 MiB, the most an archive inside "
                                 "another is unpacked to in memory.")
                      .arg(kInnerUnpackLimit >> 20);
        return nullptr;
    }
    QByteArray bytes = Inflated(data, packed, qint64(unpackedSize));
    if (bytes.size() != qint64(unpackedSize) || (bytes.isEmpty() && unpackedSize > 0)) {
        problem = QStringLiteral("its deflated data are damaged.");
        return nullptr;
    }
    return std::make_unique<ArchiveFile>(std::move(bytes));
}
} // namespace

std::unique_ptr<ArchiveFile> MemberArchive(const ArchiveFile &outer, InnerKind outerKind, const MemberPlace &place,
                                           qint64 &budget, QString &problem)
{
    const ArchiveEntry &e = place.entry;
    const qint64 packed = qint64(qMin<quint64>(e.PackedSize, quint64(outer.size())));
    const MemberData data = DataOf(outer, outerKind, place, packed);
    if (!data.known)
        return nullptr;
    if (data.start < 0 || !outer.has(data.start, packed)) {
        problem = QStringLiteral("its data cannot be found in the archive that holds it.");
        return nullptr;
    }
    const qint64 cost = data.stored ? packed : qint64(qMin<quint64>(e.UnpackedSize, quint64(kInnerUnpackLimit) + 1));
    if (!TakeFromBudget(cost, budget, problem))
        return nullptr;
    std::unique_ptr<ArchiveFile> inner = MemberBytes(outer.data() + data.start, packed, data.stored, e.UnpackedSize, problem);
    if (!inner)
        return nullptr;
    const bool crcHolds = !data.checked
                          || (data.crc16 ? Crc16(inner->data(), inner->size()) == quint16(e.Crc)
                                         : Crc32(inner->data(), inner->size()) == e.Crc);
    if (!crcHolds) {
        problem = QStringLiteral("its data do not match their CRC.");
        return nullptr;
    }
    return inner;
}
