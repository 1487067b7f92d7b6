#include "extract/workwriter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

timespec Stamp(qint64 seconds)
{
    timespec t;
    t.tv_sec = time_t(seconds);
    t.tv_nsec = 0;
    return t;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Whether the stored name is its own selection key: "/" between non-empty levels, none of
// them ".", no backslash, at most one "/" before the first level and none after the last.
bool IsSelectionKey(const QByteArray &stored)
{
    const char *bytes = stored.constData();
    const qsizetype size = stored.size();
    if (size == 0)
        return true;
    qsizetype start = bytes[0] == '/' ? 1 : 0;
    if (start == size)
        return false;
    for (qsizetype i = start; i <= size; ++i) {
        if (i < size && bytes[i] == '\\')
            return false;
        if (i < size && bytes[i] != '/')
            continue;
        const qsizetype length = i - start;
        if (length == 0 || (length == 1 && bytes[start] == '.'))
            return false;
        start = i + 1;
    }
    return true;
}

// Removes everything inside the open folder `folder` (which it closes), never following a link.
void EmptyFolder(int folder)
{
    DIR *listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (dirent *item = ::readdir(listing)) {
        const char *name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::unlinkat(folder, name, 0) == 0)
            continue;
        // A folder: empty it through its own descriptor, then remove it.
        const int inner = ::openat(folder, name, kFolderFlags);
        if (inner >= 0) {
            ::fchmod(inner, S_IRWXU);
            EmptyFolder(inner);
        }
        ::unlinkat(folder, name, AT_REMOVEDIR);
    }
    ::closedir(listing);
}
} // namespace

EntryPath SplitStoredName(const QByteArray &stored)
{
    // One pass over the bytes: the levels are cut straight from the stored name, with no
    // copy of the whole name on the way (an archive of small files calls this per entry).
    EntryPath path;
    const char *bytes = stored.constData();
    const qsizetype size = stored.size();
    // Leading slashes are dropped (the name is taken below the work folder), as unzip and
    // bsdtar drop them. "C:" names a place on a drive, outside whatever folder the files go to.
    if (size >= 2 && bytes[1] == ':' && std::isalpha(uchar(bytes[0])))
        path.refusal = QStringLiteral("drive letter");
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !IsSeparator(bytes[i]))
            continue;
        const qsizetype length = i - start;
        const char *level = bytes + start;
        start = i + 1;
        if (length == 0 || (length == 1 && level[0] == '.'))
            continue;
        if (length == 2 && level[0] == '.' && level[1] == '.') {
            if (path.refusal.isEmpty())
                path.refusal = QStringLiteral("climbs out with ..");
            continue;
        }
        path.levels.append(QByteArray(level, length));
    }
    return path;
}

QByteArray SelectionKey(const QByteArray &stored)
{
    // Most stored names are keys already ("folder/file.txt", or "/folder/file.txt" with one
    // leading slash): they are kept as they are, sharing their bytes.
    if (IsSelectionKey(stored))
        return stored;
    const char *bytes = stored.constData();
    const qsizetype size = stored.size();
    const bool absolute = size > 0 && IsSeparator(bytes[0]);
    // The key is never longer than the name: it is written in place, then cut to its length.
    QByteArray key(size, Qt::Uninitialized);
    char *out = key.data();
    qsizetype written = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !IsSeparator(bytes[i]))
            continue;
        const qsizetype length = i - start;
        const char *level = bytes + start;
        start = i + 1;
        if (length == 0 || (length == 1 && level[0] == '.'))
            continue;
        if (written > 0 || absolute)
            out[written++] = '/';
        std::memcpy(out + written, level, size_t(length));
        written += length;
    }
    key.truncate(written);
    return key;
}

QString NameText(const QByteArray &stored)
{
    return QFile::decodeName(stored);
}

WorkWriter::~WorkWriter()
{
    DropCache();
    if (m_root >= 0)
        ::close(m_root);
}

bool WorkWriter::Open(const QString &workFolder, QString *error)
{
    m_root = ::open(QFile::encodeName(workFolder).constData(), kFolderFlags);
    if (m_root < 0) {
        *error = QStringLiteral("The work folder %1 cannot be opened: %2").arg(workFolder, ErrnoText(errno));
        return false;
    }
    return true;
}

QList<QByteArray> WorkWriter::Placement(const QList<QByteArray> &levels, bool keepFolders)
{
    if (keepFolders || levels.size() <= 1)
        return levels;
    return {levels.last()};
}

void WorkWriter::DropCache()
{
    if (m_cachedFd >= 0)
        ::close(m_cachedFd);
    m_cachedFd = -1;
    m_cachedParent.clear();
}

int WorkWriter::ParentFolder(const QList<QByteArray> &levels, bool create, Step *step)
{
    if (levels.size() <= 1)
        return m_root;
    // The files of one folder come one after the other: its levels are compared in place,
    // without a copy.
    const qsizetype depth = levels.size() - 1;
    if (m_cachedFd >= 0 && m_cachedParent.size() == depth
        && std::equal(m_cachedParent.cbegin(), m_cachedParent.cend(), levels.cbegin()))
        return m_cachedFd;

    int folder = m_root;
    for (qsizetype i = 0; i < depth; ++i) {
        const QByteArray &level = levels.at(i);
        int next = ::openat(folder, level.constData(), kFolderFlags);
        if (next < 0 && errno == ENOENT && create) {
            // A folder the archive stores no entry for gets what an archiver gives it: full
            // rights less the umask. The private work folder keeps others out meanwhile.
            if (::mkdirat(folder, level.constData(), 0777) == 0 || errno == EEXIST)
                next = ::openat(folder, level.constData(), kFolderFlags);
        }
        if (next < 0) {
            const int error = errno;
            struct stat info;
            const bool isLink = ::fstatat(folder, level.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                                && S_ISLNK(info.st_mode);
            const QString where = NameText(levels.mid(0, i + 1).join('/'));
            if (isLink) {
                step->outcome = Outcome::Refused;
                step->reason = QStringLiteral("goes through the link %1 stored earlier").arg(where);
            } else {
                step->outcome = Outcome::Failed;
                step->error = error;
                step->reason = error == ENOTDIR ? QStringLiteral("%1 is a file, not a folder").arg(where)
                                                : QStringLiteral("folder %1: %2").arg(where, ErrnoText(error));
            }
            if (folder != m_root)
                ::close(folder);
            return -1;
        }
        if (folder != m_root)
            ::close(folder);
        folder = next;
    }
    DropCache();
    m_cachedFd = folder;
    m_cachedParent = levels.mid(0, depth);
    return folder;
}

WorkWriter::Step WorkWriter::ClearLeaf(int folder, const QByteArray &leaf, const QList<QByteArray> &levels)
{
    Step step;
    struct stat info;
    if (::fstatat(folder, leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return step;
    if (S_ISDIR(info.st_mode)) {
        step.outcome = Outcome::Failed;
        step.reason = QStringLiteral("a folder %1 is already there").arg(NameText(levels.join('/')));
        return step;
    }
    // The same name again (a later copy in a TAR, or two files of one name without their
    // folders): the later one wins. unlinkat removes a link itself, not what it points to.
    if (::unlinkat(folder, leaf.constData(), 0) != 0) {
        step.outcome = Outcome::Failed;
        step.error = errno;
        step.reason = ErrnoText(errno);
    }
    return step;
}

WorkWriter::Step WorkWriter::CreateFile(const QList<QByteArray> &levels, int *fd)
{
    Step step;
    const int folder = ParentFolder(levels, true, &step);
    if (folder < 0)
        return step;
    const QByteArray &leaf = levels.last();
    for (int attempt = 0; attempt < 2; ++attempt) {
        *fd = ::openat(folder, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       S_IRUSR | S_IWUSR);
        if (*fd >= 0)
            return step;
        if (errno != EEXIST || attempt > 0)
            break;
        step = ClearLeaf(folder, leaf, levels);
        if (step.outcome != Outcome::Done)
            return step;
    }
    step.outcome = Outcome::Failed;
    step.error = errno;
    step.reason = ErrnoText(errno);
    return step;
}

WorkWriter::Step WorkWriter::FinishFile(const QList<QByteArray> &levels, int fd, mode_t mode, qint64 mtime,
                                        qint64 atime)
{
    Step step;
    // Set-user-id, set-group-id and sticky bits are never given to an unpacked file.
    ::fchmod(fd, (mode & 0777) | S_IRUSR);
    const timespec times[2] = {Stamp(atime), Stamp(mtime)};
    ::futimens(fd, times);
    if (::close(fd) != 0) {
        // A delayed write error (a full disk on some file systems shows here).
        step.outcome = Outcome::Failed;
        step.error = errno;
        step.reason = ErrnoText(errno);
        Step ignored;
        const int folder = ParentFolder(levels, false, &ignored);
        if (folder >= 0)
            ::unlinkat(folder, levels.last().constData(), 0);
    }
    return step;
}

void WorkWriter::AbandonFile(const QList<QByteArray> &levels, int fd)
{
    ::close(fd);
    Step ignored;
    const int folder = ParentFolder(levels, false, &ignored);
    if (folder >= 0)
        ::unlinkat(folder, levels.last().constData(), 0);
}

WorkWriter::Step WorkWriter::MakeFolder(const QList<QByteArray> &levels, mode_t mode, qint64 mtime)
{
    Step step;
    const int folder = ParentFolder(levels, true, &step);
    if (folder < 0)
        return step;
    const QByteArray &leaf = levels.last();
    if (::mkdirat(folder, leaf.constData(), S_IRWXU) != 0) {
        struct stat info;
        const int error = errno;
        if (error != EEXIST || ::fstatat(folder, leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(info.st_mode)) {
            step.outcome = error == EEXIST ? Outcome::Refused : Outcome::Failed;
            step.error = error;
            step.reason = error == EEXIST ? QStringLiteral("a file or link of that name is already there")
                                          : ErrnoText(error);
            return step;
        }
    }
    m_folders.append({levels, mode, mtime});
    return step;
}

WorkWriter::Step WorkWriter::MakeSymlink(const QList<QByteArray> &levels, const QByteArray &target, qint64 mtime)
{
    Step step;
    const int folder = ParentFolder(levels, true, &step);
    if (folder < 0)
        return step;
    const QByteArray &leaf = levels.last();
    int done = ::symlinkat(target.constData(), folder, leaf.constData());
    if (done != 0 && errno == EEXIST) {
        step = ClearLeaf(folder, leaf, levels);
        if (step.outcome != Outcome::Done)
            return step;
        done = ::symlinkat(target.constData(), folder, leaf.constData());
    }
    if (done != 0) {
        step.outcome = Outcome::Failed;
        step.error = errno;
        step.reason = ErrnoText(errno);
        return step;
    }
    const timespec times[2] = {Stamp(mtime), Stamp(mtime)};
    ::utimensat(folder, leaf.constData(), times, AT_SYMLINK_NOFOLLOW);
    return step;
}

WorkWriter::Step WorkWriter::MakeHardLink(const QList<QByteArray> &levels, const QList<QByteArray> &existing)
{
    Step step;
    // The source folder is opened on its own (not through the one-folder cache).
    int sourceFolder = m_root;
    for (int i = 0; i + 1 < existing.size(); ++i) {
        const int next = ::openat(sourceFolder, existing.at(i).constData(), kFolderFlags);
        if (sourceFolder != m_root)
            ::close(sourceFolder);
        if (next < 0) {
            step.outcome = Outcome::Failed;
            step.error = errno;
            step.reason = QStringLiteral("the file it links to is gone: %1").arg(ErrnoText(errno));
            return step;
        }
        sourceFolder = next;
    }
    const auto closeSource = [&] {
        if (sourceFolder != m_root)
            ::close(sourceFolder);
    };
    const int folder = ParentFolder(levels, true, &step);
    if (folder < 0) {
        closeSource();
        return step;
    }
    const QByteArray &leaf = levels.last();
    // Flags 0: the link names the file itself, even if it were a symbolic link.
    int done = ::linkat(sourceFolder, existing.last().constData(), folder, leaf.constData(), 0);
    if (done != 0 && errno == EEXIST) {
        step = ClearLeaf(folder, leaf, levels);
        if (step.outcome == Outcome::Done)
            done = ::linkat(sourceFolder, existing.last().constData(), folder, leaf.constData(), 0);
    }
    if (done != 0 && step.outcome == Outcome::Done) {
        step.outcome = Outcome::Failed;
        step.error = errno;
        step.reason = ErrnoText(errno);
    }
    closeSource();
    return step;
}

WorkWriter::Step WorkWriter::MoveFile(const QList<QByteArray> &from, const QList<QByteArray> &levels)
{
    Step step;
    int sourceFolder = m_root;
    for (int i = 0; i + 1 < from.size(); ++i) {
        const int next = ::openat(sourceFolder, from.at(i).constData(), kFolderFlags);
        if (sourceFolder != m_root)
            ::close(sourceFolder);
        if (next < 0) {
            step.outcome = Outcome::Failed;
            step.error = errno;
            step.reason = ErrnoText(errno);
            return step;
        }
        sourceFolder = next;
    }
    const int folder = ParentFolder(levels, true, &step);
    if (folder >= 0) {
        const QByteArray &leaf = levels.last();
        step = ClearLeaf(folder, leaf, levels);
        if (step.outcome == Outcome::Done
            && ::renameat(sourceFolder, from.last().constData(), folder, leaf.constData()) != 0) {
            step.outcome = Outcome::Failed;
            step.error = errno;
            step.reason = ErrnoText(errno);
        }
        if (step.outcome == Outcome::Done) {
            // The tool may have kept set-id bits from the archive: they go.
            const int fd = ::openat(folder, leaf.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat info;
            if (fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 07000))
                ::fchmod(fd, info.st_mode & 0777);
            if (fd >= 0)
                ::close(fd);
        }
    }
    if (sourceFolder != m_root)
        ::close(sourceFolder);
    return step;
}

bool WorkWriter::HasFile(const QList<QByteArray> &levels)
{
    Step ignored;
    const int folder = ParentFolder(levels, false, &ignored);
    struct stat info;
    return folder >= 0 && ::fstatat(folder, levels.last().constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
           && S_ISREG(info.st_mode);
}

qint64 WorkWriter::FileSize(const QList<QByteArray> &levels)
{
    Step ignored;
    const int folder = ParentFolder(levels, false, &ignored);
    struct stat info;
    if (folder < 0 || ::fstatat(folder, levels.last().constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(info.st_mode))
        return -1;
    return qint64(info.st_size);
}

void WorkWriter::FinishFolders()
{
    DropCache();
    std::stable_sort(m_folders.begin(), m_folders.end(),
                     [](const FolderStamp &a, const FolderStamp &b) { return a.levels.size() > b.levels.size(); });
    for (const FolderStamp &stamp : std::as_const(m_folders)) {
        Step ignored;
        const int parent = ParentFolder(stamp.levels, false, &ignored);
        if (parent < 0)
            continue;
        const int folder = ::openat(parent, stamp.levels.last().constData(), kFolderFlags);
        if (folder < 0)
            continue;
        // The owner keeps full rights, so the files can still be moved out and the folder removed.
        ::fchmod(folder, (stamp.mode & 0777) | S_IRWXU);
        const timespec times[2] = {Stamp(stamp.mtime), Stamp(stamp.mtime)};
        ::futimens(folder, times);
        ::close(folder);
    }
    m_folders.clear();
    DropCache();
}

void WorkWriter::Clear()
{
    DropCache();
    m_folders.clear();
    const int copy = ::openat(m_root, ".", kFolderFlags);
    if (copy >= 0)
        EmptyFolder(copy);
}

void WorkWriter::RemoveTree(const QList<QByteArray> &levels)
{
    DropCache();
    Step ignored;
    const int parent = ParentFolder(levels, false, &ignored);
    if (parent < 0)
        return;
    const QByteArray &leaf = levels.last();
    if (::unlinkat(parent, leaf.constData(), 0) != 0) {
        const int folder = ::openat(parent, leaf.constData(), kFolderFlags);
        if (folder >= 0)
            EmptyFolder(folder);
        ::unlinkat(parent, leaf.constData(), AT_REMOVEDIR);
    }
    DropCache();
}
