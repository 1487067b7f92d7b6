#include "extract/entrypaths.h"

#include "listing/headerhelpers.h"
#include "resources/strings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
// What a symbolic link holds, as stored.
QString LinkText(const QString &link)
{
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), buffer.data(), buffer.size());
    return length < 0 ? QStringLiteral("/") : QFile::decodeName(buffer.left(length));
}
} // namespace

QString EntryFullName(const ArchiveEntry &entry)
{
    QString name = DecodeName(entry.StoredName, UnixHostCoding(entry.StoredName));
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

// The folders of the destination that are known to be real folders inside it.
class FolderGuard {
public:
    explicit FolderGuard(const QString &root) : m_root(root) { m_known.insert(root); }

    // Makes `folder` (inside the root) exist as a real folder chain. Returns an empty
    // text when done, else why not.
    QString Ensure(const QString &folder)
    {
        if (m_known.contains(folder))
            return QString();
        const int cut = folder.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0 || !Inside(folder, m_root))
            return QStringLiteral("outside the destination: ") + folder;
        if (QString parent = Ensure(folder.left(cut)); !parent.isEmpty())
            return parent;
        const QByteArray path = QFile::encodeName(folder);
        struct stat st;
        if (::lstat(path.constData(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                // A link may stand here when it leads to a folder inside the destination.
                const QString resolved = QFileInfo(folder).canonicalFilePath();
                if (resolved.isEmpty() || !Inside(resolved, m_root) || !QFileInfo(resolved).isDir())
                    return QStringLiteral("the folder is a link that leads outside the destination: ") + folder;
            } else if (!S_ISDIR(st.st_mode)) {
                return QStringLiteral("a file stands where a folder is needed: ") + folder;
            }
        } else if (::mkdir(path.constData(), 0777) != 0 && errno != EEXIST) {
            return QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + folder;
        }
        m_known.insert(folder);
        return QString();
    }

private:
    QString m_root;
    QSet<QString> m_known;
};

PlaceReport PlaceWorkFolder(const QString &workFolder, const QString &destination, bool keepFolders)
{
    PlaceReport report;
    QString root = QFileInfo(destination).canonicalFilePath();
    const QString work = QFileInfo(workFolder).canonicalFilePath();
    if (root.isEmpty() || work.isEmpty()) {
        report.errors = 1;
        report.lastError = QStringLiteral("the destination folder cannot be read: ") + destination;
        return report;
    }
    FolderGuard folders(root);
    QDirIterator it(work, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = source.mid(work.size() + 1);
        const bool isLink = info.isSymLink();
        if (info.isDir() && !isLink) {
            if (keepFolders) {
                if (const QString error = folders.Ensure(root + QLatin1Char('/') + relative); !error.isEmpty()) {
                    ++report.errors;
                    report.lastError = error;
                }
            }
            continue;
        }
        const QString target = root + QLatin1Char('/') + (keepFolders ? relative : info.fileName());
        const QString folder = target.left(target.lastIndexOf(QLatin1Char('/')));
        if (isLink) {
            // A stored link stays only when what it points to lies inside the destination.
            const QString resolved = QDir::cleanPath(QDir(folder).absoluteFilePath(LinkText(source)));
            if (!Inside(resolved, root)) {
                report.refused << relative;
                QFile::remove(source);
                continue;
            }
        }
        QString error = folders.Ensure(folder);
        if (error.isEmpty())
            error = MoveInto(source, target);
        if (error.isEmpty()) {
            ++report.placed;
        } else {
            ++report.errors;
            report.lastError = error;
        }
    }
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
