// The kinds Zarvel does not read itself, listed through libarchive: 7z, RAR 4 and 5, CAB,
// ISO 9660 (with Rock Ridge and Joliet names), cpio, ar (and Debian packages), xar, and TAR
// compressed by xz, bzip2, zstd, lzip or lzma; also a single file compressed by one of
// these, as one row like a GZIP file's. The archive is read as a stream, once: a compressed
// TAR is decompressed as its members are passed, and the memory stays that of one block.

#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/listingerror.h"
#include "listing/readers.h"
#include "platform/pathutils.h"

#include <QFile>
#include <QDataStream>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <csignal>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <vector>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr size_t kReadBlock = 64 * 1024;
// A member whose data are encrypted: the bit ZIP rows keep for it too.
constexpr qint16 kEncryptedEntry = 0x0001;
// A reader that asks this many times in a row to be called again makes no progress.
constexpr int kRetriesInARow = 1 << 16;

struct ArchiveFree {
    void operator()(archive *a) const { archive_read_free(a); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

QString ErrorText(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// The format's name as a method column shows it: short, as the usual listers say it.
QString FormatText(int format)
{
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_7ZIP:
        return QStringLiteral("7z");
    case ARCHIVE_FORMAT_RAR:
        return QStringLiteral("RAR");
    case ARCHIVE_FORMAT_RAR_V5:
        return QStringLiteral("RAR5");
    case ARCHIVE_FORMAT_CAB:
        return QStringLiteral("CAB");
    case ARCHIVE_FORMAT_ISO9660:
        return QStringLiteral("ISO 9660");
    case ARCHIVE_FORMAT_CPIO:
        return QStringLiteral("cpio");
    case ARCHIVE_FORMAT_AR:
        return QStringLiteral("ar");
    case ARCHIVE_FORMAT_XAR:
        return QStringLiteral("xar");
    case ARCHIVE_FORMAT_TAR:
        return format == ARCHIVE_FORMAT_TAR_GNUTAR ? QStringLiteral("gnutar")
               : format == ARCHIVE_FORMAT_TAR_USTAR ? QStringLiteral("ustar")
                                                    : QStringLiteral("pax");
    default:
        return QStringLiteral("archive");
    }
}

// Formats whose members are stored as they are: a member's packed size is its size.
bool Stored(int format)
{
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_AR:
    case ARCHIVE_FORMAT_ISO9660:
        return true;
    default:
        return false;
    }
}

// The size of the whole archive as its header gives it (a cabinet's "cbCabinet"; an ISO
// image's volume space size in logical blocks), or 0 where the format keeps none.
qint64 DeclaredSize(const QString &path, int format)
{
    constexpr qint64 kIsoDescriptor = 0x8000; // the primary volume descriptor
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_CAB: {
        const QByteArray head = file.read(12);
        return head.size() == 12 && head.startsWith("MSCF") ? qint64(qFromLittleEndian<quint32>(head.constData() + 8)) : 0;
    }
    case ARCHIVE_FORMAT_ISO9660: {
        if (!file.seek(kIsoDescriptor))
            return 0;
        const QByteArray descriptor = file.read(130);
        if (descriptor.size() < 130 || descriptor.at(0) != 1 || descriptor.mid(1, 5) != "CD001")
            return 0;
        const quint32 blocks = qFromLittleEndian<quint32>(descriptor.constData() + 80);
        const quint16 blockSize = qFromLittleEndian<quint16>(descriptor.constData() + 128);
        return qint64(blocks) * blockSize;
    }
    default:
        return 0;
    }
}

// A text of libarchive's that says the archive's encryption stops it (7z -mhe, RAR -hp):
// "The archive header is encrypted, but currently not supported", "RAR encryption support
// unavailable.", "Encryption is not supported".
bool SaysEncrypted(const QString &text)
{
    return text.contains(QLatin1String("encrypt"), Qt::CaseInsensitive);
}

ArchiveHandle OpenArchive(const QString &path, bool single)
{
    ArchiveHandle a(archive_read_new());
    archive_read_support_filter_all(a.get());
    if (single) {
        archive_read_support_format_raw(a.get());
    } else {
        SupportLibarchiveListedFormats(a.get());
    }
    // A RAR volume set is read as one archive, volume after volume.
    QList<QByteArray> names;
    for (const QString &volume : RarVolumeSet(path))
        names << QFile::encodeName(volume);
    std::vector<const char *> list;
    for (const QByteArray &name : std::as_const(names))
        list.push_back(name.constData());
    list.push_back(nullptr);
    if (archive_read_open_filenames(a.get(), list.data(), kReadBlock) != ARCHIVE_OK)
        throw ListingError(QStringLiteral("This file cannot be read as an archive: %1").arg(ErrorText(a.get())));
    return a;
}

// The row of one member. libarchive 3.6 does not say which RAR 5 members are encrypted:
// `rar5Encrypted` names them.
ArchiveEntry EntryOf(archive *a, archive_entry *member, const QSet<QByteArray> &rar5Encrypted)
{
    ArchiveEntry entry;
    entry.Layout = RowLayout::Standard;
    entry.Coding = NameCoding::Utf8;
    const char *name = archive_entry_pathname(member);
    entry.StoredName = name ? QByteArray(name) : QByteArray();
    entry.IsDirectory = archive_entry_filetype(member) == AE_IFDIR;
    if (entry.IsDirectory && !entry.StoredName.endsWith('/'))
        entry.StoredName += '/';
    const int format = archive_format(a);
    entry.UnpackedKnown = archive_entry_size_is_set(member) != 0;
    // A folder's size (an ISO 9660 directory's extent) is no file's data.
    entry.UnpackedSize = entry.UnpackedKnown && !entry.IsDirectory
                             ? quint64(qMax<la_int64_t>(archive_entry_size(member), 0))
                             : 0;
    entry.PackedSize = Stored(format) ? entry.UnpackedSize : 0;
    if (archive_entry_mtime_is_set(member)) {
        entry.StampKind = StampForm::Unix;
        entry.Stamp = qint64(archive_entry_mtime(member));
    }
    const int filter = archive_filter_code(a, 0);
    if (archive_entry_is_encrypted(member)
        || ((format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAR_V5 && rar5Encrypted.contains(entry.StoredName)))
        entry.Flags |= kEncryptedEntry;
    entry.SetMethodText(filter == ARCHIVE_FILTER_NONE
                            ? FormatText(format)
                            : QString::fromLatin1(archive_filter_name(a, 0)) + QLatin1Char('/') + FormatText(format));
    return entry;
}
} // namespace

namespace {
// The walk runs in a child process: libarchive's readers can loop or ask for gigabytes on a
// few hostile bytes (a 196-byte 7z asks for 5 GB), and a listing must end with a message, not
// hang the window. The child's address space is bounded; the parent ends it when it stops
// sending. Each message: a tag byte, a 4-byte length, that many bytes.
constexpr char kTagRow = 'R';     // rows of entries (QDataStream, one after the other)
constexpr int kRowsASend = 512;
constexpr char kTagDone = 'D';    // the end: whether the members are packed together
constexpr char kTagFailure = 'X'; // the walk ended on damage: its text
constexpr char kTagFilter = 'F';  // a single file: its filter's name
constexpr int kHead = 5;
constexpr qint64 kChildMemory = qint64(1) << 30;
constexpr int kStallMs = 30000;
// The parent looks up this often while it waits for the child.
constexpr int kPollSliceMs = 200;

void Send(int fd, char tag, const QByteArray &body)
{
    QByteArray message(kHead, Qt::Uninitialized);
    message[0] = tag;
    qToLittleEndian<quint32>(quint32(body.size()), message.data() + 1);
    message += body;
    const char *data = message.constData();
    qsizetype left = message.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            ::_exit(1);
        data += done;
        left -= done;
    }
}

void PackRow(QDataStream &out, const ArchiveEntry &entry)
{
    out << entry.StoredName << entry.IsDirectory << entry.UnpackedKnown << entry.UnpackedSize << entry.PackedSize
        << quint8(entry.StampKind) << entry.Stamp << entry.MethodText() << entry.Flags;
}

ArchiveEntry UnpackRow(QDataStream &in)
{
    ArchiveEntry entry;
    entry.Layout = RowLayout::Standard;
    entry.Coding = NameCoding::Utf8;
    quint8 stamp = 0;
    QString method;
    in >> entry.StoredName >> entry.IsDirectory >> entry.UnpackedKnown >> entry.UnpackedSize >> entry.PackedSize >> stamp
        >> entry.Stamp >> method >> entry.Flags;
    entry.StampKind = StampForm(stamp);
    entry.SetMethodText(method);
    return entry;
}

// A single compressed file: the name of its filter.
void SendFilterName(archive *a, int out)
{
    archive_entry *member = nullptr;
    const int r = archive_read_next_header(a, &member);
    if (r < ARCHIVE_WARN || archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE)
        throw ListingError(QStringLiteral("This is not a compressed file that can be read here."));
    Send(out, kTagFilter, QByteArray(archive_filter_name(a, 0)));
}

// What a header that cannot be read after `rows` rows says: an encrypted archive, or one
// that is no archive here, or damage.
ListingError HeaderError(archive *a, const QString &path, int rows)
{
    if (SaysEncrypted(ErrorText(a))) {
        // The unpacking decrypts it whole with the password (7zz for 7z, unar for RAR). Past
        // the first rows, it is a member whose header libarchive cannot read without
        // decrypting (a 7z's encrypted link).
        const QString what = rows == 0 ? QStringLiteral("%1 is encrypted, its names too: they cannot be shown")
                                             .arg(QFileInfo(path).fileName())
                                       : QStringLiteral("%1 is encrypted: the entries after the first %2 "
                                                        "cannot be shown")
                                             .arg(QFileInfo(path).fileName())
                                             .arg(rows);
        return ListingError(what + QStringLiteral(" without the password. Extract the whole archive with its "
                                                 "password (Enter Password, or --password-stdin) to take its "
                                                 "files out (%1).")
                                      .arg(ErrorText(a)));
    }
    return ListingError(rows == 0 ? QStringLiteral("This archive cannot be read: %1").arg(ErrorText(a))
                                  : QStringLiteral("The archive is damaged or cut short after its %1 entries: %2")
                                        .arg(rows)
                                        .arg(ErrorText(a)));
}

// The rows on their way to the parent, sent in batches, so that a listing of 100,000
// entries costs few writes.
class RowBatch {
public:
    explicit RowBatch(int out) : m_out(out) { Begin(); }
    void Add(const ArchiveEntry &entry)
    {
        PackRow(*m_stream, entry);
        if (++m_rows % kRowsASend == 0)
            Flush();
    }
    void Flush()
    {
        if (m_batch.isEmpty())
            return;
        m_stream.reset();
        Send(m_out, kTagRow, m_batch);
        m_batch.clear();
        Begin();
    }
    int Rows() const { return m_rows; }

private:
    void Begin() { m_stream = std::make_unique<QDataStream>(&m_batch, QIODevice::WriteOnly); }

    int m_out;
    int m_rows = 0;
    QByteArray m_batch;
    std::unique_ptr<QDataStream> m_stream;
};

// The child's walk: every member's row, then the end or the damage.
void WalkInChild(const QString &path, bool single, int out)
{
    try {
        const ArchiveHandle a = OpenArchive(path, single);
        if (single) {
            SendFilterName(a.get(), out);
            return;
        }
        bool compressed = false;
        bool rar5Scanned = false;
        QSet<QByteArray> rar5Encrypted;
        int retries = 0;
        RowBatch rows(out);
        for (;;) {
            archive_entry *member = nullptr;
            const int r = archive_read_next_header(a.get(), &member);
            if (r == ARCHIVE_EOF)
                break;
            if (r == ARCHIVE_RETRY && ++retries < kRetriesInARow)
                continue;
            retries = 0;
            if (r < ARCHIVE_WARN || r == ARCHIVE_RETRY) {
                rows.Flush();
                throw HeaderError(a.get(), path, rows.Rows());
            }
            compressed = compressed || !Stored(archive_format(a.get()))
                         || archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_NONE;
            if (!rar5Scanned && (archive_format(a.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAR_V5) {
                rar5Scanned = true;
                rar5Encrypted = Rar5EncryptedNames(path);
            }
            const ArchiveEntry entry = EntryOf(a.get(), member, rar5Encrypted);
            rows.Add(entry);
            // A compressed TAR is decompressed here, as far as the next header; the formats
            // with a directory of their own pass the data without reading it.
            if (archive_read_data_skip(a.get()) < ARCHIVE_WARN) {
                rows.Flush();
                throw ListingError(QStringLiteral("The archive is damaged or cut short in %1: %2")
                                       .arg(QString::fromUtf8(entry.StoredName), ErrorText(a.get())));
            }
        }
        rows.Flush();
        QByteArray done;
        QDataStream(&done, QIODevice::WriteOnly) << compressed << qint32(archive_format(a.get()));
        Send(out, kTagDone, done);
    } catch (const ListingError &error) {
        Send(out, kTagFailure, error.text().toUtf8());
    } catch (const std::bad_alloc &) {
        Send(out, kTagFailure, QStringLiteral("The archive asks for more memory than its listing may use.").toUtf8());
    }
}

// In the child: its address space is bounded to what it has now and kChildMemory more, so
// that an archive that asks for too much fails the walk instead of the machine.
void BoundChildMemory()
{
    rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    char text[64] = {};
    const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    const ssize_t got = statm >= 0 ? ::read(statm, text, sizeof text - 1) : -1;
    const qint64 now = got > 0 ? std::strtoll(text, nullptr, 10) * ::sysconf(_SC_PAGESIZE) : 0;
    const rlim_t bound = rlim_t(now + kChildMemory);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > bound) {
        limit.rlim_cur = bound;
        ::setrlimit(RLIMIT_AS, &limit);
    }
}

// Starts the child that walks the archive and writes its messages to the pipe `fds`; the
// child's id (the pipe's writing end closed here). Throws ListingError when it cannot start.
pid_t StartWalk(const QString &path, bool single, const int fds[2])
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        BoundChildMemory();
        WalkInChild(path, single, fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        throw ListingError(QStringLiteral("The listing cannot start: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    return pid;
}

// Hands each whole message in `pending` to `take` and drops it from there; true when one
// of them ends the walk.
bool TakeMessages(QByteArray &pending, const std::function<void(char, const QByteArray &)> &take)
{
    bool ended = false;
    qsizetype at = 0;
    while (pending.size() - at >= kHead) {
        const qint64 length = qFromLittleEndian<quint32>(pending.constData() + at + 1);
        if (pending.size() - at < kHead + length)
            break;
        const char tag = pending.at(at);
        const QByteArray body = pending.mid(at + kHead, length);
        at += kHead + length;
        if (tag == kTagDone || tag == kTagFailure || tag == kTagFilter)
            ended = true;
        take(tag, body);
    }
    pending.remove(0, at);
    return ended;
}

// Runs the walk in a child and hands each message to `take` as it comes. Throws
// ListingError when the child cannot start, stops sending, or dies without an end.
// `report`, when given, hears between the child's messages that the walk is still at work,
// so that a request to stop is heard while a solid block is decoded.
void RunWalk(const QString &path, bool single, const std::function<void(char, const QByteArray &)> &take,
             EntryReport *report = nullptr)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw ListingError(QStringLiteral("The listing cannot start: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const pid_t pid = StartWalk(path, single, fds);
    struct Reap {
        pid_t pid;
        int fd;
        ~Reap()
        {
            ::kill(pid, SIGKILL);
            ::close(fd);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    } reap{pid, fds[0]};
    QByteArray pending;
    char block[65536];
    bool ended = false;
    int stalled = 0;
    while (!ended) {
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, kPollSliceMs);
        if (ready == 0) {
            stalled += kPollSliceMs;
            if (stalled >= kStallMs)
                throw ListingError(QStringLiteral("The archive is damaged: its listing made no progress for %1 seconds.")
                                       .arg(kStallMs / 1000));
            if (report)
                report->Passed(-1);
            continue;
        }
        stalled = 0;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const ssize_t got = ::read(fds[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(block, int(got));
        ended = TakeMessages(pending, take);
    }
    if (!ended)
        throw ListingError(QStringLiteral("The archive is damaged: reading it needs more than the %1 MiB of memory its "
                                          "listing may use, or its reader failed.")
                               .arg(kChildMemory >> 20));
}
} // namespace

void ReadLibarchiveArchive(const QString &path, ListingRun &run)
{
    run.BeginTable(KindLibarchive, RowLayout::Standard);
    bool compressed = false;
    int format = 0;
    RunWalk(path, false, [&](char tag, const QByteArray &body) {
        if (!run.ListShown())
            run.ShowList();
        if (tag == kTagRow) {
            QDataStream in(body);
            while (!in.atEnd() && in.status() == QDataStream::Ok)
                run.AddEntry(UnpackRow(in));
        } else if (tag == kTagDone) {
            qint32 code = 0;
            QDataStream(body) >> compressed >> code;
            format = code;
        } else if (tag == kTagFailure) {
            if (run.state.EntryCount == 0)
                run.DropList();
            throw ListingError(QString::fromUtf8(body));
        }
    }, &run);
    // Formats that pack members together (a solid 7z or RAR block, a CAB folder, a TAR
    // compressed as a whole) say no packed size for one member: the archive's bytes are the
    // packed total.
    const QStringList volumes = RarVolumeSet(path);
    qint64 size = 0;
    for (const QString &volume : volumes)
        size += QFileInfo(volume).size();
    if (compressed)
        run.state.PackedTotal = quint64(size);
    // The last volume of a set says whether another follows: a set cut short lists what
    // its volumes hold, with the files that go on in the missing volume among them.
    const int base = format & ARCHIVE_FORMAT_BASE_MASK;
    if ((base == ARCHIVE_FORMAT_RAR || base == ARCHIVE_FORMAT_RAR_V5) && RarVolumeContinues(volumes.last())) {
        throw ListingError(QStringLiteral("The volume set is incomplete: %1 says another volume follows it, and "
                                          "none is there. The last files listed go on in the missing volume.")
                               .arg(QFileInfo(volumes.last()).fileName()));
    }
    // A cabinet and an ISO image list their files up front, and the listing reads none of
    // their data: one cut short shows in the size its header gives.
    const qint64 declared = DeclaredSize(path, format);
    if (declared > size) {
        throw ListingError(QStringLiteral("The archive is cut short: its header gives %1 bytes, the file has %2.")
                               .arg(declared)
                               .arg(size));
    }
}

void ReadLibarchiveSingle(const QString &path, ListingRun &run)
{
    run.BeginTable(KindPacked, RowLayout::SingleFile, 1);
    QByteArray filter;
    RunWalk(path, true, [&](char tag, const QByteArray &body) {
        if (tag == kTagFailure)
            throw ListingError(QString::fromUtf8(body));
        filter = body;
    }, &run);
    const QFileInfo info(path);
    run.state.ArchiveSize = quint64(info.size());
    run.ShowList();
    ArchiveEntry entry;
    entry.Layout = RowLayout::SingleFile;
    entry.Coding = NameCoding::Utf8;
    entry.StoredName = NameFromArchivePath(path).toUtf8();
    // These formats keep no name and no time: the row shows the file's own.
    entry.StampKind = StampForm::Unix;
    entry.Stamp = info.lastModified().toSecsSinceEpoch();
    entry.PackedSize = quint64(info.size());
    entry.UnpackedKnown = false;
    entry.SetMethodText(QString::fromLatin1(filter));
    run.AddEntry(std::move(entry));
}

bool LibarchiveRecognises(const QString &path)
{
    bool recognised = false;
    try {
        RunWalk(path, false, [&](char tag, const QByteArray &) {
            recognised = recognised || tag == kTagRow;
            // One row says enough: the child is ended when the walk returns.
            if (recognised)
                throw ListingError(QString());
        });
    } catch (const ListingError &) {
    }
    return recognised;
}

namespace {
// RAR 5 blocks (all numbers "vint": 7 bits a byte, low first, the top bit set on every byte
// but the last):
//
//   u32   CRC-32 of the header
//   vint  header size: the bytes from the type to the end of the header
//   vint  type: 1 main, 2 file, 3 service, 4 archive encryption, 5 end
//   vint  flags: 0x01 an extra area ends the header, 0x02 data follow the header
//   vint  extra area size (flag 0x01), vint data size (flag 0x02)
//   file header: vint file flags (0x02 a u32 time follows, 0x04 a u32 CRC follows),
//                vint unpacked size, vint attributes, [u32 time], [u32 CRC],
//                vint compression, vint host, vint name length, the name (UTF-8)
//   extra area:  records of vint size (of type and data), vint type (1: encryption), data
constexpr char kRar5Signature[] = "Rar!\x1A\x07\x01\x00";
constexpr int kRar5SignatureSize = 8;
constexpr quint64 kRar5FileHeader = 2;
constexpr quint64 kRar5HasExtra = 0x01;
constexpr quint64 kRar5HasData = 0x02;
constexpr quint64 kRar5FileHasTime = 0x02;
constexpr quint64 kRar5FileHasCrc = 0x04;
constexpr quint64 kRar5ExtraEncryption = 1;
// A self-extracting program's code before the archive is at most this long.
constexpr qint64 kRar5SfxSearch = 1 << 20;
constexpr qint64 kRar5HeaderLimit = 1 << 21;

// Reads RAR 5's variable-length numbers from a header's bytes; a number that runs past
// the header marks the reader bad.
class VintReader {
public:
    explicit VintReader(const QByteArray &bytes, qsizetype pos = 0) : m_bytes(&bytes), m_pos(pos) {}
    quint64 Next()
    {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_pos >= m_bytes->size()) {
                m_bad = true;
                return 0;
            }
            const uchar b = uchar(m_bytes->at(m_pos++));
            value |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
        m_bad = true;
        return 0;
    }
    void Pass(quint64 count)
    {
        if (count > quint64(m_bytes->size() - m_pos))
            m_bad = true;
        else
            m_pos += qsizetype(count);
    }
    QByteArray Take(quint64 count)
    {
        const qsizetype at = m_pos;
        Pass(count);
        return m_bad ? QByteArray() : m_bytes->mid(at, qsizetype(count));
    }
    qsizetype Pos() const { return m_pos; }
    bool Bad() const { return m_bad; }

private:
    const QByteArray *m_bytes;
    qsizetype m_pos;
    bool m_bad = false;
};

// Whether a file header's extra area holds an encryption record.
bool Rar5ExtraSaysEncrypted(const QByteArray &header, qsizetype extraStart)
{
    VintReader extra(header, extraStart);
    while (!extra.Bad() && extra.Pos() < header.size()) {
        const quint64 size = extra.Next();
        const qsizetype recordStart = extra.Pos();
        if (extra.Next() == kRar5ExtraEncryption && !extra.Bad())
            return true;
        extra = VintReader(header, recordStart);
        extra.Pass(size);
    }
    return false;
}
} // namespace

QStringList RarVolumeSet(const QString &path)
{
    // "name.part1.rar", "name.part2.rar" ... (the number's width kept), or "name.rar",
    // "name.r00", "name.r01" ...; the extensions' case as given.
    static const QRegularExpression partForm(QStringLiteral("^(.*\\.part)([0-9]+)(\\.rar)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression oldForm(QStringLiteral("^(.*\\.)(rar|r[0-9]{2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    constexpr int kMostVolumes = 10000;
    const QFileInfo info(path);
    const QString folder = info.path() + QLatin1Char('/');
    QStringList set;
    if (const QRegularExpressionMatch part = partForm.match(info.fileName()); part.hasMatch()) {
        const int width = int(part.capturedLength(2));
        for (int n = 1; n < kMostVolumes; ++n) {
            const QString volume = folder + part.captured(1) + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'))
                                   + part.captured(3);
            if (!QFileInfo(volume).isFile())
                break;
            set << volume;
        }
    } else if (const QRegularExpressionMatch old = oldForm.match(info.fileName()); old.hasMatch()) {
        const bool upper = old.captured(2).at(0).isUpper();
        const QString first = folder + old.captured(1) + (upper ? QStringLiteral("RAR") : QStringLiteral("rar"));
        if (QFileInfo(first).isFile())
            set << first;
        for (int n = 0; n < 100 && !set.isEmpty(); ++n) {
            const QString volume = folder + old.captured(1) + (upper ? QLatin1Char('R') : QLatin1Char('r'))
                                   + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            if (!QFileInfo(volume).isFile())
                break;
            set << volume;
        }
    }
    // A set of one, or one the file is no volume of, is the file alone.
    if (set.size() < 2 || !set.contains(folder + info.fileName()))
        return {path};
    return set;
}

namespace {
// RAR 4 blocks: u16 CRC, u8 type, u16 flags, u16 header size, and when flags & 0x8000 a
// u32 of data after the header (a file header's packed size, whose high half stands at
// offset 32 when flags & 0x0100). The end block (type 0x7B) sets flag 0x0001 when
// another volume follows.
constexpr char kRar4Signature[] = "Rar!\x1A\x07\x00";
constexpr int kRar4SignatureSize = 7;
constexpr int kRar4BlockHead = 7;
constexpr quint8 kRar4FileBlock = 0x74;
constexpr quint8 kRar4EndBlock = 0x7B;
constexpr quint16 kRar4HasData = 0x8000;
constexpr quint16 kRar4LargeFile = 0x0100;
constexpr quint16 kRar4NextVolume = 0x0001;
constexpr qint64 kRar4HighSizeOffset = 32;
// RAR 5's end header: vint flags, 0x0001 when another volume follows.
constexpr quint64 kRar5EndHeader = 5;
constexpr quint64 kRar5NextVolume = 0x0001;

bool Rar4SaysNextVolume(QFile &file, qint64 at)
{
    while (file.seek(at)) {
        const QByteArray head = file.read(kRar4HighSizeOffset + 4);
        if (head.size() < kRar4BlockHead)
            return false;
        const quint8 type = quint8(head.at(2));
        const quint16 flags = qFromLittleEndian<quint16>(head.constData() + 3);
        const quint16 size = qFromLittleEndian<quint16>(head.constData() + 5);
        if (type == kRar4EndBlock)
            return flags & kRar4NextVolume;
        if (size < kRar4BlockHead)
            return false;
        qint64 data = 0;
        if ((flags & kRar4HasData) && head.size() >= kRar4BlockHead + 4)
            data = qFromLittleEndian<quint32>(head.constData() + kRar4BlockHead);
        if (type == kRar4FileBlock && (flags & kRar4LargeFile) && head.size() >= kRar4HighSizeOffset + 4)
            data += qint64(qFromLittleEndian<quint32>(head.constData() + kRar4HighSizeOffset)) << 32;
        at += size + data;
    }
    return false;
}

bool Rar5SaysNextVolume(QFile &file, qint64 at)
{
    while (file.seek(at + 4)) {
        const QByteArray sizeBytes = file.read(3);
        VintReader sizeReader(sizeBytes);
        const quint64 headerSize = sizeReader.Next();
        if (sizeReader.Bad() || headerSize == 0 || headerSize > quint64(kRar5HeaderLimit))
            return false;
        const qint64 headerStart = at + 4 + sizeReader.Pos();
        file.seek(headerStart);
        const QByteArray header = file.read(qint64(headerSize));
        VintReader fields(header);
        const quint64 type = fields.Next();
        const quint64 flags = fields.Next();
        if (flags & kRar5HasExtra)
            fields.Next();
        const quint64 dataSize = flags & kRar5HasData ? fields.Next() : 0;
        if (fields.Bad())
            return false;
        if (type == kRar5EndHeader)
            return fields.Next() & kRar5NextVolume;
        if (dataSize > quint64(std::numeric_limits<qint64>::max() - headerStart - qint64(headerSize)))
            return false;
        at = headerStart + qint64(headerSize) + qint64(dataSize);
    }
    return false;
}
} // namespace

bool RarVolumeContinues(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kRar5SfxSearch);
    const qint64 rar5 = head.indexOf(QByteArray(kRar5Signature, kRar5SignatureSize));
    if (rar5 >= 0)
        return Rar5SaysNextVolume(file, rar5 + kRar5SignatureSize);
    const qint64 rar4 = head.indexOf(QByteArray(kRar4Signature, kRar4SignatureSize));
    return rar4 >= 0 && Rar4SaysNextVolume(file, rar4 + kRar4SignatureSize);
}

QSet<QByteArray> Rar5EncryptedNames(const QString &path)
{
    QSet<QByteArray> names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const qint64 signature = file.read(kRar5SfxSearch).indexOf(QByteArray(kRar5Signature, kRar5SignatureSize));
    if (signature < 0)
        return names;
    qint64 at = signature + kRar5SignatureSize;
    while (file.seek(at + 4)) {
        const QByteArray sizeBytes = file.read(3);
        VintReader sizeReader(sizeBytes);
        const quint64 headerSize = sizeReader.Next();
        if (sizeReader.Bad() || headerSize == 0 || headerSize > quint64(kRar5HeaderLimit))
            break;
        const qint64 headerStart = at + 4 + sizeReader.Pos();
        file.seek(headerStart);
        const QByteArray header = file.read(qint64(headerSize));
        if (header.size() != qsizetype(headerSize))
            break;
        VintReader fields(header);
        const quint64 type = fields.Next();
        const quint64 flags = fields.Next();
        const quint64 extraSize = flags & kRar5HasExtra ? fields.Next() : 0;
        const quint64 dataSize = flags & kRar5HasData ? fields.Next() : 0;
        if (fields.Bad() || extraSize > headerSize)
            break;
        if (type == kRar5FileHeader && extraSize > 0) {
            const quint64 fileFlags = fields.Next();
            fields.Next(); // unpacked size
            fields.Next(); // attributes
            fields.Pass((fileFlags & kRar5FileHasTime ? 4 : 0) + (fileFlags & kRar5FileHasCrc ? 4 : 0));
            fields.Next(); // compression
            fields.Next(); // host
            const QByteArray name = fields.Take(fields.Next());
            if (!fields.Bad() && Rar5ExtraSaysEncrypted(header, qsizetype(headerSize - extraSize)))
                names.insert(name);
        }
        if (dataSize > quint64(std::numeric_limits<qint64>::max() - headerStart - qint64(headerSize)))
            break;
        at = headerStart + qint64(headerSize) + qint64(dataSize);
    }
    return names;
}

void SupportLibarchiveListedFormats(archive *a)
{
    archive_read_support_format_7zip(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    // libarchive's xar reader loops for ever on a link named twice (its test suite's
    // test_read_format_xar_doublelink.xar): the walk's child is ended when it stalls.
    archive_read_support_format_xar(a);
}
