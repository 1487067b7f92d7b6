/*
 * Turns an ARJ archive into a self-extracting program: the archive is copied to a name ending in
 * "exe", and arj is run on the copy in the archive's folder. While arj runs, the host handles its
 * events and the job's Cancel is checked about every 20 ms; a cancel stops arj's process group.
 * Success depends on the copy, arj's exit status and a non-empty target. Any failure removes the
 * target and, unless the user cancelled, shows a message with the archiver's status.
 */
#include "jobs/selfext.h"
#include "jobs/jobrunner.h"
#include "jobs/jobhost.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDeadlineTimer>
#include "jobs/jobfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
constexpr int kTerminateGraceMs = 2000;

void Stop(QProcess &process)
{
    StopProcessGroup(process, kTerminateGraceMs);
}
} // namespace

QString SelfExtTarget(const QString &archiveName)
{
    // In ConvertToSelfExtracting the name has already passed the "arj" check, so BACKUP.arj gives
    // BACKUP.exe.
    return archiveName.left(archiveName.size() - 3) + QStringLiteral("exe");
}

SelfExtResult ConvertToSelfExtracting(const QString &sourceDir, const QString &archiveName, const JobContext &context)
{
    JobHost &ui = context.host;
    if (!archiveName.endsWith(QStringLiteral("arj"), Qt::CaseInsensitive)) {
        ui.Beep();
        ui.ShowMessage(ResString(146), StyleOk + StyleExclamation, ResString(TitleError));
        return SelfExtResult::NotArj;
    }
    const QString dir = WithBackslash(sourceDir);
    const QString target = SelfExtTarget(archiveName);
    const QString targetPath = dir + target;

    // arj converts the archive it is given in place, so it works on a copy under the
    // target's name and the archive itself stays unchanged.
    QFile::remove(targetPath);
    bool ok = QFile::copy(dir + archiveName, targetPath);
    // Stays -1 unless arj started and exited normally; -1 selects the "did not run to its end"
    // text below.
    int status = -1;
    bool cancelled = false;
    if (ok) {
        QProcess process;
        process.setWorkingDirectory(dir);
        // Output and errors share one channel, which is drained after arj ends and not shown.
        process.setProcessChannelMode(QProcess::MergedChannels);
        PrepareChild(process);
        process.start(context.arjDir + QStringLiteral("arj"),
                      {QStringLiteral("y"), QStringLiteral("-je"), QStringLiteral("-y"), QStringLiteral("./") + target,
                       QStringLiteral("-+")});
        if (process.waitForStarted(10000)) {
            RegisterChild(process.processId());
            // waitForFinished(20) sets the pace of the loop, so Cancel is noticed within about one
            // slice.
            while (process.state() != QProcess::NotRunning) {
                ui.ProcessEvents();
                if (context.Cancelled()) {
                    cancelled = true;
                    Stop(process);
                    break;
                }
                process.waitForFinished(20);
            }
            process.readAll();
            ForgetChild(process.processId());
            // After a cancel, or when arj crashed, status stays -1 and counts as a failure.
            if (!cancelled && process.exitStatus() == QProcess::NormalExit)
                status = process.exitCode();
        }
    }
    ok = ok && !cancelled && status == 0 && QFileInfo(targetPath).size() > 0;
    if (!ok) {
        QFile::remove(targetPath);
        if (cancelled)
            return SelfExtResult::Cancelled;
        const QString text = ResString(140) + archiveName + QStringLiteral(" could not be converted.") + CrLf2
                             + (status >= 0 ? LadderMessage(JobVariant::Archive, status)
                                            : QStringLiteral("The archiver did not run to its end."))
                             + CrLf2 + ResString(152) + CrLf;
        ui.ShowMessage(text, StyleOk + StyleExclamation, ResString(TitleError));
        return SelfExtResult::Failed;
    }
    // Adds execute permission for the owner, so the converted copy can be run.
    QFile::setPermissions(targetPath, QFile::permissions(targetPath) | QFileDevice::ExeOwner);
    const QString text = ResString(140) + archiveName + ResString(119) + CrLf2 + QString(15, QLatin1Char(' '))
                         + QStringLiteral("===       \"    ") + target + QStringLiteral("    \"        === ") + CrLf2
                         + ResString(152) + CrLf;
    ui.ShowMessage(text, StyleOk + StyleExclamation, ResString(TitleMessage));
    return SelfExtResult::Done;
}
