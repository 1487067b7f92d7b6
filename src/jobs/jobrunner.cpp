#include "jobs/jobrunner.h"
#include "jobs/tempfiles.h"
#include "jobs/jobfolder.h"
#include "jobs/jobhost.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

const QString kJobBatchName = QStringLiteral("ARJ32.bat");
const QString kJobResultName = QStringLiteral("~ZV1998.TXT");
const QString kNoErrors = QStringLiteral("No Errors ");

namespace {
// Ladder texts, highest level first; the archive ladder starts at 8, the extract ladder at 9.
const char *const kArchiveLadder[] = {
    "Not enough available memory ",
    "User error (Bad Parameters) ",
    "Can not open File or Archive!! Excess denied ",
    "The Disk is Full or Write Error ",
    "'Arj-SECURITY' error, attempt to update a Security Archive ",
    "Header or File 'CRC' error ",
    "'Fatal Error' Archive is Password protected ",
    "'Warning' specified file(s) not found ",
    "No Errors ",
};
const char *const kExtractLadder[] = {
    "This is NO 'Arj' Archive ",
    "Not enough available memory ",
    "User error (Bad Parameters) ",
    "Can not open the Archive!! ",
    "The Disk is Full or Write Error ",
    "'Arj32-SECURITY' error, attempt to update a Security Archive ",
    "Header/File 'CRC' error or Archive is Password protected ",
    "'Fatal Error' Archive is Password protected ",
    "'Warning' Archive is Password protected or specified file(s) not found ",
    "No Errors ",
};

// The extract ladder's level of "Header/File 'CRC' error or Archive is Password protected".
constexpr int kCrcErrorLevel = 3;

// The grace a stopped arj gets to leave on its own before it is killed.
constexpr int kTerminateGraceMs = 2000;
constexpr int kTailLines = 20;
// arj's output of the running job, in the job's folder.
const QString kOutputName = QStringLiteral("arj.out");
int gStallLimitMs = 120 * 1000;

struct Runner {
    std::unique_ptr<QProcess> process;
    // arj's output goes to an owner-only temporary file, read as it grows: a pipe would
    // wake this process for each of arj's many small writes and slow arj down by half.
    QString outputPath;
    std::unique_ptr<QFile> output;
    std::function<void(const QString &)> handler;
    QByteArray pending;       // output not yet ended by a line feed
    QStringList tail;
    QString lastReported;
    QString jobDir;           // the folder of the job: batch, result, output
    qint64 pid = 0;           // the batch, leader of the job's process group
    int exitStatus = -1;
    bool stopped = false;     // Cancel ended the processes
    bool stopping = false;
    bool stalled = false;     // stopped for making no progress
    bool wrongPassword = false; // stopped because arj refused the password for `refused`
    QString refused;            // the file arj refused the password for
    QString current;          // the last file arj named
};

Runner &TheRunner()
{
    static Runner runner;
    return runner;
}

// A text in single quotes for /bin/sh.
QString ShellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The text of an output line as a terminal would end up showing it: arj redraws its
// percentage with backspaces after the file name, so the name ends at the first one.
QString CleanLine(const QByteArray &bytes)
{
    QByteArray line = bytes;
    const int backspace = line.indexOf('\b');
    if (backspace >= 0)
        line.truncate(backspace);
    const int cr = line.lastIndexOf('\r');
    if (cr >= 0)
        line = line.mid(cr + 1);
    QString text = QString::fromLocal8Bit(line);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

bool IsFileLine(const QString &line)
{
    static const QRegularExpression verbs(
        QStringLiteral("^(Adding|Replacing|Extracting|Testing|Skipping|Deleting|Freshening|Updating) "));
    return verbs.match(line).hasMatch();
}

// arj answers a garbled file it cannot decode with "Bad file data or bad password" (after a
// pause of two seconds, for every such file). Said before any of the file's data came out
// (its percentage still at 0%), the data did not decode from their first bytes: the key is
// wrong, and it is the same for every garbled file, so the run is stopped there instead of
// waiting two seconds for each of them. Said later, the data are damaged and arj goes on.
bool PasswordRefused(const QByteArray &line)
{
    const int at = line.indexOf("bad password");
    if (at < 0)
        return false;
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    QRegularExpressionMatchIterator shown = percent.globalMatch(QString::fromLatin1(line.left(at)));
    while (shown.hasNext()) {
        if (shown.next().captured(1).toInt() != 0)
            return false;
    }
    return true;
}

// The file a line of arj names: after its verb, up to the first double blank.
QString FileOfLine(const QString &line)
{
    return line.section(QLatin1Char(' '), 1).trimmed().section(QStringLiteral("  "), 0, 0);
}

// The first refusal of the password ends the run; its file is kept for the message.
void NotePasswordRefused(Runner &runner, const QByteArray &line)
{
    if (runner.wrongPassword || !PasswordRefused(line))
        return;
    runner.wrongPassword = true;
    runner.refused = FileOfLine(CleanLine(line));
}

void Report(Runner &runner, const QString &line)
{
    if (!IsFileLine(line) || line == runner.lastReported)
        return;
    runner.lastReported = line;
    runner.current = line;
    if (runner.handler)
        runner.handler(line);
}

void ReadOutput()
{
    Runner &runner = TheRunner();
    if (!runner.output)
        return;
    runner.pending += runner.output->readAll();
    int end;
    while ((end = runner.pending.indexOf('\n')) >= 0) {
        NotePasswordRefused(runner, runner.pending.left(end));
        const QString line = CleanLine(runner.pending.left(end));
        runner.pending.remove(0, end + 1);
        Report(runner, line);
        if (!line.isEmpty()) {
            runner.tail.append(line);
            if (runner.tail.size() > kTailLines)
                runner.tail.removeFirst();
        }
    }
    // The file being handled shows before its line ends.
    Report(runner, CleanLine(runner.pending));
    NotePasswordRefused(runner, runner.pending);
}

// The batch leads its own process group, which holds every arj it started.
void SignalJob(int signal)
{
    const qint64 pid = TheRunner().pid;
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}
void CloseOutput()
{
    Runner &runner = TheRunner();
    runner.output.reset();
    if (!runner.outputPath.isEmpty())
        QFile::remove(runner.outputPath);
    runner.outputPath.clear();
    if (runner.pid > 0)
        ForgetChild(runner.pid);
}
} // namespace

QStringList LadderMessages(JobVariant variant)
{
    QStringList messages;
    if (variant == JobVariant::Archive) {
        for (const char *text : kArchiveLadder)
            messages.append(QString::fromLatin1(text));
    } else {
        for (const char *text : kExtractLadder)
            messages.append(QString::fromLatin1(text));
    }
    return messages;
}

QString LadderMessage(JobVariant variant, int code)
{
    const QStringList messages = LadderMessages(variant);
    const int top = messages.size() - 1;
    const int level = qBound(0, code, top);
    return messages.at(top - level);
}

QByteArray JobBatchText(JobVariant variant, const QString &arjDir, const QString &jobDir)
{
    const QStringList messages = LadderMessages(variant);
    const int top = messages.size() - 1;
    const QString result = ShellQuote(jobDir + kJobResultName);
    QString text;
    text += QStringLiteral("#!/bin/sh\n");
    // A stop reaches the whole group: the batch outlives arj, whose death signal would
    // otherwise kill arj before it has removed its temporary archive.
    text += QStringLiteral("trap : TERM INT HUP\n");
    // "-+" after the command file: ARJ_SW and arj's configuration cannot change the job.
    // arj dies with the batch, and the batch with Zarvel, however Zarvel ends.
    text += QStringLiteral("setpriv --pdeathsig KILL ") + ShellQuote(arjDir + QStringLiteral("arj"))
            + QStringLiteral(" \"$1\" -+\n");
    text += QStringLiteral("level=$?\n");
    for (int level = top; level >= 0; --level) {
        text += level == top ? QStringLiteral("if") : QStringLiteral("elif");
        text += QStringLiteral(" [ $level -ge %1 ]; then\n").arg(level);
        // The message, one blank, carriage return and line feed.
        text += QStringLiteral("    printf '%s\\r\\n' \"") + messages.at(top - level) + QStringLiteral("\" > ")
                + result + QLatin1Char('\n');
    }
    text += QStringLiteral("fi\n");
    text += QStringLiteral("exit $level\n");
    return text.toLocal8Bit();
}

bool WriteJobBatch(JobVariant variant, const QString &arjDir, const QString &jobDir)
{
    if (jobDir.isEmpty())
        return false;
    // The job's own folder: nobody else can have put anything at this name.
    QFile batch(jobDir + kJobBatchName);
    if (!batch.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = JobBatchText(variant, arjDir, jobDir);
    return batch.write(text) == text.size() && batch.flush();
}

bool StartJob(const QString &commandFile, const QString &workDir, const QString &jobDir)
{
    Runner &runner = TheRunner();
    CloseOutput();
    runner.process = std::make_unique<QProcess>();
    runner.pending.clear();
    runner.tail.clear();
    runner.lastReported.clear();
    runner.current.clear();
    runner.exitStatus = -1;
    runner.stopped = false;
    runner.stalled = false;
    runner.wrongPassword = false;
    runner.refused.clear();
    runner.pid = 0;
    runner.jobDir = jobDir;
    if (jobDir.isEmpty())
        return false;
    // A result left by an earlier run of the same job is never read as this run's.
    QFile::remove(jobDir + kJobResultName);
    runner.outputPath = jobDir + kOutputName;
    QFile(runner.outputPath).open(QIODevice::WriteOnly | QIODevice::Truncate);
    runner.output = std::make_unique<QFile>(runner.outputPath);
    if (!runner.output->open(QIODevice::ReadOnly)) {
        CloseOutput();
        return false;
    }
    QProcess &process = *runner.process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({jobDir + kJobBatchName, QStringLiteral("@") + commandFile});
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(runner.outputPath, QIODevice::Truncate);
    PrepareChild(process);
    process.start();
    if (!process.waitForStarted(10000)) {
        runner.process.reset();
        CloseOutput();
        return false;
    }
    runner.pid = process.processId();
    RegisterChild(runner.pid);
    return true;
}

void SetJobOutputHandler(std::function<void(const QString &line)> handler)
{
    TheRunner().handler = std::move(handler);
}

JobWait WaitForJob(const JobContext &context, const QString &commandFile, const QString &workDir)
{
    Runner &runner = TheRunner();
    qint64 lastSize = -1;
    QDeadlineTimer stall(gStallLimitMs);
    while (runner.process && runner.process->state() != QProcess::NotRunning) {
        if (runner.wrongPassword) {
            CancelJob();
            runner.stopped = false;
            break;
        }
        // arj redraws its percentage as it works; output that stands still that long means
        // arj is stuck (it loops without a word on some names).
        if (const qint64 size = runner.output ? runner.output->size() : 0; size != lastSize) {
            lastSize = size;
            stall.setRemainingTime(gStallLimitMs);
        } else if (stall.hasExpired()) {
            CancelJob();
            runner.stopped = false;
            runner.stalled = true;
            break;
        }
        if (context.cancelRequested) {
            CancelJob();
            CloseOutput();
            RemoveJobFiles();
            EndCancelledJob(context, workDir, commandFile);
            return JobWait::Cancelled;
        }
        context.host.ProcessEvents();
        if (runner.stopped || !runner.process)
            break;
        runner.process->waitForFinished(20);
        ReadOutput();
    }
    if (!runner.process)
        return JobWait::Cancelled;
    ReadOutput();
    CloseOutput();
    if (runner.stalled || runner.wrongPassword) {
        runner.exitStatus = -1;
        runner.pid = 0;
        return JobWait::Finished;
    }
    if (runner.stopped) {
        // Cancel has reported itself already; what is left is the job's files.
        if (!commandFile.isEmpty())
            QFile::remove(commandFile);
        DeleteArjWorkFiles(workDir);
        RemoveJobFiles();
        EndJob(context.host);
        runner.exitStatus = -1;
        return JobWait::Cancelled;
    }
    if (runner.process->exitStatus() == QProcess::NormalExit)
        runner.exitStatus = runner.process->exitCode();
    else
        runner.exitStatus = -1;
    runner.pid = 0;
    return JobWait::Finished;
}

QString ReadJobResult()
{
    Runner &runner = TheRunner();
    if (runner.jobDir.isEmpty())
        return QString();
    if (runner.stalled)
        return QStringLiteral("The archiver made no progress and was stopped") +
               (runner.current.isEmpty() ? QString() : QStringLiteral(" at: ") + runner.current) +
               QLatin1Char(' ');
    if (runner.wrongPassword)
        return LadderMessage(JobVariant::Extract, kCrcErrorLevel).trimmed()
               + QStringLiteral(": the password entered is wrong; \"%1\" does not unpack with it. ")
                     .arg(runner.refused);
    QFile result(runner.jobDir + kJobResultName);
    if (!result.open(QIODevice::ReadOnly))
        return QString();
    QByteArray line = result.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

int JobExitStatus()
{
    return TheRunner().exitStatus;
}

QString JobOutputTail()
{
    return TheRunner().tail.join(QLatin1Char('\n'));
}

bool JobSucceeded(const QString &resultLine)
{
    return resultLine == kNoErrors && JobExitStatus() == 0;
}

void RemoveJobFiles()
{
    const QString jobDir = TheRunner().jobDir;
    if (jobDir.isEmpty())
        return;
    QFile::remove(jobDir + kJobBatchName);
    QFile::remove(jobDir + kJobResultName);
}

void SetJobStallLimit(int ms)
{
    gStallLimitMs = ms;
}

bool JobRunning()
{
    Runner &runner = TheRunner();
    return runner.process && runner.process->state() != QProcess::NotRunning;
}

void CancelJob()
{
    Runner &runner = TheRunner();
    if (!JobRunning() || runner.stopping)
        return;
    runner.stopping = true;
    runner.stopped = true;
    SignalJob(SIGTERM);
    QDeadlineTimer grace(kTerminateGraceMs);
    while (JobRunning() && !grace.hasExpired())
        runner.process->waitForFinished(50);
    if (JobRunning()) {
        SignalJob(SIGKILL);
        runner.process->waitForFinished(5000);
    }
    // An arj left behind by a batch that ended first still belongs to the group. Its files
    // (the temporary archive among them) are closed only once it has gone.
    SignalJob(SIGKILL);
    WaitForGroupEnd(runner.pid, 5000);
    runner.pid = 0;
    runner.stopping = false;
}
