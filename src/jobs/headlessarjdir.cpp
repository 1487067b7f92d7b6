/*
 * Picks the program's folder when it is writable, else the per-user data folder, made when
 * missing. arj from the search path and the pkunzip beside the program are linked into it when
 * missing. The folder ends in "/".
 */
#include "jobs/headlessarjdir.h"
#include "platform/pathutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString PrepareHeadlessArjDir()
{
    const QString programDir = WithBackslash(QCoreApplication::applicationDirPath());
    QString dir = programDir;
    if (!QFileInfo(dir).isWritable()) {
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Zarvel32"));
        dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (dir.isEmpty() || !QDir().mkpath(dir))
            return QString();
        dir = WithBackslash(dir);
    }
    const QString arj = dir + QStringLiteral("arj");
    if (!QFileInfo(arj).isExecutable()) {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("arj"));
        if (found.isEmpty() || !QFile::link(found, arj))
            return QString();
    }
    const QString pkunzip = dir + QStringLiteral("pkunzip");
    // A pkunzip that cannot be linked does not make the result empty; only arj decides.
    if (!QFileInfo(pkunzip).isExecutable() && QFileInfo(programDir + QStringLiteral("pkunzip")).isExecutable())
        QFile::link(programDir + QStringLiteral("pkunzip"), pkunzip);
    return dir;
}
