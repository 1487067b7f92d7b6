#include "extract/unpack.h"

#include "extract/unpackroutes.h"
#include "jobs/jobfolder.h"
#include "listing/entries.h"
#include "listing/readers.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <QDataStream>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <utility>
#include <vector>
#include <zlib.h>

namespace {
constexpr size_t kReadBlock = 64 * 1024;

// First bytes that name the kinds libarchive does not read.
//
// | Offset | Bytes            | Kind                                         |
// |--------|------------------|----------------------------------------------|
// | 0      | 1F 1E            | pack                                         |
// | 0      | 1F A0            | SCO LZH (compress -H)                        |
// | 20     | DC A7 C4 FD      | ZOO (the archive header's magic, little end) |
// | 0      | "SIT!" + "rLau" at 10 | StuffIt, also 128 bytes in (MacBinary)  |
// | 0      | "StuffIt (c)1997" | StuffIt 5                                   |
// | 0      | 1A, method 1..11, then a name | ARC and PAK                     |
constexpr int kSniffSize = 256;
// How a failure that is no entry's begins: a header skipped for its damage.
const QString kDamagedHeader = QStringLiteral("a damaged header");
// The reason of an entry whose encryption libarchive cannot undo.
const QString kNoDecryption = QStringLiteral("encrypted in a way libarchive cannot decrypt");
constexpr int kMacBinarySize = 128;
constexpr int kZooMagicOffset = 20;
constexpr int kStuffItSecondSignature = 10;
constexpr int kArcNameOffset = 2;
constexpr int kArcNameLength = 13;
constexpr int kArcLastMethod = 11;

bool StuffItAt(const QByteArray &head, int at)
{
    return (head.mid(at, 4) == "SIT!" && head.mid(at + kStuffItSecondSignature, 4) == "rLau")
           || head.mid(at, 15) == "StuffIt (c)1997";
}

// An ARC or PAK entry header: the marker, a method, a name of printable bytes ended by 0.
bool ArcAt(const QByteArray &head)
{
    if (head.size() < kArcNameOffset + kArcNameLength || uchar(head.at(0)) != 0x1A)
        return false;
    const int method = uchar(head.at(1));
    if (method < 1 || method > kArcLastMethod)
        return false;
    const QByteArray name = head.mid(kArcNameOffset, kArcNameLength);
    const int end = name.indexOf('\0');
    if (end <= 0)
        return false;
    for (int i = 0; i < end; ++i) {
        if (uchar(name.at(i)) < 0x20)
            return false;
    }
    return true;
}

// Every archive format libarchive reads, and the raw format for a compressed single file.
// Not mtree: it is a description of files, not an archive, and it bids for any text whose
// lines look like its keywords, so that a compressed text file would be read as one and
// fail ("Can't parse line 2").
void SupportFormats(archive *a)
{
    archive_read_support_filter_all(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_empty(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_warc(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_raw(a);
}

// The formats the listing reads through libarchive.
void SupportListedFormats(archive *a)
{
    archive_read_support_filter_all(a);
    SupportLibarchiveListedFormats(a);
}

// A single compressed file is decoded by its one filter into the raw format: no archive
// format bids on its content, and the filter's output is not offered to the filters again.
// ARCHIVE_FILTER_NONE: a compression other than the listing knows (bzip2 or xz under a
// GZIP name), which the filters bid for.
void SupportSingleFile(archive *a, int filter)
{
    if (filter == ARCHIVE_FILTER_NONE)
        archive_read_support_filter_all(a);
    else
        archive_read_append_filter(a, filter);
    archive_read_support_format_raw(a);
}

// Whether libarchive reads the file as an archive, or as a compressed single file.
bool LibarchiveReads(const QString &path)
{
    archive *a = archive_read_new();
    SupportFormats(a);
    bool reads = false;
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), kReadBlock) == ARCHIVE_OK) {
        archive_entry *entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN || r == ARCHIVE_EOF) {
            // The raw format takes any file at all: only a compressed one is a single file.
            reads = archive_format(a) != ARCHIVE_FORMAT_RAW || archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE;
        }
    }
    archive_read_free(a);
    return reads;
}

// The address space this process has now, in bytes (0 when /proc cannot say).
qint64 AddressSpace()
{
    char text[64] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t done = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return done > 0 ? std::strtoll(text, nullptr, 10) * ::sysconf(_SC_PAGESIZE) : 0;
}

// LibarchiveReads in a child process of limited memory and time: reading a first header
// may be all a hostile archive needs to loop (ISO 9660 continuation areas).
bool LibarchiveReadsBounded(const QString &path)
{
    constexpr rlim_t kSniffMemory = rlim_t(1) << 30;
    constexpr unsigned kSniffSeconds = 30;
    const QByteArray name = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // SIGALRM's default action ends the child.
        std::signal(SIGALRM, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (const qint64 now = AddressSpace(); now > 0) {
            const rlimit limit{rlim_t(now) + kSniffMemory, rlim_t(now) + kSniffMemory};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::alarm(kSniffSeconds);
        ::_exit(LibarchiveReads(QFile::decodeName(name)) ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

qint64 EntrySeconds(time_t value, bool set, qint64 fallback)
{
    return set ? qint64(value) : fallback;
}

// Writes all of `data`, however the kernel splits it. Returns 0 or the errno.
int WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += done;
        size -= size_t(done);
    }
    return 0;
}

// Turns every lone CR and every lone LF into CR LF (a CR LF pair stays one), across the
// blocks of one file: a CR at the end of a block waits for the next block's first byte.
// Only a file that looks like text is converted: its first 8 KiB are held back until they
// are known to hold no NUL byte (the test unzip makes for its text conversion); a file
// with one is written as stored.
class CrLfWriter {
public:
    static constexpr int kTextProbe = 8 * 1024;

    explicit CrLfWriter(int fd) : m_fd(fd) {}
    int Write(const char *data, size_t size)
    {
        if (m_mode == Mode::Probing) {
            const size_t taken = qMin(size, size_t(kTextProbe - m_probe.size()));
            m_probe.append(data, qsizetype(taken));
            data += taken;
            size -= taken;
            if (m_probe.contains('\0'))
                m_mode = Mode::Stored;
            else if (m_probe.size() < kTextProbe)
                return 0;
            else
                m_mode = Mode::Text;
            if (const int error = WriteProbe())
                return error;
        }
        if (m_mode == Mode::Stored)
            return WriteAll(m_fd, data, size);
        return Convert(data, size);
    }
    int Finish()
    {
        if (m_mode == Mode::Probing) {
            // A file shorter than the probe: what it holds decides.
            m_mode = Mode::Text;
            if (const int error = WriteProbe())
                return error;
        }
        if (!m_pendingCr)
            return 0;
        m_pendingCr = false;
        return WriteAll(m_fd, "\r\n", 2);
    }

private:
    enum class Mode { Probing, Text, Stored };
    int WriteProbe()
    {
        const QByteArray probe = std::exchange(m_probe, QByteArray());
        if (m_mode == Mode::Stored)
            return WriteAll(m_fd, probe.constData(), size_t(probe.size()));
        return Convert(probe.constData(), size_t(probe.size()));
    }
    int Convert(const char *data, size_t size)
    {
        m_out.clear();
        m_out.reserve(int(size + size / 16 + 2));
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (m_pendingCr) {
                m_out += "\r\n";
                m_pendingCr = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r')
                m_pendingCr = true;
            else if (c == '\n')
                m_out += "\r\n";
            else
                m_out += c;
        }
        return WriteAll(m_fd, m_out.constData(), size_t(m_out.size()));
    }

    int m_fd;
    Mode m_mode = Mode::Probing;
    bool m_pendingCr = false;
    QByteArray m_probe;
    QByteArray m_out;
};

QString ArchiveText(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// Whether libarchive has no decryption for the member: it decrypts ZIP only, and a 7z or
// RAR member it reads anyway comes out as damage (or, in a solid block, takes the members
// after it down too). libarchive 3.6 does not say which RAR 5 members are encrypted:
// `rar5Encrypted` names them.
bool CannotDecrypt(archive *a, archive_entry *entry, const QByteArray &stored, const QSet<QByteArray> &rar5Encrypted)
{
    switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_7ZIP:
    case ARCHIVE_FORMAT_RAR:
        return archive_entry_is_data_encrypted(entry);
    case ARCHIVE_FORMAT_RAR_V5:
        return archive_entry_is_data_encrypted(entry) || rar5Encrypted.contains(stored);
    default:
        return false;
    }
}

bool IsPasswordError(const QString &text)
{
    return text.contains(QLatin1String("passphrase"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("Decryption is unsupported"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("encrypted"), Qt::CaseInsensitive);
}
} // namespace

bool StopsEveryWrite(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EIO || error == EFBIG;
}

UnpackRoute RouteOf(const QString &archivePath, int listedKind)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return UnpackRoute::None;
    const QByteArray head = file.read(kSniffSize + kMacBinarySize);
    file.close();
    if (head.size() >= 2 && uchar(head.at(0)) == 0x1F && (uchar(head.at(1)) == 0x1E || uchar(head.at(1)) == 0xA0))
        return UnpackRoute::GzipTool;
    if (head.mid(kZooMagicOffset, 4) == QByteArray("\xDC\xA7\xC4\xFD", 4) || StuffItAt(head, 0)
        || StuffItAt(head, kMacBinarySize) || ArcAt(head))
        return UnpackRoute::Unar;
    // What the listing read as LZH, ZIP or TAR goes to libarchive first even where its own
    // sniffing would not take it (Amiga and x68k LZH headers): the unpackers after it catch
    // what it cannot read.
    if (listedKind == KindLzh || listedKind == KindZip || listedKind == KindTar || listedKind == KindLibarchive
        || listedKind == KindDeb)
        return UnpackRoute::Libarchive;
    return LibarchiveReadsBounded(archivePath) ? UnpackRoute::Libarchive : UnpackRoute::None;
}

QString SevenZipType(const UnpackRequest &request)
{
    QFile file(request.archivePath);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(6) : QByteArray();
    if (head == QByteArray("7z\xBC\xAF\x27\x1C", 6))
        return QStringLiteral("7z");
    // A ZIP, or a self-extracting program the listing found a ZIP in.
    if (head.startsWith("PK") || (request.listedKind == KindZip && !request.singleFile && head.startsWith("MZ")))
        return QStringLiteral("zip");
    return QString();
}

bool InsideMacBinary(const QString &archivePath)
{
    QFile file(archivePath);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(kMacBinarySize + 16) : QByteArray();
    return head.size() == kMacBinarySize + 16 && head.at(0) == 0 && head.at(74) == 0 && StuffItAt(head, kMacBinarySize);
}

bool CanUnpack(const QString &archivePath)
{
    return RouteOf(archivePath) != UnpackRoute::None;
}

const QByteArray &UnpackContext::Key(const QByteArray &stored)
{
    if (!stored.isSharedWith(keyedName) || keyedName.isNull()) {
        keyedName = stored;
        keyOfName = SelectionKey(stored);
    }
    return keyOfName;
}

bool UnpackContext::Take(const QByteArray &stored)
{
    if (wanted.isEmpty() && !takeUnmet)
        return true;
    const QByteArray key = Key(stored);
    if (!wanted.contains(key))
        return takeUnmet && !metBefore.contains(key);
    found.insert(key);
    return true;
}

bool UnpackContext::Cancelled()
{
    if (!result.cancelled && cancelRequested && cancelRequested())
        result.cancelled = true;
    return result.cancelled;
}

void UnpackContext::Active()
{
    if (activity)
        activity();
}

void UnpackContext::Progress(const QByteArray &stored)
{
    if (progress)
        progress(NameText(stored));
}

bool UnpackContext::Note(const QByteArray &stored, const WorkWriter::Step &step)
{
    if (step.outcome == WorkWriter::Outcome::Done)
        return false;
    const QString name = NameText(stored);
    if (step.outcome == WorkWriter::Outcome::Refused) {
        Refuse(stored);
        return false;
    }
    if (StopsEveryWrite(step.error)) {
        writesStopped = true;
        result.error = QStringLiteral("Writing %1 failed: %2").arg(name, step.reason);
        result.failed.append(name + QStringLiteral(": ") + step.reason);
        return true;
    }
    result.failed.append(name + QStringLiteral(": ") + step.reason);
    return false;
}

void UnpackContext::Refuse(const QByteArray &stored)
{
    result.refused.append(NameText(stored));
    settled.insert(Key(stored));
}

void UnpackContext::Skip(const QByteArray &stored, const QString &what)
{
    result.skipped.append(NameText(stored) + QStringLiteral(": ") + what);
    settled.insert(Key(stored));
}

void UnpackContext::Wrote(const QByteArray &stored)
{
    ++result.written;
    done.insert(Key(stored));
}

QByteArray UnpackContext::SingleName() const
{
    QString name = request.singleName.trimmed();
    if (name.isEmpty()) {
        // The archive's own name without its last extension ("notes.txt.gz" gives "notes.txt").
        name = QFileInfo(request.archivePath).fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            name.truncate(dot);
    }
    const EntryPath path = SplitStoredName(QFile::encodeName(name));
    return path.levels.isEmpty() ? QByteArray("data") : path.levels.last();
}

namespace {
// One name written, and where it went.
struct WrittenName {
    QByteArray stored;
    QList<QByteArray> target;
};

// What the unpacking wrote so far, for the hard links that name an earlier entry. A file of
// several names keeps its data with one of them: TAR with the first, cpio's newc and crc
// kinds with the last (the earlier ones come empty, the last as a hard link to the first
// that carries the data).
struct WrittenFiles {
    QHash<QByteArray, WrittenName> byKey;               // every file and link written, by selection key
    QHash<QByteArray, QList<WrittenName>> linkedTo;     // a file's key: the names made hard links to it
    QSet<QByteArray> dataLater;                         // empty files of several names, whose data may come later
};

// How the data of one member went.
struct DataCopy {
    qint64 end = 0;        // the end of the last block written
    int writeError = 0;    // errno of a failed write
    QString readError;     // libarchive's text of a failed read
    bool fatal = false;    // the archive cannot be read on
};

// Copies the member's data blocks into `fd`; with `convert`, through the line-end
// conversion (sparse holes then become zero bytes).
DataCopy CopyMemberData(UnpackContext &context, archive *a, int fd, bool convert, CrLfWriter &crlf,
                        QByteArray &buffer, bool *unsupported)
{
    DataCopy copy;
    qint64 position = 0;
    for (;;) {
        if (context.Cancelled())
            break;
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int d = archive_read_data_block(a, &block, &size, &offset);
        if (d == ARCHIVE_EOF)
            break;
        // A warning here is a checksum that does not match: the data are not whole.
        if (d < ARCHIVE_OK) {
            copy.readError = ArchiveText(a);
            copy.fatal = d <= ARCHIVE_FATAL;
            if (copy.readError.startsWith(QLatin1String("Unsupported lzh compression method")))
                *unsupported = true;
            break;
        }
        if (context.passing)
            context.passing(false);
        context.Active();
        if (convert) {
            if (offset > position) {
                buffer.fill('\0', int(offset - position));
                copy.writeError = crlf.Write(buffer.constData(), size_t(buffer.size()));
            }
            if (!copy.writeError)
                copy.writeError = crlf.Write(static_cast<const char *>(block), size);
        } else {
            if (offset != position && ::lseek(fd, offset, SEEK_SET) < 0)
                copy.writeError = errno;
            if (!copy.writeError)
                copy.writeError = WriteAll(fd, static_cast<const char *>(block), size);
        }
        position = offset + qint64(size);
        copy.end = qMax(copy.end, position);
        if (copy.writeError)
            break;
    }
    return copy;
}

// Where a TAR member's sparse map ends: its regions, the last often an empty one at the
// file's real size. 0 when the member has no map.
qint64 SparseEnd(archive_entry *entry)
{
    qint64 end = 0;
    if (archive_entry_sparse_reset(entry) <= 0)
        return end;
    la_int64_t offset = 0;
    la_int64_t length = 0;
    while (archive_entry_sparse_next(entry, &offset, &length) == ARCHIVE_OK)
        end = qMax(end, qint64(offset) + qint64(length));
    return end;
}

// The hole a sparse member ends in, from `from` to `to`: left unwritten, or written as
// zero bytes when the line ends are converted. Returns 0 or the errno.
int FillHole(int fd, bool convert, CrLfWriter &crlf, QByteArray &buffer, qint64 from, qint64 to)
{
    if (!convert)
        return ::ftruncate(fd, to) == 0 ? 0 : errno;
    buffer.fill('\0', int(kReadBlock));
    for (qint64 at = from; at < to; at += qint64(kReadBlock)) {
        if (const int error = crlf.Write(buffer.constData(), size_t(qMin(to - at, qint64(kReadBlock)))))
            return error;
    }
    return 0;
}

// A member whose data could not be read whole: told, and the job stops where the archive
// cannot be read on. True when it stops.
bool NoteReadFailure(UnpackContext &context, const QByteArray &stored, const DataCopy &copy, bool unsupported)
{
    UnpackResult &result = context.result;
    result.failed.append(NameText(stored) + QStringLiteral(": ") + copy.readError);
    // A method libarchive lacks: the next member may be fine, and another unpacker takes
    // this one.
    if (unsupported)
        return copy.fatal;
    if (IsPasswordError(copy.readError)) {
        result.error = context.request.password.isEmpty()
                           ? QStringLiteral("%1 is encrypted: a password is needed (%2).")
                                 .arg(NameText(stored), copy.readError)
                           : QStringLiteral("The password is wrong for %1 (%2).").arg(NameText(stored), copy.readError);
        return false;
    }
    if (copy.readError.contains(QLatin1String("checksum"), Qt::CaseInsensitive)
        || copy.readError.contains(QLatin1String("crc"), Qt::CaseInsensitive)) {
        // The data are there and fail their check: they are damaged, whoever else could read them.
        context.damaged.append(result.failed.last());
        context.settled.insert(context.Key(stored));
    }
    if (copy.fatal) {
        result.error =
            QStringLiteral("The archive is damaged or cut short in %1: %2").arg(NameText(stored), copy.readError);
        return true;
    }
    return false;
}

// Writes a regular member's data at `target`; true when the unpacking is to stop. *whole
// tells whether the file was written whole.
bool WriteFileData(UnpackContext &context, archive *a, archive_entry *entry, const QByteArray &stored,
                   const QList<QByteArray> &target, bool tar, bool convert, QByteArray &buffer, bool *unsupported,
                   bool *whole)
{
    UnpackResult &result = context.result;
    *whole = false;
    int fd = -1;
    const WorkWriter::Step created = context.writer.CreateFile(target, &fd);
    if (created.outcome != WorkWriter::Outcome::Done)
        return context.Note(stored, created);
    CrLfWriter crlf(fd);
    DataCopy copy = CopyMemberData(context, a, fd, convert, crlf, buffer, unsupported);
    const bool read = copy.readError.isEmpty() && !result.cancelled;
    if (read && archive_entry_size_is_set(entry) && archive_entry_size(entry) > copy.end) {
        // Data that end before the declared size are cut, unless a TAR sparse map
        // describes the rest as a hole.
        if (tar && SparseEnd(entry) >= archive_entry_size(entry))
            copy.writeError = FillHole(fd, convert, crlf, buffer, copy.end, archive_entry_size(entry));
        else
            copy.readError = QStringLiteral("the data end after %1 of the %2 bytes the archive declares")
                                 .arg(copy.end)
                                 .arg(archive_entry_size(entry));
    }
    if (!copy.writeError && convert && copy.readError.isEmpty() && !result.cancelled)
        copy.writeError = crlf.Finish();

    if (result.cancelled || copy.writeError || !copy.readError.isEmpty()) {
        context.writer.AbandonFile(target, fd);
        if (copy.writeError) {
            WorkWriter::Step step;
            step.outcome = WorkWriter::Outcome::Failed;
            step.error = copy.writeError;
            step.reason = QString::fromLocal8Bit(std::strerror(copy.writeError));
            return context.Note(stored, step);
        }
        if (!copy.readError.isEmpty())
            return NoteReadFailure(context, stored, copy, *unsupported);
        return false;
    }
    const qint64 mtime = EntrySeconds(archive_entry_mtime(entry), archive_entry_mtime_is_set(entry),
                                      context.archiveTime);
    const qint64 atime = EntrySeconds(archive_entry_atime(entry), archive_entry_atime_is_set(entry), mtime);
    const WorkWriter::Step finished =
        context.writer.FinishFile(target, fd, archive_entry_perm(entry), mtime, atime);
    *whole = finished.outcome == WorkWriter::Outcome::Done;
    return context.Note(stored, finished);
}

// Writes a regular member at `target`; true when the unpacking is to stop.
bool WriteRegularMember(UnpackContext &context, archive *a, archive_entry *entry, const QByteArray &stored,
                        const QList<QByteArray> &target, bool tar, bool convert, QByteArray &buffer,
                        WrittenFiles &written, bool *unsupported)
{
    bool whole = false;
    const bool stop = WriteFileData(context, a, entry, stored, target, tar, convert, buffer, unsupported, &whole);
    if (whole) {
        context.Wrote(stored);
        written.byKey.insert(context.Key(stored), {stored, target});
    }
    return stop;
}

// A name written earlier that did not get its file's data: removed, and named.
void Unwrite(UnpackContext &context, const WrittenName &name, const QByteArray &holder)
{
    context.writer.RemoveTree(name.target);
    if (context.done.remove(SelectionKey(name.stored)))
        --context.result.written;
    context.result.failed.append(NameText(name.stored) + QStringLiteral(": its data come with %1, which could not be unpacked")
                                                             .arg(NameText(holder)));
}

// A hard link that carries its file's data (the last name of a cpio newc or crc file, any
// name of an odc one): the data are written at `target`, or, for a name not wanted
// (`target` null), where the first name written of that file went; every other name of
// the file written before is then made a link to them, as bsdtar makes them. Names that
// were waiting for these data fail with them.
bool WriteLinkedData(UnpackContext &context, archive *a, archive_entry *entry, const QByteArray &stored,
                     const char *hardlink, const QList<QByteArray> *target, bool tar, bool convert,
                     QByteArray &buffer, WrittenFiles &written, bool *unsupported)
{
    const QByteArray first = SelectionKey(hardlink);
    QList<WrittenName> names = written.linkedTo.value(first);
    if (const auto earlier = written.byKey.constFind(first); earlier != written.byKey.constEnd())
        names.prepend(earlier.value());
    WrittenName holder{stored, target ? *target : QList<QByteArray>()};
    if (!target) {
        if (names.isEmpty())
            return false;
        holder = names.takeFirst();
    }
    bool whole = false;
    const bool stop =
        WriteFileData(context, a, entry, holder.stored, holder.target, tar, convert, buffer, unsupported, &whole);
    if (!whole) {
        if (!target)
            Unwrite(context, holder, stored);
        for (const WrittenName &name : std::as_const(names)) {
            if (name.target != holder.target)
                Unwrite(context, name, stored);
        }
        written.byKey.remove(first);
        written.linkedTo.remove(first);
        return stop;
    }
    if (target) {
        context.Wrote(stored);
        written.byKey.insert(context.Key(stored), holder);
    }
    QList<WrittenName> linked;
    for (const WrittenName &name : std::as_const(names)) {
        // Two names of one file that go to the same place (their folders dropped).
        if (name.target == holder.target)
            continue;
        const WorkWriter::Step step = context.writer.MakeHardLink(name.target, holder.target);
        if (context.Note(name.stored, step))
            return true;
        if (step.outcome == WorkWriter::Outcome::Done)
            linked.append(name);
        else if (context.done.remove(SelectionKey(name.stored)))
            --context.result.written;
    }
    // Names of the file that come later link to the data.
    written.byKey.insert(first, holder);
    written.linkedTo.insert(first, linked);
    return stop;
}

// Writes a hard or symbolic link member at `target`; true when the unpacking is to stop.
// `hardlink`: the earlier entry a hard link names; nullptr for a symbolic link.
bool WriteLinkMember(UnpackContext &context, archive *a, archive_entry *entry, const char *hardlink,
                     const QByteArray &stored, const QList<QByteArray> &target, qint64 mtime, QByteArray &buffer,
                     WrittenFiles &written, bool *unsupported)
{
    UnpackResult &result = context.result;
    WorkWriter::Step step;
    const QByteArray first = hardlink ? SelectionKey(hardlink) : QByteArray();
    if (hardlink) {
        const auto earlier = written.byKey.constFind(first);
        if (earlier == written.byKey.constEnd() && written.dataLater.contains(first)) {
            // The file's first name was not wanted, and its data come later: this name
            // stands for the file until they come.
            const bool stop = WriteRegularMember(context, a, entry, stored, target, false, false, buffer, written,
                                                 unsupported);
            if (written.byKey.contains(context.Key(stored)))
                written.byKey.insert(first, {stored, target});
            return stop;
        }
        if (earlier == written.byKey.constEnd()) {
            result.failed.append(NameText(stored) + QStringLiteral(": a hard link to %1, which was not unpacked")
                                                         .arg(NameText(hardlink)));
            // Another unpacker would make it a link of another kind, or the same failure.
            context.settled.insert(context.Key(stored));
            return false;
        }
        step = context.writer.MakeHardLink(target, earlier.value().target);
    } else {
        const char *linkTarget = archive_entry_symlink(entry);
        step = context.writer.MakeSymlink(target, QByteArray(linkTarget ? linkTarget : ""), mtime);
    }
    const bool stop = context.Note(stored, step);
    if (step.outcome == WorkWriter::Outcome::Done) {
        context.Wrote(stored);
        written.byKey.insert(context.Key(stored), {stored, target});
        if (hardlink)
            written.linkedTo[first].append({stored, target});
    }
    return stop;
}

} // namespace

void FailForPassword(UnpackResult &result, const QByteArray &stored)
{
    result.failed.append(NameText(stored) + QStringLiteral(": encrypted; a password is needed"));
    if (result.error.isEmpty())
        result.error = QStringLiteral("%1 is encrypted: a password is needed (Enter Password in the window, "
                                      "--password-stdin on the command line).")
                           .arg(NameText(stored));
}

namespace {
// libarchive gives the target of an encrypted link as it is stored, not decrypted: 7zz
// decrypts it with the password; without one, the link fails (and unar, which knows it
// encrypted, says the same).
bool EncryptedLink(UnpackContext &context, const QByteArray &stored)
{
    UnpackResult &result = context.result;
    if (!context.request.password.isEmpty()) {
        result.failed.append(NameText(stored) + QStringLiteral(": ") + kNoDecryption);
        return false;
    }
    FailForPassword(result, stored);
    return false;
}

// Writes one member below the work folder; true when the unpacking is to stop.
bool WriteMember(UnpackContext &context, archive *a, archive_entry *entry, const QByteArray &stored, bool tar,
                 QByteArray &buffer, WrittenFiles &written, bool *unsupported)
{
    const UnpackRequest &request = context.request;
    const mode_t type = archive_entry_filetype(entry);
    const EntryPath path = SplitStoredName(stored);
    if (!path.refusal.isEmpty()) {
        context.Refuse(stored);
        return false;
    }
    // "./" and the like name the work folder itself: a folder so named is there already,
    // anything else (and an entry of no name at all) has no name to be written under.
    if (stored.isEmpty() || (path.levels.isEmpty() && type != AE_IFDIR)) {
        context.result.failed.append(
            (stored.isEmpty() ? QStringLiteral("An entry of no name") : NameText(stored))
            + QStringLiteral(": its name holds no file name, so it cannot be written"));
        context.settled.insert(SelectionKey(stored));
        return false;
    }
    if (path.levels.isEmpty())
        return false;
    const qint64 mtime = EntrySeconds(archive_entry_mtime(entry), archive_entry_mtime_is_set(entry),
                                      context.archiveTime);
    if (type == AE_IFDIR) {
        if (!request.keepFolders) {
            context.done.insert(context.Key(stored));
            return false;
        }
        const WorkWriter::Step step = context.writer.MakeFolder(path.levels, archive_entry_perm(entry), mtime);
        if (step.outcome == WorkWriter::Outcome::Done)
            context.done.insert(context.Key(stored));
        return context.Note(stored, step);
    }
    const QList<QByteArray> target = WorkWriter::Placement(path.levels, request.keepFolders);
    context.Progress(stored);
    const bool convert = request.convertCrLf && tar;
    if (const char *hardlink = archive_entry_hardlink(entry)) {
        if (archive_entry_size(entry) == 0)
            return WriteLinkMember(context, a, entry, hardlink, stored, target, mtime, buffer, written, unsupported);
        return WriteLinkedData(context, a, entry, stored, hardlink, &target, tar, convert, buffer, written, unsupported);
    }
    if (type == AE_IFLNK && archive_entry_is_data_encrypted(entry))
        return EncryptedLink(context, stored);
    if (type == AE_IFLNK)
        return WriteLinkMember(context, a, entry, nullptr, stored, target, mtime, buffer, written, unsupported);
    if (type != AE_IFREG && type != 0) {
        const QString what = type == AE_IFIFO   ? QStringLiteral("a fifo")
                             : type == AE_IFSOCK ? QStringLiteral("a socket")
                                                 : QStringLiteral("a device");
        context.Skip(stored, what);
        return false;
    }
    return WriteRegularMember(context, a, entry, stored, target, tar, convert, buffer, written, unsupported);
}
} // namespace

namespace {
// The archive file as libarchive reads it (a RAR volume set, volume after volume): every
// block read tells the context that the unpacking moves, and how far the reading stands.
struct ArchiveInput;
struct InputVolume {
    ArchiveInput *input = nullptr;
    int fd = -1;
    qint64 base = 0; // the sizes of the volumes before it
};
struct ArchiveInput {
    UnpackContext *context = nullptr;
    std::vector<InputVolume> volumes;
    QByteArray block;
    ArchiveInput() = default;
    ArchiveInput(const ArchiveInput &) = delete;
    ArchiveInput &operator=(const ArchiveInput &) = delete;
    ~ArchiveInput()
    {
        for (const InputVolume &volume : volumes) {
            if (volume.fd >= 0)
                ::close(volume.fd);
        }
    }
};

la_ssize_t ReadInput(archive *a, void *data, const void **buffer)
{
    auto *volume = static_cast<InputVolume *>(data);
    ArchiveInput *input = volume->input;
    for (;;) {
        const ssize_t done = ::read(volume->fd, input->block.data(), size_t(input->block.size()));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0) {
            archive_set_error(a, errno, "%s", std::strerror(errno));
            return -1;
        }
        const off_t at = ::lseek(volume->fd, 0, SEEK_CUR);
        if (at >= 0)
            input->context->archiveRead = volume->base + qint64(at);
        input->context->Active();
        *buffer = input->block.constData();
        return done;
    }
}

la_int64_t SeekInput(archive *, void *data, la_int64_t offset, int whence)
{
    return ::lseek(static_cast<InputVolume *>(data)->fd, offset, whence);
}

// The next volume starts from its beginning.
int SwitchInput(archive *, void *, void *to)
{
    return to && ::lseek(static_cast<InputVolume *>(to)->fd, 0, SEEK_SET) == 0 ? ARCHIVE_OK : ARCHIVE_FATAL;
}

// Opens the archive for libarchive with the formats `support` registers. False with the
// error in the result when it cannot.
// `name` below the folder `prefix` (none: as it is), without its leading "./".
QByteArray WithPrefix(const QByteArray &prefix, QByteArray name)
{
    if (prefix.isEmpty())
        return name;
    while (name.startsWith("./"))
        name.remove(0, 2);
    return prefix + name;
}

bool OpenWith(UnpackContext &context, archive *a, ArchiveInput &input, const std::function<void(archive *)> &support)
{
    support(a);
    if (!context.request.password.isEmpty())
        archive_read_add_passphrase(a, context.request.password.constData());
    input.context = &context;
    input.block.resize(int(kReadBlock));
    const QStringList volumes = RarVolumeSet(context.request.archivePath);
    input.volumes.reserve(size_t(volumes.size()));
    qint64 base = 0;
    for (const QString &path : volumes) {
        InputVolume volume{&input, ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC), base};
        if (volume.fd < 0) {
            context.result.error = QStringLiteral("The archive cannot be read: %1: %2")
                                       .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        base += QFileInfo(path).size();
        input.volumes.push_back(volume);
    }
    archive_read_set_callback_data(a, &input.volumes.front());
    for (size_t i = 1; i < input.volumes.size(); ++i)
        archive_read_append_callback_data(a, &input.volumes[i]);
    archive_read_set_read_callback(a, ReadInput);
    archive_read_set_seek_callback(a, SeekInput);
    archive_read_set_switch_callback(a, SwitchInput);
    if (archive_read_open1(a) != ARCHIVE_OK) {
        context.result.error = QStringLiteral("The archive cannot be read: %1").arg(ArchiveText(a));
        return false;
    }
    return true;
}

// The format libarchive takes the archive for, its first header read with every format it
// knows; 0 when none reads it.
int DetectFormat(UnpackContext &context)
{
    archive *a = archive_read_new();
    ArchiveInput input;
    int format = 0;
    // The kinds the listing read through libarchive are found with the readers it used: a
    // RAR holding a ZIP is not taken for that ZIP. An LZH is read as an LZH: one whose
    // member is a stored ZIP is not taken for that ZIP either.
    const auto lhaOnly = [](archive *x) { archive_read_support_format_lha(x); };
    const std::function<void(archive *)> support = context.request.listedKind == KindLibarchive ? SupportListedFormats
                                                   : context.request.listedKind == KindLzh    ? std::function<void(archive *)>(lhaOnly)
                                                                                              : SupportFormats;
    if (OpenWith(context, a, input, support)) {
        archive_entry *entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN || r == ARCHIVE_FAILED)
            format = archive_format(a);
    }
    archive_read_free(a);
    context.result.error.clear();
    return format;
}

// Opens the archive for reading its entries: a single compressed file through its one
// filter; an archive through the one format reader that took it, so that the readers of
// other formats leave no mark on how it ends (with the ISO 9660 reader beside it, the TAR
// reader takes a header cut short for the archive's end).
bool OpenArchive(UnpackContext &context, archive *a, ArchiveInput &input)
{
    if (context.singleFilter >= 0)
        return OpenWith(context, a, input, [&](archive *x) { SupportSingleFile(x, context.singleFilter); });
    const int format = DetectFormat(context);
    return OpenWith(context, a, input, [format](archive *x) {
        if (format == 0) {
            SupportFormats(x);
        } else {
            archive_read_support_filter_all(x);
            archive_read_support_format_by_code(x, format);
        }
    });
}
} // namespace

// libarchive does not check the CRC-32 and length that end each GZIP member: zlib checks
// them, member by member. Returns zlib's words when one fails, else nothing (a file cut
// short is left to the unpacking, which tells where it ends).
static QString GzipDamage(const QString &path)
{
    QFile file(path);
    z_stream z{};
    if (!file.open(QIODevice::ReadOnly) || inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return QString();
    QByteArray in;
    std::vector<Bytef> out(kReadBlock);
    bool inMember = true;
    int r = Z_OK;
    for (;;) {
        if (z.avail_in == 0) {
            in = file.read(qint64(kReadBlock));
            if (in.isEmpty())
                break;
            z.next_in = reinterpret_cast<Bytef *>(in.data());
            z.avail_in = uInt(in.size());
        }
        if (!inMember) {
            // Another member begins with the GZIP magic; other bytes after the last (zeros
            // of padding) are passed over, as gzip passes over them.
            if (*z.next_in != 0x1F)
                break;
            inflateReset(&z);
            inMember = true;
        }
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_STREAM_END)
            inMember = false;
        else if (r != Z_OK && r != Z_BUF_ERROR)
            break;
    }
    const QString said = r == Z_DATA_ERROR ? QString::fromLatin1(z.msg ? z.msg : "damaged data") : QString();
    inflateEnd(&z);
    return said;
}

// The size of the data an lzip file holds: each member ends in a trailer of 20 bytes (the
// data's CRC-32, the data's size and the member's size, little-endian), so the members are
// walked from the end. -1 when the walk does not lead back to the start through members.
static qint64 LzipDataSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 end = file.size();
    qint64 total = 0;
    while (end > 0) {
        if (end < 26 || !file.seek(end - 16))
            return -1;
        const QByteArray sizes = file.read(16);
        if (sizes.size() != 16)
            return -1;
        const quint64 dataSize = qFromLittleEndian<quint64>(sizes.constData());
        const quint64 memberSize = qFromLittleEndian<quint64>(sizes.constData() + 8);
        if (memberSize < 26 || memberSize > quint64(end) || dataSize > (quint64(1) << 62) - quint64(total))
            return -1;
        end -= qint64(memberSize);
        if (!file.seek(end) || file.read(4) != "LZIP")
            return -1;
        total += qint64(dataSize);
    }
    return total;
}

namespace {
// What the job says when the next header cannot be read (`lastName`: the entry before it).
QString HeaderFailure(const UnpackContext &context, archive *a, const QByteArray &lastName)
{
    if (IsPasswordError(ArchiveText(a)) && context.request.password.isEmpty()) {
        return QStringLiteral("%1 is encrypted: a password is needed (Enter Password in the window, "
                              "--password-stdin on the command line; libarchive: %2).")
            .arg(QFileInfo(context.request.archivePath).fileName(), ArchiveText(a));
    }
    return lastName.isEmpty() ? QStringLiteral("The archive is damaged or cut short at its start: %1").arg(ArchiveText(a))
                              : QStringLiteral("The archive is damaged or cut short after %1: %2")
                                    .arg(NameText(lastName), ArchiveText(a));
}

// The entries of an opened archive, written into the work folder. `prefix` goes before
// each stored name, without its leading "./" (a package's control files go below "DEBIAN/").
void UnpackEntries(UnpackContext &context, archive *a, const QByteArray &prefix, bool *unsupported)
{
    // A reader that asks to be called again this many times in a row makes no progress.
    constexpr int kRetriesInARow = 1 << 16;
    UnpackResult &result = context.result;
    WrittenFiles written;
    QByteArray lastName;
    QByteArray buffer;
    bool stop = false;
    int retries = 0;
    bool rar5Scanned = false;
    QSet<QByteArray> rar5Encrypted;
    while (!stop && !context.Cancelled()) {
        if (context.passing)
            context.passing(true);
        archive_entry *entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r == ARCHIVE_RETRY && ++retries < kRetriesInARow) {
            // A damaged header (a TAR header whose checksum fails): skipped, as bsdtar and
            // GNU tar skip it, and the walk goes on with the next one. What it held is lost:
            // the job says so, once for a run of damaged blocks.
            if (retries == 1)
                result.failed.append(kDamagedHeader
                                     + (lastName.isEmpty() ? QStringLiteral(" at the start was skipped: %1").arg(ArchiveText(a))
                                                           : QStringLiteral(" after %1 was skipped: %2")
                                                                 .arg(NameText(lastName), ArchiveText(a))));
            continue;
        }
        retries = 0;
        if (r == ARCHIVE_RETRY || r == ARCHIVE_FATAL) {
            result.error = HeaderFailure(context, a, lastName);
            break;
        }
        const bool raw = archive_format(a) == ARCHIVE_FORMAT_RAW;
        if (raw && context.singleFilter <= ARCHIVE_FILTER_NONE && archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
            result.error = QStringLiteral("This file is not an archive that can be unpacked here.");
            break;
        }
        const bool tar = (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
        const char *pathname = archive_entry_pathname(entry);
        const QByteArray stored = raw ? context.SingleName() : WithPrefix(prefix, QByteArray(pathname ? pathname : ""));
        lastName = stored;
        if (!raw)
            context.seen.insert(context.Key(stored));
        if (r == ARCHIVE_FAILED) {
            // This header is unreadable, the next may be fine.
            result.failed.append(NameText(stored) + QStringLiteral(": ") + ArchiveText(a));
            continue;
        }
        const char *hardlink = archive_entry_hardlink(entry);
        if (!raw && !hardlink && archive_entry_filetype(entry) == AE_IFREG && archive_entry_size(entry) == 0
            && archive_entry_nlink(entry) > 1)
            written.dataLater.insert(context.Key(stored));
        if (raw) {
            context.found = context.wanted; // the one file is whatever the caller named
        } else if (!context.Take(stored)) {
            // The data of a wanted name may come with one not wanted.
            if (hardlink && archive_entry_size(entry) > 0 && archive_entry_filetype(entry) == AE_IFREG)
                stop = WriteLinkedData(context, a, entry, stored, hardlink, nullptr, tar,
                                       context.request.convertCrLf && tar, buffer, written, unsupported);
            continue;
        }
        if (!rar5Scanned && (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAR_V5) {
            rar5Scanned = true;
            rar5Encrypted = Rar5EncryptedNames(context.request.archivePath);
        }
        if (archive_entry_filetype(entry) == AE_IFREG && CannotDecrypt(a, entry, stored, rar5Encrypted)) {
            // Left to the next unpacker, which may decrypt it.
            result.failed.append(NameText(stored) + QStringLiteral(": ") + kNoDecryption);
            continue;
        }
        // libarchive may end an lzip file's data early where a member ends at the end of its
        // read buffer: the size its trailers give makes the shortfall seen.
        if (raw && archive_filter_code(a, 0) == ARCHIVE_FILTER_LZIP) {
            if (const qint64 size = LzipDataSize(context.request.archivePath); size >= 0)
                archive_entry_set_size(entry, size);
        }
        stop = WriteMember(context, a, entry, stored, tar, buffer, written, unsupported);
    }
}

// A Debian package: the TAR archives of its ar members "control.tar[.*]" (below "DEBIAN/")
// and "data.tar[.*]", each read from the package as it is decoded.
void UnpackDebianPackage(UnpackContext &context, bool *unsupported)
{
    archive *package = archive_read_new();
    ArchiveInput input;
    if (!OpenWith(context, package, input, [](archive *x) { archive_read_support_format_ar(x); })) {
        archive_read_free(package);
        return;
    }
    bool found = false;
    archive_entry *member = nullptr;
    while (!context.Cancelled() && context.result.error.isEmpty()
           && archive_read_next_header(package, &member) == ARCHIVE_OK) {
        const QByteArray name(archive_entry_pathname(member) ? archive_entry_pathname(member) : "");
        const bool control = name.startsWith("control.tar");
        if (!control && !name.startsWith("data.tar"))
            continue;
        found = true;
        archive *tar = archive_read_new();
        archive_read_support_filter_all(tar);
        archive_read_support_format_tar(tar);
        const auto read = [](archive *, void *from, const void **buffer) -> la_ssize_t {
            size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(static_cast<archive *>(from), buffer, &size, &offset);
            return r == ARCHIVE_EOF ? 0 : r < ARCHIVE_WARN ? -1 : la_ssize_t(size);
        };
        if (archive_read_open(tar, package, nullptr, read, nullptr) != ARCHIVE_OK)
            context.result.error = QStringLiteral("The package's %1 cannot be read: %2")
                                       .arg(QString::fromUtf8(name), ArchiveText(tar));
        else
            UnpackEntries(context, tar, control ? QByteArray("DEBIAN/") : QByteArray(), unsupported);
        archive_read_free(tar);
    }
    if (!found && context.result.error.isEmpty())
        context.result.error = QStringLiteral("The package is damaged: it holds no control.tar or data.tar member (%1).")
                                   .arg(ArchiveText(package));
    archive_read_free(package);
}
} // namespace

void UnpackWithLibarchive(UnpackContext &context, bool *unsupported)
{
    if (context.request.listedKind == KindDeb) {
        UnpackDebianPackage(context, unsupported);
        return;
    }
    if (context.singleFilter == ARCHIVE_FILTER_GZIP) {
        const QString damage = GzipDamage(context.request.archivePath);
        if (!damage.isEmpty()) {
            context.result.error = QStringLiteral("The file is damaged: its data do not match their CRC (%1).").arg(damage);
            context.result.failed.append(NameText(context.SingleName()) + QStringLiteral(": its data do not match their CRC (damaged); it was not placed"));
            return;
        }
    }
    archive *a = archive_read_new();
    ArchiveInput input;
    if (OpenArchive(context, a, input))
        UnpackEntries(context, a, QByteArray(), unsupported);
    archive_read_free(a);
}

namespace {
// The libarchive road runs in a child process: its address space is limited, and the job
// ends it when it stops moving, when Cancel is pressed, or when the job ends. It writes
// into the same work folder and tells the job what it does through a pipe, each message
// a tag byte, a 4-byte length and that many bytes.
constexpr char kTagActivity = 'A'; // archive bytes read or data written
constexpr char kTagProgress = 'P'; // an entry starts: its name (UTF-8)
constexpr char kTagPassing = 'S';  // members are passed: the bytes of the archive read, and its size (QDataStream)
constexpr char kTagResult = 'R';   // the end: the result (QDataStream)
constexpr int kMessageHead = 5;
constexpr int kOutOfMemoryExit = 97;
constexpr qint64 kActivityEveryMs = 200;
// A solid block passed on the way to a late member is told this often.
constexpr qint64 kPassingEveryMs = 250;
constexpr int kWaitMs = 50;

void Send(int fd, char tag, const QByteArray &body = QByteArray())
{
    QByteArray message(kMessageHead, Qt::Uninitialized);
    message[0] = tag;
    qToLittleEndian<quint32>(quint32(body.size()), message.data() + 1);
    message += body;
    WriteAll(fd, message.constData(), size_t(message.size()));
}

qint64 MonotonicMs()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The key sets of a result go as one list of names, each name once with the sets it is in
// (an archive of small files has each name in two or three of them): a flag byte, a 4-byte
// length and the bytes. Before the list, the number of names and the size of each set.
enum KeySet : quint8 { kFound = 1, kSeen = 2, kDone = 4, kSettled = 8 };

void AppendU32(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian<quint32>(value, le);
    bytes.append(le, 4);
}

QByteArray PackKeys(const UnpackContext &context)
{
    const QSet<QByteArray> *sets[] = {&context.found, &context.seen, &context.done, &context.settled};
    const quint8 flags[] = {kFound, kSeen, kDone, kSettled};
    QByteArray bytes;
    qsizetype size = 0;
    for (const QSet<QByteArray> *set : sets) {
        for (const QByteArray &key : *set)
            size += 5 + key.size();
    }
    bytes.reserve(4 * 5 + size);
    quint32 names = 0;
    AppendU32(bytes, 0); // the number of names, filled in below
    for (const QSet<QByteArray> *set : sets)
        AppendU32(bytes, quint32(set->size()));
    // Each name goes with the first set that holds it, flagged with every set that does.
    for (int s = 0; s < 4; ++s) {
        for (const QByteArray &key : *sets[s]) {
            bool earlier = false;
            for (int e = 0; e < s && !earlier; ++e)
                earlier = sets[e]->contains(key);
            if (earlier)
                continue;
            quint8 in = flags[s];
            for (int l = s + 1; l < 4; ++l)
                in |= sets[l]->contains(key) ? flags[l] : 0;
            bytes.append(char(in));
            AppendU32(bytes, quint32(key.size()));
            bytes.append(key);
            ++names;
        }
    }
    qToLittleEndian<quint32>(names, bytes.data());
    return bytes;
}

// Adds `from` to `into`; an empty set takes it whole.
void UniteInto(QSet<QByteArray> &into, QSet<QByteArray> &from)
{
    if (into.isEmpty())
        into.swap(from);
    else
        into.unite(from);
}

// Reads what PackKeys wrote into the context's sets; false when the bytes end early.
bool UnpackKeysInto(const QByteArray &bytes, UnpackContext &context)
{
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    const auto u32 = [&at, end](quint32 &value) {
        if (end - at < 4)
            return false;
        value = qFromLittleEndian<quint32>(at);
        at += 4;
        return true;
    };
    quint32 names = 0;
    quint32 sizes[4] = {};
    if (!u32(names) || !u32(sizes[0]) || !u32(sizes[1]) || !u32(sizes[2]) || !u32(sizes[3]))
        return false;
    QSet<QByteArray> sets[4];
    const quint8 flags[] = {kFound, kSeen, kDone, kSettled};
    for (int s = 0; s < 4; ++s)
        sets[s].reserve(qsizetype(qMin<quint32>(sizes[s], quint32(bytes.size()))));
    for (quint32 n = 0; n < names; ++n) {
        quint32 length = 0;
        if (end - at < 1)
            return false;
        const quint8 in = quint8(*at++);
        if (!u32(length) || quint32(end - at) < length)
            return false;
        const QByteArray key(at, qsizetype(length));
        at += length;
        for (int s = 0; s < 4; ++s) {
            if (in & flags[s])
                sets[s].insert(key);
        }
    }
    UniteInto(context.found, sets[0]);
    UniteInto(context.seen, sets[1]);
    UniteInto(context.done, sets[2]);
    UniteInto(context.settled, sets[3]);
    return true;
}

QByteArray PackResult(const UnpackContext &context, bool unsupported)
{
    const UnpackResult &r = context.result;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << r.cancelled << qint32(r.written) << r.failed << r.refused << r.skipped << r.error << PackKeys(context)
        << context.writesStopped << unsupported << context.damaged;
    return bytes;
}

// The child's result, added to what an unpacker before it did.
void UnpackResultInto(const QByteArray &bytes, UnpackContext &context, bool *unsupported)
{
    UnpackResult &r = context.result;
    QDataStream in(bytes);
    qint32 written = 0;
    QStringList refused;
    QStringList skipped;
    QByteArray keys;
    QStringList damaged;
    in >> r.cancelled >> written >> r.failed >> refused >> skipped >> r.error >> keys >> context.writesStopped
        >> *unsupported >> damaged;
    r.written += written;
    r.refused += refused;
    r.skipped += skipped;
    UnpackKeysInto(keys, context);
    context.damaged += damaged;
}

[[noreturn]] void RunUnpackingChild(UnpackContext &context, int out, pid_t parent)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE})
        std::signal(signal, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
    if (const qint64 now = AddressSpace(); now > 0 && context.request.bounds.memoryBytes > 0) {
        const rlimit limit{rlim_t(now + context.request.bounds.memoryBytes),
                           rlim_t(now + context.request.bounds.memoryBytes)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    try {
        UnpackResult result;
        WorkWriter writer;
        bool unsupported = false;
        // The job asks about Cancel and ends this process.
        const std::function<bool()> noCancel;
        // From a member's header to the next data (`betweenSince`, 0 while data come), what
        // is read passes members not wanted or, in a solid block, decodes them: told as
        // bytes of the archive read, with the member waited for, so that reaching a late
        // member shows progress.
        qint64 betweenSince = 0;
        QString waitedFor; // made UTF-8 only when it is sent
        // Names go a few a second: one message (and one wake-up of the job) per entry
        // would cost an archive of small files more than its unpacking. The job's stall
        // watch hears the activity messages.
        qint64 lastName = 0;
        const std::function<void(const QString &)> progress = [out, &waitedFor, &lastName](const QString &name) {
            waitedFor = name;
            const qint64 now = MonotonicMs();
            if (lastName == 0 || now - lastName >= kActivityEveryMs) {
                lastName = now;
                Send(out, kTagProgress, waitedFor.toUtf8());
            }
        };
        UnpackContext child{context.request, noCancel, progress, writer, result, context.wanted, {}, {}, {}, {}, false, 0, -1, {}, {}, 0, {}, false};
        child.archiveTime = context.archiveTime;
        child.singleFilter = context.singleFilter;
        child.passing = [&betweenSince, &waitedFor](bool on) {
            if (!on) {
                betweenSince = 0;
            } else if (betweenSince == 0) {
                betweenSince = MonotonicMs();
                waitedFor.clear();
            }
        };
        const qint64 archiveSize = QFileInfo(context.request.archivePath).size();
        qint64 lastSent = 0;
        qint64 lastPassing = 0;
        child.activity = [out, &lastSent, &lastPassing, &betweenSince, &waitedFor, &child, archiveSize] {
            const qint64 now = MonotonicMs();
            if (betweenSince > 0 && now - betweenSince >= kPassingEveryMs && now - lastPassing >= kPassingEveryMs) {
                lastPassing = now;
                QByteArray body;
                QDataStream(&body, QIODevice::WriteOnly) << child.archiveRead << archiveSize << waitedFor.toUtf8();
                Send(out, kTagPassing, body);
            }
            if (now - lastSent >= kActivityEveryMs) {
                lastSent = now;
                Send(out, kTagActivity);
            }
        };
        if (writer.Open(context.request.workFolder, &result.error)) {
            UnpackWithLibarchive(child, &unsupported);
            writer.FinishFolders();
        }
        Send(out, kTagResult, PackResult(child, unsupported));
        // The job waits for this process to end: its sets and tables are not taken down
        // one by one first.
        ::_exit(0);
    } catch (const std::bad_alloc &) {
        ::_exit(kOutOfMemoryExit);
    }
    ::_exit(0);
}

// The progress text while members are passed: "passing members: 40% of the archive read",
// or with the name of the member whose data are waited for.
QString PassingText(const QByteArray &body)
{
    qint64 read = 0;
    qint64 size = 0;
    QByteArray waitedFor;
    QDataStream(body) >> read >> size >> waitedFor;
    const int percent = size > 0 ? int(qBound(qint64(0), read * 100 / size, qint64(100))) : 0;
    return QStringLiteral("%1: %2% of the archive read")
        .arg(waitedFor.isEmpty() ? QStringLiteral("passing members") : QString::fromUtf8(waitedFor))
        .arg(percent);
}

// Why the child ended without a result, for the message.
QString ChildEndText(int status, const UnpackBounds &bounds)
{
    const qint64 mib = bounds.memoryBytes >> 20;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryExit)
        return QStringLiteral("unpacking it needs more than the %1 MiB of memory it may use").arg(mib);
    if (WIFSIGNALED(status))
        return QStringLiteral("the unpacking ended abnormally (signal %1; it may use %2 MiB of memory)")
            .arg(WTERMSIG(status))
            .arg(mib);
    return QStringLiteral("the unpacking ended abnormally");
}
} // namespace

void UnpackWithLibarchiveBounded(UnpackContext &context, bool *unsupported)
{
    UnpackResult &result = context.result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = QStringLiteral("The unpacking cannot start: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::close(pipeFds[0]);
        RunUnpackingChild(context, pipeFds[1], parent);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        result.error = QStringLiteral("The unpacking cannot start: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // A group of its own (set on both sides, whichever runs first), which a stop signal
    // ends before the work folder is removed.
    ::setpgid(pid, pid);
    RegisterChild(pid);
    struct Forget {
        pid_t pid;
        ~Forget() { ForgetChild(pid); }
    } forget{pid};
    QByteArray pending;
    QByteArray resultBytes;
    bool haveResult = false;
    bool stalled = false;
    qint64 lastActivity = MonotonicMs();
    const qint64 stallMs = qint64(context.request.bounds.stallSeconds) * 1000;
    char block[4096];
    for (;;) {
        if (context.Cancelled())
            break;
        pollfd wait{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, kWaitMs);
        ssize_t done = 0;
        if (ready > 0) {
            done = ::read(pipeFds[0], block, sizeof block);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                break;
            pending.append(block, int(done));
        }
        while (pending.size() >= kMessageHead) {
            const qint64 length = qFromLittleEndian<quint32>(pending.constData() + 1);
            if (pending.size() < kMessageHead + length)
                break;
            const QByteArray body = pending.mid(kMessageHead, int(length));
            lastActivity = MonotonicMs();
            if (pending.at(0) == kTagProgress && context.progress)
                context.progress(QString::fromUtf8(body));
            else if (pending.at(0) == kTagPassing && context.progress)
                context.progress(PassingText(body));
            else if (pending.at(0) == kTagResult) {
                resultBytes = body;
                haveResult = true;
            }
            pending.remove(0, kMessageHead + int(length));
        }
        if (!haveResult && stallMs > 0 && MonotonicMs() - lastActivity > stallMs) {
            stalled = true;
            break;
        }
    }
    if (!haveResult)
        ::kill(pid, SIGKILL);
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (haveResult) {
        UnpackResultInto(resultBytes, context, unsupported);
        return;
    }
    // What a child that did not finish wrote may be half a file: none of it is kept.
    context.writer.Clear();
    if (result.cancelled)
        return;
    result.error = stalled ? QStringLiteral("The archive is damaged: its unpacking made no progress for %1 seconds.")
                                 .arg(context.request.bounds.stallSeconds)
                           : QStringLiteral("The archive is damaged: %1.").arg(ChildEndText(status, context.request.bounds));
}

namespace {
// The road of a single compressed file, by its magic alone: libarchive's filter for GZIP,
// gzip for compress, pack, SCO LZH and old GZIP, libarchive's filters for anything else.
UnpackRoute SingleFileRoute(const QString &archivePath, int *filter)
{
    QFile file(archivePath);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(2) : QByteArray();
    *filter = ARCHIVE_FILTER_NONE;
    if (head.size() < 2 || uchar(head.at(0)) != 0x1F)
        return UnpackRoute::Libarchive;
    switch (uchar(head.at(1))) {
    case 0x8B:
        *filter = ARCHIVE_FILTER_GZIP;
        return UnpackRoute::Libarchive;
    case 0x9D: // gzip decodes compress data too, and exactly one layer of it
    case 0x1E:
    case 0x9E:
    case 0xA0:
        *filter = -1;
        return UnpackRoute::GzipTool;
    default:
        return UnpackRoute::Libarchive;
    }
}

// The entries the listing showed that the unpacking never met (the wanted ones aside).
// libarchive turns LZH names from the Japanese code page (and UTF-16) into this system's
// characters, where the listing keeps the stored bytes (or a "_" for each UTF-16
// character): as many names met under other spellings as the listing has stand for them.
// An LZH listing shows every member; elsewhere only names of bytes beyond ASCII are paired,
// so that a TAR's unlisted empty members never stand for a lost one. A ZIP listing too shows
// every member, from the central directory, where libarchive names them as their local
// headers do (their Unicode path fields checked against the local names).
QSet<QByteArray> UnseenPromised(const UnpackContext &context)
{
    QSet<QByteArray> promisedKeys;
    QSet<QByteArray> unseen;
    for (const QByteArray &name : context.request.promised) {
        const QByteArray key = SelectionKey(name);
        if (key.isEmpty())
            continue;
        promisedKeys.insert(key);
        if (!context.seen.contains(key) && !context.wanted.contains(key))
            unseen.insert(key);
    }
    const bool everyMember = context.request.listedKind == KindLzh || context.request.listedKind == KindZip;
    const auto foreign = [everyMember](const QByteArray &key) {
        return everyMember || std::any_of(key.begin(), key.end(), [](char c) { return uchar(c) >= 0x80; });
    };
    if (!unseen.isEmpty() && std::all_of(unseen.begin(), unseen.end(), foreign)) {
        qsizetype otherwise = 0;
        for (const QByteArray &key : std::as_const(context.seen))
            otherwise += !promisedKeys.contains(key) && foreign(key) ? 1 : 0;
        if (otherwise >= unseen.size())
            unseen.clear();
    }
    return unseen;
}

// The wanted entries the archive did not hold, and (`promises`) the promised ones it never
// showed.
void NoteMissing(UnpackContext &context, bool promises)
{
    UnpackResult &result = context.result;
    QList<QByteArray> missing;
    for (const QByteArray &key : std::as_const(context.wanted)) {
        if (!context.found.contains(key))
            missing.append(key);
    }
    std::sort(missing.begin(), missing.end());
    for (const QByteArray &key : std::as_const(missing))
        result.failed.append(NameText(key) + QStringLiteral(": not in the archive"));
    QList<QByteArray> unseen;
    if (promises) {
        const QSet<QByteArray> missed = UnseenPromised(context);
        unseen = QList<QByteArray>(missed.begin(), missed.end());
    }
    std::sort(unseen.begin(), unseen.end());
    for (const QByteArray &key : std::as_const(unseen))
        result.failed.append(NameText(key) + QStringLiteral(": listed, but the archive ends before it"));
}

// Encrypted entries that no unpacker could decrypt (libarchive decrypts only ZIP, unar
// reads some 7z and RAR encryption, but not all): the archive's encryption is not
// supported, which says more than the damage they look like to libarchive.
void NoteEncryption(UnpackContext &context)
{
    UnpackResult &result = context.result;
    QStringList names;
    for (const QString &failure : std::as_const(result.failed)) {
        if (failure.endsWith(QStringLiteral(": ") + kNoDecryption))
            names << failure.left(failure.size() - kNoDecryption.size() - 2);
    }
    if (names.isEmpty() || result.cancelled)
        return;
    result.error = QStringLiteral("%1: this archive's encryption is not supported (encrypted: %2).")
                       .arg(QFileInfo(context.request.archivePath).fileName(), names.join(QStringLiteral(", ")));
}

// ARC and PAK archives, by their first header.
bool ArcArchive(const QString &archivePath)
{
    QFile file(archivePath);
    return file.open(QIODevice::ReadOnly) && ArcAt(file.read(kSniffSize));
}

// The unpackers to try, in order. The listing's kind decides where it knows one: libarchive
// first, then unar, and lhasa for LZH (Amiga, MorphOS, OS-9 and x68k headers, -pm?- and
// -lhx- methods, which neither of the others reads in full). A kind libarchive does not read
// (ARC, PAK, ZOO, StuffIt) and a single compressed file keep the road their first bytes give,
// ARC and PAK with nomarch after unar.
QList<UnpackRoute> EnginesFor(const UnpackRequest &request, UnpackRoute sniffed)
{
    // gzip takes a single file libarchive does not (one that decodes to nothing at all).
    if (request.singleFile && sniffed == UnpackRoute::Libarchive)
        return {UnpackRoute::Libarchive, UnpackRoute::GzipTool};
    // nomarch decodes the squeezed ARC entries unar fails on.
    if (!request.singleFile && sniffed == UnpackRoute::Unar && ArcArchive(request.archivePath))
        return {UnpackRoute::Unar, UnpackRoute::Nomarch};
    if (request.singleFile || sniffed == UnpackRoute::GzipTool || sniffed == UnpackRoute::Unar)
        return {sniffed};
    // 7zz decrypts 7z and ZIP members with the password on its standard input; unar would
    // take it on its command line, which every user of the computer may read.
    // With a password, 7zz takes a 7z archive whole (libarchive decrypts none of it, and
    // stops at an encrypted link); without one, libarchive writes the members that are not
    // encrypted.
    const QString sevenZip = SevenZipType(request);
    if (sevenZip == QLatin1String("7z") && request.password.isEmpty())
        return {UnpackRoute::Libarchive, UnpackRoute::SevenZip};
    if (sevenZip == QLatin1String("7z"))
        return {UnpackRoute::SevenZip, UnpackRoute::Libarchive};
    if (sevenZip == QLatin1String("zip") && !request.password.isEmpty())
        return {UnpackRoute::Libarchive, UnpackRoute::SevenZip, UnpackRoute::Unar};
    switch (request.listedKind) {
    case KindLzh:
        return {UnpackRoute::Libarchive, UnpackRoute::Unar, UnpackRoute::Lhasa};
    case KindZip:
    case KindTar:
    case KindLibarchive:
        return {UnpackRoute::Libarchive, UnpackRoute::Unar};
    case KindDeb:
        return {UnpackRoute::Libarchive}; // unar would take the package's ar members
    default:
        break;
    }
    if (sniffed == UnpackRoute::Libarchive)
        return {UnpackRoute::Libarchive, UnpackRoute::Unar};
    return {};
}

QString EngineName(UnpackRoute engine)
{
    switch (engine) {
    case UnpackRoute::Libarchive:
        return QStringLiteral("libarchive");
    case UnpackRoute::Unar:
        return QStringLiteral("unar");
    case UnpackRoute::GzipTool:
        return QStringLiteral("gzip");
    case UnpackRoute::Lhasa:
        return QStringLiteral("lhasa");
    case UnpackRoute::SevenZip:
        return QStringLiteral("7zz");
    case UnpackRoute::Nomarch:
        return QStringLiteral("nomarch");
    case UnpackRoute::None:
        break;
    }
    return QString();
}

void RunEngine(UnpackContext &context, UnpackRoute engine)
{
    switch (engine) {
    case UnpackRoute::Libarchive: {
        bool unsupported = false;
        UnpackWithLibarchiveBounded(context, &unsupported);
        break;
    }
    case UnpackRoute::Unar:
        UnpackWithUnar(context);
        break;
    case UnpackRoute::GzipTool:
        UnpackWithGzip(context);
        break;
    case UnpackRoute::Lhasa:
        UnpackWithLhasa(context);
        break;
    case UnpackRoute::SevenZip:
        UnpackWithSevenZip(context);
        break;
    case UnpackRoute::Nomarch:
        UnpackWithNomarch(context);
        break;
    case UnpackRoute::None:
        break;
    }
}

// Makes ready for the next unpacker: it is to take the entries asked for (or met in the
// archive, or promised by the listing) that are not written yet. When the archive could not
// be read to its end and nothing names its entries, the next takes the whole archive again,
// from an empty work folder. False when nothing is left to take.
bool HandOn(UnpackContext &context)
{
    UnpackResult &result = context.result;
    QSet<QByteArray> left;
    if (!context.wanted.isEmpty()) {
        left = context.wanted;
    } else if (!context.request.promised.isEmpty() || result.error.isEmpty()
               || (!context.done.isEmpty() && !context.request.singleFile)) {
        // Every entry met (an archive read to its end meets them all), and every entry the
        // listing showed that was not met under another spelling. An archive taken whole
        // without a listing keeps what was written before the damage: the next unpacker is
        // given the entries met and not written, not the whole archive from nothing.
        // Built from what is not written, not copied whole and cut down: most entries were.
        const auto notWritten = [&context, &left](const QByteArray &key) {
            if (!context.done.contains(key) && !context.settled.contains(key))
                left.insert(key);
        };
        for (const QByteArray &key : std::as_const(context.seen))
            notWritten(key);
        for (const QByteArray &key : UnseenPromised(context))
            notWritten(key);
        // Stopped at damage, and no listing names what lay after it: those entries are
        // taken by the next unpacker as it meets them, not forgotten.
        if (context.request.promised.isEmpty() && !result.error.isEmpty() && !context.request.singleFile) {
            context.takeUnmet = true;
            context.metBefore.unite(context.seen);
        }
    } else {
        context.takenAnew = true;
        context.writer.Clear();
        result = UnpackResult();
        context.found.clear();
        context.seen.clear();
        context.done.clear();
        return true;
    }
    for (const QByteArray &key : std::as_const(context.done))
        left.remove(key);
    for (const QByteArray &key : std::as_const(context.settled))
        left.remove(key);
    // "./", the archive's own top folder, is the work folder itself.
    left.remove(QByteArray());
    if (left.isEmpty() && !context.takeUnmet)
        return false;
    // The refusals stand (the next unpacker refuses the same names and is not asked
    // again); what failed is tried anew.
    result.failed.clear();
    result.error.clear();
    context.wanted = left;
    context.found.clear();
    return true;
}
} // namespace

UnpackResult UnpackArchive(const UnpackRequest &request, const std::function<bool()> &cancelRequested,
                           const std::function<void(const QString &name)> &progress)
{
    UnpackResult result;
    WorkWriter writer;
    if (!writer.Open(request.workFolder, &result.error))
        return result;
    UnpackContext context{request, cancelRequested, progress, writer, result, {}, {}, {}, {}, {}, false, 0, -1, {}, {}, 0, {}, false};
    for (const QByteArray &name : request.names)
        context.wanted.insert(SelectionKey(name));

    if (!QFileInfo(request.archivePath).isFile()) {
        result.error = QStringLiteral("The archive %1 is not there or not a file.").arg(request.archivePath);
        return result;
    }
    if (::access(QFile::encodeName(request.archivePath).constData(), R_OK) != 0) {
        result.error = QStringLiteral("The archive %1 cannot be read: %2")
                           .arg(request.archivePath, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    context.archiveTime = QFileInfo(request.archivePath).lastModified().toSecsSinceEpoch();

    const UnpackRoute sniffed =
        request.singleFile ? SingleFileRoute(request.archivePath, &context.singleFilter) : RouteOf(request.archivePath, request.listedKind);
    const QList<UnpackRoute> engines = EnginesFor(request, sniffed);
    if (engines.isEmpty()) {
        result.error = QStringLiteral("%1 is no archive kind that can be unpacked here.")
                           .arg(QFileInfo(request.archivePath).fileName());
        return result;
    }
    // Each engine after the first gets only what the ones before could not write.
    bool promises = false;
    QStringList tried;
    // The damage an unpacker met that made unar take the whole archive anew: what unar then
    // writes is what it could read, and whether that is all the archive held nobody can tell.
    QString damageBefore;
    for (const UnpackRoute engine : engines) {
        // What the unpacker before said, kept should this one write nothing more: its words
        // name the cause (a password, the place of the damage) better than "cannot read".
        const QStringList failedBefore = result.failed;
        const QString errorBefore = result.error;
        if (!tried.isEmpty()) {
            // Also when nothing failed: an unpacker may not have met a wanted entry at all
            // (it names it otherwise).
            if (result.cancelled || context.writesStopped || !HandOn(context))
                break;
        }
        const int doneBefore = int(context.done.size());
        tried << EngineName(engine);
        if ((context.takenAnew || context.takeUnmet) && engine == UnpackRoute::Unar && !IsPasswordError(errorBefore))
            damageBefore = errorBefore;
        RunEngine(context, engine);
        // Unless it says what a password does: the one before took its encryption for damage.
        const bool aboutPassword = result.error.contains(QLatin1String("password"));
        if (tried.size() > 1 && !result.cancelled && !context.writesStopped && context.done.size() == doneBefore
            && !aboutPassword) {
            result.failed = failedBefore;
            result.error = errorBefore;
        }
        // libarchive may take a header cut short for the end of the archive, so what the
        // listing promised is checked. lsar reads the whole directory itself, and names some
        // entries otherwise than the listing (the StuffIt archive inside a MacBinary file is
        // one file to it).
        promises = tried.size() == 1 && engine == UnpackRoute::Libarchive;
    }
    writer.FinishFolders();
    for (const QString &failure : std::as_const(context.damaged)) {
        if (!result.failed.contains(failure))
            result.failed.append(failure);
    }
    if (!damageBefore.isEmpty() && result.error.isEmpty() && !result.cancelled)
        result.error = QStringLiteral("%1 (unar took out %2 entries from what it could read of the damaged "
                                      "archive; whether that is all it held cannot be told)")
                           .arg(damageBefore)
                           .arg(context.done.size());
    NoteEncryption(context);
    const bool singleFile = sniffed == UnpackRoute::GzipTool || context.singleFilter >= 0;
    if (!singleFile && result.error.isEmpty() && !result.cancelled)
        NoteMissing(context, promises);
    if (tried.size() > 1 && !result.cancelled && result.error.isEmpty() && !result.failed.isEmpty()) {
        QStringList names;
        QStringList damage;
        for (const QString &failure : std::as_const(result.failed)) {
            if (failure.startsWith(kDamagedHeader))
                damage << failure;
            else
                names << failure.section(QStringLiteral(": "), 0, 0);
        }
        names.removeDuplicates();
        result.error = QStringLiteral("No unpacker (%1) could take out: %2")
                           .arg(tried.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
        if (!damage.isEmpty())
            result.error += QStringLiteral(" (%1)").arg(damage.join(QStringLiteral("; ")));
    }
    for (const QByteArray &key : std::as_const(context.done)) {
        if (key.startsWith('/'))
            result.rooted << NameText(key);
    }
    result.rooted.sort();
    result.refused.removeDuplicates();
    result.skipped.removeDuplicates();
    result.ok = !result.cancelled && result.error.isEmpty() && result.failed.isEmpty() && result.refused.isEmpty();
    return result;
}
