// The real program under Xvfb, started with an archive on its command line: the window
// comes up with the archive listed, and closing it stores "List Archive" and the
// archive's folder.

#include "tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kProgram = QStringLiteral(ZARVEL_BIN_DIR "/zarvel32");
const QString kCloser = QStringLiteral(ZARVEL_TEST_DATA "/../e2e/wmclose.py");
const QString kWhiteShare = QStringLiteral(ZARVEL_TEST_DATA "/../e2e/whiteshare.py");
// The Debian interpreter, which has python3-xlib.
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kTitle = QStringLiteral("Zarvel32");
// Inside the list box of the listing area (window pixels): 75,4395 twips and 8700 wide.
const QStringList kListArea{QStringLiteral("10"), QStringLiteral("300"), QStringLiteral("560"), QStringLiteral("90")};
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
    QProcess xvfb;
    QString displayName;
    QTemporaryDir home;
    QString archiveDir;

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), displayName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        return env;
    }

    QString IniPath() const { return home.filePath(QStringLiteral("config/Corvane/Zarvel32.ini")); }

    // Runs a helper script against the display; its exit code, and its output in *output.
    int RunScript(const QString &script, const QStringList &arguments, QByteArray *output = nullptr)
    {
        QProcess helper;
        helper.setProcessEnvironment(Environment());
        helper.start(kPython, QStringList{script} + arguments);
        if (!helper.waitForFinished(10000))
            return -1;
        if (output)
            *output = helper.readAllStandardOutput().trimmed();
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    }

    // Starts the program with `arguments`, waits until its window shows, and returns the
    // share of white in the listing area; then closes the window through the window system.
    double RunAndMeasure(const QStringList &arguments)
    {
        QProcess program;
        program.setProcessEnvironment(Environment());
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
            if (RunScript(kWhiteShare, QStringList{kTitle} + kListArea, &output) == 0) {
                ++samples;
                share = qMax(share, output.toDouble());
            }
        }
        const int closed = RunScript(kCloser, {kTitle});
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
            QTest::qFail("zarvel32 did not end after its window was closed", __FILE__, __LINE__);
            return -1;
        }
        if (closed != 0 || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            QTest::qFail("the window did not close cleanly", __FILE__, __LINE__);
            return -1;
        }
        return share;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            QSKIP("Xvfb is not installed; scripts/deps.sh installs it");
        REQUIRE_TOOL("zip");
        QVERIFY(QFileInfo(kProgram).isExecutable());
        QVERIFY2(QFileInfo(kPython).isExecutable(), "scripts/deps.sh installs python3-xlib");

        archiveDir = home.filePath(QStringLiteral("My Archives"));
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            WriteFile(archiveDir + QLatin1Char('/') + QLatin1String(name), QByteArray("hello ") + name + '\n');
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("Old.Backup.zip"), QStringLiteral("a.txt"),
                                                 QStringLiteral("b.txt"), QStringLiteral("c.txt")}, archiveDir),
                 0);

        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A display number that nothing uses.
        for (int number = 120; number < 220; ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
                || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            xvfb.setProcessChannelMode(QProcess::MergedChannels);
            xvfb.start(server, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!xvfb.waitForStarted(5000))
                continue;
            for (int wait = 0; wait < 100 && xvfb.state() == QProcess::Running; ++wait) {
                if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                    displayName = QStringLiteral(":%1").arg(number);
                    return;
                }
                QTest::qWait(100);
            }
            xvfb.kill();
            xvfb.waitForFinished(5000);
        }
        QFAIL("Xvfb did not start on any free display");
    }

    void cleanupTestCase()
    {
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000))
                xvfb.kill();
        }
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
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
