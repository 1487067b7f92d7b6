// `zarvel32 --extract-to` as a crowded machine meets it: stopped by a signal mid-job, and
// run twice at the same moment from one program folder. Each run gets a temporary folder of
// its own, so what is left there is its own doing.

#include "tools.h"

#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <tuple>

namespace {
const QString kProgram = QStringLiteral(ZARVEL_BIN_DIR "/zarvel32");


QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The arj processes (by their program's name) whose command line holds `text`.
QList<pid_t> ArjsNaming(const QByteArray &text)
{
    QList<pid_t> arjs;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "arj" && cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().contains(text))
            arjs << pid_t(pid.toInt());
    }
    return arjs;
}

// Whether the process runs on: it exists and is no zombie waiting to be reaped.
bool Alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.mid(end + 2, 1) != "Z";
}
} // namespace

class JobFaultsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work;
    QString bigArchive;   // zero.bin, long enough for arj to take a few seconds
    QString bigSource;    // a folder holding zero.bin, to be archived
    QString goodArchive;  // a.txt, b.txt, c.txt
    QString cutArchive;   // the good one cut short

    // Starts `zarvel32 --extract-to` (or another `mode`) with its own temporary folder `temp`.
    void Start(QProcess &process, const QStringList &arguments, const QString &temp,
               const QString &mode = QStringLiteral("--extract-to"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temp);
        process.setProcessEnvironment(environment);
        process.start(kProgram, QStringList{mode} + arguments);
        process.closeWriteChannel();
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("arj");
        const QString src = work.path() + QStringLiteral("/src");
        QDir().mkpath(src);
        QFile zero(src + QStringLiteral("/zero.bin"));
        QVERIFY(zero.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, '\0');
        for (int i = 0; i < 600; ++i)
            QCOMPARE(zero.write(block), qint64(block.size()));
        zero.close();
        bigArchive = work.path() + QStringLiteral("/big.arj");
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"), bigArchive,
                                                 QStringLiteral("zero.bin")},
                         src),
                 0);
        bigSource = work.path() + QStringLiteral("/bigsrc");
        QVERIFY(QDir().mkpath(bigSource));
        QVERIFY(QFile::rename(src + QStringLiteral("/zero.bin"), bigSource + QStringLiteral("/zero.bin")));

        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            WriteFile(src + QLatin1Char('/') + QLatin1String(name), QByteArray(20000, name[0]));
        goodArchive = work.path() + QStringLiteral("/good.arj");
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"), goodArchive,
                                                 QStringLiteral("*.txt")},
                         src),
                 0);
        const QByteArray good = Read(goodArchive);
        cutArchive = work.path() + QStringLiteral("/cut.arj");
        WriteFile(cutArchive, good.left(good.size() / 2));
    }

    // A stop signal ends arj with Zarvel and keeps what stood in the destination; the
    // catchable ones also take the job's folders along.
    void stopSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("add");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGKILL") << int(SIGKILL) << false;
        // Archiving: a signal that comes while arj runs still ends Zarvel as the signal does.
        QTest::newRow("--add-to, SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("--add-to, SIGINT") << int(SIGINT) << true;
        QTest::newRow("--add-to, SIGKILL") << int(SIGKILL) << true;
    }
    void stopSignal()
    {
        QFETCH(int, signal);
        QFETCH(bool, add);
        QTemporaryDir temp;
        QTemporaryDir dest;
        WriteFile(dest.filePath(QStringLiteral("zero.bin")), "the user's file");
        QProcess process;
        if (add)
            Start(process, {dest.filePath(QStringLiteral("new.arj")), bigSource}, temp.path(), QStringLiteral("--add-to"));
        else
            Start(process, {dest.path(), bigArchive}, temp.path());
        QVERIFY(process.waitForStarted(10000));
        // arj runs over a command file in the job's folder, inside this run's temporary folder.
        QTRY_VERIFY_WITH_TIMEOUT(ProcessesNaming(temp.path().toLocal8Bit()) > 0, 20000);
        QTest::qWait(300);
        // The job's folder and its work folder are the owner's alone (a command file may
        // hold a password; what is unpacked is not yet checked).
        const QStringList jobFolders = QDir(temp.path()).entryList({QStringLiteral("~zvjob*")}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(jobFolders.size(), 1);
        QStringList privateFolders = {temp.filePath(jobFolders.first())};
        for (const QString &name : QDir(dest.path()).entryList({QStringLiteral("~zvtem*")}, QDir::Dirs | QDir::Hidden))
            privateFolders << dest.filePath(name);
        QCOMPARE(privateFolders.size(), add ? 1 : 2);
        for (const QString &folder : std::as_const(privateFolders)) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0700));
        }
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesNaming(temp.path().toLocal8Bit()), 0, 5000);
        QCOMPARE(Read(dest.filePath(QStringLiteral("zero.bin"))), QByteArray("the user's file"));
        // The job's folder (with its command file) and its work folder go, even after SIGKILL.
        QTRY_COMPARE_WITH_TIMEOUT(Entries(temp.path()), QStringList(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Entries(dest.path()), QStringList{QStringLiteral("zero.bin")}, 10000);
    }

    // arj dies with a Zarvel killed outright, however long its work would still take: here
    // it packs a sparse file of 3.5 GB, which costs it many seconds and no disk.
    void arjDiesWithAKilledZarvel()
    {
        QTemporaryDir temp, dest, source;
        QFile sparse(source.filePath(QStringLiteral("sparse.bin")));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(qint64(3584) << 20));
        sparse.close();
        QProcess process;
        Start(process, {dest.filePath(QStringLiteral("new.arj")), source.path()}, temp.path(), QStringLiteral("--add-to"));
        QVERIFY(process.waitForStarted(10000));
        // The arj of this run's job, once it runs (its command file is in the job's folder).
        QTRY_VERIFY_WITH_TIMEOUT(!ArjsNaming(temp.path().toLocal8Bit()).isEmpty(), 20000);
        const QList<pid_t> arjs = ArjsNaming(temp.path().toLocal8Bit());
        struct KillLeftovers {
            QList<pid_t> pids;
            ~KillLeftovers()
            {
                for (const pid_t pid : pids) {
                    if (Alive(pid))
                        ::kill(pid, SIGKILL);
                }
            }
        } leftovers{arjs};
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(20000));
        for (const pid_t arj : arjs)
            QTRY_VERIFY2_WITH_TIMEOUT(!Alive(arj), "arj outlived the killed zarvel32", 10000);
    }

    // arj's temporary archive goes with a stopped --add-to every time: arj is given its
    // moment to remove it before anything is killed.
    void stopSignalDuringAdd()
    {
        for (int round = 0; round < 40; ++round) {
            QTemporaryDir temp, dest;
            QProcess process;
            Start(process, {dest.filePath(QStringLiteral("new.arj")), bigSource}, temp.path(), QStringLiteral("--add-to"));
            QTRY_VERIFY_WITH_TIMEOUT(!QDir(dest.path()).entryList({QStringLiteral("arjtemp.$*")}, QDir::Files).isEmpty(), 20000);
            ::kill(pid_t(process.processId()), SIGTERM);
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            const QStringList left = Entries(dest.path());
            QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("round %1 left: ").arg(round) + left.join(QStringLiteral(", "))));
            QTRY_VERIFY2_WITH_TIMEOUT(Entries(temp.path()).isEmpty(),
                                      qPrintable(QStringLiteral("round %1 left in the temporary folder: ").arg(round)
                                                 + Entries(temp.path()).join(QStringLiteral(", "))),
                                      10000);
        }
    }

    // Killed outright at any moment of its start, with a destination whose name holds a line
    // break: neither the job's folder nor the work folder outlives Zarvel.
    void killEarly()
    {
        QTemporaryDir parent;
        const QString dest = parent.filePath(QStringLiteral("dest\nnext"));
        QVERIFY(QDir().mkpath(dest));
        for (int delay = 0; delay < 300; delay += 10) {
            QTemporaryDir temp;
            QProcess process;
            Start(process, {dest, bigArchive}, temp.path());
            QVERIFY(process.waitForStarted(10000));
            ::usleep(useconds_t(delay * 1000));
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(20000));
            QTRY_COMPARE_WITH_TIMEOUT(Entries(temp.path()), QStringList(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(Entries(dest), QStringList(), 10000);
        }
    }

    void notAFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fifo"); // else a link to /dev/zero
        QTest::newRow("--list, FIFO x.tar") << "--list" << "x.tar" << true;
        QTest::newRow("--list, FIFO x.arj") << "--list" << "x.arj" << true;
        QTest::newRow("--list, FIFO x.ex_") << "--list" << "x.ex_" << true;
        QTest::newRow("--list, device x.zip") << "--list" << "x.zip" << false;
        QTest::newRow("--extract-to, FIFO x.arj") << "--extract-to" << "x.arj" << true;
        QTest::newRow("--extract-to, device x.tar") << "--extract-to" << "x.tar" << false;
    }
    // Only a plain file is read as an archive: a FIFO (which would wait for a writer for
    // ever) or a device is refused at once with a message, and nothing is written.
    void notAFile()
    {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(bool, fifo);
        QTemporaryDir temp, dest, source;
        const QString archive = source.filePath(name);
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(archive).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), archive));
        WriteFile(dest.filePath(QStringLiteral("mine.txt")), "the user's file");
        QProcess process;
        Start(process, mode == QLatin1String("--list") ? QStringList{archive} : QStringList{dest.path(), archive},
              temp.path(), mode);
        const bool ended = process.waitForFinished(20000);
        if (!ended)
            process.kill();
        QVERIFY2(ended, "zarvel32 waited on the file");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY(process.exitCode() != 0);
        const QByteArray said = process.readAllStandardOutput() + process.readAllStandardError();
        QVERIFY2(said.contains(QFile::encodeName(name)) && said.contains("open"), said.constData());
        if (mode == QLatin1String("--list"))
            QVERIFY2(said.contains("not a regular file"), said.constData());
        QCOMPARE(Entries(dest.path()), QStringList{QStringLiteral("mine.txt")});
        QTRY_COMPARE_WITH_TIMEOUT(Entries(temp.path()), QStringList(), 10000);
    }

    // A stop signal acts while the main thread is blocked in a read (here, of the password
    // on standard input, which never comes): Zarvel ends as the signal says.
    void stopWhileReading()
    {
        QTemporaryDir temp, dest;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        process.setProcessEnvironment(environment);
        process.start(kProgram, {QStringLiteral("--extract-to"), dest.path(), goodArchive, QStringLiteral("--password-stdin")});
        QVERIFY(process.waitForStarted(10000));
        QTest::qWait(500);
        ::kill(pid_t(process.processId()), SIGTERM);
        const bool ended = process.waitForFinished(10000);
        if (!ended)
            process.kill();
        QVERIFY2(ended, "the stop signal was not acted on");
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(Entries(dest.path()), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(Entries(temp.path()), QStringList(), 10000);
    }

    // A disk that fills up mid-job: the run fails, the file that stood there stays as it was,
    // no work folder is left, and the message names the file, the folder and what was placed
    // before. On every road (a small file system of its own, so root only).
    void fullDisk_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("ARJ") << "arj";
        QTest::newRow("ZIP") << "zip";
        QTest::newRow("TAR") << "tar";
    }
    void fullDisk()
    {
        QFETCH(QString, tool);
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root (CI runs as root)");
        QTemporaryDir temp, small, src;
        QByteArray noise(4 * 1024 * 1024, '\0');
        quint32 x = 99;
        for (char &c : noise) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        WriteFile(src.filePath(QStringLiteral("noise.bin")), noise);
        WriteFile(src.filePath(QStringLiteral("first.txt")), "placed before the disk filled\n");
        const QString archive = work.path() + QStringLiteral("/noise.") + tool;
        if (!QFileInfo::exists(archive)) {
            QStringList arguments;
            if (tool == QLatin1String("arj"))
                arguments = {QStringLiteral("a"), QStringLiteral("-m0"), QStringLiteral("-y"), archive};
            else if (tool == QLatin1String("zip"))
                arguments = {QStringLiteral("-q"), QStringLiteral("-0"), archive};
            else
                arguments = {QStringLiteral("cf"), archive};
            arguments << QStringLiteral("first.txt") << QStringLiteral("noise.bin");
            QCOMPARE(RunTool(tool, arguments, src.path()), 0);
        }
        if (RunTool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=2m"), QStringLiteral("tmpfs"), small.path()},
                    work.path())
            != 0)
            QSKIP("no small file system could be mounted here");
        WriteFile(small.filePath(QStringLiteral("noise.bin")), "the good old file");
        QProcess process;
        Start(process, {small.path(), archive}, temp.path());
        QVERIFY(process.waitForFinished(60000));
        const int status = process.exitCode();
        const QByteArray said = process.readAllStandardOutput() + process.readAllStandardError();
        const QByteArray kept = Read(small.filePath(QStringLiteral("noise.bin")));
        const QStringList left = Entries(small.path());
        RunTool(QStringLiteral("umount"), {small.path()}, work.path());
        QVERIFY(status != 0);
        QCOMPARE(kept, QByteArray("the good old file"));
        QCOMPARE(left, (QStringList{QStringLiteral("first.txt"), QStringLiteral("noise.bin")}));
        QCOMPARE(Entries(temp.path()), QStringList());
        // The file being written, the folder whose disk is full, and what was placed before.
        for (const QByteArray &name : {QByteArray("noise.bin"), QFile::encodeName(small.path()), QByteArray("first.txt")})
            QVERIFY2(said.contains(name), said);
    }

    // Without a window: an encrypted ZIP takes its password from standard input (never a
    // terminal prompt, never a command line), and a refused name with an escape sequence
    // reaches standard error as its numbers.
    void headlessPasswordAndEscapes()
    {
        REQUIRE_TOOL("python3");
        const QString archive = work.path() + QStringLiteral("/escape.zip");
        const QString script = QStringLiteral(
            "import zipfile,sys\n"
            "z=zipfile.ZipFile(sys.argv[1],'w')\n"
            "z.writestr('../\\x1b[31mevil.txt','evil')\n"
            "z.writestr('fine.txt','fine')\n"
            "z.close()\n");
        QCOMPARE(RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive}, work.path()), 0);
        QTemporaryDir temp, dest;
        QProcess process;
        Start(process, {dest.path(), archive}, temp.path());
        QVERIFY(process.waitForFinished(60000));
        const QByteArray errors = process.readAllStandardError();
        QVERIFY(process.exitCode() != 0);
        QVERIFY2(!errors.contains('\x1b'), errors.constData());
        QVERIFY2(errors.contains("\\x1b[31mevil.txt"), errors.constData());
        QCOMPARE(Read(dest.filePath(QStringLiteral("fine.txt"))), QByteArray("fine"));

        const QString password = QStringLiteral(" two words ");
        const QString encrypted = work.path() + QStringLiteral("/secret.zip");
        WriteFile(work.path() + QStringLiteral("/enc/secret.txt"), "secret\n");
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), password, encrypted,
                                                 QStringLiteral("secret.txt")},
                         work.path() + QStringLiteral("/enc")),
                 0);
        QTemporaryDir temp2, dest2;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temp2.path());
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(kProgram, {QStringLiteral("--extract-to"), dest2.path(), encrypted, QStringLiteral("--password-stdin")});
        run.write(password.toUtf8() + '\n');
        run.closeWriteChannel();
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(Read(dest2.filePath(QStringLiteral("secret.txt"))), QByteArray("secret\n"));
        QCOMPARE(Entries(temp2.path()), QStringList());
    }

    // Two runs at the same moment, one of a good archive and one of a broken one, into one
    // folder: each exit status tells the truth about its own archive.
    void twoAtOnce()
    {
        for (int round = 0; round < 20; ++round) {
            QTemporaryDir temp1, temp2, dest;
            QProcess good, cut;
            Start(good, {dest.path(), goodArchive}, temp1.path());
            Start(cut, {dest.path(), cutArchive}, temp2.path());
            QVERIFY(good.waitForFinished(60000));
            QVERIFY(cut.waitForFinished(60000));
            QCOMPARE(good.exitCode(), 0);
            QVERIFY(cut.exitCode() != 0);
            for (const char *name : {"a.txt", "b.txt", "c.txt"})
                QCOMPARE(Read(dest.filePath(QLatin1String(name))), QByteArray(20000, name[0]));
            QCOMPARE(Entries(temp1.path()), QStringList());
            QCOMPARE(Entries(temp2.path()), QStringList());
        }
    }

    // Two archive jobs at once into one folder from one program folder (two plain arj runs
    // into one folder break each other one time in ten): each archive holds exactly its own
    // files, and no job file is left.
    void twoAddsAtOnce()
    {
        const QString src = work.path() + QStringLiteral("/src");
        for (int round = 0; round < 20; ++round) {
            QTemporaryDir temp1, temp2, dest;
            QProcess first, second;
            for (auto [process, temp, name] : {std::tuple{&first, &temp1, "one.arj"}, std::tuple{&second, &temp2, "two.arj"}}) {
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("TMPDIR"), temp->path());
                process->setProcessEnvironment(environment);
                process->start(kProgram, {QStringLiteral("--add-to"), dest.filePath(QLatin1String(name)),
                                          src + QStringLiteral("/a.txt"), src + QStringLiteral("/b.txt")});
                process->closeWriteChannel();
            }
            QVERIFY(first.waitForFinished(60000));
            QVERIFY(second.waitForFinished(60000));
            QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
            QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
            for (const char *name : {"one.arj", "two.arj"}) {
                QTemporaryDir out;
                QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("e"), QStringLiteral("-y"),
                                                         dest.filePath(QLatin1String(name))},
                                 out.path()),
                         0);
                QCOMPARE(Entries(out.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
            }
            QCOMPARE(Entries(dest.path()), (QStringList{QStringLiteral("one.arj"), QStringLiteral("two.arj")}));
            QCOMPARE(Entries(temp1.path()), QStringList());
            QCOMPARE(Entries(temp2.path()), QStringList());
        }
    }
};

QTEST_MAIN(JobFaultsTest)
#include "tst_jobfaults.moc"
