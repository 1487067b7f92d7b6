// The program's command line, run without any display: --help and --version print and
// exit 0, a wrong command line gives the usage on standard error and exit 2, and a
// password on standard input is its whole first line.

#include "tools.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs each _data slot first and then its slot once per row, fetching the columns by name;
// every row starts a new headless run of the program.
class TestCommandOptions : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    // Every slot below runs this binary, so a missing build fails the whole case here instead of
    // in each row.
    void initTestCase() { QVERIFY(QFileInfo(ZARVEL_BIN_DIR "/zarvel32").isExecutable()); }

    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("printed"); // on standard output (0) or standard error (2)

        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--extract-to DIR ARCHIVE";
        // --help still wins beside a mode and its archive: status 0, the usage on standard output,
        // nothing on standard error.
        QTest::newRow("--help beside a mode") << QStringList{"--list", "x.tar", "--help"} << 0
                                              << "--password-stdin";
        // The whole line with its line end must appear, so any text after the version on that line
        // fails the row.
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << QStringLiteral("zarvel32 " ZARVEL_VERSION "\n");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "Unknown option 'bogus'";
        // An option given after a mode's arguments is still checked; the message names it without
        // its leading dashes.
        QTest::newRow("unknown option of a mode")
            << QStringList{"--extract-to", "out", "a.zip", "--include-paths"} << 2
            << "Unknown option 'include-paths'";
        QTest::newRow("missing argument of --list") << QStringList{"--list"} << 2
                                                    << "Missing value after '--list'";
        QTest::newRow("missing value of --volume-size")
            << QStringList{"--add-to", "x.arj", "src", "--volume-size"} << 2
            << "Missing value after '--volume-size'";
        // --extract-to takes two values, so with only one the message is about the pair, not about
        // a missing value.
        QTest::newRow("missing archive of --extract-to") << QStringList{"--extract-to", "out"} << 2
                                                         << "needs a folder and an archive";
        QTest::newRow("volume size not a multiple of 10")
            << QStringList{"--add-to", "x.arj", "--volume-size", "15", "src"} << 2 << "multiple of 10";
        QTest::newRow("option of another mode") << QStringList{"--list", "x.tar", "--recurse"} << 2
                                                << "--recurse goes with --add-to only";
        QTest::newRow("two modes") << QStringList{"--list", "x.tar", "--extract-to", "out", "x.tar"}
                                   << 2 << "only one of";
        // -platform is a Qt window option; without the window it is expected to count as unknown
        // like any other.
        QTest::newRow("a window option without the window")
            << QStringList{"--list", "x.tar", "-platform", "offscreen"} << 2 << "Unknown option";
    }
    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, printed);
        const ZarvelRun run = RunZarvelHeadless(arguments);
        QCOMPARE(run.status, status);
        // Rows with status 0 must print only on standard output; failing rows print on standard
        // error and leave standard output empty.
        if (status == 0) {
            QVERIFY2(QString::fromLocal8Bit(run.out).contains(printed), run.out.constData());
            QVERIFY2(run.err.isEmpty(), run.err.constData());
        } else {
            QVERIFY2(QString::fromLocal8Bit(run.err).contains(printed), run.err.constData());
            // Every error is followed by the same usage line, checked on top of the row's own
            // message.
            QVERIFY(run.err.contains("usage: zarvel32 [ARCHIVE]\n"));
            QVERIFY(run.out.isEmpty());
        }
    }

    // The password is the first line of standard input without its line end, blanks and
    // tabs kept: arj gets exactly that.
    void passwordWhole_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password"); // the archive's password
        QTest::addColumn<int>("status");

        // The second line of input must not become part of the password.
        QTest::newRow("add, blanks at both ends") << "add" << QByteArray("  two words  \nnext line\n")
                                                  << "  two words  " << 0;
        QTest::newRow("add, CR LF and a tab") << "add" << QByteArray("\tpass word \r\n") << "\tpass word "
                                              << 0;
        QTest::newRow("extract, blanks at both ends") << "extract" << QByteArray("  sesame  \r\n")
                                                      << "  sesame  " << 0;
        QTest::newRow("extract, a last line without its end") << "extract" << QByteArray(" sesame")
                                                              << " sesame" << 0;
        // The archive is locked with "  sesame  " but only "sesame" is given, so extraction must
        // fail with status 1 rather than the program trimming anything.
        QTest::newRow("extract, the trimmed text is another password")
            << "extract" << QByteArray("sesame\n") << "  sesame  " << 1;
    }
    void passwordWhole()
    {
        REQUIRE_TOOL("arj");
        QFETCH(QString, command);
        QFETCH(QByteArray, input);
        QFETCH(QString, password);
        QFETCH(int, status);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        WriteFile(work.filePath("src/secret.txt"), "the secret\n");
        const QString archive = work.filePath("locked.arj");
        const QString out = work.filePath("out");
        // add: the program locks the archive with the password it read, and arj then shows which
        // password that was.
        if (command == "add") {
            const ZarvelRun run = RunZarvelHeadless({"--add-to", archive, "--password-stdin", work.filePath("src")}, input);
            QVERIFY2(run.status == status, run.err.constData());
            // The trimmed text must not open it, which proves the blanks and tabs were kept: "
            // two words  " works where "two words" does not.
            QVERIFY(RunTool("arj", {"e", archive, "-g" + password.trimmed(), "-y"}, work.path()) != 0);
            QDir().mkpath(out);
            QCOMPARE(RunTool("arj", {"e", archive, "-g" + password, "-y"}, out), 0);
        } else {
            // extract: arj itself locks the archive with the exact password, and the program must
            // open it with what it reads from standard input.
            QCOMPARE(RunTool("arj", {"a", "-y", "-+", "-g" + password, archive, "secret.txt"},
                             work.filePath("src")),
                     0);
            const ZarvelRun run = RunZarvelHeadless({"--extract-to", out, archive, "--password-stdin"}, input);
            QVERIFY2(run.status == status, run.err.constData());
            // A wrong password must leave no secret.txt in the destination.
            if (status != 0) {
                QVERIFY(!QFileInfo::exists(out + "/secret.txt"));
                return;
            }
        }
        // Both commands end with secret.txt in out, holding the original text.
        QFile written(out + "/secret.txt");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("the secret\n"));
    }
};

// A core application is enough here, since no test in this file needs a display.
QTEST_GUILESS_MAIN(TestCommandOptions)
#include "tst_commandoptions.moc"
