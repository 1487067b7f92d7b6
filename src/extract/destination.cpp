#include "extract/destination.h"
#include "app/session.h"
#include "extract/tempfiles.h"
#include "jobs/jobdisplay.h"
#include "jobs/jobui.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kDriveNotReadyText = QStringLiteral("Disk not ready");
const QString kPathNotFoundText = QStringLiteral("Path not found");
} // namespace

DestinationResult CheckDestination(QString &path)
{
    SessionState &session = Session();
    AddBackslash(path);
    const QString trimmed = path.trimmed();
    CurrentJobDisplay().SelectDestinationDrive(
        Drives().RootOf(QDir::isAbsolutePath(trimmed) ? trimmed : QDir::currentPath()));

    bool notReady = false;
    if (IsValidPath(path, QString(), &notReady)) {
        session.DestPath = path;
        return DestinationResult::Accepted;
    }
    CurrentJobDisplay().Beep();
    if (notReady) {
        session.MsgText = kDriveNotReadyText + ResString(401) + path.toUpper() + CrLf
                          + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf});
    } else {
        session.MsgText = kPathNotFoundText + CrLf + ResString(131);
    }
    session.MsgAnswer = CurrentJobUi().ShowMessage(session.MsgText, StyleExclamation + StyleOk, ResString(TitleError));
    bool notCancelled = false;
    EndJob(notCancelled, QString(), QString());
    return notReady ? DestinationResult::DriveNotReady : DestinationResult::Failed;
}

bool IsValidPath(QString &path, const QString &base, bool *driveNotReady)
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
    return EnsureFolderPath(path);
}

bool EnsureFolderPath(const QString &path)
{
    SessionState &session = Session();
    while (!CreateFolderLevels(path)) {
        session.MsgText = ResString(132) + CrLf + path;
        const int answer = CurrentJobUi().ShowMessage(
            session.MsgText, StyleAbortRetryIgnore + StyleExclamation + StyleSecondDefault, QString());
        if (answer != AnswerRetry)
            return false;
    }
    return true;
}

bool CreateFolderLevels(const QString &path)
{
    const QString full = WithBackslash(path);
    // Every "/" after the first closes a level: /a/, /a/b/ ...
    for (int at = full.indexOf(QLatin1Char('/'), 1); at > 0; at = full.indexOf(QLatin1Char('/'), at + 1)) {
        const QString level = full.left(at);
        if (level.endsWith(QLatin1Char('/')))
            continue;
        if (QFileInfo(level).isDir())
            continue;
        if (!QDir().mkdir(level))
            return false;
    }
    return QFileInfo(full).isDir();
}
