// The real program under Xvfb: settings written at the close, read at the next start.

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
constexpr int kNoSuchWindow = 3;
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
    XDisplay display;
    // A reference into the display's temporary home, valid as long as display lives.
    QTemporaryDir &home = display.home;

    QString IniPath() const { return display.IniPath(); }

    // Starts the program, waits for its window and closes it through the window system.
    void RunAndClose()
    {
        QProcess program;
        program.setProcessEnvironment(display.Environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(kProgram, {});
        // The program gets 10 s to start; the error string tells why it did not.
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        // Closes the window as soon as it is there, again until the program has ended.
        bool sent = false;
        // At most 150 tries while the program runs: a window that never shows costs 150 × 200 ms,
        // about 30 s plus script time, before the check below fails.
        for (int attempt = 0; attempt < 150 && program.state() == QProcess::Running; ++attempt) {
            QByteArray errors;
            // The close script is given the window name Zarvel32; its exit status and its stderr
            // decide what follows.
            const int closed = display.RunScript(QStringLiteral("wmclose.py"), {QStringLiteral("Zarvel32")}, nullptr, &errors);
            // Once any close has gone through, sent stays true, even if later tries find no
            // window.
            sent = sent || closed == 0;
            // Only two statuses are expected: 0 (closed) and kNoSuchWindow (nothing to close yet).
            // Any other stops the test with the script's errors.
            QVERIFY2(closed == 0 || closed == kNoSuchWindow, errors.constData());
            // After a close the program gets 2 s to write its settings and end; otherwise a short
            // 200 ms wait before the next try.
            program.waitForFinished(closed == 0 ? 2000 : 200);
        }
        QVERIFY2(sent, "the window never appeared");
        // A program still running after the loop is killed, so no process outlives the test, and
        // only then is the failure reported.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
            QFAIL("the program did not end after its window was closed");
        }
        // Ending through its window must be a normal exit with code 0, not a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without Xvfb the whole case is skipped rather than failed, since nothing here can run
        // without a display.
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed; scripts/deps.sh installs it");
        QVERIFY(QFileInfo(kProgram).isExecutable());
        QVERIFY2(display.Start(), "Xvfb did not start on any free display");
    }

    void settingsSurviveARestart()
    {
        // First start: no settings at all.
        RunAndClose();
        // Even starting without settings, the first close must create the INI file.
        QVERIFY(QFileInfo::exists(IniPath()));
        {
            QSettings ini(IniPath(), QSettings::IniFormat);
            for (const char *key : {"Last Directory/SourceD", "Last Directory/DestD", "Last Archive Name/ArchiveName",
                                    "ARJ32 Directory/ArjDir32", "ARJ32 Help-Dir/HelpDir", "mvLabel/mvLabel",
                                    "mvLabel2/mvLabel2", "Button Value/MultiVolum", "Button Value/MultiVal",
                                    "Button Value/SubDir", "Button Value/FullPath", "Button Value/BaseDir",
                                    "Last_Pos/WinState", "Last_Pos/Top", "Last_Pos/Left"})
                QVERIFY2(ini.contains(QLatin1String(key)), key);
            // Each of the 15 option buttons, 0 to 14, has both a state and a value entry.
            for (int i = 0; i <= 14; ++i) {
                QVERIFY(ini.contains(QStringLiteral("OptButton State/%1").arg(i)));
                QVERIFY(ini.contains(QStringLiteral("OptButton Value/%1").arg(i)));
            }
            // With no prior settings, the program writes these default values.
            QCOMPARE(ini.value(QStringLiteral("Last Archive Name/ArchiveName")).toString(), QStringLiteral("Temp.arj"));
            QCOMPARE(ini.value(QStringLiteral("OptButton Value/3")).toString(), QStringLiteral("-1"));

            // Items the second start must read and the second close write back.
            QDir().mkpath(home.filePath(QStringLiteral("sources")));
            // The folder is made just before, so the stored source directory exists at the next
            // start.
            ini.setValue(QStringLiteral("Last Directory/SourceD"), home.filePath(QStringLiteral("sources")));
            ini.setValue(QStringLiteral("Last Archive Name/ArchiveName"), QStringLiteral("Weekly.arj"));
            ini.setValue(QStringLiteral("Button Value/SubDir"), QStringLiteral("1"));
            ini.setValue(QStringLiteral("mvLabel/mvLabel"), QStringLiteral("120"));
            ini.setValue(QStringLiteral("Last_Pos/Top"), QStringLiteral("1500"));
            ini.setValue(QStringLiteral("Last_Pos/Left"), QStringLiteral("2250"));
            // Flushes the edits to disk before the second run reads the file.
            ini.sync();
        }

        RunAndClose();
        // A fresh QSettings reads what the second close wrote, not the cached edits.
        QSettings ini(IniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Last Directory/SourceD")).toString(), home.filePath(QStringLiteral("sources")));
        QCOMPARE(ini.value(QStringLiteral("Last Archive Name/ArchiveName")).toString(), QStringLiteral("Weekly.arj"));
        QCOMPARE(ini.value(QStringLiteral("Button Value/SubDir")).toString(), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("mvLabel/mvLabel")).toString(), QStringLiteral("120"));
        // WinState was never set by the test, so this checks the value the program itself wrote.
        QCOMPARE(ini.value(QStringLiteral("Last_Pos/WinState")).toString(), QStringLiteral("0"));
        QCOMPARE(ini.value(QStringLiteral("Last_Pos/Top")).toString(), QStringLiteral("1500"));
        QCOMPARE(ini.value(QStringLiteral("Last_Pos/Left")).toString(), QStringLiteral("2250"));
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
