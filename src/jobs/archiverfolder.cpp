#include "jobs/archiverfolder.h"
#include "platform/installplaces.h"
#include "platform/pathutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kArchiverName = QStringLiteral("arj");
const QString kPkunzipName = QStringLiteral("pkunzip");
} // namespace

QString ProgramFolder()
{
    return ProgramFolderOf(QCoreApplication::applicationDirPath());
}

QString ProgramFolderOf(const QString &own)
{
    // An installed program's folder is shared with every other program (root may write to
    // /usr/bin): the archiver's links and the help file go to the user's own folder.
    if (QFileInfo(own).isWritable() && !IsInstalledProgram(own))
        return WithBackslash(own);
    // The per-user folder is named after the program, however it was started.
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Zarvel32"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return WithBackslash(data);
}

namespace {
bool IsLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The pkunzip of this program: beside it, or in its installed helper folder.
QString OwnPkunzip()
{
    return HelperFolderOf(QCoreApplication::applicationDirPath()) + kPkunzipName;
}

// A link left by an earlier run that no longer leads to a program that runs (the program it
// named was moved or removed, or, for pkunzip, another build's) is taken away, so that a new
// one can be made. Files the user put there stay.
void DropStaleLink(const QString &path, const QString &wanted)
{
    if (!IsLink(path))
        return;
    const QFileInfo info(path);
    const bool stale = wanted.isEmpty() ? !info.isExecutable()
                                        : info.canonicalFilePath() != QFileInfo(wanted).canonicalFilePath();
    if (stale)
        QFile::remove(path);
}
} // namespace

bool PrepareArchiverFolder(const QString &folder, const std::function<QString()> &findArj, bool *placingFailed)
{
    if (placingFailed)
        *placingFailed = false;
    const QString archiver = folder + kArchiverName;
    DropStaleLink(archiver, QString());
    if (!IsLink(archiver) && !QFileInfo::exists(archiver)) {
        const QString found = findArj ? findArj() : QString();
        // A link keeps the archiver finding its self-extractor modules beside itself.
        if (!found.isEmpty() && !QFile::link(QFileInfo(found).canonicalFilePath(), archiver)
            && !QFile::copy(found, archiver) && placingFailed)
            *placingFailed = true;
    }
    // The ZIP extractor comes with this program (beside it, or in its installed helper
    // folder); it belongs with the archiver.
    const QString pkunzip = folder + kPkunzipName;
    const QString built = OwnPkunzip();
    if (QFileInfo(built).isFile()) {
        DropStaleLink(pkunzip, built);
        if (!IsLink(pkunzip) && !QFileInfo::exists(pkunzip))
            QFile::link(built, pkunzip);
    }
    return QFileInfo(archiver).isExecutable();
}

QString ArchiverFolderProblem(const QString &folder, const QString &program)
{
    if (QFileInfo(folder + program).isExecutable())
        return QString();
    if (program == kArchiverName && QStandardPaths::findExecutable(kArchiverName).isEmpty())
        return QStringLiteral("arj is not installed (the package arj brings it).");
    if (program == kPkunzipName && !QFileInfo(OwnPkunzip()).isFile())
        return QStringLiteral("pkunzip is missing from ") + OwnPkunzip().chopped(kPkunzipName.size()) + QLatin1Char('.');
    // The program is there, but no link to it could be made in the folder.
    QString why;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        why = QStringLiteral("it cannot be made");
    else if (::access(path.constData(), W_OK) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else
        why = QStringLiteral("a file of that name stands there");
    return QStringLiteral("The folder %1 cannot be written (%2), so %3 cannot be put there.").arg(folder, why, program);
}

QString PrepareHeadlessArchiverFolder()
{
    const QString folder = ProgramFolder();
    PrepareArchiverFolder(folder, [] { return QStandardPaths::findExecutable(kArchiverName); });
    return folder;
}
