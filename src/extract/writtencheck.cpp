#include "extract/writtencheck.h"

#include "jobs/jobhost.h"

#include <QFile>
#include <QSet>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

namespace {
constexpr size_t kReadBlock = 1 << 16;
// How many removed files a message names before it gives the rest as a count.
constexpr int kNamesShown = 5;

// CRC-16 with the polynomial 0xA001 (reflected), starting from 0: ARC, LZH and ZOO.
quint16 Crc16Update(quint16 crc, const uchar *data, size_t length)
{
    static const std::array<quint16, 256> table = [] {
        std::array<quint16, 256> t{};
        for (int n = 0; n < 256; ++n) {
            quint16 c = quint16(n);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
            t[size_t(n)] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < length; ++i)
        crc = quint16((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

// Opens a folder below `rootFd` by its relative path, no link followed on the way: an archive
// may have left a link in the work folder, and nothing is read or removed through one.
int OpenFolderBeneath(int rootFd, const QByteArray &path)
{
    open_how how{};
    how.flags = quint64(O_PATH | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const QByteArray relative = path.isEmpty() ? QByteArrayLiteral(".") : path;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, rootFd, relative.constData(), &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN)
            return int(fd);
    }
}

// What a file holds: its length and both CRCs.
struct Measured {
    qint64 size = 0;
    quint32 crc32 = 0;
    quint16 crc16 = 0;
};

// Reads the regular file `leaf` of the folder `folderFd`; false when there is none (or it
// cannot be read: then nothing is judged).
bool Measure(int folderFd, const QByteArray &leaf, bool crc16, Measured &measured)
{
    const int fd = ::openat(folderFd, leaf.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::array<uchar, kReadBlock> buffer;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    quint16 c16 = 0;
    qint64 size = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        crc = ::crc32(crc, buffer.data(), uInt(got));
        if (crc16)
            c16 = Crc16Update(c16, buffer.data(), size_t(got));
        size += got;
    }
    ::close(fd);
    measured.size = size;
    measured.crc32 = quint32(crc);
    measured.crc16 = c16;
    return true;
}

// Why the file measured does not hold for `expected`; empty when it does.
QString Unsound(const Measured &measured, const ExpectedFile &expected)
{
    if (expected.size >= 0 && measured.size != expected.size) {
        if (measured.size < expected.size && expected.archiveEnds)
            return QStringLiteral("the archive ends before its data (%1 of its %2 bytes came out); it was not placed")
                .arg(measured.size)
                .arg(expected.size);
        if (measured.size < expected.size)
            return QStringLiteral("its data end after %1 of the %2 bytes the archive declares; it was not placed")
                .arg(measured.size)
                .arg(expected.size);
        return QStringLiteral("%1 bytes came out where the archive declares %2; it was not placed")
            .arg(measured.size)
            .arg(expected.size);
    }
    const bool crcHolds = expected.crcBits == 32   ? measured.crc32 == expected.crc
                          : expected.crcBits == 16 ? measured.crc16 == quint16(expected.crc)
                                                   : true;
    if (!crcHolds)
        return QStringLiteral("its data do not match their CRC (damaged); it was not placed");
    return QString();
}

QByteArray FolderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash);
}

QByteArray LeafOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Little-endian and RAR 5's variable-length numbers read from the archive file where they
// stand (a window of it kept), every read checked against the file's size.
class RarBytes {
public:
    explicit RarBytes(QFile &file) : m_file(file), m_size(file.size()) {}
    bool Has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at + count <= m_size; }
    uchar Byte(qint64 at)
    {
        if (!Has(at, 1))
            return 0;
        if (at < m_windowAt || at >= m_windowAt + m_window.size()) {
            m_windowAt = at;
            m_window = m_file.seek(at) ? m_file.read(kWindow) : QByteArray();
            if (m_window.isEmpty())
                return 0;
        }
        return uchar(m_window.at(at - m_windowAt));
    }
    quint32 U16(qint64 at) { return quint32(Byte(at)) | quint32(Byte(at + 1)) << 8; }
    quint32 U32(qint64 at) { return U16(at) | U16(at + 2) << 16; }
    // A RAR 5 number at `at`, moving `at` past it; false when it runs past the file.
    bool Vint(qint64 &at, quint64 &value)
    {
        value = 0;
        for (int shift = 0; shift < 64 && Has(at, 1); shift += 7) {
            const uchar b = Byte(at++);
            value |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    QByteArray Mid(qint64 at, qint64 count)
    {
        QByteArray bytes;
        if (!Has(at, count) || count > kWindow)
            return bytes;
        bytes.reserve(qsizetype(count));
        for (qint64 i = 0; i < count; ++i)
            bytes += char(Byte(at + i));
        return bytes;
    }

private:
    static constexpr qint64 kWindow = 1 << 16;
    QFile &m_file;
    qint64 m_size;
    QByteArray m_window;
    qint64 m_windowAt = 0;
};

QByteArray RarName(QByteArray name)
{
    name.replace('\\', '/');
    return name;
}

// RAR 4 blocks: u16 header CRC, u8 type, u16 flags, u16 header size, then (flag 0x8000) a u32
// of data that follow the header. A file header (type 0x74) goes on:
//
// | Offset | Size | Field                                               |
// |--------|------|-----------------------------------------------------|
// | 7      | 4    | packed size (low half)                              |
// | 11     | 4    | unpacked size (low half)                            |
// | 16     | 4    | CRC-32 of the unpacked data                         |
// | 26     | 2    | name length                                         |
// | 32     | 4+4  | high halves of the sizes (flag 0x100), then the name |
//
// Flags: 0x01 / 0x02 the file goes on from / into another volume, 0xE0 all set: a folder,
// 0x200 the name is an OEM name, a 0 byte, then its Unicode form. Archive header (0x73)
// flag 0x80: the headers themselves are encrypted.
void ReadRar4(RarBytes &bytes, qint64 at, QHash<QByteArray, RarFileCheck> &checks)
{
    while (bytes.Has(at, 7)) {
        const quint32 type = bytes.Byte(at + 2);
        const quint32 flags = bytes.U16(at + 3);
        const qint64 headSize = bytes.U16(at + 5);
        if (headSize < 7)
            return;
        qint64 dataSize = (flags & 0x8000) && bytes.Has(at + 7, 4) ? qint64(bytes.U32(at + 7)) : 0;
        if (type == 0x73 && (flags & 0x80))
            return;
        if (type == 0x74 && bytes.Has(at, headSize) && headSize >= 32) {
            qint64 unpacked = bytes.U32(at + 11);
            qint64 nameAt = at + 32;
            if (flags & 0x100) {
                dataSize |= qint64(bytes.U32(at + 32)) << 32;
                unpacked |= qint64(bytes.U32(at + 36)) << 32;
                nameAt = at + 40;
            }
            QByteArray name = bytes.Mid(nameAt, bytes.U16(at + 26));
            if (flags & 0x200) {
                if (const int zero = name.indexOf('\0'); zero >= 0)
                    name.truncate(zero);
            }
            const bool folder = (flags & 0xE0) == 0xE0;
            const bool split = flags & 0x03;
            if (!folder && !split && !name.isEmpty())
                checks.insert(RarName(name), RarFileCheck{unpacked, bytes.U32(at + 16)});
        }
        if (type == 0x7B)
            return;
        at += headSize + dataSize;
    }
}

// RAR 5 blocks: u32 header CRC, vint header size, then the header: vint type (2 a file, 4
// archive encryption, 5 the end), vint flags (0x01 an extra area, 0x02 data follow, 0x08 /
// 0x10 the data go on from / into another volume), [vint extra size], [vint data size]. A
// file header then: vint file flags (0x01 a folder, 0x02 a u32 time, 0x04 a u32 CRC), vint
// unpacked size, vint attributes, [u32 time], [u32 CRC], vint method, vint host, vint name
// length, the name. The extra area (the header's last bytes) holds records: vint size, vint
// type (1: encryption, 5: a link or a copy of another entry), data.
void ReadRar5(RarBytes &bytes, qint64 at, QHash<QByteArray, RarFileCheck> &checks)
{
    while (bytes.Has(at, 5)) {
        qint64 p = at + 4;
        quint64 headSize = 0;
        if (!bytes.Vint(p, headSize) || !bytes.Has(p, qint64(headSize)) || headSize == 0)
            return;
        const qint64 headStart = p;
        const qint64 headEnd = headStart + qint64(headSize);
        quint64 type = 0, flags = 0, extraSize = 0, dataSize = 0;
        if (!bytes.Vint(p, type) || !bytes.Vint(p, flags))
            return;
        if ((flags & 0x01) && !bytes.Vint(p, extraSize))
            return;
        if ((flags & 0x02) && !bytes.Vint(p, dataSize))
            return;
        if (type == 4 || type == 5)
            return;
        if (type == 2) {
            quint64 fileFlags = 0, unpacked = 0, attributes = 0, method = 0, host = 0, nameLength = 0;
            bool ok = bytes.Vint(p, fileFlags) && bytes.Vint(p, unpacked) && bytes.Vint(p, attributes);
            if (fileFlags & 0x02)
                p += 4;
            const qint64 crcAt = p;
            if (fileFlags & 0x04)
                p += 4;
            ok = ok && bytes.Vint(p, method) && bytes.Vint(p, host) && bytes.Vint(p, nameLength)
                 && p + qint64(nameLength) <= headEnd;
            bool encrypted = false;
            bool redirected = false;
            for (qint64 e = headEnd - qint64(extraSize); ok && extraSize > 0 && e < headEnd;) {
                quint64 recordSize = 0, recordType = 0;
                qint64 q = e;
                if (!bytes.Vint(q, recordSize) || recordSize == 0)
                    break;
                const qint64 next = q + qint64(recordSize);
                if (bytes.Vint(q, recordType) && recordType == 1)
                    encrypted = true;
                // A hard link or a copy carries no data of its own: its header keeps the
                // size of the file it names and a CRC field of 0.
                if (recordType == 5)
                    redirected = true;
                e = next;
            }
            const bool folder = fileFlags & 0x01;
            const bool split = flags & 0x18;
            if (ok && !folder && !split && !encrypted && !redirected && (fileFlags & 0x04) && !(fileFlags & 0x08))
                checks.insert(RarName(bytes.Mid(p, qint64(nameLength))), RarFileCheck{qint64(unpacked), bytes.U32(crcAt)});
        }
        at = headEnd + qint64(dataSize);
    }
}
} // namespace

QStringList RemoveUnsoundFiles(const QString &workFolder, const QList<ExpectedFile> &expected, QStringList *names)
{
    QStringList failures;
    if (expected.isEmpty())
        return failures;
    const int workFd = ::open(QFile::encodeName(workFolder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (workFd < 0)
        return failures;
    // The entries each path stands for, in the archive's order.
    QHash<QByteArray, QList<const ExpectedFile *>> byPath;
    QList<QByteArray> order;
    for (const ExpectedFile &file : expected) {
        if (file.path.isEmpty() || (file.size < 0 && file.crcBits == 0))
            continue;
        auto &group = byPath[file.path];
        if (group.isEmpty())
            order.append(file.path);
        group.append(&file);
    }
    // The names of which some file was found.
    QSet<QString> found;
    for (const QByteArray &path : std::as_const(order)) {
        const QList<const ExpectedFile *> &group = byPath[path];
        const int folderFd = OpenFolderBeneath(workFd, FolderOf(path));
        if (folderFd < 0)
            continue;
        const QByteArray leaf = LeafOf(path);
        const bool crc16 = std::any_of(group.begin(), group.end(), [](const ExpectedFile *f) { return f->crcBits == 16; });
        Measured measured;
        if (Measure(folderFd, leaf, crc16, measured)) {
            for (const ExpectedFile *file : group)
                found.insert(file->name);
            QString why;
            const ExpectedFile *failing = nullptr;
            for (const ExpectedFile *file : group) {
                why = Unsound(measured, *file);
                if (why.isEmpty())
                    break;
                failing = file;
            }
            if (!why.isEmpty()) {
                ::unlinkat(folderFd, leaf.constData(), 0);
                failures << failing->name + QStringLiteral(": ") + why;
                if (names)
                    *names << failing->name;
            }
        }
        ::close(folderFd);
    }
    ::close(workFd);
    // A file the archive ends in that the tool took away again is named all the same: the
    // cause of the failure is the cut, whatever the tool said.
    for (const ExpectedFile &file : expected) {
        if (!file.archiveEnds || found.contains(file.name))
            continue;
        found.insert(file.name);
        failures << file.name + QStringLiteral(": the archive ends before its data; nothing of it came out");
        if (names)
            *names << file.name;
    }
    return failures;
}

QHash<QByteArray, RarFileCheck> RarFileChecks(const QString &archivePath)
{
    QHash<QByteArray, RarFileCheck> checks;
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return checks;
    // A self-extracting program's code may stand before the archive; elsewhere the signature
    // opens the file (a RAR stored inside another archive is not this archive's).
    constexpr qint64 kSfxSearch = 1 << 20;
    QByteArray head = file.read(kSfxSearch + 8);
    if (!head.startsWith("MZ"))
        head.truncate(8);
    // The headers are read where they stand; the data between them are passed over.
    RarBytes reader(file);
    if (const qsizetype five = head.indexOf(QByteArray("Rar!\x1A\x07\x01\x00", 8)); five >= 0)
        ReadRar5(reader, five + 8, checks);
    else if (const qsizetype four = head.indexOf(QByteArray("Rar!\x1A\x07\x00", 7)); four >= 0)
        ReadRar4(reader, four, checks);
    return checks;
}

QString UnsoundFilesText(const QStringList &failures)
{
    QStringList shown;
    for (int i = 0; i < failures.size() && i < kNamesShown; ++i)
        shown << EscapedName(failures.at(i));
    QString text = shown.join(QStringLiteral("; "));
    if (failures.size() > kNamesShown)
        text += QStringLiteral("; ... and %1 more").arg(failures.size() - kNamesShown);
    return text;
}
