// The real program under Xvfb, started with an archive on its command line: the window
// comes up with the archive listed, and closing it stores "List Archive" and the
// archive's folder.

#include "tools.h"
#include "xdisplay.h"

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
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
