// The real program under Xvfb, started with an archive on its command line: the window
// comes up with the archive listed, and closing it stores "List Archive" and the
// archive's folder.

#include "tools.h"
#include "xdisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kProgram = QStringLiteral(ZARVEL_BIN_DIR "/zarvel32");
const QString kTitle = QStringLiteral("Zarvel32");
// Inside the list box of the listing area (window pixels): 75,4395 twips and 8700 wide.
const QStringList kListArea{QStringLiteral("10"), QStringLiteral("300"), QStringLiteral("560"), QStringLiteral("90")};
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
    XDisplay display;
    QTemporaryDir &home = display.home;
    QString archiveDir;

    QString IniPath() const { return display.IniPath(); }

    // Starts the program with `arguments`, waits until its window shows, and returns the
    // share of white in the listing area; then closes the window through the window system.
    double RunAndMeasure(const QStringList &arguments)
    {
        QProcess program;
        program.setProcessEnvironment(display.Environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(kProgram, arguments);
        if (!program.waitForStarted(10000)) {
            QTest::qFail("zarvel32 did not start", __FILE__, __LINE__);
            return -1;
        }
        // The largest share seen over a few seconds after the window appeared: a listing
        // shows within them even on a busy machine.
        double share = -1;
        int samples = 0;
        for (int attempt = 0; attempt < 150 && samples < 20 && share <= 0.6; ++attempt) {
            QTest::qWait(250);
            if (program.state() != QProcess::Running)
                break;
            QByteArray output;
            if (display.RunScript(QStringLiteral("whiteshare.py"), QStringList{kTitle} + kListArea, &output) == 0) {
                ++samples;
                share = qMax(share, output.toDouble());
            }
        }
        // A close that comes while the window is still starting on a busy machine may go
        // unheard; the window is closed again, as a user would click again.
        bool sent = false;
        for (int attempt = 0; attempt < 10 && program.state() != QProcess::NotRunning; ++attempt) {
            sent = display.RunScript(QStringLiteral("wmclose.py"), {kTitle}) == 0 || sent;
            program.waitForFinished(2000);
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
            QTest::qFail("zarvel32 did not end after its window was closed", __FILE__, __LINE__);
            return -1;
        }
        if (!sent || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            QTest::qFail("the window did not close cleanly", __FILE__, __LINE__);
            return -1;
        }
        return share;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed; scripts/deps.sh installs it");
        REQUIRE_TOOL("zip");
        QVERIFY(QFileInfo(kProgram).isExecutable());
        QVERIFY2(QFileInfo(XDisplay::Python()).isExecutable(), "scripts/deps.sh installs python3-xlib");

        archiveDir = home.filePath(QStringLiteral("My Archives"));
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            WriteFile(archiveDir + QLatin1Char('/') + QLatin1String(name), QByteArray("hello ") + name + '\n');
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("Old.Backup.zip"), QStringLiteral("a.txt"),
                                                 QStringLiteral("b.txt"), QStringLiteral("c.txt")}, archiveDir),
                 0);

        QVERIFY2(display.Start(), "Xvfb did not start on any free display");
    }

    void withoutAnArchiveNothingIsListed()
    {
        const double share = RunAndMeasure({});
        QVERIFY2(share >= 0 && share < 0.2, qPrintable(QString::number(share)));
    }

    void anArchiveOnTheCommandLineIsListed()
    {
        const QString archive = archiveDir + QStringLiteral("/Old.Backup.zip");
        const double share = RunAndMeasure({archive});
        // The list box with its rows covers the shaded background.
        QVERIFY2(share > 0.6, qPrintable(QString::number(share)));

        QSettings ini(IniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("OptButton Value/6")).toString(), QStringLiteral("-1"));
        QCOMPARE(ini.value(QStringLiteral("Last Directory/SourceD")).toString(), archiveDir);
    }

    // `--extract-to` writes what the reference tool writes from the same file, and says
    // which files a volume given alone holds only the ends of.
    void extractToWritesWhatTheReferenceWrites_data()
    {
        QTest::addColumn<QString>("archive");     // in the fixture folder
        QTest::addColumn<QStringList>("reference"); // run in an empty folder; "ARCHIVE" stands for the archive
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told");        // on standard error when the status is 1
        const QStringList arj{QStringLiteral("arj"), QStringLiteral("x"), QStringLiteral("-v"), QStringLiteral("-y"),
                              QStringLiteral("ARCHIVE")};
        QTest::newRow("first volume of an ARJ set") << "set.arj" << arj << 0 << QString();
        QTest::newRow("middle volume of an ARJ set") << "set.a01" << arj << 1 << "random.bin";
        QTest::newRow("ZIP in LZMA") << "lzma.zip"
                                     << QStringList{QStringLiteral("bsdtar"), QStringLiteral("-xf"), QStringLiteral("ARCHIVE")}
                                     << 0 << QString();
        QTest::newRow("ZIP behind leading bytes") << "sfx.zip"
                                                  << QStringList{QStringLiteral("unzip"), QStringLiteral("-qq"), QStringLiteral("ARCHIVE")}
                                                  << 0 << QString();
        QTest::newRow("notes.txt.Z") << "notes.txt.Z" << QStringList{QStringLiteral("uncompress"), QStringLiteral("-c"),
                                                                     QStringLiteral("ARCHIVE")}
                                     << 0 << QString();
    }

    void extractToWritesWhatTheReferenceWrites()
    {
        REQUIRE_TOOL("arj");
        REQUIRE_TOOL("7zz");
        REQUIRE_TOOL("bsdtar");
        REQUIRE_TOOL("compress");
        QFETCH(QString, archive);
        QFETCH(QStringList, reference);
        QFETCH(int, status);
        QFETCH(QString, told);
        const QString fixtures = home.filePath(QStringLiteral("reference-fixtures"));
        if (!QFileInfo::exists(fixtures)) {
            const QString src = fixtures + QStringLiteral("/src");
            // Bytes that do not compress: the set's layout does not hang on arj's packing.
            QByteArray noise(42000, '\0');
            QRandomGenerator random(5);
            for (char &c : noise)
                c = char(random.bounded(256));
            WriteFile(src + QStringLiteral("/random.bin"), noise.left(30000));
            WriteFile(src + QStringLiteral("/text.txt"), noise.mid(30000).toHex());
            WriteFile(src + QStringLiteral("/notes.txt"), QByteArray("a note worth keeping\n").repeated(100));
            QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-v20k"), QStringLiteral("-y"),
                                                     fixtures + QStringLiteral("/set.arj"), QStringLiteral("random.bin"),
                                                     QStringLiteral("text.txt")},
                             src),
                     0);
            // set.arj: the start of random.bin; set.a01: its end and the start of text.txt.
            QVERIFY(QFileInfo::exists(fixtures + QStringLiteral("/set.a02")));
            QCOMPARE(RunTool(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=LZMA"),
                                                     fixtures + QStringLiteral("/lzma.zip"), QStringLiteral("notes.txt"),
                                                     QStringLiteral("text.txt")},
                             src),
                     0);
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), fixtures + QStringLiteral("/plain.zip"),
                                                     QStringLiteral("notes.txt"), QStringLiteral("text.txt")},
                             src),
                     0);
            QFile plain(fixtures + QStringLiteral("/plain.zip"));
            QVERIFY(plain.open(QIODevice::ReadOnly));
            WriteFile(fixtures + QStringLiteral("/sfx.zip"), QByteArray(100, 'M') + plain.readAll());
            QByteArray compressed;
            QCOMPARE(RunTool(QStringLiteral("compress"), {QStringLiteral("-c"), QStringLiteral("notes.txt")}, src, &compressed), 0);
            WriteFile(fixtures + QStringLiteral("/notes.txt.Z"), compressed);
        }
        const auto tree = [](const QString &dir) {
            QMap<QString, QByteArray> files;
            QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly))
                    files.insert(it.filePath().mid(dir.size() + 1), file.readAll());
            }
            return files;
        };
        const QString path = fixtures + QLatin1Char('/') + archive;
        const QString tag = QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
        const QString expectedDir = home.filePath(QStringLiteral("reference-") + tag);
        QDir().mkpath(expectedDir);
        QStringList arguments = reference.mid(1);
        arguments.replaceInStrings(QStringLiteral("ARCHIVE"), path);
        QByteArray output;
        RunTool(reference.first(), arguments, expectedDir, &output);
        if (reference.first() == QLatin1String("uncompress"))
            WriteFile(expectedDir + QStringLiteral("/notes.txt"), output);
        QMap<QString, QByteArray> expected = tree(expectedDir);
        QVERIFY(!expected.isEmpty());
        // A file arj passes over or writes cut short is no file the job may claim.
        if (status != 0)
            expected.remove(told);

        const QString out = home.filePath(QStringLiteral("out-") + tag);
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), out, path});
        QVERIFY2(run.status == status, run.err.constData());
        if (status != 0)
            QVERIFY2(run.err.contains(told.toUtf8()), run.err.constData());
        QCOMPARE(tree(out), expected);
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
