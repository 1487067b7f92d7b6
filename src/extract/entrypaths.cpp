#include "extract/entrypaths.h"

#include "jobs/jobfolder.h"
#include "jobs/jobhost.h"
#include "listing/headerhelpers.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How many refused names one message lists before it gives the rest as a count.
constexpr int kNamesShown = 20;

QString SystemError(int error, const QString &what)
{
    return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") + what;
}

// Opens `path` below the folder `dirFd` as the kernel resolves it, links included, but never
// past `dirFd`: a link or ".." that leads out fails with EXDEV.
int OpenBeneath(int dirFd, const QByteArray &path, int flags)
{
    open_how how{};
    how.flags = quint64(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const QByteArray relative = path.isEmpty() ? QByteArrayLiteral(".") : path;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, dirFd, relative.constData(), &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN)
            return int(fd);
    }
}

// Whether the stored link target `target`, standing in the folder `linkDir` (relative to
// the folder `rootFd`, as the disk has it: no link on the way), leads to a place inside it,
// now and after whatever is placed later. The kernel resolves what exists; a ".." may only
// climb out of folders that stand on the disk as real folders, since a link, a file or a
// missing level before it could turn into a link elsewhere (a later extraction may replace
// a file or a link, never a folder) and "link/.." leaves from wherever the link leads.
bool LinkTargetInside(int rootFd, const QByteArray &linkDir, const QByteArray &target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    QList<QByteArray> at = linkDir.isEmpty() ? QList<QByteArray>() : linkDir.split('/');
    bool realFolders = true;
    for (const QByteArray &level : target.split('/')) {
        if (level.isEmpty() || level == ".")
            continue;
        if (level == "..") {
            if (!realFolders || at.isEmpty())
                return false;
            at.removeLast();
            continue;
        }
        if (!realFolders)
            continue;
        at.append(level);
        const int fd = OpenBeneath(rootFd, at.join('/'), O_PATH | O_NOFOLLOW);
        struct stat st;
        realFolders = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        if (fd >= 0)
            ::close(fd);
        else if (errno != ENOENT && errno != ENOTDIR)
            return false;
    }
    // What exists of it must not lead out through a link that stood in the destination
    // before; a target that does not exist (yet) is no way out by the rule above.
    const QByteArray joined = linkDir.isEmpty() ? target : linkDir + '/' + target;
    const int fd = OpenBeneath(rootFd, joined, O_PATH);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == ENOENT || errno == ENOTDIR;
}

// The process umask, read without changing it (another thread may be creating files).
mode_t ProcessUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}
} // namespace

QString EntryFullName(const ArchiveEntry &entry)
{
    QString name = entry.FullName();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

QString UnsafePathReason(const QString &storedName)
{
    QString name = storedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading slash is dropped when the entry is written (RootedNames); a drive letter ("C:") also names a place outside the destination.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return QStringLiteral("absolute path");
    const QStringList levels = name.split(QLatin1Char('/'));
    for (const QString &level : levels) {
        if (level == QLatin1String(".."))
            return QStringLiteral("climbs out with ..");
    }
    return QString();
}

QStringList RootedNames(const QStringList &names)
{
    QStringList rooted;
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
            rooted << name;
    }
    return rooted;
}

QString MakeWorkFolder(const QString &destination, QString *error)
{
    return MakePrivateFolder(destination, QStringLiteral("~zvtem"), error);
}

namespace {
// Walks the work folder with readdir (the kinds come with the names, so 100,000 files cost
// no stat each) and moves what it finds to its place. Every folder of the destination is
// opened by the kernel beneath the destination's own descriptor, so neither a link that
// stood there before nor one the archive stored can lead a write outside. Stored links are
// placed last, each judged where it then stands, once every file and folder is in place.
// What is placed gets the modes a normal user's archiver gives: no set-id or sticky bit,
// the umask applied (folders keep full rights for their owner).
class Placer {
public:
    Placer(int rootFd, int workFd, bool keepFolders, bool replace, const QSet<QByteArray> *only, PlaceReport &report)
        : m_rootFd(rootFd), m_workFd(workFd), m_keepFolders(keepFolders), m_replace(replace), m_only(only),
          m_report(report), m_umask(ProcessUmask())
    {
    }
    ~Placer() { CloseFileFolder(); }
    Placer(const Placer &) = delete;
    Placer &operator=(const Placer &) = delete;

    // Places all the work folder holds.
    void PlaceAll()
    {
        int files = 0;
        if (m_keepFolders && !m_only)
            Survey(QByteArray(), files);
        PlaceFolder(QByteArray(), QByteArray());
        CloseFileFolder();
        for (const auto &[source, target] : std::as_const(m_links))
            PlaceLink(source, target);
        m_links.clear();
    }

private:
    enum class EntryKind { Folder, File, Link, Other };

    static QByteArray Join(const QByteArray &folder, const QByteArray &name)
    {
        return folder.isEmpty() ? name : folder + '/' + name;
    }
    static QByteArray FolderPart(const QByteArray &path)
    {
        const int slash = path.lastIndexOf('/');
        return slash < 0 ? QByteArray() : path.left(slash);
    }
    static QByteArray NamePart(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }
    // A name as messages show it: control bytes given by number, so that a stored name can
    // neither move the terminal nor put a line of its own into the message.
    static QString Shown(const QByteArray &path) { return EscapedName(DecodeName(path, NameCoding::Utf8)); }

    // The mode a file gets in the destination; a folder keeps full rights for its owner, as
    // the work folder gave it, so that what goes into it later can.
    mode_t FileMode(mode_t stored) const { return stored & 0777 & ~m_umask; }
    mode_t FolderMode(mode_t stored) const { return FileMode(stored) | S_IRWXU; }

    // Moves the contents of the work folder's `from` (relative to it, empty for the work
    // folder itself) into the destination's `to` (relative to the destination).
    void PlaceFolder(const QByteArray &from, const QByteArray &to)
    {
        QList<QPair<QByteArray, unsigned char>> names;
        if (!ReadFolder(m_workFd, from, names)) {
            Fail(QStringLiteral("cannot read ") + Shown(from));
            return;
        }
        for (const auto &[name, type] : std::as_const(names)) {
            const QByteArray source = Join(from, name);
            PlaceOne(source, m_keepFolders ? Join(to, name) : name, Kind(m_workFd, source, type));
        }
    }

    // The names in the folder `path` below `dirFd` with their directory-entry types, "."
    // and ".." left out; false when the folder cannot be read.
    static bool ReadFolder(int dirFd, const QByteArray &path, QList<QPair<QByteArray, unsigned char>> &names)
    {
        const int fd = ::openat(dirFd, path.isEmpty() ? "." : path.constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!dir) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            names.append({QByteArray(entry->d_name), entry->d_type});
        }
        ::closedir(dir);
        return true;
    }

    static EntryKind Kind(int dirFd, const QByteArray &path, unsigned char type)
    {
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, path.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return EntryKind::Other;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
        }
        switch (type) {
        case DT_DIR:
            return EntryKind::Folder;
        case DT_REG:
            return EntryKind::File;
        case DT_LNK:
            return EntryKind::Link;
        default:
            return EntryKind::Other;
        }
    }

    void NotePlaced(const QString &name)
    {
        if (m_report.placedNames.size() < kPlacedNamesKept)
            m_report.placedNames << name;
    }

    void Fail(const QString &error)
    {
        ++m_report.errors;
        m_report.lastError = error;
    }

    static QByteArray LinkText(int dirFd, const QByteArray &path)
    {
        char buffer[4096];
        const ssize_t length = ::readlinkat(dirFd, path.constData(), buffer, sizeof buffer);
        if (length <= 0 || length >= ssize_t(sizeof buffer))
            return QByteArray();
        return QByteArray(buffer, int(length));
    }

    // Opens the destination's folder `folder` (relative), making the levels it lacks; -1 when
    // that cannot be, with the reason told.
    int OpenFolder(const QByteArray &folder)
    {
        int fd = OpenBeneath(m_rootFd, folder, O_PATH | O_DIRECTORY);
        if (fd >= 0 || errno != ENOENT)
            return fd >= 0 ? fd : FolderError(errno, folder);
        const QByteArray parent = FolderPart(folder);
        const int parentFd = OpenFolder(parent);
        if (parentFd < 0)
            return -1;
        if (::mkdirat(parentFd, NamePart(folder).constData(), 0777) != 0) {
            if (errno != EEXIST) {
                const int error = errno;
                ::close(parentFd);
                Fail(SystemError(error, Shown(folder)));
                return -1;
            }
        } else {
            m_report.madeFolders << folder;
        }
        ::close(parentFd);
        fd = OpenBeneath(m_rootFd, folder, O_PATH | O_DIRECTORY);
        return fd >= 0 ? fd : FolderError(errno, folder);
    }

    int FolderError(int error, const QByteArray &folder)
    {
        if (error == EXDEV || error == ELOOP)
            Fail(QStringLiteral("the folder is a link that leads outside the destination: ") + Shown(folder));
        else if (error == ENOTDIR)
            Fail(QStringLiteral("a file stands where a folder goes: ") + Shown(folder));
        else if (error == ENOENT)
            Fail(QStringLiteral("a link that leads nowhere stands where a folder goes: ") + Shown(folder));
        else
            Fail(SystemError(error, Shown(folder)));
        return -1;
    }

    // Notes each folder below the work folder's `from` that holds nothing but files and
    // folders, all of which could be read, with the files it holds (m_plainFolders); such a
    // folder may move whole. True when `from` is one; `files` gets its files.
    bool Survey(const QByteArray &from, int &files)
    {
        QList<QPair<QByteArray, unsigned char>> names;
        if (!ReadFolder(m_workFd, from, names))
            return false;
        bool plain = true;
        int here = 0;
        for (const auto &[name, type] : std::as_const(names)) {
            // A file whose kind the folder told needs no path of its own.
            if (type == DT_REG) {
                ++here;
                continue;
            }
            const QByteArray path = Join(from, name);
            switch (Kind(m_workFd, path, type)) {
            case EntryKind::Folder: {
                int below = 0;
                plain = Survey(path, below) && plain;
                here += below;
                break;
            }
            case EntryKind::File:
                ++here;
                break;
            default:
                plain = false;
                break;
            }
        }
        if (plain)
            m_plainFolders.insert(from, here);
        files = here;
        return plain;
    }

    // Gives everything below the open folder `folderFd` (a folder that holds only files and
    // folders) its placed mode, and the folder itself the mode `stored` gives a folder. Each
    // name is looked at relative to the folder that holds it, opened without following a
    // link.
    void SetTreeModes(int folderFd, mode_t stored) const
    {
        QList<QPair<QByteArray, unsigned char>> names;
        if (ReadFolder(folderFd, QByteArray(), names)) {
            for (const auto &[name, type] : std::as_const(names)) {
                struct stat st;
                if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(st.st_mode)) {
                    const int below = ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (below >= 0) {
                        SetTreeModes(below, st.st_mode);
                        ::close(below);
                    } else {
                        ::fchmodat(folderFd, name.constData(), FolderMode(st.st_mode), AT_SYMLINK_NOFOLLOW);
                    }
                } else if (S_ISREG(st.st_mode) && (st.st_mode & 07777) != FileMode(st.st_mode)) {
                    ::fchmodat(folderFd, name.constData(), FileMode(st.st_mode), AT_SYMLINK_NOFOLLOW);
                }
            }
        }
        ::fchmod(folderFd, FolderMode(stored));
    }

    // Gives the work folder's file `path` its placed mode (never through a link).
    void SetFileMode(const QByteArray &path) const
    {
        struct stat info;
        if (::fstatat(m_workFd, path.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && (info.st_mode & 07777) != FileMode(info.st_mode))
            ::fchmodat(m_workFd, path.constData(), FileMode(info.st_mode), AT_SYMLINK_NOFOLLOW);
    }

    // Moves the work folder's folder `source` whole to the destination's `target` when
    // nothing stands there and it holds only files and folders (a stored link is judged
    // only where it stands, one by one). True when nothing more is to be done for it.
    bool MoveWhole(const QByteArray &source, const QByteArray &target)
    {
        const auto plain = m_plainFolders.constFind(source);
        struct stat st;
        if (plain == m_plainFolders.cend() || ::fstatat(m_workFd, source.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        const int parentFd = OpenFolder(FolderPart(target));
        if (parentFd < 0)
            return true;
        const QByteArray name = NamePart(target);
        // Until every mode below it is set, only the owner may enter it. Whatever stands
        // at its place (an empty folder of the user's, a link) stays as it was.
        ::fchmodat(m_workFd, source.constData(), S_IRWXU, AT_SYMLINK_NOFOLLOW);
        const bool moved = ::renameat2(m_workFd, source.constData(), parentFd, name.constData(), RENAME_NOREPLACE) == 0;
        if (moved) {
            m_report.placed += plain.value();
            m_report.madeFolders << target;
            if (plain.value() > 0)
                NotePlaced(QStringLiteral("%1/ (files: %2)").arg(Shown(target)).arg(plain.value()));
            // The modes are set through the folder that moved, never through a name that
            // someone beside us in the destination could have put a link at meanwhile.
            const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat now;
            if (fd >= 0 && ::fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
                SetTreeModes(fd, st.st_mode);
            if (fd >= 0)
                ::close(fd);
        } else {
            ::fchmodat(m_workFd, source.constData(), st.st_mode & 07777, AT_SYMLINK_NOFOLLOW);
        }
        ::close(parentFd);
        return moved;
    }

    // Makes the destination's folder `target` for the work folder's `source`, with its mode,
    // unless a folder stands there already; false (told) when no folder can stand there.
    bool MakeFolder(const QByteArray &source, const QByteArray &target)
    {
        const int parentFd = OpenFolder(FolderPart(target));
        if (parentFd < 0)
            return false;
        struct stat st;
        const QByteArray name = NamePart(target);
        if (::fstatat(m_workFd, source.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && ::mkdirat(parentFd, name.constData(), S_IRWXU) == 0) {
            ::fchmodat(parentFd, name.constData(), FolderMode(st.st_mode), AT_SYMLINK_NOFOLLOW);
            m_report.madeFolders << target;
        }
        ::close(parentFd);
        const int fd = OpenFolder(target);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    // Moves the work folder's `source` to the destination's `target`, replacing a file or
    // a link there (never writing through it), never a folder.
    void MoveInto(const QByteArray &source, const QByteArray &target, int folderFd, bool link)
    {
        const QByteArray name = NamePart(target);
        struct stat existing;
        if (::fstatat(folderFd, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode)) {
            Fail((link ? QStringLiteral("a folder stands where the link goes: ")
                       : QStringLiteral("a folder stands where the file goes: "))
                 + Shown(target));
            return;
        }
        if (!link)
            SetFileMode(source);
        const unsigned flags = m_replace ? 0 : RENAME_NOREPLACE;
        if (::renameat2(m_workFd, source.constData(), folderFd, name.constData(), flags) == 0) {
            ++m_report.placed;
            NotePlaced(Shown(target));
            return;
        }
        if (errno == EEXIST && !m_replace) {
            ++m_report.kept;
            return;
        }
        if (errno == EXDEV && CopyAcross(source, name, folderFd, flags)) {
            ++m_report.placed;
            NotePlaced(Shown(target));
            return;
        }
        if (errno == EEXIST && !m_replace) {
            ++m_report.kept;
            return;
        }
        Fail(SystemError(errno, Shown(target)));
    }

    // Another file system mounted inside the destination: the file (or link) is copied
    // beside its place under a name made exclusively, then renamed into it.
    bool CopyAcross(const QByteArray &source, const QByteArray &name, int folderFd, unsigned flags)
    {
        struct stat st;
        if (::fstatat(m_workFd, source.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        // Known to the clean-up before it exists, so that no kill leaves it.
        const WatchedNewFile copy(folderFd, ".~zvcopy");
        const QByteArray &part = copy.Name();
        int out = copy.Fd();
        if (out < 0)
            return false;
        bool ok = false;
        if (S_ISLNK(st.st_mode)) {
            ::close(out);
            out = -1;
            ::unlinkat(folderFd, part.constData(), 0);
            const QByteArray text = LinkText(m_workFd, source);
            ok = !text.isEmpty() && ::symlinkat(text.constData(), folderFd, part.constData()) == 0;
        } else {
            const int in = ::openat(m_workFd, source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            ok = in >= 0;
            char buffer[1 << 16];
            ssize_t got = 0;
            while (ok && (got = ::read(in, buffer, sizeof buffer)) > 0)
                ok = ::write(out, buffer, size_t(got)) == got;
            ok = ok && got == 0 && ::fchmod(out, FileMode(st.st_mode)) == 0 && ::close(out) == 0;
            out = -1;
            if (in >= 0)
                ::close(in);
        }
        if (out >= 0)
            ::close(out);
        const int saved = errno;
        if (ok && ::renameat2(folderFd, part.constData(), folderFd, name.constData(), flags) == 0) {
            ::unlinkat(m_workFd, source.constData(), 0);
            return true;
        }
        const int error = ok ? errno : saved;
        ::unlinkat(folderFd, part.constData(), 0);
        errno = error;
        return false;
    }

    // Whether `source` (a path of the work folder) is to be placed.
    bool Chosen(const QByteArray &source) const { return !m_only || m_only->contains(source); }

    void PlaceOne(const QByteArray &source, const QByteArray &target, EntryKind kind)
    {
        if (kind != EntryKind::Folder && !Chosen(source))
            return;
        switch (kind) {
        case EntryKind::Folder:
            if (!m_keepFolders) {
                PlaceFolder(source, QByteArray());
                return;
            }
            if (m_only) {
                // Only part of what the folder holds may be wanted: it is walked, never moved
                // whole. A chosen folder stands in the destination even when it stays empty.
                if (!Chosen(source) || MakeFolder(source, target))
                    PlaceFolder(source, target);
                return;
            }
            if (!MoveWhole(source, target) && MakeFolder(source, target))
                PlaceFolder(source, target);
            return;
        case EntryKind::File: {
            // Files of one folder come one after the other: its descriptor is kept for them.
            const QByteArray folder = FolderPart(target);
            if (m_fileFolderFd < 0 || folder != m_fileFolder) {
                CloseFileFolder();
                m_fileFolder = folder;
                m_fileFolderFd = OpenFolder(folder);
            }
            if (m_fileFolderFd >= 0)
                MoveInto(source, target, m_fileFolderFd, false);
            return;
        }
        case EntryKind::Link:
            m_links.append({source, target});
            return;
        case EntryKind::Other:
            ::unlinkat(m_workFd, source.constData(), 0);
            return;
        }
    }

    // A stored link, judged against the destination where it is to stand, as the disk
    // holds it now that every file and folder has been placed.
    void PlaceLink(const QByteArray &source, const QByteArray &target)
    {
        const int folderFd = OpenFolder(FolderPart(target));
        if (folderFd < 0)
            return;
        const std::optional<QByteArray> place = RelativeTo(folderFd);
        if (!place || !LinkTargetInside(m_rootFd, *place, LinkText(m_workFd, source))) {
            m_report.refused << Shown(target);
            ::unlinkat(m_workFd, source.constData(), 0);
        } else {
            MoveInto(source, target, folderFd, true);
        }
        ::close(folderFd);
    }

    void CloseFileFolder()
    {
        if (m_fileFolderFd >= 0)
            ::close(m_fileFolderFd);
        m_fileFolderFd = -1;
        m_fileFolder.clear();
    }

    // Where the open folder `fd` stands below the destination, as the disk has it (a link
    // in the way already resolved).
    std::optional<QByteArray> RelativeTo(int fd) const
    {
        const QByteArray here = FdPath(fd);
        const QByteArray root = FdPath(m_rootFd);
        if (here.isEmpty() || root.isEmpty())
            return std::nullopt;
        if (here == root)
            return QByteArray();
        if (root == "/")
            return here.mid(1);
        if (here.startsWith(root + '/'))
            return here.mid(root.size() + 1);
        return std::nullopt;
    }
    static QByteArray FdPath(int fd)
    {
        char buffer[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
        return length > 0 ? QByteArray(buffer, int(length)) : QByteArray();
    }

    int m_rootFd;
    int m_workFd;
    bool m_keepFolders;
    bool m_replace;
    const QSet<QByteArray> *m_only;
    PlaceReport &m_report;
    mode_t m_umask;
    // The destination folder the last file went into, opened beneath the destination.
    QByteArray m_fileFolder;
    int m_fileFolderFd = -1;
    // The folders of the work folder that may move whole, with the files each holds.
    QHash<QByteArray, int> m_plainFolders;
    // The stored links (work folder path, destination path), placed after everything else.
    QList<QPair<QByteArray, QByteArray>> m_links;
};
} // namespace

PlaceReport PlaceWorkFolder(const QString &workFolder, const QString &destination, bool keepFolders, bool replace,
                            const QSet<QByteArray> *only)
{
    PlaceReport report;
    const int rootFd = ::open(QFile::encodeName(destination).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int workFd = ::open(QFile::encodeName(workFolder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFd < 0 || workFd < 0) {
        report.errors = 1;
        report.lastError = SystemError(errno, destination);
    } else {
        Placer(rootFd, workFd, keepFolders, replace, only, report).PlaceAll();
    }
    if (rootFd >= 0)
        ::close(rootFd);
    if (workFd >= 0)
        ::close(workFd);
    return report;
}

QByteArray ChosenPathKey(const QByteArray &stored)
{
    QByteArray key;
    key.reserve(stored.size());
    for (const QByteArray &level : QByteArray(stored).replace('\\', '/').split('/')) {
        if (level.isEmpty() || level == ".")
            continue;
        if (!key.isEmpty())
            key += '/';
        key += level;
    }
    return key;
}

namespace {
// Removes the folder `path` (relative to `rootFd`) and the folders below it, each where it is
// empty once the ones below it are gone. No link is followed on the way.
void RemoveIfEmpty(int rootFd, const QByteArray &path)
{
    open_how how{};
    how.flags = quint64(O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, rootFd, path.constData(), &how, sizeof how);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(int(fd));
    if (!dir) {
        ::close(int(fd));
        return;
    }
    QList<QByteArray> below;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type == DT_DIR && std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            below << path + '/' + entry->d_name;
    }
    ::closedir(dir);
    for (const QByteArray &folder : std::as_const(below))
        RemoveIfEmpty(rootFd, folder);
    const int slash = path.lastIndexOf('/');
    how.flags = quint64(O_PATH | O_DIRECTORY | O_CLOEXEC);
    const QByteArray parent = slash < 0 ? QByteArrayLiteral(".") : path.left(slash);
    const long parentFd = ::syscall(SYS_openat2, rootFd, parent.constData(), &how, sizeof how);
    if (parentFd < 0)
        return;
    ::unlinkat(int(parentFd), path.mid(slash + 1).constData(), AT_REMOVEDIR);
    ::close(int(parentFd));
}
} // namespace

void RemoveEmptyFolders(const QString &destination, const QList<QByteArray> &made)
{
    if (made.isEmpty())
        return;
    const int rootFd = ::open(QFile::encodeName(destination).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return;
    // The deepest first: a folder made inside another made one empties it.
    QList<QByteArray> folders = made;
    std::sort(folders.begin(), folders.end(),
              [](const QByteArray &a, const QByteArray &b) { return a.count('/') > b.count('/'); });
    for (const QByteArray &folder : std::as_const(folders)) {
        if (!folder.isEmpty())
            RemoveIfEmpty(rootFd, folder);
    }
    ::close(rootFd);
}

QString PlacedFilesText(const QStringList &names, int placed)
{
    if (placed <= 0 || names.isEmpty())
        return QString();
    QString text = QStringLiteral(" These were placed all the same: ") + CrLf2;
    for (const QString &name : names)
        text += name + CrLf;
    if (placed > names.size())
        text += QStringLiteral("... %1 files in all").arg(placed) + CrLf;
    return text;
}

void RemoveWorkFolder(const QString &workFolder)
{
    if (!workFolder.isEmpty())
        RemoveTree(workFolder);
}

QString NamesText(const QString &heading, const QStringList &names)
{
    QString text = heading + CrLf2;
    for (int i = 0; i < names.size() && i < kNamesShown; ++i)
        text += EscapedName(names.at(i)) + CrLf;
    if (names.size() > kNamesShown)
        text += QStringLiteral("... and %1 more").arg(names.size() - kNamesShown) + CrLf;
    return text;
}

QString RefusedEntriesText(const QStringList &names)
{
    return NamesText(QStringLiteral(" These entries were not extracted: their paths lead outside the destination folder. "),
                     names);
}

