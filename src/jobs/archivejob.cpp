#include "jobs/archivejob.h"
#include "jobs/tempfiles.h"
#include "jobs/archivecommand.h"
#include "jobs/archiveexists.h"
#include "jobs/diskplan.h"
#include "jobs/jobfolder.h"
#include "jobs/jobhost.h"
#include "jobs/jobrunner.h"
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
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// arj's exit code for a file or archive it cannot open.
constexpr int kArchiveCannotOpen = 6;

// The application's title for the result line.
const QString kAppTitle = QStringLiteral("Zarvel32");
const QString kProbeName = QStringLiteral("Test.ABC");

ArchiveJobResult Stop(JobHost &host)
{
    EndJob(host);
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
    QString watched; // the name arj will take, removed should Zarvel be stopped or killed
    ArjTempGuard() = default;
    ArjTempGuard(const QString &folder) : dir(folder), before(ArjTempFilesIn(folder))
    {
        // arj takes the first free "ARJTEMP.$nn"; its own jobs into this folder take turns,
        // so that is the name this job's arj will write.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        for (int n = 0; n < 100; ++n) {
            const QByteArray name = "ARJTEMP.$" + QByteArray::number(n).rightJustified(2, '0');
            struct stat st;
            if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
                watched = WatchNewFile(fd, name);
                break;
            }
        }
        ::close(fd);
    }
    ArjTempGuard(const ArjTempGuard &) = delete;
    ArjTempGuard &operator=(const ArjTempGuard &) = delete;
    ~ArjTempGuard()
    {
        if (!dir.isEmpty() && armed) {
            for (const QString &name : ArjTempFilesIn(dir)) {
                if (!before.contains(name) && !OpenedByAnyProcess(dir + name))
                    QFile::remove(dir + name);
            }
        }
        // Only now: a stop signal that comes while the files above are removed still finds
        // the name on its list.
        if (!watched.isEmpty())
            ForgetWatchedFile(watched);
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
    bool Take(const QString &folder, const JobContext &context)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return true; // arj tells what is wrong with the folder
        bool told = false;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                return true;
            if (!told) {
                context.host.SetStatus(QStringLiteral(" Waiting for another job that writes into ") + folder);
                told = true;
            }
            context.host.ProcessEvents();
            if (context.Cancelled())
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
bool ProbeDestination(const QString &dest, JobHost &host)
{
    for (;;) {
        const QString root = Drives().RootOf(dest);
        while (!Drives().IsReady(root)) {
            const QString text = CrLf + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf});
            if (host.ShowMessage(text, StyleRetryCancel + StyleExclamation, QStringLiteral("Disk Drive Message"))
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
            const QString text = QString::fromLocal8Bit(std::strerror(error)) + CrLf + dest.toUpper()
                                 + QStringLiteral(" ") + ResString(124);
            if (host.ShowMessage(text, StyleOkCancel + StyleExclamation, ResString(TitleDiskError)) != AnswerOk)
                return false;
            continue;
        }
        if (error == ENOENT) {
            host.ShowMessage(QString::fromLocal8Bit(std::strerror(error)) + CrLf + ResString(127),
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

// Why nothing can be made in the folder `dest`, as the system says it; empty when a folder
// can be made there (the archiver's "cannot open" then concerns a source file). The trial
// folder is known to the clean-up from its making, as every job folder is.
QString WhyFolderRefuses(const QString &dest)
{
    QString reason;
    const QString trial = MakePrivateFolder(dest, QStringLiteral("~zvtry"), &reason);
    if (trial.isEmpty())
        return reason;
    RemoveTree(trial);
    return QString();
}

ArchiveJobResult FinishArchiveJob(const ArchiveJobRequest &request, const QString &dest, const QString &tempDir,
                                  bool removable, JobHost &host, ArchiveJobOutcome &outcome)
{
    host.ShowFinished();
    const QString line = ReadJobResult();
    // Only a finished archive is copied over the destination's.
    if (JobSucceeded(line) && !CopyWorkArchive(tempDir, dest, request.archiveName, host))
        return ArchiveJobResult::Stopped;

    if (!JobSucceeded(line)) {
        // No line, or a success line from a run that did not end well: the exit status tells.
        QString shown = line;
        if (shown.isEmpty() || shown == kNoErrors)
            shown = LadderMessage(JobVariant::Archive, JobExitStatus() < 0 ? 8 : JobExitStatus());
        if (JobExitStatus() > 128 || JobExitStatus() < 0)
            shown += CrLf + QStringLiteral("arj ended without finishing the archive.");
        // The ladder's "cannot open" says neither where nor why: the folder and the system's
        // reason, when the folder is what refused.
        if (shown.trimmed() == LadderMessage(JobVariant::Archive, kArchiveCannotOpen).trimmed()) {
            if (const QString reason = WhyFolderRefuses(dest); !reason.isEmpty())
                shown += CrLf + QStringLiteral(" The archive cannot be written into ") + EscapedName(dest) + CrLf
                         + QLatin1Char(' ') + reason + QLatin1Char(' ');
        }
        host.ShowMessage(shown, StyleInformation + StyleOk, kAppTitle);
        RemoveJobFiles();
        Stop(host);
        return ArchiveJobResult::Failed;
    }

    SummaryInput summary;
    summary.destPath = dest;
    summary.archiveName = request.archiveName;
    summary.archiveBase = outcome.archiveBase;
    summary.archiveExt = request.archiveExt;
    summary.multiVolume = request.multiVolume;
    summary.selfExtracting = request.selfExtracting;
    summary.sizeText = VolumeSizeFor(request.volume, request.customValue).sizeText;
    summary.removable = removable;
    bool hasLength = false;
    outcome.completionText = CompletionText(summary, request.previousCompletion, host, &hasLength);
    if (hasLength)
        host.HideStatus();
    host.ClearBusy();
    host.Beep();
    host.ShowMessage(outcome.completionText, StyleInformation + StyleOk, ResString(TitleMessage));
    RemoveJobFiles();
    EndJob(host);
    return ArchiveJobResult::Done;
}

// The archive-exists question for `archive`: false when the job is not to go on.
bool AcceptExistingArchive(const ArchiveJobRequest &request, const QString &archive, JobHost &host,
                           ArchiveJobOutcome &outcome)
{
    if (!QFileInfo::exists(archive))
        return true;
    host.Beep();
    host.ProcessEvents();
    const ExistsChoice choice = host.AskArchiveExists(archive);
    ApplyExistsChoice(choice, archive, request.multiVolume, request.selfExtracting && request.sfxPresent,
                      outcome.existsProceed);
    if (choice == ExistsChoice::ReName)
        outcome.selectedNames = QString();
    return outcome.existsProceed;
}

// What arj is to be run with: the route (a pattern, or the selected entries in runs of at
// most 1,000 names), the working folder and prefix, and the switches.
struct ArchivePlan {
    bool patternRoute = false;
    SourceLayout layout;
    ArchiveCommand command;
    QList<QStringList> runs;
};

// Plans the runs; false (the user told) when nothing is selected or a command file could
// not be written whole: such a job does not start at all.
bool PlanArchiveRuns(const ArchiveJobRequest &request, const QString &archive, const QString &volumeSwitch,
                     const QString &workSwitch, JobHost &host, ArchivePlan &plan)
{
    plan.patternRoute = request.byExtension;
    QString sourcePattern = request.sourcePattern;
    QStringList selected;
    if (!plan.patternRoute) {
        for (int row : request.selectedRows) {
            if (row >= 0 && row < request.listEntries.size())
                selected.append(request.listEntries.at(row));
        }
        if (selected.isEmpty()) {
            host.ShowMessage(ResString(151), StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
            return false;
        }
        if (selected.size() == request.listEntries.size()) {
            plan.patternRoute = true;
            sourcePattern.clear();
        }
    }
    plan.layout = LayoutFor(request.sourcePath, request.includeDir, request.includePath, !plan.patternRoute);

    ArchiveCommand &command = plan.command;
    command.attributes = AttributeSwitches(request.recurse);
    command.volumeSwitch = volumeSwitch;
    command.workSwitch = workSwitch;
    command.archivePath = ArchivePathForArj(archive, plan.layout.workDir);
    command.prefix = plan.layout.prefix;
    command.password = request.password;

    if (plan.patternRoute)
        plan.runs.append(PatternsOf(sourcePattern));
    else
        plan.runs = SplitIntoRuns(selected);
    for (const QStringList &names : std::as_const(plan.runs)) {
        QString refusal;
        if (CommandFileText(command, names, &refusal, !plan.patternRoute).isEmpty()) {
            host.ShowMessage(refusal, StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
            return false;
        }
    }
    return true;
}

// Runs arj once for each run of the plan, in the job's folder `tempDir`, while no other job
// writes into `dest`; then the finish. A failed run ends the job with its own message.
ArchiveJobResult RunArchivePlan(const ArchiveJobRequest &request, const ArchivePlan &plan, const QString &dest,
                                const QString &tempDir, const QString &commandFile, bool removable,
                                const JobContext &context, ArchiveJobOutcome &outcome)
{
    JobHost &host = context.host;
    // A password stays set from one job to the next: the status line says when it is used.
    const QString caption = QStringLiteral("  Files to Archive ") + outcome.archiveBase.toUpper()
                            + request.archiveExt.toUpper()
                            + (request.password.isEmpty() ? QString() : QStringLiteral(" with password"))
                            + QStringLiteral("  ") + QStringLiteral("  Adding:  ");
    FolderTurn turn;
    if (!turn.Take(dest, context)) {
        EndCancelledJob(context, tempDir, commandFile);
        return ArchiveJobResult::Cancelled;
    }
    // arj's temporary archive stands beside the archive, or in the job's folder.
    std::optional<ArjTempGuard> arjTemp;
    if (!removable)
        arjTemp.emplace(dest);
    QString &selectedNames = outcome.selectedNames.emplace();
    for (const QStringList &names : std::as_const(plan.runs)) {
        if (!WriteCommandFile(commandFile, CommandFileText(plan.command, names, nullptr, !plan.patternRoute))) {
            host.Beep();
            host.ShowMessage(ResString(116), StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
            return Stop(host);
        }
        if (context.Cancelled()) {
            EndCancelledJob(context, tempDir, commandFile);
            return ArchiveJobResult::Cancelled;
        }
        if (!plan.patternRoute) {
            for (const QString &name : names)
                selectedNames += QLatin1Char(' ') + plan.layout.prefix + name;
            selectedNames += QLatin1Char(' ');
        }
        host.ShowProgress(caption);
        host.SetStatus(caption);
        SetJobOutputHandler([&host, &caption](const QString &line) { host.SetStatus(caption + NameInLine(line)); });
        if (!WriteJobBatch(JobVariant::Archive, context.arjDir, tempDir)
            || !StartJob(commandFile, plan.layout.workDir, tempDir)) {
            SetJobOutputHandler(nullptr);
            host.ShowMessage(QStringLiteral("File not found") + CrLf + tempDir + kJobBatchName + CrLf + ResString(127),
                             StyleOk + StyleExclamation, ResString(TitleMessage));
            return Stop(host);
        }
        const JobWait wait = WaitForJob(context, commandFile, tempDir);
        SetJobOutputHandler(nullptr);
        if (wait == JobWait::Cancelled)
            return ArchiveJobResult::Cancelled;
        // Later runs would hide a failed run's message.
        if (!JobSucceeded(ReadJobResult()))
            break;
    }
    QFile::remove(commandFile);
    // A finished archive took the place of arj's temporary one: nothing of ours is left.
    if (arjTemp)
        arjTemp->armed = !JobSucceeded(ReadJobResult());
    return FinishArchiveJob(request, dest, tempDir, removable, host, outcome);
}

ArchiveJobResult RunArchiveJobSteps(const ArchiveJobRequest &request, const JobContext &context,
                                    ArchiveJobOutcome &outcome)
{
    JobHost &host = context.host;
    host.ShowBusyPicture();
    const QString dest = WithBackslash(request.destination);
    const bool removable = DriveTypeOf(dest) == DriveRemovable;
    if (removable && !ProbeDestination(dest, host))
        return Stop(host);
    const QString archive = dest + request.archiveName;
    if (!AcceptExistingArchive(request, archive, host, outcome))
        return Stop(host);

    // The command file (it may hold the password), the batch and its result live in the
    // job's own folder, which goes with the job however it ends.
    const JobFolder job(context.privateRoot);
    const QString tempDir = job.Path();
    const QString commandFile = job.NewTempFile();
    if (commandFile.isEmpty()) {
        host.Beep();
        host.ShowMessage(ResString(116), StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
        return Stop(host);
    }

    const VolumeSize volume = VolumeSizeFor(request.volume, request.customValue);
    if (request.multiVolume && removable && !PlanFreeSpace(dest, volume.minimum, host))
        return ArchiveJobResult::Stopped;
    outcome.volumeSwitch = ComposeVolumeSwitch(request.multiVolume, volume.sizeSwitch, removable, request.selfExtracting);

    host.SetBusy(true);
    if (request.archiveName == request.sourceSpecText) {
        host.Beep();
        host.ShowMessage(QStringLiteral(" The File to be ARCHIVED") + CrLf + QStringLiteral("and Archive Name ARE the SAME"),
                         StyleOk + StyleExclamation, QStringLiteral("BAD FILENAME OR ARCHIVE NAME"));
        return Stop(host);
    }
    const int dot = request.archiveName.indexOf(QLatin1Char('.'));
    outcome.archiveBase = dot < 0 ? request.archiveName : request.archiveName.left(dot);

    ArchivePlan plan;
    if (!PlanArchiveRuns(request, archive, outcome.volumeSwitch, WorkSwitch(removable, tempDir), host, plan))
        return Stop(host);
    return RunArchivePlan(request, plan, dest, tempDir, commandFile, removable, context, outcome);
}
} // namespace

ArchiveJobOutcome RunArchiveJob(const ArchiveJobRequest &request, const JobContext &context)
{
    ArchiveJobOutcome outcome;
    outcome.existsProceed = request.existsProceed;
    outcome.result = RunArchiveJobSteps(request, context, outcome);
    return outcome;
}
