#pragma once
// Running the real archivers to make fixtures at test time.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtTest>

// Runs `program` with `arguments` in `workDir`; returns its exit code (-1 when it could
// not start). Standard input is empty.
inline int RunTool(const QString &program, const QStringList &arguments, const QString &workDir,
                   QByteArray *output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.waitForFinished(120000);
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Writes `bytes` to `path`, creating its folder.
inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Processes whose command line holds `text`.
inline int ProcessesNaming(const QByteArray &text)
{
    int count = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (file.open(QIODevice::ReadOnly) && file.readAll().replace('\0', ' ').contains(text))
            ++count;
    }
    return count;
}

// Skips the test when a tool is missing in a developer's run; under CI (CI=true), where
// scripts/deps.sh has installed every tool, a missing one fails the test.
#define REQUIRE_TOOL(name)                                                                   \
    do {                                                                                     \
        if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty()) {                \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                         \
                QFAIL("the tool " name " is not installed, but scripts/deps.sh installs it"); \
            QSKIP("the tool " name " is not installed; scripts/deps.sh installs it");        \
        }                                                                                    \
    } while (0)

// What a headless run of zarvel32 ended with: its status (-1 when it could not run, hung or
// crashed) and what it printed.
struct ZarvelRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs zarvel32 with no display at all (a mode that made a window would fail), `input` on its
// standard input.
inline ZarvelRun RunZarvelHeadless(const QStringList &arguments, const QByteArray &input = QByteArray(),
                                   const QString &workDir = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(ZARVEL_BIN_DIR "/zarvel32"), arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}
