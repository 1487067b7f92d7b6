// TAR archives: a sequence of 512-byte blocks. Each member has a header block, followed
// by its data rounded up to whole blocks. Members are stored, not compressed, so a row
// shows the same size twice: the file's size, which for a sparse member counts its holes. A block whose checksum does not hold is no header: the walk
// passes it and tries the next block, as tar programs skip to the next header.
//
// Header block (numbers are octal digits ended by a blank or NUL):
//
//   offset size field
//        0  100 name (NUL-terminated when shorter)
//      100    8 mode
//      108    8 user id
//      116    8 group id
//      124   12 size; GNU tar writes sizes of 8 GiB and more in base 256 (first byte 0x80)
//      136   12 modification time
//      148    8 header checksum: the sum of all 512 bytes, this field counted as blanks
//      156    1 type flag ('0' file, '5' folder, 'L' GNU long name, 'x' pax header ...)
//      157  100 link name
//      257    6 magic: "ustar\0" (POSIX) or "ustar " (old GNU)
//      263    2 version
//      265   32 user name
//      297   32 group name
//      329    8 device major
//      337    8 device minor
//      345  155 name prefix (POSIX ustar only; old GNU keeps access times here)
//
// Old GNU tar's sparse member ('S') keeps its map of holes where ustar has the prefix:
//
//      386   96 four (offset, length) pairs of 12-byte numbers: where the stored data go
//      482    1 set when blocks that continue the map follow the header
//      483   12 the file's real size (the size field counts only the stored data)

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/readers.h"

#include <QMap>

#include <algorithm>
#include <cstring>

namespace {
constexpr qint64 kBlock = 512;
constexpr qint64 kNameOffset = 0;
constexpr qint64 kNameSize = 100;
constexpr qint64 kSizeOffset = 124;
constexpr qint64 kSizeSize = 12;
constexpr qint64 kMtimeOffset = 136;
constexpr qint64 kMtimeSize = 12;
constexpr qint64 kChecksumOffset = 148;
constexpr qint64 kChecksumSize = 8;
constexpr qint64 kTypeOffset = 156;
constexpr qint64 kMagicOffset = 257;
constexpr qint64 kPrefixOffset = 345;
constexpr qint64 kPrefixSize = 155;

// Blocks that carry facts about the member after them; they are not members themselves.
constexpr char kGnuLongName = 'L';
constexpr char kGnuLongLink = 'K';
constexpr char kPaxLocal = 'x';
constexpr char kPaxGlobal = 'g';
constexpr char kSolarisExtended = 'X'; // the pax header of older Solaris tar
constexpr char kDirectory = '5';
// Old GNU tar's sparse member: when the header's byte 482 is set, blocks that continue its
// map of holes follow the header (no headers, no checksum), each saying at byte 504
// whether another follows.
constexpr char kGnuSparse = 'S';
constexpr qint64 kGnuIsExtendedOffset = 482;
constexpr qint64 kSparseBlockIsExtendedOffset = 504;
constexpr qint64 kGnuRealSizeOffset = 483;
// Solaris tar's access control list for the member after it: data that are no file.
constexpr char kSolarisAcl = 'A';

// Long names and pax values larger than this are not names but damage.
constexpr qint64 kMetaDataLimit = 1 << 20;

QByteArray Field(const uchar *block, qint64 offset, qint64 size)
{
    const char *start = reinterpret_cast<const char *>(block + offset);
    int length = 0;
    while (length < size && start[length] != 0)
        ++length;
    return QByteArray(start, length);
}

// A 12-byte size: octal digits, or a big-endian binary number when the first byte has its
// top bit set (GNU tar for sizes of 8 GiB and more). A negative binary size counts as 0.
quint64 SizeValue(const uchar *block, qint64 offset = kSizeOffset)
{
    const uchar *field = block + offset;
    if (field[0] & 0x80) {
        if (field[0] & 0x40)
            return 0;
        quint64 value = field[0] & 0x3F;
        for (int i = 1; i < kSizeSize; ++i) {
            if (value >> 56)
                return ~quint64(0); // larger than any file: the walk stops at it
            value = (value << 8) | field[i];
        }
        return value;
    }
    return OctalValue(QByteArray(reinterpret_cast<const char *>(field), kSizeSize));
}

// The checksum as it should be: every byte added up, the checksum field counted as eight
// blanks. Some old tar programs added the bytes as signed values, so both sums are
// accepted.
bool ChecksumHolds(const uchar *block, quint64 stored)
{
    // Summed in one plain pass that the compiler turns into vector adds: every header of a
    // large TAR goes through here. A signed sum is the unsigned one less 256 for each byte
    // of 128 or more.
    quint32 unsignedSum = 0;
    quint32 highBytes = 0;
    for (int i = 0; i < int(kBlock); ++i) {
        unsignedSum += block[i];
        highBytes += block[i] >> 7;
    }
    for (int i = int(kChecksumOffset); i < int(kChecksumOffset + kChecksumSize); ++i) {
        unsignedSum += uchar(' ') - block[i];
        highBytes -= block[i] >> 7;
    }
    const qint64 signedSum = qint64(unsignedSum) - 256 * qint64(highBytes);
    return stored == quint64(unsignedSum) || quint64(signedSum) == stored;
}

// The records of a pax header: "<length> <keyword>=<value>\n", the length counting the
// whole record. A record that does not parse ends the reading; what came before stands.
void ReadPaxRecords(const QByteArray &data, QMap<QByteArray, QByteArray> &values)
{
    int pos = 0;
    while (pos < data.size()) {
        const int space = data.indexOf(' ', pos);
        if (space < 0)
            return;
        bool ok = false;
        const qint64 length = data.mid(pos, space - pos).toLongLong(&ok);
        if (!ok || length <= space - pos || length > data.size() - pos)
            return;
        const QByteArray record = data.mid(space + 1, int(length) - (space - pos) - 1);
        pos += int(length);
        const int equals = record.indexOf('=');
        if (equals <= 0)
            continue;
        QByteArray value = record.mid(equals + 1);
        if (value.endsWith('\n'))
            value.chop(1);
        values.insert(record.left(equals), value);
    }
}

quint64 StoredChecksum(const uchar *block)
{
    return OctalValue(
        QByteArray(reinterpret_cast<const char *>(block + kChecksumOffset), kChecksumSize));
}

bool IsZeroBlock(const uchar *block, qint64 length)
{
    return std::all_of(block, block + length, [](uchar b) { return b == 0; });
}

// The blocks that are no header where a header should stand. Such a block is passed and
// the walk tries the next one, so that the members behind a damaged header are still
// found; zero blocks are the end marker and its padding, no damage. After a zero block
// (tar programs end an archive at a lone one too) what does not check is trailing bytes,
// not damage; a header that checks there starts an archive written after the first one.
class DamagedBlocks {
public:
    void Zero() { m_afterEnd = true; }
    bool AfterEnd() const { return m_afterEnd; }
    void Bad(qint64 offset)
    {
        if (m_afterEnd || m_inDamage)
            return;
        m_inDamage = true;
        ++m_places;
        if (m_first < 0)
            m_first = offset;
    }
    void Header(qint64 offset)
    {
        if (m_inDamage && m_resumedAt < 0)
            m_resumedAt = offset;
        m_inDamage = false;
        m_afterEnd = false;
    }
    // Reports the damage once the walk is over, the members found all listed.
    void ThrowIfAny() const
    {
        if (m_places == 0)
            return;
        QString text = QStringLiteral("The TAR archive is damaged: the block at offset %1 is no "
                                      "valid header (its checksum does not hold).")
                           .arg(m_first);
        if (m_resumedAt < 0) {
            text += QStringLiteral(" No valid header follows it. The members before it are "
                                   "listed.");
        } else {
            text += QStringLiteral(" The walk went on at the next valid header, at offset %1; "
                                   "the members found are listed.")
                        .arg(m_resumedAt);
        }
        if (m_places > 1)
            text += QStringLiteral(" Damaged places passed over: %1.").arg(m_places);
        throw ListingError(text, m_first);
    }

private:
    qint64 m_first = -1;
    qint64 m_resumedAt = -1;
    int m_places = 0;
    bool m_inDamage = false;
    bool m_afterEnd = false;
};

[[noreturn]] void Fail(const QString &text)
{
    throw ListingError(text);
}
} // namespace

namespace {
// The archive file itself as a TAR source: its mapped bytes, handed out in place.
class FileTarSource : public TarSource {
public:
    explicit FileTarSource(const ArchiveFile &file) : m_file(file) {}

    const uchar *Read(qint64 length, qint64 &got) override
    {
        got = qBound<qint64>(0, m_file.size() - m_pos, length);
        const uchar *start = m_file.data() + m_pos;
        m_pos += got;
        return start;
    }
    const uchar *Peek(qint64 length, qint64 &got) override
    {
        got = qBound<qint64>(0, m_file.size() - m_pos, length);
        return m_file.data() + m_pos;
    }
    quint64 Skip(quint64 length) override
    {
        const quint64 passed = qMin(length, quint64(m_file.size() - m_pos));
        m_pos += qint64(passed);
        return passed;
    }

private:
    const ArchiveFile &m_file;
    qint64 m_pos = 0;
};

// The member's data, rounded up to whole blocks. A last member whose padding is missing
// still has all its bytes.
void SkipData(TarSource &source, qint64 h, quint64 size)
{
    // A size too large for the rounding is larger than any data: the walk stops at it.
    const quint64 padded =
        size > ~quint64(0) - kBlock ? size : (size + kBlock - 1) / kBlock * kBlock;
    const quint64 room = source.Skip(padded);
    if (size > room) {
        Fail(QStringLiteral("The TAR archive is cut short: the member whose header is at "
                            "offset %1 claims %2 bytes, but the file ends %3 bytes after "
                            "its header. The members up to it are listed.")
                 .arg(h)
                 .arg(size)
                 .arg(room));
    }
}

// Passes the blocks that continue an old GNU sparse member's map; returns their bytes.
qint64 PassSparseExtensions(TarSource &source, qint64 h)
{
    qint64 passed = 0;
    for (;;) {
        qint64 got = 0;
        const uchar *block = source.Read(kBlock, got);
        passed += got;
        if (got < kBlock) {
            Fail(QStringLiteral("The TAR archive is cut short: the map of the sparse member "
                                "whose header is at offset %1 ends with the file. The members "
                                "up to it are listed.")
                     .arg(h));
        }
        if (block[kSparseBlockIsExtendedOffset] == 0)
            return passed;
    }
}

// The size of the file a member holds. A sparse member stores only the data between its
// holes (pax 1.0 also its map, as text before them), and says the file's real size apart:
// old GNU tar in the header, pax 0.0 and 0.1 as GNU.sparse.size, pax 1.0 as
// GNU.sparse.realsize. A real size smaller than the data stored is damage; the row keeps
// the stored size then.
quint64 FileSize(const uchar *block, char type, quint64 stored,
                 const QMap<QByteArray, QByteArray> &pax)
{
    quint64 real = 0;
    if (type == kGnuSparse) {
        real = SizeValue(block, kGnuRealSizeOffset);
    } else {
        const QByteArray text = pax.value("GNU.sparse.realsize", pax.value("GNU.sparse.size"));
        bool ok = false;
        real = text.toULongLong(&ok);
        if (!ok)
            real = 0;
    }
    return qMax(real, stored);
}

// The entry of a member's header block, named by the metadata blocks before it.
ArchiveEntry MemberEntry(const uchar *block, char type, quint64 size, const QByteArray &longName,
                         const QMap<QByteArray, QByteArray> &pax)
{
    QByteArray stored;
    NameCoding coding;
    if (pax.contains("GNU.sparse.name") || pax.contains("path")) {
        // A sparse member of GNU tar keeps its real name apart from the path, which names
        // a made-up folder.
        stored = pax.value("GNU.sparse.name", pax.value("path"));
        coding = NameCoding::Utf8;
    } else {
        if (!longName.isEmpty()) {
            stored = longName;
        } else {
            stored = Field(block, kNameOffset, kNameSize);
            const bool posixUstar = memcmp(block + kMagicOffset, "ustar\0", 6) == 0;
            const QByteArray prefix =
                posixUstar ? Field(block, kPrefixOffset, kPrefixSize) : QByteArray();
            if (!prefix.isEmpty())
                stored = prefix + '/' + stored;
        }
        coding = UnixHostCoding(stored);
    }

    ArchiveEntry entry;
    entry.Layout = RowLayout::Tar;
    entry.StoredName = stored;
    entry.Coding = coding;
    entry.IsDirectory = type == kDirectory;
    entry.PackedSize = size;
    entry.Crc = quint32(StoredChecksum(block));
    // Only headers whose checksum holds are listed.
    entry.SetMethodText(QStringLiteral("None"));
    entry.StampKind = StampForm::Unix;
    entry.Stamp = qint64(
        OctalValue(QByteArray(reinterpret_cast<const char *>(block + kMtimeOffset), kMtimeSize)));
    return entry;
}
} // namespace

namespace {
// What the metadata blocks before a member tell it.
struct MemberFacts {
    QByteArray longName;
    QMap<QByteArray, QByteArray> paxLocal;
    QMap<QByteArray, QByteArray> paxGlobal;

    void Clear()
    {
        longName.clear();
        paxLocal.clear();
    }
    // The pax values in force: the global ones, and over them the member's own.
    QMap<QByteArray, QByteArray> Pax() const
    {
        QMap<QByteArray, QByteArray> pax = paxGlobal;
        for (auto it = paxLocal.cbegin(); it != paxLocal.cend(); ++it)
            pax.insert(it.key(), it.value());
        return pax;
    }
};

bool IsMetaType(char type)
{
    return type == kGnuLongName || type == kGnuLongLink || type == kPaxLocal || type == kPaxGlobal
           || type == kSolarisExtended;
}

// A block of metadata (a long name, pax records) and its data.
void ReadMetaBlock(TarSource &source, qint64 h, char type, quint64 size, MemberFacts &facts)
{
    QByteArray data;
    if (size <= quint64(kMetaDataLimit)) {
        qint64 got = 0;
        const uchar *bytes = source.Read(qint64(size), got);
        data = QByteArray(reinterpret_cast<const char *>(bytes), int(got));
    }
    if (quint64(data.size()) != size) {
        Fail(QStringLiteral("The TAR archive is damaged: an extended header at offset "
                            "%1 claims %2 bytes, more than the file holds. The "
                            "members before it are listed.")
                 .arg(h)
                 .arg(size));
    }
    if (type == kGnuLongName) {
        facts.longName = data.left(data.indexOf('\0') < 0 ? data.size() : data.indexOf('\0'));
    } else if (type == kPaxLocal || type == kSolarisExtended) {
        ReadPaxRecords(data, facts.paxLocal);
    } else if (type == kPaxGlobal) {
        ReadPaxRecords(data, facts.paxGlobal);
    }
    // 'K' names the link target of the next member, which the listing does not show.
    // The padding up to the next block may be missing at the very end.
    source.Skip(quint64((kBlock - qint64(size) % kBlock) % kBlock));
}

// A member's header block: its row (when it holds data), then its data passed. Returns the
// bytes of the sparse map's blocks that followed the header.
qint64 ReadMember(TarSource &source, EntryReport &report, const uchar *block, qint64 h, quint64 &size,
                  MemberFacts &facts, bool checksumBad)
{
    const char type = char(block[kTypeOffset]);
    const QMap<QByteArray, QByteArray> pax = facts.Pax();
    if (pax.contains("size")) {
        bool ok = false;
        const quint64 paxSize = pax.value("size").toULongLong(&ok);
        if (ok)
            size = paxSize;
    }
    const bool sparseExtended = type == kGnuSparse && block[kGnuIsExtendedOffset] != 0;
    const quint64 fileSize = FileSize(block, type, size, pax);
    if (fileSize > 0) {
        ArchiveEntry entry = MemberEntry(block, type, fileSize, facts.longName, pax);
        if (checksumBad)
            entry.SetMethodText(QStringLiteral("Bad Checksum"));
        report.AddEntry(std::move(entry));
    }
    facts.Clear();
    const qint64 passed = sparseExtended ? PassSparseExtensions(source, h) : 0;
    SkipData(source, h + passed, size);
    return passed;
}

// Whether the size field holds octal digits (blanks before them, blanks or NUL bytes
// after), or a base-256 number.
bool SizeFieldReads(const uchar *block)
{
    const uchar *field = block + kSizeOffset;
    if (field[0] & 0x80)
        return true;
    int i = 0;
    while (i < kSizeSize && field[i] == ' ')
        ++i;
    const int digits = i;
    while (i < kSizeSize && field[i] >= '0' && field[i] <= '7')
        ++i;
    if (i == digits)
        return false;
    for (; i < kSizeSize; ++i) {
        if (field[i] != ' ' && field[i] != 0)
            return false;
    }
    return true;
}

// A header whose checksum does not hold but whose fields read (a name, an octal size)
// stands for its member when the member's data lead to a header that holds, or to the end
// of the archive. Its data are not read: the look goes past them.
bool HeaderReadsDespiteChecksum(TarSource &source, const uchar *block)
{
    if (block[kNameOffset] == 0 || !SizeFieldReads(block))
        return false;
    const quint64 size = SizeValue(block);
    if (size > (quint64(1) << 62))
        return false; // larger than any file

    const qint64 dataBlocks = qint64(size + kBlock - 1) / kBlock * kBlock;
    qint64 got = 0;
    const uchar *ahead = source.Peek(dataBlocks + kBlock, got);
    if (got < 0)
        return true; // too far to look in a decoded stream: the fields are believed
    if (got < qint64(size))
        return false;
    if (got == dataBlocks + kBlock)
        return IsTarHeaderOrEnd(ahead + dataBlocks);
    // The archive ends after the data, or in zero bytes of padding.
    return got <= dataBlocks || IsZeroBlock(ahead + dataBlocks, got - dataBlocks);
}
} // namespace

void ReadTarEntries(TarSource &source, EntryReport &report)
{
    MemberFacts facts;
    // A member that reaches past the end ends the walk; the members before it stay listed.
    // A block that is no header is passed (DamagedBlocks).
    DamagedBlocks damage;
    uchar header[kBlock];
    qint64 h = 0;
    for (;;) {
        qint64 got = 0;
        const uchar *block = source.Read(kBlock, got);
        if (got < kBlock) {
            // A last piece shorter than a block: padding when it is all zero bytes, and
            // trailing bytes when it follows the end marker.
            if (IsZeroBlock(block, got) || damage.AfterEnd())
                break;
            Fail(QStringLiteral("The TAR archive is cut short: the header at offset %1 is "
                                "incomplete (the file ends %2 bytes after it starts). The "
                                "members before it are listed.")
                     .arg(h)
                     .arg(got));
        }
        const bool checksumBad = !ChecksumHolds(block, StoredChecksum(block));
        if (checksumBad) {
            // The look past the member's data replaces the bytes the block points to.
            std::memcpy(header, block, kBlock);
            block = header;
        }
        if (checksumBad && (damage.AfterEnd() || IsZeroBlock(block, kBlock) || !HeaderReadsDespiteChecksum(source, block))) {
            if (IsZeroBlock(block, kBlock))
                damage.Zero();
            else
                damage.Bad(h);
            facts.Clear();
            h += kBlock;
            report.Passed(h);
            continue;
        }
        damage.Header(h);
        const char type = char(block[kTypeOffset]);
        quint64 size = SizeValue(block);
        if (IsMetaType(type))
            ReadMetaBlock(source, h, type, size, facts);
        else if (type == kSolarisAcl)
            SkipData(source, h, size); // the facts read before it still belong to the member after it
        else
            h += ReadMember(source, report, block, h, size, facts, checksumBad);
        h += kBlock + qint64((size + kBlock - 1) / kBlock * kBlock);
        report.Passed(h);
    }
    damage.ThrowIfAny();
}

bool IsTarHeaderOrEnd(const uchar *block)
{
    return IsZeroBlock(block, kBlock) || ChecksumHolds(block, StoredChecksum(block));
}

void ReadTarEntries(const ArchiveFile &file, EntryReport &report)
{
    FileTarSource source(file);
    ReadTarEntries(source, report);
}
