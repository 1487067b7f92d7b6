#pragma once
// Driving the real program's window under a private Xvfb as a user does: xdotool for the
// mouse and keys, the window-system scripts beside the tests for close requests and pixels,
// and /proc for what the program and its children are doing.

#include "xdisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>

namespace WindowDriving {
inline const QString kProgram = QStringLiteral(ZARVEL_BIN_DIR "/zarvel32");
inline const QString kMainTitle = QStringLiteral("Zarvel32");
// The title of the program's own message boxes, as a search pattern.
inline const QString kMessageTitle = QStringLiteral("Zarvel Archiver Message");

// Whether `pid` leads a session of its own: the program's watcher, which outlives every job
// by design (it cleans up after the program), is such a process; a job's programs are not.
inline bool LeadsASession(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // After the name in parentheses: state, parent, group, session.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(3).toLongLong() == pid;
}

// Every process below `pid`, the watcher's session left out.
inline QList<qint64> Descendants(qint64 pid)
{
    QList<qint64> found;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile children(tasks.next() + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            bool ok = false;
            const qint64 number = child.trimmed().toLongLong(&ok);
            if (ok && !LeadsASession(number))
                found << number << Descendants(number);
        }
    }
    return found;
}

// The command lines of `pids`, for a failure's message.
inline QString Described(const QList<qint64> &pids)
{
    QStringList lines;
    for (qint64 pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        cmdline.open(QIODevice::ReadOnly);
        lines << QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' '));
    }
    return lines.join(QStringLiteral("; "));
}

// Whether the process `pid` has `path` open or mapped (a reading thread holds its archive so).
inline bool Holds(qint64 pid, const QString &path)
{
    QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(pid), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (fds.hasNext()) {
        if (QFile::symLinkTarget(fds.next()) == path)
            return true;
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(path));
}

// Every file and folder below `dirs` with its size (folders -1).
inline QMap<QString, qint64> Below(const QStringList &dirs)
{
    QMap<QString, qint64> found;
    for (const QString &dir : dirs) {
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            found.insert(info.filePath(), info.isDir() ? -1 : info.size());
        }
    }
    return found;
}

// A .tar.gz whose one member is `hundreds` times 100 MB of zeros: a gzip stream of many
// members, each 100 MB of zeros, small on disk, which decode as one TAR archive (as gzip
// itself reads them) and take seconds to read or unpack.
inline bool MakeZerosTarGz(const QString &archive, int hundreds)
{
    QProcess maker;
    maker.start(XDisplay::Python(), {QStringLiteral("-c"), QStringLiteral(R"(
import gzip, sys, tarfile
count, chunk = int(sys.argv[2]), 100 * 1024 * 1024
head = tarfile.TarInfo('zeros.bin')
head.size = count * chunk
head.mtime = 946684800
block = gzip.compress(bytes(chunk), 9)
with open(sys.argv[1], 'wb') as out:
    out.write(gzip.compress(head.tobuf(format=tarfile.GNU_FORMAT)))
    for _ in range(count):
        out.write(block)
    out.write(gzip.compress(bytes(1024)))
)"),
                                      archive, QString::number(hundreds)});
    return maker.waitForFinished(300000) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0;
}

// The program's window on a display: the mouse, the keys, its windows and its pixels.
class Driver {
public:
    explicit Driver(const XDisplay &display) : m_display(display) {}

    QByteArray Xdo(const QStringList &arguments) const
    {
        QProcess xdo;
        xdo.setProcessEnvironment(m_display.Environment());
        xdo.start(QStringLiteral("xdotool"), arguments);
        xdo.waitForFinished(10000);
        return xdo.readAllStandardOutput().trimmed();
    }
    // The shown windows whose title matches `pattern`.
    QList<QByteArray> Windows(const QString &pattern) const
    {
        const QByteArray out = Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        return out.isEmpty() ? QList<QByteArray>() : out.split('\n');
    }
    // Waits up to `ms` for a shown window whose title matches, other than `other`; its id, or empty.
    QByteArray WaitForWindow(const QString &pattern, int ms, const QByteArray &other = QByteArray()) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            QList<QByteArray> found = Windows(pattern);
            found.removeAll(other);
            if (!found.isEmpty())
                return found.first();
            QThread::msleep(50);
        } while (clock.elapsed() < ms);
        return QByteArray();
    }
    QByteArray MainWindow() const { return WaitForWindow(QStringLiteral("^%1$").arg(kMainTitle), 5000); }
    void Keys(const QByteArray &window, const QString &keys) const
    {
        Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window), QStringLiteral("key"), keys});
    }
    void Click(int x, int y) const
    {
        Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(MainWindow()), QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }
    // Clicks into the text box at (x, y) and replaces its text by `text`.
    void TypeInto(int x, int y, const QString &text) const
    {
        Click(x, y);
        const QString main = QString::fromLatin1(MainWindow());
        Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main, QStringLiteral("key"), QStringLiteral("ctrl+a"),
             QStringLiteral("BackSpace")});
        Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main, QStringLiteral("type"), text});
    }
    // The share of the main window's rectangle in the colour RRGGBB; -1 without the window.
    double Share(int x, int y, int width, int height, const QString &colour) const
    {
        QByteArray out;
        const int code = m_display.RunScript(QStringLiteral("whiteshare.py"),
                                             {kMainTitle, QString::number(x), QString::number(y),
                                              QString::number(width), QString::number(height), colour},
                                             &out);
        return code == 0 ? out.toDouble() : -1;
    }
    // Starts the program (with `arguments`) and waits for its window.
    bool Start(QProcess &program, const QStringList &arguments, const QString &tempDir) const
    {
        QProcessEnvironment env = m_display.Environment();
        env.insert(QStringLiteral("TMPDIR"), tempDir);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(kProgram, arguments);
        return program.waitForStarted(10000) && !WaitForWindow(QStringLiteral("^%1$").arg(kMainTitle), 20000).isEmpty();
    }
    static void Stop(QProcess &program)
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

private:
    const XDisplay &m_display;
};
} // namespace WindowDriving
