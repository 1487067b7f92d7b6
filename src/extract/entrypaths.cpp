#include "extract/entrypaths.h"

#include "listing/headerhelpers.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kWorkFolderName = QStringLiteral("~zvtem");
// How many refused names one message lists before it gives the rest as a count.
constexpr int kNamesShown = 20;

// Whether `path` lies inside `root` (both clean absolute paths, root without a trailing "/").
bool Inside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// Places one file or link at `target`, replacing a file or link there (never writing
// through a link). Returns an empty text when done, else the error.
QString MoveInto(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat existing;
    if (::lstat(to.constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return QStringLiteral("a folder of that name exists: ") + target;
    // rename() replaces a file or a link itself, not what a link points to.
    if (::rename(from.constData(), to.constData()) == 0)
        return QString();
    const int error = errno;
    if (error != EXDEV)
        return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") + target;
    // Another volume mounted inside the destination: copy, then remove the source.
    ::unlink(to.constData());
    if (!QFile::copy(source, target))
        return QStringLiteral("cannot copy to ") + target;
    QFile::remove(source);
    return QString();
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

QString WorkFolderOf(const QString &destination)
{
    return destination + kWorkFolderName;
}

namespace {
// Walks the work folder with readdir (the kinds come with the names, so 100,000 files
// cost no stat each) and moves what it finds to its place.
class Placer {
public:
    Placer(const QString &root, bool keepFolders, PlaceReport &report)
        : m_root(QFile::encodeName(root)), m_keepFolders(keepFolders), m_report(report)
    {
    }

    // Moves the contents of `from` (a folder of the work folder) into `to` (a real
    // folder inside the destination); `relative` names `from` for messages.
    void PlaceFolder(const QByteArray &from, const QByteArray &to, const QString &relative)
    {
        QList<QPair<QByteArray, unsigned char>> names;
        if (!ReadFolder(from, names)) {
            Fail(QStringLiteral("cannot read ") + QFile::decodeName(from));
            return;
        }
        for (const auto &[name, type] : std::as_const(names))
            PlaceOne(from + '/' + name, to, name, Kind(from + '/' + name, type),
                     relative.isEmpty() ? QFile::decodeName(name) : relative + QLatin1Char('/') + QFile::decodeName(name));
    }

private:
    enum class EntryKind { Folder, File, Link, Other };

    // The names in the folder `path` with their directory-entry types, "." and ".." left
    // out; false when the folder cannot be read.
    static bool ReadFolder(const QByteArray &path, QList<QPair<QByteArray, unsigned char>> &names)
    {
        DIR *dir = ::opendir(path.constData());
        if (!dir)
            return false;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            names.append({QByteArray(entry->d_name), entry->d_type});
        }
        ::closedir(dir);
        return true;
    }

    static EntryKind Kind(const QByteArray &path, unsigned char type)
    {
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::lstat(path.constData(), &st) != 0)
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

    // Whether the link `source`, once at `folder`/name, points inside the destination.
    bool LinkStaysInside(const QByteArray &source, const QByteArray &folder) const
    {
        char buffer[4096];
        const ssize_t length = ::readlink(source.constData(), buffer, sizeof buffer);
        if (length <= 0 || length >= ssize_t(sizeof buffer))
            return false;
        const QString target = QFile::decodeName(QByteArray(buffer, int(length)));
        const QString resolved = QDir::cleanPath(QDir(QFile::decodeName(folder)).absoluteFilePath(target));
        return Inside(resolved, QFile::decodeName(m_root));
    }

    // Removes the links in a folder that is moved whole whose targets would lie outside
    // the destination, and counts its files.
    void CheckTree(const QByteArray &from, const QByteArray &to, const QString &relative)
    {
        QList<QPair<QByteArray, unsigned char>> names;
        if (!ReadFolder(from, names))
            return;
        for (const auto &[name, type] : std::as_const(names)) {
            const QByteArray path = from + '/' + name;
            const QString shown = relative + QLatin1Char('/') + QFile::decodeName(name);
            switch (Kind(path, type)) {
            case EntryKind::Folder:
                CheckTree(path, to + '/' + name, shown);
                break;
            case EntryKind::File:
                ++m_report.placed;
                break;
            case EntryKind::Link:
                if (LinkStaysInside(path, to)) {
                    ++m_report.placed;
                } else {
                    m_report.refused << shown;
                    ::unlink(path.constData());
                }
                break;
            case EntryKind::Other:
                ::unlink(path.constData());
                break;
            }
        }
    }

    // The folder `to`/name as a real folder inside the destination, made when missing;
    // empty when it cannot be.
    QByteArray FolderFor(const QByteArray &to, const QByteArray &name, const QString &relative)
    {
        const QByteArray folder = to + '/' + name;
        struct stat st;
        if (::lstat(folder.constData(), &st) != 0) {
            if (::mkdir(folder.constData(), 0777) != 0) {
                Fail(QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + QFile::decodeName(folder));
                return QByteArray();
            }
            return folder;
        }
        if (S_ISDIR(st.st_mode))
            return folder;
        if (S_ISLNK(st.st_mode)) {
            // A link may stand here when it leads to a folder inside the destination.
            const QString resolved = QFileInfo(QFile::decodeName(folder)).canonicalFilePath();
            if (!resolved.isEmpty() && Inside(resolved, QFile::decodeName(m_root)) && QFileInfo(resolved).isDir())
                return QFile::encodeName(resolved);
            Fail(QStringLiteral("the folder is a link that leads outside the destination: ") + relative);
            return QByteArray();
        }
        Fail(QStringLiteral("a file stands where a folder is needed: ") + QFile::decodeName(folder));
        return QByteArray();
    }

    void PlaceOne(const QByteArray &source, const QByteArray &to, const QByteArray &name, EntryKind kind,
                  const QString &relative)
    {
        switch (kind) {
        case EntryKind::Folder: {
            if (!m_keepFolders) {
                PlaceFolder(source, to, relative);
                return;
            }
            const QByteArray target = to + '/' + name;
            struct stat st;
            if (::lstat(target.constData(), &st) != 0 && errno == ENOENT) {
                // A folder the destination lacks moves whole, once its links are checked.
                CheckTree(source, target, relative);
                if (::rename(source.constData(), target.constData()) == 0)
                    return;
            }
            const QByteArray folder = FolderFor(to, name, relative);
            if (!folder.isEmpty())
                PlaceFolder(source, folder, relative);
            return;
        }
        case EntryKind::Link:
            if (!LinkStaysInside(source, to)) {
                m_report.refused << relative;
                ::unlink(source.constData());
                return;
            }
            Q_FALLTHROUGH();
        case EntryKind::File: {
            const QString error = MoveInto(QFile::decodeName(source), QFile::decodeName(to + '/' + name));
            if (error.isEmpty())
                ++m_report.placed;
            else
                Fail(error);
            return;
        }
        case EntryKind::Other:
            ::unlink(source.constData());
            return;
        }
    }

    QByteArray m_root;
    bool m_keepFolders;
    PlaceReport &m_report;
};
} // namespace

PlaceReport PlaceWorkFolder(const QString &workFolder, const QString &destination, bool keepFolders)
{
    PlaceReport report;
    const QString root = QFileInfo(destination).canonicalFilePath();
    const QString work = QFileInfo(workFolder).canonicalFilePath();
    if (root.isEmpty() || work.isEmpty()) {
        report.errors = 1;
        report.lastError = QStringLiteral("the destination folder cannot be read: ") + destination;
        return report;
    }
    Placer(root, keepFolders, report).PlaceFolder(QFile::encodeName(work), QFile::encodeName(root), QString());
    return report;
}

void RemoveWorkFolder(const QString &workFolder)
{
    if (!workFolder.isEmpty())
        QDir(workFolder).removeRecursively();
}

QString RefusedEntriesText(const QStringList &names)
{
    QString text = QStringLiteral(" These entries were not extracted: their paths lead outside the destination folder. ")
                   + CrLf2;
    for (int i = 0; i < names.size() && i < kNamesShown; ++i)
        text += names.at(i) + CrLf;
    if (names.size() > kNamesShown)
        text += QStringLiteral("... and %1 more").arg(names.size() - kNamesShown) + CrLf;
    return text;
}
