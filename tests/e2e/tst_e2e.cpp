// The real program under Xvfb: settings written at the close, read at the next start.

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
constexpr int kNoSuchWindow = 3;

// The system's interpreter, which has the X library of python3-xlib.
QString Python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
    QProcess xvfb;
    QString displayName;
    QTemporaryDir home;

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

    // Starts the program, waits for its window and closes it through the window system.
    void RunAndClose()
    {
        QProcess program;
        program.setProcessEnvironment(Environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(kProgram, {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        // Closes the window as soon as it is there, again until the program has ended.
        bool sent = false;
        for (int attempt = 0; attempt < 150 && program.state() == QProcess::Running; ++attempt) {
            QProcess closer;
            closer.setProcessEnvironment(Environment());
            closer.start(Python(), {kCloser, QStringLiteral("Zarvel32")});
            QVERIFY(closer.waitForFinished(10000));
            QCOMPARE(closer.exitStatus(), QProcess::NormalExit);
            sent = sent || closer.exitCode() == 0;
            QVERIFY2(closer.exitCode() == 0 || closer.exitCode() == kNoSuchWindow,
                     closer.readAllStandardError().constData());
            program.waitForFinished(closer.exitCode() == 0 ? 2000 : 200);
        }
        QVERIFY2(sent, "the window never appeared");
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
            QFAIL("the program did not end after its window was closed");
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            QSKIP("Xvfb is not installed; scripts/deps.sh installs it");
        QVERIFY(QFileInfo(kProgram).isExecutable());
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A display number that nothing uses.
        for (int number = 93; number < 200; ++number) {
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

    void settingsSurviveARestart()
    {
        // First start: no settings at all.
        RunAndClose();
        QVERIFY(QFileInfo::exists(IniPath()));
        {
            QSettings ini(IniPath(), QSettings::IniFormat);
            for (const char *key : {"Last Directory/SourceD", "Last Directory/DestD", "Last Archive Name/ArchiveName",
                                    "ARJ32 Directory/ArjDir32", "ARJ32 Help-Dir/HelpDir", "mvLabel/mvLabel",
                                    "mvLabel2/mvLabel2", "Button Value/MultiVolum", "Button Value/MultiVal",
                                    "Button Value/SubDir", "Button Value/FullPath", "Button Value/BaseDir",
                                    "Last_Pos/WinState", "Last_Pos/Top", "Last_Pos/Left"})
                QVERIFY2(ini.contains(QLatin1String(key)), key);
            for (int i = 0; i <= 14; ++i) {
                QVERIFY(ini.contains(QStringLiteral("OptButton State/%1").arg(i)));
                QVERIFY(ini.contains(QStringLiteral("OptButton Value/%1").arg(i)));
            }
            QCOMPARE(ini.value(QStringLiteral("Last Archive Name/ArchiveName")).toString(), QStringLiteral("Temp.arj"));
            QCOMPARE(ini.value(QStringLiteral("OptButton Value/3")).toString(), QStringLiteral("-1"));

            // Items the second start must read and the second close write back.
            QDir().mkpath(home.filePath(QStringLiteral("sources")));
            ini.setValue(QStringLiteral("Last Directory/SourceD"), home.filePath(QStringLiteral("sources")));
            ini.setValue(QStringLiteral("Last Archive Name/ArchiveName"), QStringLiteral("Weekly.arj"));
            ini.setValue(QStringLiteral("Button Value/SubDir"), QStringLiteral("1"));
            ini.setValue(QStringLiteral("mvLabel/mvLabel"), QStringLiteral("120"));
            ini.setValue(QStringLiteral("Last_Pos/Top"), QStringLiteral("1500"));
            ini.setValue(QStringLiteral("Last_Pos/Left"), QStringLiteral("2250"));
            ini.sync();
        }

        RunAndClose();
        QSettings ini(IniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Last Directory/SourceD")).toString(), home.filePath(QStringLiteral("sources")));
        QCOMPARE(ini.value(QStringLiteral("Last Archive Name/ArchiveName")).toString(), QStringLiteral("Weekly.arj"));
        QCOMPARE(ini.value(QStringLiteral("Button Value/SubDir")).toString(), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("mvLabel/mvLabel")).toString(), QStringLiteral("120"));
        QCOMPARE(ini.value(QStringLiteral("Last_Pos/WinState")).toString(), QStringLiteral("0"));
        QCOMPARE(ini.value(QStringLiteral("Last_Pos/Top")).toString(), QStringLiteral("1500"));
        QCOMPARE(ini.value(QStringLiteral("Last_Pos/Left")).toString(), QStringLiteral("2250"));
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
