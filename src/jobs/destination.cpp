#include "jobs/destination.h"
#include "jobs/tempfiles.h"
#include "jobs/jobhost.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
const QString kDriveNotReadyText = QStringLiteral("Disk not ready");
const QString kPathNotFoundText = QStringLiteral("Path not found");

// Why the last folder level could not be made ("Permission denied: /srv/out"); empty when
// the last failure was not the system's.
QString &LastFolderError()
{
    static QString text;
    return text;
}

// A missing level can never be made for these reasons: asking to retry does not help.
bool Lasting(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}
int gLastErrno = 0;
} // namespace

DestinationResult CheckDestination(QString &path, JobHost &host)
{
    AddBackslash(path);
    const QString trimmed = path.trimmed();
    host.SelectDestinationDrive(Drives().RootOf(QDir::isAbsolutePath(trimmed) ? trimmed : QDir::currentPath()));

    bool notReady = false;
    if (IsValidPath(path, host, QString(), &notReady))
        return DestinationResult::Accepted;
    host.Beep();
    QString text;
    if (notReady) {
        text = kDriveNotReadyText + ResString(401) + path.toUpper() + CrLf
                          + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf});
    } else if (!LastFolderError().isEmpty()) {
        // The user's own folder and the system's reason.
        text = LastFolderError() + CrLf + ResString(131);
    } else {
        text = kPathNotFoundText + CrLf + ResString(131);
    }
    host.ShowMessage(text, StyleExclamation + StyleOk, ResString(TitleError));
    EndJob(host);
    return notReady ? DestinationResult::DriveNotReady : DestinationResult::Failed;
}

bool IsValidPath(QString &path, JobHost &host, const QString &base, bool *driveNotReady)
{
    if (driveNotReady)
        *driveNotReady = false;
    path = path.trimmed();
    if (path.isEmpty())
        return false;
    // A relative path stands below `base`.
    if (!QDir::isAbsolutePath(path))
        path = QDir(base.isEmpty() ? QDir::currentPath() : base).absoluteFilePath(path);
    path = QDir::cleanPath(path);
    AddBackslash(path);

    const QString root = Drives().RootOf(path);
    if (!Drives().IsReady(root)) {
        if (driveNotReady)
            *driveNotReady = true;
        return false;
    }
    // An existing folder is taken as it is; every missing level is created (short names
    // decide nothing on this system).
    return EnsureFolderPath(path, host);
}

bool EnsureFolderPath(const QString &path, JobHost &host)
{
    while (!CreateFolderLevels(path)) {
        // A folder that cannot be made for a lasting reason is told once, with that reason;
        // "Not Ready!" with Retry is for a drive that may come back.
        if (Lasting(gLastErrno))
            return false;
        QString text = ResString(132) + CrLf + path;
        if (!LastFolderError().isEmpty())
            text += CrLf + LastFolderError();
        const int answer =
            host.ShowMessage(text, StyleAbortRetryIgnore + StyleExclamation + StyleSecondDefault, QString());
        if (answer != AnswerRetry)
            return false;
    }
    return true;
}

bool CreateFolderLevels(const QString &path)
{
    LastFolderError().clear();
    gLastErrno = 0;
    const QString full = WithBackslash(path);
    // Every "/" after the first closes a level: /a/, /a/b/ ...
    for (int at = full.indexOf(QLatin1Char('/'), 1); at > 0; at = full.indexOf(QLatin1Char('/'), at + 1)) {
        const QString level = full.left(at);
        if (level.endsWith(QLatin1Char('/')))
            continue;
        if (QFileInfo(level).isDir())
            continue;
        if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0) {
            gLastErrno = errno;
            LastFolderError() = errno == EEXIST ? QStringLiteral("A file stands where a folder is needed: ") + level
                                                : QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + level;
            return false;
        }
    }
    return QFileInfo(full).isDir();
}
