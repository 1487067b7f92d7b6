// The job runner with its batch ladder, temporary files, the end of a job and Cancel,
// and the destination check.

#include "jobs/destination.h"
#include "jobs/tempfiles.h"
#include "jobs/diskplan.h"
#include "jobs/jobfolder.h"
#include "jobs/jobrunner.h"
#include "testjobhost.h"
#include "platform/drives.h"
#include "tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {
// An arj stand-in for the ladder: it exits with the number its command file holds, or
// sleeps when the file says so, or kills the batch that runs it. The ladder is the
// batch's; the program behind it only has to give every exit code.
const char kCodeArj[] = "#!/bin/sh\n"
                        "file=${1#@}\n"
                        "read code < \"$file\"\n"
                        "if [ \"$code\" = sleep ]; then sleep 60; exit 0; fi\n"
                        "if [ \"$code\" = killbatch ]; then kill -KILL $PPID; exit 0; fi\n"
                        "if [ \"$code\" -ge 128 ]; then kill -$((code - 128)) $$; fi\n"
                        "exit $code\n";

// Returns an empty array when the file cannot be opened, so a missing result file compares unequal
// to any ladder line followed by CR LF.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


} // namespace

// Each slot runs the job through the same TestJobHost. init resets that host's cancel flag and the
// HostScript queues, so one slot's boxes and answers never count in the next.
class TestJobRunner : public QObject {
    Q_OBJECT
private:
    // Folder where UseCodeArj writes the shell script named arj; the batch finds it through
    // m_host.arjDir.
    QTemporaryDir m_arjDir;
    // Shared by every slot; onEvents, cancelRequested, busyCleared and arjDir are set per slot and
    // read back after the job ends.
    TestJobHost m_host;

    // The script must be executable for the batch to start it, hence the owner execute bit. arjDir
    // ends in '/' because paths are built by plain concatenation, as in arjDir + kJobBatchName.
    void UseCodeArj()
    {
        WriteFile(m_arjDir.path() + QStringLiteral("/arj"), kCodeArj);
        QFile::setPermissions(m_arjDir.path() + QStringLiteral("/arj"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_host.arjDir = m_arjDir.path() + QLatin1Char('/');
    }
    // MakeTempFile creates an empty file and reports its folder and name apart; the content is
    // then written over it. The script reads only the first line, so "3\n" makes it exit 3.
    // Callers remove the file.
    QString CommandFile(const QByteArray &content)
    {
        QString dir, name;
        MakeTempFile(dir, name);
        WriteFile(dir + name, content);
        return dir + name;
    }

private Q_SLOTS:
    // Runs before each slot, so counts such as Shown().size() start from zero and no slot inherits
    // a raised cancel flag.
    void init()
    {
        HostScript::Clear();
        m_host.cancelRequested = false;
    }

    // Archive ladder: rungs 8 down to 0. The batch ignores TERM, INT and HUP, passes its first
    // argument ("$1", the command file) to arj, and writes the matching line to ~ZV1998.TXT in the
    // job folder.
    void batchText()
    {
        const QString archive = QString::fromLocal8Bit(
            JobBatchText(JobVariant::Archive, QStringLiteral("/opt/z/"), QStringLiteral("/tmp/~zvjobA/")));
        const QStringList lines = archive.split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), QStringLiteral("#!/bin/sh"));
        QCOMPARE(lines.at(1), QStringLiteral("trap : TERM INT HUP"));
        QCOMPARE(lines.at(2), QStringLiteral("setpriv --pdeathsig KILL '/opt/z/arj' \"$1\" -+"));
        QCOMPARE(lines.at(4), QStringLiteral("if [ $level -ge 8 ]; then"));
        QCOMPARE(lines.at(5), QStringLiteral("    printf '%s\\r\\n' \"Not enough available memory \" > '/tmp/~zvjobA/~ZV1998.TXT'"));
        // One printf per rung: nine for the archive ladder (0 to 8), ten for the extract ladder,
        // which has a ninth rung at 9.
        QCOMPARE(archive.count(QStringLiteral("printf")), 9);
        QVERIFY(archive.endsWith(QStringLiteral("elif [ $level -ge 0 ]; then\n"
                                                "    printf '%s\\r\\n' \"No Errors \" > '/tmp/~zvjobA/~ZV1998.TXT'\n"
                                                "fi\nexit $level\n")));
        const QString extract = QString::fromLocal8Bit(JobBatchText(JobVariant::Extract, QStringLiteral("/a/"), QStringLiteral("/o'q/")));
        QCOMPARE(extract.count(QStringLiteral("printf")), 10);
        // The quote inside /o'q/ is written as '\'': close the single-quoted text, add an escaped
        // quote, reopen, so the shell still sees the folder as /o'q/.
        QVERIFY(extract.contains(QStringLiteral("if [ $level -ge 9 ]; then\n    printf '%s\\r\\n' \"This is NO 'Arj' Archive \" > '/o'\\''q/~ZV1998.TXT'")));
        QVERIFY(extract.contains(QStringLiteral("\"Can not open the Archive!! \"")));
    }

    // Every exit code gives its ladder line (the top line for higher codes and signals).
    void exitCodes_data()
    {
        // variant 0 is the archive ladder, 1 the extract ladder. Codes above the top rung land on
        // it because each test is "-ge": archive 11 and 134 (the script kills itself with signal
        // 6) both give the rung 8 line.
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        const char *const archive[] = {"No Errors ", "'Warning' specified file(s) not found ",
                                       "'Fatal Error' Archive is Password protected ", "Header or File 'CRC' error ",
                                       "'Arj-SECURITY' error, attempt to update a Security Archive ",
                                       "The Disk is Full or Write Error ",
                                       "Can not open File or Archive!! Excess denied ", "User error (Bad Parameters) ",
                                       "Not enough available memory "};
        // Codes 0 to 8 index the archive table directly, so archive[3] is the CRC line.
        for (int code = 0; code <= 8; ++code)
            QTest::addRow("archive %d", code) << 0 << code << QString::fromLatin1(archive[code]);
        QTest::addRow("archive 11") << 0 << 11 << QStringLiteral("Not enough available memory ");
        QTest::addRow("archive signal") << 0 << 128 + 6 << QStringLiteral("Not enough available memory ");
        QTest::addRow("extract 1") << 1 << 1
                                   << QStringLiteral("'Warning' Archive is Password protected or specified file(s) not found ");
        QTest::addRow("extract 3") << 1 << 3 << QStringLiteral("Header/File 'CRC' error or Archive is Password protected ");
        QTest::addRow("extract 4") << 1 << 4
                                   << QStringLiteral("'Arj32-SECURITY' error, attempt to update a Security Archive ");
        QTest::addRow("extract 6") << 1 << 6 << QStringLiteral("Can not open the Archive!! ");
        QTest::addRow("extract 9") << 1 << 9 << QStringLiteral("This is NO 'Arj' Archive ");
        QTest::addRow("extract 11") << 1 << 11 << QStringLiteral("This is NO 'Arj' Archive ");
        QTest::addRow("extract 0") << 1 << 0 << QStringLiteral("No Errors ");
    }
    // Writes the batch into a fresh job folder, starts it on a command file holding the code,
    // waits, then checks the raw result file, the parsed line, the exit status and success. Only
    // code 0 succeeds.
    void exitCodes()
    {
        QFETCH(int, variant);
        QFETCH(int, code);
        QFETCH(QString, line);
        UseCodeArj();
        const JobVariant kind = variant ? JobVariant::Extract : JobVariant::Archive;
        // A fresh job folder per row; the batch and its result live only there.
        const JobFolder job;
        QVERIFY(WriteJobBatch(kind, m_host.arjDir, job.Path()));
        const QString command = CommandFile(QByteArray::number(code) + '\n');
        QVERIFY(StartJob(command, QDir::tempPath(), job.Path()));
        QCOMPARE(WaitForJob(m_host.Context(), command), JobWait::Finished);
        // The ladder writes the line with CR LF; ReadJobResult returns it without them.
        QCOMPARE(ReadAll(job.Path() + kJobResultName), line.toLatin1() + "\r\n");
        QCOMPARE(ReadJobResult(), line);
        // The signal row expects the status 134, that is 128 + 6, as the code column holds it.
        QCOMPARE(JobExitStatus(), code);
        QCOMPARE(JobSucceeded(ReadJobResult()), code == 0);
        QFile::remove(command);
        // RemoveJobFiles must take the batch out of the job folder as well.
        RemoveJobFiles();
        QVERIFY(!QFile::exists(job.Path() + kJobBatchName));
        // Nothing of the job ever stands in the archiver's folder.
        QVERIFY(!QFile::exists(m_host.arjDir + kJobBatchName));
        QVERIFY(!QFile::exists(m_host.arjDir + kJobResultName));
    }

    // A batch killed before it wrote its result leaves none: the result an earlier run of
    // the same job left is gone before the next run starts, and "No Errors" is never read.
    void killedRunReadsNoEarlierResult()
    {
        // The first run exits 0 and leaves "No Errors". The second run's script sends KILL to its
        // parent, the batch shell, so no ladder line is written; ReadJobResult must then be empty,
        // not the first run's text.
        UseCodeArj();
        const JobFolder job;
        QVERIFY(WriteJobBatch(JobVariant::Extract, m_host.arjDir, job.Path()));
        const QString first = CommandFile("0\n");
        QVERIFY(StartJob(first, QDir::tempPath(), job.Path()));
        QCOMPARE(WaitForJob(m_host.Context(), first), JobWait::Finished);
        QCOMPARE(ReadJobResult(), kNoErrors);
        const QString killed = CommandFile("killbatch\n");
        QVERIFY(StartJob(killed, QDir::tempPath(), job.Path()));
        QCOMPARE(WaitForJob(m_host.Context(), killed), JobWait::Finished);
        QCOMPARE(ReadJobResult(), QString());
        QVERIFY(!JobSucceeded(ReadJobResult()));
        QFile::remove(first);
        QFile::remove(killed);
        RemoveJobFiles();
    }

    void missingResultIsFailure()
    {
        // No script and no result file here: reading a result that does not exist gives an empty
        // string, which is a failure.
        m_host.arjDir = m_arjDir.path() + QLatin1Char('/');
        QFile::remove(m_host.arjDir + kJobResultName);
        QCOMPARE(ReadJobResult(), QString());
        QVERIFY(!JobSucceeded(QString()));
        // The ladder's line ends in a blank; the same words without it are not taken as success.
        QVERIFY(!JobSucceeded(QStringLiteral("No Errors")));
    }

    // The real arj on a file that is no archive: 9, the top of the extract ladder.
    void realArjNotAnArchive()
    {
        // Needs the arj program; a link named arj in the temporary folder lets the batch start it
        // from arjDir, with the junk file in the working folder.
        REQUIRE_TOOL("arj");
        QTemporaryDir dir;
        m_host.arjDir = dir.path() + QLatin1Char('/');
        QFile::link(QStandardPaths::findExecutable(QStringLiteral("arj")), dir.path() + QStringLiteral("/arj"));
        WriteFile(dir.path() + QStringLiteral("/junk.arj"), "no archive\n");
        const JobFolder job;
        QVERIFY(WriteJobBatch(JobVariant::Extract, m_host.arjDir, job.Path()));
        const QString command = CommandFile("t\njunk.arj\n");
        QVERIFY(StartJob(command, dir.path(), job.Path()));
        QCOMPARE(WaitForJob(m_host.Context(), command), JobWait::Finished);
        QCOMPARE(ReadJobResult(), QStringLiteral("This is NO 'Arj' Archive "));
        QCOMPARE(JobExitStatus(), 9);
        QFile::remove(command);
    }

    // Cancel during a job ends the batch and its arj, reports it and deletes the job's files.
    void cancelDuringJob_data()
    {
        // false: the hook only raises cancelRequested, and WaitForJob must notice it. true: the
        // hook itself calls CancelJob and EndCancelledJob, as the Cancel button does.
        QTest::addColumn<bool>("button");
        QTest::addRow("CancelRequested raised") << false;
        QTest::addRow("Cancel stops the processes") << true;
    }
    void cancelDuringJob()
    {
        QFETCH(bool, button);
        UseCodeArj();
        const JobFolder job;
        QVERIFY(WriteJobBatch(JobVariant::Archive, m_host.arjDir, job.Path()));
        const QString command = CommandFile("sleep\n");
        QTemporaryDir work;
        // A partial temporary file in the working folder; passing that folder to WaitForJob must
        // get it deleted on Cancel.
        WriteFile(work.path() + QStringLiteral("/ARJTEMP.$01"), "half");
        QVERIFY(StartJob(command, work.path(), job.Path()));
        qint64 group = 0;
        int turns = 0;
        // Called from WaitForJob's event handling. On the 20th call it records whether a process
        // still names the command file, proving the job was live when cancelled.
        m_host.onEvents = [&] {
            if (++turns != 20)
                return;
            group = ProcessesNaming(command.toLocal8Bit()) > 0 ? 1 : 0;
            if (button) {
                m_host.cancelRequested = true;
                CancelJob();
                EndCancelledJob(m_host.Context(), QString(), QString());
            } else {
                m_host.cancelRequested = true;
            }
        };
        // The third argument ends in '/' because the folder is joined directly to file names.
        QCOMPARE(WaitForJob(m_host.Context(), command, work.path() + QLatin1Char('/')), JobWait::Cancelled);
        m_host.onEvents = nullptr;
        QCOMPARE(group, qint64(1));
        QVERIFY(!JobRunning());
        // A process killed a moment ago may take a moment to leave.
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesNaming(command.toLocal8Bit()), 0, 5000);
        QVERIFY(!QFile::exists(command));
        QVERIFY(!QFile::exists(work.path() + QStringLiteral("/ARJTEMP.$01")));
        // Cancel ends with the flag lowered and a single box, text 149.
        QVERIFY(!m_host.cancelRequested);
        const QList<ShownBox> shown = HostScript::Shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, ResString(149));
    }

    // An arj that prints nothing for the stall limit is stopped, and the result says so.
    void stalledJobIsStopped()
    {
        UseCodeArj();
        const JobFolder job;
        QVERIFY(WriteJobBatch(JobVariant::Extract, m_host.arjDir, job.Path()));
        const QString command = CommandFile("sleep\n");
        QVERIFY(StartJob(command, QDir::tempPath(), job.Path()));
        // The script sleeps 60 s and prints nothing, so a 500 ms stall limit must end the job long
        // before the 30 s bound. The limit is set back to 120 s so later slots keep the normal
        // value.
        SetJobStallLimit(500);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(WaitForJob(m_host.Context(), command), JobWait::Finished);
        SetJobStallLimit(120 * 1000);
        QVERIFY(clock.elapsed() < 30000);
        QVERIFY(!JobRunning());
        // A process killed a moment ago may take a moment to leave.
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesNaming(command.toLocal8Bit()), 0, 5000);
        QVERIFY(ReadJobResult().startsWith(QStringLiteral("The archiver made no progress")));
        QVERIFY(!JobSucceeded(ReadJobResult()));
        QFile::remove(command);
    }

    // The archive arj left in the job's folder replaces the destination's only once copied
    // whole; Cancel keeps both and names where the new one stays.
    void workArchiveCopy_data()
    {
        // The answer goes to the box CopyWorkArchive shows before it replaces the destination's
        // archive.
        QTest::addColumn<int>("answer");
        QTest::newRow("OK copies") << int(AnswerOk);
        QTest::newRow("Cancel keeps both") << int(AnswerCancel);
    }
    void workArchiveCopy()
    {
        QFETCH(int, answer);
        const JobFolder job;
        QTemporaryDir dest;
        // ARJTEMP.$00 in the job folder is the new archive; BACKUP.ARJ in the destination is the
        // old one.
        WriteFile(job.Path() + QStringLiteral("ARJTEMP.$00"), "the new archive");
        WriteFile(dest.filePath(QStringLiteral("BACKUP.ARJ")), "the old archive");
        HostScript::QueueAnswer(answer);
        const bool copied = CopyWorkArchive(job.Path(), dest.path() + QLatin1Char('/'), QStringLiteral("BACKUP.ARJ"),
                                            m_host);
        QCOMPARE(copied, answer == AnswerOk);
        QCOMPARE(ReadAll(dest.filePath(QStringLiteral("BACKUP.ARJ"))),
                 answer == AnswerOk ? QByteArray("the new archive") : QByteArray("the old archive"));
        // In both cases the destination holds only BACKUP.ARJ: no partial copy is left beside it.
        QCOMPARE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("BACKUP.ARJ")});
        if (answer == AnswerCancel) {
            const QString told = HostScript::Shown().last().text;
            // The place where the new archive stays is taken from the text after "stays in "; that
            // file must hold the new archive, and its folder is removed afterwards.
            const QString kept = told.section(QStringLiteral("stays in "), 1).trimmed();
            QVERIFY2(!kept.isEmpty(), qPrintable(told));
            QCOMPARE(ReadAll(kept), QByteArray("the new archive"));
            QDir(QFileInfo(kept).absolutePath()).removeRecursively();
        }
    }

    // With no job started, Cancel still shows box 149 once, clears busy once and lowers the flag.
    // The EndJob that follows must show no second box.
    void cancelWithoutJob()
    {
        m_host.busyCleared = 0;
        m_host.cancelRequested = true;
        CancelJob();
        EndCancelledJob(m_host.Context(), QString(), QString());
        QCOMPARE(HostScript::Shown().size(), 1);
        QCOMPARE(HostScript::Shown().at(0).text, ResString(149));
        QCOMPARE(m_host.busyCleared, 1);
        QVERIFY(!m_host.cancelRequested);
        EndJob(m_host);
        QCOMPARE(HostScript::Shown().size(), 1);
    }

    // Two calls give different names in one folder, each starting with ~CV, ending in .tmp, empty
    // and of mode 0600.
    void tempFiles()
    {
        QString dir1, name1, dir2, name2;
        MakeTempFile(dir1, name1);
        MakeTempFile(dir2, name2);
        QVERIFY(!dir1.isEmpty());
        QVERIFY(dir1.endsWith(QLatin1Char('/')));
        QVERIFY(name1 != name2);
        // Both names are joined to dir1, so the second file must lie in the same folder as the
        // first.
        for (const QString &name : {name1, name2}) {
            QVERIFY(name.startsWith(QStringLiteral("~CV")));
            QVERIFY(name.endsWith(QStringLiteral(".tmp")));
            const QFileInfo info(dir1 + name);
            QVERIFY(info.exists());
            QCOMPARE(info.size(), qint64(0));
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(dir1 + name).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0600);
            QFile::remove(dir1 + name);
        }
    }
};

// QTEST_MAIN rather than the GUI-less form, as the other job tests that use TestJobHost do.
QTEST_MAIN(TestJobRunner)
#include "tst_jobrunner.moc"
