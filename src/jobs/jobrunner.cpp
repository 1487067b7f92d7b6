#include "jobs/jobrunner.h"
#include "app/session.h"
#include "extract/tempfiles.h"
#include "jobs/jobui.h"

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

// The grace a stopped arj gets to leave on its own before it is killed.
constexpr int kTerminateGraceMs = 2000;
constexpr int kTailLines = 20;

struct Runner {
    std::unique_ptr<QProcess> process;
    std::function<void(const QString &)> handler;
    QByteArray pending;       // output not yet ended by a line feed
    QStringList tail;
    QString lastReported;
    qint64 pid = 0;           // the batch, leader of the job's process group
    int exitStatus = -1;
    bool stopped = false;     // Cancel ended the processes
    bool stopping = false;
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

void Report(Runner &runner, const QString &line)
{
    if (!runner.handler || !IsFileLine(line) || line == runner.lastReported)
        return;
    runner.lastReported = line;
    runner.handler(line);
}

void ReadOutput()
{
    Runner &runner = TheRunner();
    if (!runner.process)
        return;
    runner.pending += runner.process->readAll();
    int end;
    while ((end = runner.pending.indexOf('\n')) >= 0) {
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
}

// The batch leads its own process group, which holds every arj it started.
void SignalJob(int signal)
{
    const qint64 pid = TheRunner().pid;
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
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

QByteArray JobBatchText(JobVariant variant, const QString &arjDir)
{
    const QStringList messages = LadderMessages(variant);
    const int top = messages.size() - 1;
    const QString result = ShellQuote(arjDir + kJobResultName);
    QString text;
    text += QStringLiteral("#!/bin/sh\n");
    // "-+" after the command file: ARJ_SW and arj's configuration cannot change the job.
    text += ShellQuote(arjDir + QStringLiteral("arj")) + QStringLiteral(" \"$1\" -+\n");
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

bool WriteJobBatch(JobVariant variant)
{
    const QString arjDir = Session().ArjDir;
    QFile batch(arjDir + kJobBatchName);
    if (!batch.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = JobBatchText(variant, arjDir);
    return batch.write(text) == text.size();
}

bool StartJob(const QString &commandFile, const QString &workDir)
{
    Runner &runner = TheRunner();
    runner.process = std::make_unique<QProcess>();
    runner.pending.clear();
    runner.tail.clear();
    runner.lastReported.clear();
    runner.exitStatus = -1;
    runner.stopped = false;
    QProcess &process = *runner.process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({Session().ArjDir + kJobBatchName, QStringLiteral("@") + commandFile});
    process.setWorkingDirectory(workDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    QObject::connect(&process, &QProcess::readyRead, &process, [] { ReadOutput(); });
    process.start();
    if (!process.waitForStarted(10000)) {
        runner.process.reset();
        runner.pid = 0;
        return false;
    }
    runner.pid = process.processId();
    return true;
}

void SetJobOutputHandler(std::function<void(const QString &line)> handler)
{
    TheRunner().handler = std::move(handler);
}

JobWait WaitForJob(JobVariant, const QString &commandFile, const QString &workDir)
{
    Runner &runner = TheRunner();
    SessionState &session = Session();
    while (runner.process && runner.process->state() != QProcess::NotRunning) {
        if (session.CancelRequested) {
            CancelJob();
            RemoveJobFiles();
            EndJob(session.CancelRequested, workDir, commandFile);
            return JobWait::Cancelled;
        }
        CurrentJobUi().ProcessEvents();
        if (runner.stopped || !runner.process)
            break;
        runner.process->waitForFinished(20);
    }
    if (!runner.process)
        return JobWait::Cancelled;
    ReadOutput();
    if (runner.stopped) {
        // Cancel has reported itself already; what is left is the job's files.
        if (!commandFile.isEmpty())
            QFile::remove(commandFile);
        DeleteArjWorkFiles(workDir);
        RemoveJobFiles();
        bool reported = false;
        EndJob(reported, workDir, commandFile);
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
    QFile result(Session().ArjDir + kJobResultName);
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
    const QString arjDir = Session().ArjDir;
    QFile::remove(arjDir + kJobBatchName);
    QFile::remove(arjDir + QStringLiteral("JAR32.bat"));
    QFile::remove(arjDir + kJobResultName);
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
    // An arj left behind by a batch that ended first still belongs to the group.
    SignalJob(SIGKILL);
    runner.pid = 0;
    runner.stopping = false;
}
