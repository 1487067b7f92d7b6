#pragma once
// Running the real archivers to make fixtures at test time.

#include <QDir>
#include <QFile>
#include <QProcess>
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
