#include "jobs/archiverfolder.h"
#include "platform/installplaces.h"
#include "platform/pathutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

bool PrepareArchiverFolder(const QString &folder, const std::function<QString()> &findArj, bool *placingFailed)
{
    if (placingFailed)
        *placingFailed = false;
    const QString archiver = folder + kArchiverName;
    if (!QFileInfo::exists(archiver)) {
        const QString found = findArj ? findArj() : QString();
        // A link keeps the archiver finding its self-extractor modules beside itself.
        if (!found.isEmpty() && !QFile::link(QFileInfo(found).canonicalFilePath(), archiver)
            && !QFile::copy(found, archiver) && placingFailed)
            *placingFailed = true;
    }
    // The ZIP extractor comes with this program (beside it, or in its installed helper
    // folder); it belongs with the archiver.
    const QString pkunzip = folder + kPkunzipName;
    const QString built = HelperFolderOf(QCoreApplication::applicationDirPath()) + kPkunzipName;
    if (!QFileInfo::exists(pkunzip) && QFileInfo(built).isFile())
        QFile::link(built, pkunzip);
    return QFileInfo(archiver).isExecutable();
}

QString PrepareHeadlessArchiverFolder()
{
    const QString folder = ProgramFolder();
    const bool ready = PrepareArchiverFolder(folder, [] { return QStandardPaths::findExecutable(kArchiverName); });
    return ready ? folder : QString();
}
