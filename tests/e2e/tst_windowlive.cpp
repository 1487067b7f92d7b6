// The real window under Xvfb while it reads and unpacks large archives: it answers, shows
// what it does, and Cancel or a close request stops the work without leaving anything
// behind. Driven as a user drives it: through the window system with xdotool, and seen
// through the window's pixels.

#include "xdisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

namespace {
const QString kProgram = QStringLiteral(ZARVEL_BIN_DIR "/zarvel32");
const QString kMainTitle = QStringLiteral("Zarvel32");
// The title of the program's own message boxes, as a search pattern.
const QString kMessageTitle = QStringLiteral("Zarvel Archiver Message");

// Places in the window at its designed size (the window opens at it under Xvfb).
struct Rect {
    int x, y, width, height;
};
constexpr Rect kStatusLine{5, 264, 360, 16};
constexpr Rect kListArea{8, 312, 575, 85};
constexpr int kFirstRowX = 40, kFirstRowY = 318;
constexpr int kViewX = 479, kViewY = 250;
constexpr int kCancelX = 552, kCancelY = 226;
// How soon the window must answer a close request while it works. The window looks at its
// events every few milliseconds; the rest is room for a loaded machine.
constexpr qint64 kAnswerBoundMs = 1000;
// How long a question may take at all before the window counts as hung.
constexpr int kQuestionLimitMs = 60000;
// How long the blinking red status line may take to be seen before the reading counts as
// ended: each look costs a script's run, which a loaded machine makes slow.
constexpr int kStatusLimitMs = 60000;

// Whether `pid` leads a session of its own: the program's watcher, which outlives every job
// by design (it cleans up after the program), is such a process; a job's programs are not.
bool LeadsASession(qint64 pid)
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
QList<qint64> Descendants(qint64 pid)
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
// The command lines and states of `pids`, for a failure's message.
QString Described(const QList<qint64> &pids)
{
    QStringList lines;
    for (qint64 pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        cmdline.open(QIODevice::ReadOnly);
        stat.open(QIODevice::ReadOnly);
        lines << QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' ')) + QStringLiteral(" [")
                     + QString::fromLatin1(stat.readAll().split(' ').value(2)) + QLatin1Char(']');
    }
    return lines.join(QStringLiteral("; "));
}
} // namespace

class TestWindowLive : public QObject {
    Q_OBJECT
    XDisplay display;
    QTemporaryDir &home = display.home;

    QByteArray Xdo(const QStringList &arguments) const
    {
        QProcess xdo;
        xdo.setProcessEnvironment(display.Environment());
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
    void Keys(const QByteArray &window, const QString &keys) const
    {
        Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window), QStringLiteral("key"), keys});
    }
    void Click(int x, int y) const
    {
        const QByteArray main = WaitForWindow(QStringLiteral("^%1$").arg(kMainTitle), 5000);
        Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(main), QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }
    // The share of the main window's rectangle in the colour RRGGBB; -1 without the window.
    double Share(const Rect &r, const QString &colour) const
    {
        QByteArray out;
        const int code = display.RunScript(QStringLiteral("whiteshare.py"),
                                           {kMainTitle, QString::number(r.x), QString::number(r.y),
                                            QString::number(r.width), QString::number(r.height), colour},
                                           &out);
        return code == 0 ? out.toDouble() : -1;
    }
    // Waits up to `ms` for the red status line (it blinks, so it is looked for often).
    bool StatusLineShows(int ms) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            if (Share(kStatusLine, QStringLiteral("ff0000")) > 0.3)
                return true;
            QThread::msleep(60);
        } while (clock.elapsed() < ms);
        return false;
    }
    // Sends the window system's close request; how long from the moment the display server
    // had it until the program's question was mapped, both seen by the display server's
    // client that sent it (neither the scripts' start nor polling counts). -1 when no
    // question came at all.
    qint64 CloseAndTimeTheQuestion(QByteArray *box) const
    {
        QByteArray out;
        QByteArray errors;
        const int code = display.RunScript(QStringLiteral("closeask.py"),
                                           {kMainTitle, kMessageTitle, QString::number(kQuestionLimitMs)}, &out,
                                           &errors, kQuestionLimitMs + 30000);
        const QList<QByteArray> fields = out.split(' ');
        if (code != 0 || fields.size() != 2) {
            qWarning("closeask.py: exit %d: %s %s", code, out.constData(), errors.constData());
            return -1;
        }
        *box = fields.at(1);
        return fields.at(0).toLongLong();
    }
    void Start(QProcess &program, const QString &archive, const QString &tempDir = QString()) const
    {
        QProcessEnvironment env = display.Environment();
        if (!tempDir.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), tempDir);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(kProgram, archive.isEmpty() ? QStringList() : QStringList{archive});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        QVERIFY2(!WaitForWindow(QStringLiteral("^%1$").arg(kMainTitle), 20000).isEmpty(), "the window never appeared");
    }
    static void Stop(QProcess &program)
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("Xvfb or xdotool is not installed; scripts/deps.sh installs them");
        QVERIFY(QFileInfo(kProgram).isExecutable());
        QVERIFY2(display.Start(), "Xvfb did not start on any free display");
    }

    // A .tar.gz that takes seconds to decode: the window stays live while it is read, shows
    // the reading, and a close request asks whether to stop it (No keeps the window; Yes
    // stops the reading and closes).
    void readingKeepsTheWindowLive()
    {
        // Forty gigabytes of zeros as one member: a gzip stream of many members, each 100 MB
        // of zeros, which decode as one TAR archive (as gzip itself reads them). Reading it
        // takes far longer than the test's steps however busy the machine, so the close
        // requests always meet the reading; Yes ends it.
        const QString archive = home.filePath(QStringLiteral("zeros.tar.gz"));
        QProcess maker;
        maker.start(XDisplay::Python(), {QStringLiteral("-c"), QStringLiteral(R"(
import gzip, sys, tarfile
count, chunk = 400, 100 * 1024 * 1024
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
                                           archive});
        QVERIFY(maker.waitForFinished(120000));
        QCOMPARE(maker.exitCode(), 0);

        QProcess program;
        Start(program, archive);
        QVERIFY2(StatusLineShows(kStatusLimitMs), "the status line did not show the reading");
        QVERIFY2(Share(kListArea, QStringLiteral("ffffff")) < 0.2, "the reading ended before it could be watched");

        // No: the window stays and the reading goes on.
        QByteArray box;
        qint64 answered = CloseAndTimeTheQuestion(&box);
        qInfo("the question came %lld ms after the close request", answered);
        QVERIFY2(answered >= 0, "no question came for the close request");
        QVERIFY2(answered < kAnswerBoundMs, qPrintable(QStringLiteral("the question took %1 ms").arg(answered)));
        Keys(box, QStringLiteral("Escape"));
        QVERIFY(program.state() == QProcess::Running);
        QVERIFY2(StatusLineShows(kStatusLimitMs), "the reading did not go on after No");

        // Yes: the reading stops and the window closes.
        answered = CloseAndTimeTheQuestion(&box);
        QVERIFY2(answered >= 0 && answered < kAnswerBoundMs, qPrintable(QStringLiteral("the question took %1 ms").arg(answered)));
        Keys(box, QStringLiteral("alt+y"));
        // No report waits for the user: the program ends by itself.
        const bool ended = program.waitForFinished(10000);
        Stop(program);
        QVERIFY2(ended, "the program did not end after Yes");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // Ctrl+F opens "Find in archives" on the source folder; Return searches (the hits show
    // in the box) and a double click on a hit lists its archive in the window.
    void findBoxFindsAndOpens()
    {
        const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
        if (zip.isEmpty())
            QSKIP("zip is not installed");
        const QString folder = home.filePath(QStringLiteral("collection"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/src/GAMES")));
        {
            QFile game(folder + QStringLiteral("/src/GAMES/GAME.EXE"));
            QVERIFY(game.open(QIODevice::WriteOnly));
            game.write("game\n");
        }
        QProcess maker;
        maker.setWorkingDirectory(folder + QStringLiteral("/src"));
        maker.start(zip, {QStringLiteral("-qr"), folder + QStringLiteral("/games.zip"), QStringLiteral(".")});
        QVERIFY(maker.waitForFinished(30000));
        QCOMPARE(maker.exitCode(), 0);
        QVERIFY(QFile::copy(folder + QStringLiteral("/games.zip"), folder + QStringLiteral("/more.zip")));

        // The window starts on the collection's folder with no listing.
        {
            QSettings ini(display.IniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Last Directory/SourceD"), folder);
        }
        QProcess program;
        Start(program, QString());
        QVERIFY(Share(kListArea, QStringLiteral("ffffff")) < 0.2);
        const QByteArray main = WaitForWindow(QStringLiteral("^%1$").arg(kMainTitle), 5000);
        Keys(main, QStringLiteral("ctrl+f"));
        const QByteArray box = WaitForWindow(QStringLiteral("^Find in archives$"), 5000);
        QVERIFY2(!box.isEmpty(), "Ctrl+F opened no find box");
        Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(box), QStringLiteral("type"),
             QStringLiteral("game.exe")});
        Keys(box, QStringLiteral("Return"));
        // The hits are text on the white list of the box: it is white no more where they stand.
        QElapsedTimer clock;
        clock.start();
        double white = 1;
        do {
            QThread::msleep(200);
            QByteArray out;
            display.RunScript(QStringLiteral("whiteshare.py"),
                              {QStringLiteral("Find in archives"), QStringLiteral("14"), QStringLiteral("80"),
                               QStringLiteral("500"), QStringLiteral("30"), QStringLiteral("ffffff")},
                              &out);
            white = out.isEmpty() ? 1 : out.toDouble();
        } while (white > 0.97 && clock.elapsed() < 20000);
        QVERIFY2(white <= 0.97, "no hits showed in the box");

        // The second hit: more.zip, listed in the window with its row selected.
        Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(box), QStringLiteral("60"),
             QStringLiteral("98"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        clock.restart();
        while (Share(kListArea, QStringLiteral("ffffff")) < 0.3 && clock.elapsed() < 10000)
            QThread::msleep(100);
        QVERIFY2(clock.elapsed() < 10000, "the chosen hit's archive was not listed");
        QCOMPARE(display.RunScript(QStringLiteral("wmclose.py"), {QStringLiteral("Find in archives")}), 0);
        QCOMPARE(display.RunScript(QStringLiteral("wmclose.py"), {kMainTitle}), 0);
        const bool ended = program.waitForFinished(10000);
        Stop(program);
        QVERIFY2(ended, "the program did not end at the close");
    }

    // View of a large ARJ entry, cancelled while arj writes it: arj stops at once, the view
    // file goes, and no viewer opens.
    void cancelDuringViewOfAnArjEntry()
    {
        const QString arj = QStandardPaths::findExecutable(QStringLiteral("arj"));
        if (arj.isEmpty())
            QSKIP("arj is not installed");
        const QString text = home.filePath(QStringLiteral("big.txt"));
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray line = QByteArrayLiteral("The quick brown fox jumps over the lazy dog 0123456789\r\n");
            QByteArray block;
            while (block.size() < (1 << 20))
                block += line;
            for (int i = 0; i < 800; ++i)
                QVERIFY(file.write(block) == block.size());
        }
        const QString archive = home.filePath(QStringLiteral("big.arj"));
        QProcess maker;
        maker.setWorkingDirectory(home.path());
        maker.start(arj, {QStringLiteral("a"), QStringLiteral("-m1"), QStringLiteral("-y"), archive, QStringLiteral("big.txt")});
        QVERIFY(maker.waitForFinished(300000));
        QCOMPARE(maker.exitCode(), 0);
        QFile::remove(text);

        const QString temp = home.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(temp));
        QProcess program;
        Start(program, archive, temp);
        QElapsedTimer clock;
        clock.start();
        while (Share(kListArea, QStringLiteral("ffffff")) < 0.3 && clock.elapsed() < 20000)
            QThread::msleep(100);
        QVERIFY2(clock.elapsed() < 20000, "the archive was not listed");

        Click(kFirstRowX, kFirstRowY);
        Click(kViewX, kViewY);
        QVERIFY2(StatusLineShows(10000), "View showed no progress");
        QVERIFY2(!Descendants(program.processId()).isEmpty(), "arj was not running");
        Click(kCancelX, kCancelY);
        const QByteArray report = WaitForWindow(kMessageTitle, 5000);
        QVERIFY2(!report.isEmpty(), "Cancel's report did not show");
        // While the report waits, nothing of the job goes on.
        QVERIFY2(Descendants(program.processId()).isEmpty(),
                 qPrintable(QStringLiteral("arj went on after Cancel: ") + Described(Descendants(program.processId()))));
        Keys(report, QStringLiteral("Return"));

        // Nothing opens afterwards (no viewer, no second message), and nothing is left.
        QThread::msleep(2000);
        QDirIterator left(temp, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!left.hasNext(), qPrintable(QStringLiteral("left behind: ") + (left.hasNext() ? left.next() : QString())));
        QVERIFY2(Windows(QStringLiteral("Zarvel_Viewer")).isEmpty(), "a viewer opened after Cancel");
        QVERIFY2(Windows(kMessageTitle).isEmpty(), "another message followed Cancel's report");
        QVERIFY(program.state() == QProcess::Running);
        QCOMPARE(display.RunScript(QStringLiteral("wmclose.py"), {kMainTitle}), 0);
        const bool ended = program.waitForFinished(10000);
        Stop(program);
        QVERIFY2(ended, "the program did not end at the close");
    }
};

QTEST_GUILESS_MAIN(TestWindowLive)
#include "tst_windowlive.moc"
