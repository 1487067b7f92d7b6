#include "jobs/archivejob.h"
#include "app/session.h"
#include "jobs/tempfiles.h"
#include "jobs/archivecommand.h"
#include "jobs/archiveexists.h"
#include "jobs/diskplan.h"
#include "jobs/jobfolder.h"
#include "jobs/jobdisplay.h"
#include "jobs/jobrunner.h"
#include "jobs/jobui.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QString &CompletionStore()
{
    static QString text;
    return text;
}

// The application's title for the result line.
const QString kAppTitle = QStringLiteral("Zarvel32");
const QString kProbeName = QStringLiteral("Test.ABC");

ArchiveJobResult Stop()
{
    EndJob();
    return ArchiveJobResult::Stopped;
}

// arj's temporary archives ("ARJTEMP.$nn") that stand in `dir` now.
QStringList ArjTempFilesIn(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("arjtemp.$*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Whether some process has `path` open now (another job's arj building its archive).
bool OpenedByAnyProcess(const QString &path)
{
    const QByteArray wanted = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    if (wanted.isEmpty())
        return false;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        if (!pid.front().isDigit())
            continue;
        const QString fds = QStringLiteral("/proc/") + pid + QStringLiteral("/fd/");
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlink(QFile::encodeName(fds + fd).constData(), target, sizeof target);
            if (length == wanted.size() && std::memcmp(target, wanted.constData(), size_t(length)) == 0)
                return true;
        }
    }
    return false;
}

// When a job fails or stops, the temporary archives its arj left beside the archive go, and
// only those: one that stood there before the job, or that another job's arj has open now,
// is somebody else's. The job's folder (command file, batch, result) goes with the JobFolder.
struct ArjTempGuard {
    QString dir;
    QStringList before;
    bool armed = true;
    ~ArjTempGuard()
    {
        if (dir.isEmpty() || !armed)
            return;
        for (const QString &name : ArjTempFilesIn(dir)) {
            if (!before.contains(name) && !OpenedByAnyProcess(dir + name))
                QFile::remove(dir + name);
        }
    }
};

// arj builds a new archive under a temporary name beside it ("ARJTEMP.$nn") and picks that
// name without taking it exclusively: two arj runs into one folder at the same moment break
// each other's archive (one run in ten, measured). The archive jobs of every Zarvel process
// therefore take turns per destination folder, by a lock on the folder itself.
class FolderTurn {
public:
    // Waits (events turning, Cancel live) until no other job writes into `folder`; false
    // when the user cancelled first.
    bool Take(const QString &folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return true; // arj tells what is wrong with the folder
        bool told = false;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                return true;
            if (!told) {
                CurrentJobUi().SetStatus(QStringLiteral(" Waiting for another job that writes into ") + folder);
                told = true;
            }
            CurrentJobUi().ProcessEvents();
            if (Session().CancelRequested || JobCancelRaised())
                return false;
            ::usleep(50 * 1000);
        }
        return true;
    }
    ~FolderTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
};

// A removable destination is written to once before the job: a write-protected disk is
// told now, not by arj halfway. False when the user ended the job.
bool ProbeDestination(const QString &dest)
{
    SessionState &session = Session();
    for (;;) {
        const QString root = Drives().RootOf(dest);
        while (!Drives().IsReady(root)) {
            const QString text = CrLf + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf});
            if (CurrentJobUi().ShowMessage(text, StyleRetryCancel + StyleExclamation, QStringLiteral("Disk Drive Message"))
                != AnswerRetry)
                return false;
        }
        const QByteArray probe = QFile::encodeName(dest + kProbeName);
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            if (::unlink(probe.constData()) == 0)
                return true;
            continue;
        }
        const int error = errno;
        if (error == EACCES || error == EROFS || error == EPERM) {
            session.MsgText = QString::fromLocal8Bit(std::strerror(error)) + CrLf + session.DestPath.toUpper()
                              + QStringLiteral(" ") + ResString(124);
            if (CurrentJobUi().ShowMessage(session.MsgText, StyleOkCancel + StyleExclamation,
                                           ResString(TitleDiskError))
                != AnswerOk)
                return false;
            continue;
        }
        if (error == ENOENT) {
            CurrentJobUi().ShowMessage(QString::fromLocal8Bit(std::strerror(error)) + CrLf + ResString(127),
                                       StyleOk + StyleExclamation, ResString(TitleMessage));
            return false;
        }
        // Anything else: arj tells.
        return true;
    }
}

// The patterns of the pattern route: "*" for every file (arj's "*.*" skips names
// without a dot), otherwise each mask of the list.
QStringList PatternsOf(const QString &sourcePattern)
{
    QStringList patterns;
    for (QString mask : sourcePattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        mask = mask.trimmed();
        if (mask == QLatin1String("*.*"))
            mask = QStringLiteral("*");
        if (!mask.isEmpty() && !patterns.contains(mask))
            patterns.append(mask);
    }
    if (patterns.isEmpty())
        patterns.append(QStringLiteral("*"));
    return patterns;
}

// The file name in one of arj's "Adding    NAME" lines.
QString NameInLine(const QString &line)
{
    const int blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : line.mid(blank).trimmed();
}

ArchiveJobResult FinishArchiveJob(const ArchiveJobRequest &request, const QString &tempDir, bool removable)
{
    SessionState &session = Session();
    CurrentJobDisplay().ShowFinished();
    AddBackslash(session.DestPath);
    const QString line = ReadJobResult();
    // Only a finished archive is copied over the destination's.
    if (JobSucceeded(line) && !CopyWorkArchive(tempDir, session.DestPath, request.archiveName))
        return ArchiveJobResult::Stopped;

    if (!JobSucceeded(line)) {
        // No line, or a success line from a run that did not end well: the exit status tells.
        QString shown = line;
        if (shown.isEmpty() || shown == kNoErrors)
            shown = LadderMessage(JobVariant::Archive, JobExitStatus() < 0 ? 8 : JobExitStatus());
        if (JobExitStatus() > 128 || JobExitStatus() < 0)
            shown += CrLf + QStringLiteral("arj ended without finishing the archive.");
        CurrentJobUi().ShowMessage(shown, StyleInformation + StyleOk, kAppTitle);
        RemoveJobFiles();
        Stop();
        return ArchiveJobResult::Failed;
    }

    SummaryInput summary;
    summary.destPath = session.DestPath;
    summary.archiveName = request.archiveName;
    summary.archiveBase = session.ArchiveBase;
    summary.archiveExt = request.archiveExt;
    summary.multiVolume = request.multiVolume;
    summary.selfExtracting = request.selfExtracting;
    summary.sizeText = VolumeSizeFor(request.volume, request.customValue).sizeText;
    summary.removable = removable;
    bool hasLength = false;
    CompletionStore() = CompletionText(summary, CompletionStore(), &hasLength);
    if (hasLength)
        CurrentJobDisplay().HideStatus();
    session.BusyCount = 0;
    CurrentJobUi().SetBusy(0);
    CurrentJobDisplay().Beep();
    CurrentJobUi().ShowMessage(CompletionStore(), StyleInformation + StyleOk, ResString(TitleMessage));
    RemoveJobFiles();
    EndJob();
    return ArchiveJobResult::Done;
}
} // namespace

QString LastCompletionText()
{
    return CompletionStore();
}

ArchiveJobResult RunArchiveJob(const ArchiveJobRequest &request)
{
    SessionState &session = Session();
    JobDisplay &display = CurrentJobDisplay();
    JobUi &ui = CurrentJobUi();

    session.VolumeSwitch.clear();
    display.ShowBusyPicture();
    AddBackslash(session.DestPath);
    const QString dest = session.DestPath;
    session.JobWindowStyle = 2;
    const bool removable = DriveTypeOf(dest) == DriveRemovable;

    if (removable && !ProbeDestination(dest))
        return Stop();

    const QString archive = dest + request.archiveName;
    if (QFileInfo::exists(archive)) {
        display.Beep();
        ui.ProcessEvents();
        ApplyExistsChoice(display.AskArchiveExists(archive), archive, request.multiVolume, request.selfExtracting);
        if (!session.ExistsProceed)
            return Stop();
    }

    // The command file (it may hold the password), the batch and its result live in the
    // job's own folder, which goes with the job however it ends.
    const JobFolder job;
    const QString tempDir = job.Path();
    const QString commandFile = job.NewTempFile();
    if (commandFile.isEmpty()) {
        display.Beep();
        ui.ShowMessage(ResString(116), StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
        return Stop();
    }
    const QString workSwitch = WorkSwitch(removable, tempDir);

    const VolumeSize volume = VolumeSizeFor(request.volume, request.customValue);
    if (request.multiVolume && removable && !PlanFreeSpace(dest, volume.minimum))
        return ArchiveJobResult::Stopped;
    session.VolumeSwitch = ComposeVolumeSwitch(request.multiVolume, volume.sizeSwitch, removable, request.selfExtracting);

    session.BusyCount = qMax(session.BusyCount, 0);
    ui.SetBusy(11);
    if (request.archiveName == request.sourceSpecText) {
        display.Beep();
        ui.ShowMessage(QStringLiteral(" The File to be ARCHIVED") + CrLf + QStringLiteral("and Archive Name ARE the SAME"),
                       StyleOk + StyleExclamation, QStringLiteral("BAD FILENAME OR ARCHIVE NAME"));
        return Stop();
    }
    const int dot = request.archiveName.indexOf(QLatin1Char('.'));
    session.ArchiveBase = dot < 0 ? request.archiveName : request.archiveName.left(dot);

    // The route: a pattern, or the selected entries in runs of at most 1,000 names.
    bool patternRoute = request.byExtension;
    QString sourcePattern = request.sourcePattern;
    QStringList selected;
    if (!patternRoute) {
        for (int row : request.selectedRows) {
            if (row >= 0 && row < request.listEntries.size())
                selected.append(request.listEntries.at(row));
        }
        if (selected.isEmpty()) {
            ui.ShowMessage(ResString(151), StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
            return Stop();
        }
        if (selected.size() == request.listEntries.size()) {
            patternRoute = true;
            sourcePattern.clear();
        }
    }
    const SourceLayout layout = LayoutFor(request.sourcePath, request.includeDir, request.includePath, !patternRoute);

    ArchiveCommand command;
    command.attributes = AttributeSwitches(request.recurse);
    command.volumeSwitch = session.VolumeSwitch;
    command.workSwitch = workSwitch;
    command.archivePath = ArchivePathForArj(archive, layout.workDir);
    command.prefix = layout.prefix;
    command.password = session.Password;

    QList<QStringList> runs;
    if (patternRoute) {
        runs.append(PatternsOf(sourcePattern));
    } else {
        runs = SplitIntoRuns(selected);
    }
    // Every run's command file is checked before the first arj starts: a job that cannot
    // be written whole does not start at all.
    for (const QStringList &names : std::as_const(runs)) {
        QString tooLong;
        if (CommandFileText(command, names, &tooLong).isEmpty()) {
            ui.ShowMessage(QStringLiteral(" This path is too long for the archiver: ") + CrLf + tooLong,
                           StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
            return Stop();
        }
    }

    const QString caption = QStringLiteral("  Files to Archive ") + session.ArchiveBase.toUpper()
                            + request.archiveExt.toUpper() + QStringLiteral("  ") + QStringLiteral("  Adding:  ");
    FolderTurn turn;
    if (!turn.Take(dest)) {
        EndCancelledJob(session.CancelRequested, tempDir, commandFile);
        return ArchiveJobResult::Cancelled;
    }
    // arj's temporary archive stands beside the archive, or in the job's folder.
    ArjTempGuard arjTemp;
    if (!removable)
        arjTemp = {dest, ArjTempFilesIn(dest)};
    session.SelectedNames.clear();
    for (const QStringList &names : std::as_const(runs)) {
        if (!WriteCommandFile(commandFile, CommandFileText(command, names))) {
            display.Beep();
            ui.ShowMessage(ResString(116), StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
            return Stop();
        }
        if (session.CancelRequested) {
            EndCancelledJob(session.CancelRequested, tempDir, commandFile);
            return ArchiveJobResult::Cancelled;
        }
        if (!patternRoute) {
            for (const QString &name : names)
                session.SelectedNames += QLatin1Char(' ') + layout.prefix + name;
            session.SelectedNames += QLatin1Char(' ');
        }
        display.ShowProgress(caption);
        ui.SetStatus(caption);
        SetJobOutputHandler([&ui, &caption](const QString &line) { ui.SetStatus(caption + NameInLine(line)); });
        if (!WriteJobBatch(JobVariant::Archive, tempDir) || !StartJob(commandFile, layout.workDir, tempDir)) {
            SetJobOutputHandler(nullptr);
            ui.ShowMessage(QStringLiteral("File not found") + CrLf + tempDir + kJobBatchName + CrLf
                               + ResString(127),
                           StyleOk + StyleExclamation, ResString(TitleMessage));
            return Stop();
        }
        const JobWait wait = WaitForJob(JobVariant::Archive, commandFile, tempDir);
        SetJobOutputHandler(nullptr);
        if (wait == JobWait::Cancelled)
            return ArchiveJobResult::Cancelled;
        // A failed run ends the job with its own message; later runs would hide it.
        if (!JobSucceeded(ReadJobResult()))
            break;
    }
    QFile::remove(commandFile);
    // A finished archive took the place of arj's temporary one: nothing of ours is left.
    arjTemp.armed = !JobSucceeded(ReadJobResult());
    return FinishArchiveJob(request, tempDir, removable);
}
