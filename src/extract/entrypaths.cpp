#include "extract/entrypaths.h"

#include "jobs/jobfolder.h"
#include "jobs/jobhost.h"
#include "listing/headerhelpers.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
// the folder `rootFd`), leads to a place inside it, judged by what is on the disk now: a
// target that exists is resolved by the kernel; one that does not may not climb with "..",
// since a link placed later could turn the missing level into a way out.
bool LinkTargetInside(int rootFd, const QByteArray &linkDir, const QByteArray &target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    const QByteArray joined = linkDir.isEmpty() ? target : linkDir + '/' + target;
    const int fd = OpenBeneath(rootFd, joined, O_PATH);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != ENOENT)
        return false;
    for (const QByteArray &level : target.split('/')) {
        if (level == "..")
            return false;
    }
    return true;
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
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute path");
    // A drive letter ("C:") also names a place outside the destination.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return QStringLiteral("absolute path");
    const QStringList levels = name.split(QLatin1Char('/'));
    for (const QString &level : levels) {
        if (level == QLatin1String(".."))
            return QStringLiteral("climbs out with ..");
    }
    return QString();
}

QString MakeWorkFolder(const QString &destination, QString *error)
{
    return MakePrivateFolder(destination, QStringLiteral("~zvtem"), error);
}

namespace {
// Walks the work folder with readdir (the kinds come with the names, so 100,000 files cost
// no stat each) and moves what it finds to its place. Every folder of the destination is
// opened by the kernel beneath the destination's own descriptor, so neither a link that
// stood there before nor one the archive stored can lead a write outside.
class Placer {
public:
    Placer(int rootFd, int workFd, bool keepFolders, bool replace, const QSet<QByteArray> *only, PlaceReport &report)
        : m_rootFd(rootFd), m_workFd(workFd), m_keepFolders(keepFolders), m_replace(replace), m_only(only),
          m_report(report)
    {
    }
    ~Placer()
    {
        if (m_fileFolderFd >= 0)
            ::close(m_fileFolderFd);
    }
    Placer(const Placer &) = delete;
    Placer &operator=(const Placer &) = delete;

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
    static QString Shown(const QByteArray &path) { return DecodeName(path, NameCoding::Utf8); }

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
        if (::mkdirat(parentFd, NamePart(folder).constData(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(parentFd);
            Fail(SystemError(error, Shown(folder)));
            return -1;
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
            Fail(QStringLiteral("a file stands where a folder is needed: ") + Shown(folder));
        else
            Fail(SystemError(error, Shown(folder)));
        return -1;
    }

    // The links of a folder that is to move whole are judged inside the work folder, which
    // holds that folder as the destination will; those that lead out are removed and named.
    void CheckTree(const QByteArray &from)
    {
        QList<QPair<QByteArray, unsigned char>> names;
        if (!ReadFolder(m_workFd, from, names))
            return;
        for (const auto &[name, type] : std::as_const(names)) {
            const QByteArray path = Join(from, name);
            switch (Kind(m_workFd, path, type)) {
            case EntryKind::Folder:
                CheckTree(path);
                break;
            case EntryKind::File:
                ++m_report.placed;
                break;
            case EntryKind::Link:
                if (LinkTargetInside(m_workFd, from, LinkText(m_workFd, path))) {
                    ++m_report.placed;
                } else {
                    m_report.refused << Shown(path);
                    ::unlinkat(m_workFd, path.constData(), 0);
                }
                break;
            case EntryKind::Other:
                ::unlinkat(m_workFd, path.constData(), 0);
                break;
            }
        }
    }

    // Moves the work folder's `source` to the destination's `target`, replacing a file or
    // a link there (never writing through it), never a folder.
    void MoveInto(const QByteArray &source, const QByteArray &target, int folderFd)
    {
        const QByteArray name = NamePart(target);
        struct stat existing;
        if (::fstatat(folderFd, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode)) {
            Fail(QStringLiteral("a folder of that name exists: ") + Shown(target));
            return;
        }
        const unsigned flags = m_replace ? 0 : RENAME_NOREPLACE;
        if (::renameat2(m_workFd, source.constData(), folderFd, name.constData(), flags) == 0) {
            ++m_report.placed;
            return;
        }
        if (errno == EEXIST && !m_replace) {
            ++m_report.kept;
            return;
        }
        if (errno == EXDEV && CopyAcross(source, name, folderFd, flags)) {
            ++m_report.placed;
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
        QByteArray part;
        int out = -1;
        for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
            part = ".~zvcopy" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            out = ::openat(folderFd, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (out < 0 && errno != EEXIST)
                return false;
        }
        if (out < 0)
            return false;
        bool ok = false;
        struct stat st;
        if (::fstatat(m_workFd, source.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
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
            ok = ok && got == 0 && ::fchmod(out, st.st_mode & 0777) == 0 && ::close(out) == 0;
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
        case EntryKind::Folder: {
            if (!m_keepFolders) {
                PlaceFolder(source, QByteArray());
                return;
            }
            if (m_only) {
                // Only part of what the folder holds may be wanted: it is walked, never moved
                // whole. A chosen folder stands in the destination even when it stays empty.
                if (Chosen(source)) {
                    const int fd = OpenFolder(target);
                    if (fd < 0)
                        return;
                    ::close(fd);
                }
                PlaceFolder(source, target);
                return;
            }
            const int parentFd = OpenFolder(FolderPart(target));
            if (parentFd < 0)
                return;
            struct stat st;
            const QByteArray name = NamePart(target);
            const bool missing = ::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
            // Only where the folder lands at the same place as in the work folder (no link on
            // the way) do its links lead where they were judged to.
            const std::optional<QByteArray> parentPlace = RelativeTo(parentFd);
            if (missing && parentPlace && *parentPlace == FolderPart(source)) {
                // A folder the destination lacks moves whole, once its links are checked.
                const PlaceReport before = m_report;
                CheckTree(source);
                if (::renameat(m_workFd, source.constData(), parentFd, name.constData()) == 0) {
                    ::close(parentFd);
                    return;
                }
                m_report.placed = before.placed;
            }
            ::close(parentFd);
            PlaceFolder(source, target);
            return;
        }
        case EntryKind::File: {
            // Files of one folder come one after the other: its descriptor is kept for them.
            const QByteArray folder = FolderPart(target);
            if (m_fileFolderFd < 0 || folder != m_fileFolder) {
                if (m_fileFolderFd >= 0)
                    ::close(m_fileFolderFd);
                m_fileFolder = folder;
                m_fileFolderFd = OpenFolder(folder);
            }
            if (m_fileFolderFd >= 0)
                MoveInto(source, target, m_fileFolderFd);
            return;
        }
        case EntryKind::Link: {
            const int folderFd = OpenFolder(FolderPart(target));
            if (folderFd < 0)
                return;
            const std::optional<QByteArray> place = RelativeTo(folderFd);
            if (kind == EntryKind::Link
                && (!place || !LinkTargetInside(m_rootFd, *place, LinkText(m_workFd, source)))) {
                m_report.refused << Shown(target);
                ::unlinkat(m_workFd, source.constData(), 0);
            } else {
                MoveInto(source, target, folderFd);
            }
            ::close(folderFd);
            return;
        }
        case EntryKind::Other:
            ::unlinkat(m_workFd, source.constData(), 0);
            return;
        }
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
    // The destination folder the last file went into, opened beneath the destination.
    QByteArray m_fileFolder;
    int m_fileFolderFd = -1;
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
        Placer(rootFd, workFd, keepFolders, replace, only, report).PlaceFolder(QByteArray(), QByteArray());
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

