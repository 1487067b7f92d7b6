#pragma once
// A private X display for the end-to-end tests: an Xvfb of its own on a free display
// number, a fresh settings and runtime folder, and the environment the real program and
// the window-system scripts run with.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class XDisplay {
public:
    ~XDisplay() { Stop(); }

    // Starts Xvfb; false when it is not installed or no display number could be had.
    // A server that names its display and then fails before it serves a client (its start
    // can still fail after the number is out, as on a crowded machine) is replaced.
    bool Start()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return false;
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (StartServer(server) && Serves())
                return true;
            qWarning("Xvfb on display %s did not serve a client; starting another", qPrintable(displayName));
            Stop();
        }
        return false;
    }

    void Stop()
    {
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000)) {
                xvfb.kill();
                xvfb.waitForFinished(5000);
            }
        }
    }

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

    // Runs one of the window-system scripts beside the tests with the Debian interpreter,
    // which has python3-xlib (a python3 earlier on PATH may not). Its exit code (-1 when it
    // did not end within `limitMs`), its standard output in *output, its standard error in
    // *errors.
    int RunScript(const QString &script, const QStringList &arguments, QByteArray *output = nullptr,
                  QByteArray *errors = nullptr, int limitMs = 10000) const
    {
        QProcess helper;
        helper.setProcessEnvironment(Environment());
        helper.start(Python(), QStringList{ScriptPath(script)} + arguments);
        if (!helper.waitForFinished(limitMs)) {
            helper.kill();
            helper.waitForFinished(5000);
            return -1;
        }
        if (output)
            *output = helper.readAllStandardOutput().trimmed();
        if (errors)
            *errors = helper.readAllStandardError();
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    }

    static QString Python() { return QStringLiteral("/usr/bin/python3"); }
    static QString ScriptPath(const QString &script)
    {
        return QStringLiteral(ZARVEL_TEST_DATA "/../e2e/") + script;
    }

    QTemporaryDir home;

private:
    // Tests run side by side: the server picks a free display itself and writes its number
    // on standard output once it listens, so two tests never share one.
    bool StartServer(const QString &server)
    {
        xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(5000))
            return false;
        QByteArray number;
        for (int wait = 0; wait < 300 && xvfb.state() == QProcess::Running && !number.endsWith('\n'); ++wait) {
            xvfb.waitForReadyRead(100);
            number += xvfb.readAllStandardOutput();
        }
        if (number.trimmed().isEmpty() || xvfb.state() != QProcess::Running)
            return false;
        displayName = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }

    // Whether a client gets through to the server: its start is then over.
    bool Serves() const
    {
        const QString probe = QStandardPaths::findExecutable(QStringLiteral("xdpyinfo"));
        if (probe.isEmpty())
            return xvfb.state() == QProcess::Running;
        QProcess client;
        client.setProcessEnvironment(Environment());
        client.setStandardOutputFile(QProcess::nullDevice());
        client.setStandardErrorFile(QProcess::nullDevice());
        client.start(probe, {});
        if (!client.waitForFinished(60000)) {
            client.kill();
            client.waitForFinished(5000);
            return false;
        }
        return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 && xvfb.state() == QProcess::Running;
    }

    QProcess xvfb;
    QString displayName;
};
