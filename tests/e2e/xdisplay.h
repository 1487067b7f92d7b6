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
    bool Start()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return false;
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Tests run side by side: the server picks a free display itself and writes its
        // number on standard output once it listens, so two tests never share one.
        xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(5000))
            return false;
        QByteArray number;
        for (int wait = 0; wait < 100 && xvfb.state() == QProcess::Running && !number.endsWith('\n'); ++wait) {
            xvfb.waitForReadyRead(100);
            number += xvfb.readAllStandardOutput();
        }
        if (number.trimmed().isEmpty() || xvfb.state() != QProcess::Running) {
            xvfb.kill();
            xvfb.waitForFinished(5000);
            return false;
        }
        displayName = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }

    void Stop()
    {
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000))
                xvfb.kill();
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
    QProcess xvfb;
    QString displayName;
};
