// Cancel in the real window under Xvfb, while a large archive is unpacked or read: the work
// stops and what the job made is gone before the cancel is reported, and Yes to the close
// question ends the program without a report waiting for the user. An archive cut in a
// file's data leaves that file unplaced and says so.

#include "windowdriver.h"

#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

using namespace WindowDriving;

namespace {
// Places in the window at its designed size (the window opens at it under Xvfb).
constexpr int kExtractArchiveX = 400, kExtractArchiveY = 61;
constexpr int kSourceSpecX = 90, kSourceSpecY = 247;
constexpr int kDestSpecX = 277, kDestSpecY = 170;
constexpr int kContinueX = 406, kContinueY = 226;
constexpr int kCancelX = 552, kCancelY = 226;
constexpr int kStatusX = 5, kStatusY = 264, kStatusWidth = 360, kStatusHeight = 16;
// Bounds for what must happen soon; far above what an idle machine needs.
constexpr int kSoonMs = 10000;
constexpr int kWorkStartsMs = 60000;
} // namespace

class TestWindowCancel : public QObject {
    Q_OBJECT
    XDisplay display;
    QTemporaryDir &home = display.home;
    Driver window{display};
    QString archive;

    // The window starts on the archive's folder with `dest` as the destination.
    void Settle(const QString &dest) const { Settle(archive, dest); }
    void Settle(const QString &source, const QString &dest) const
    {
        QSettings ini(display.IniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Last Directory/SourceD"), QFileInfo(source).absolutePath());
        ini.setValue(QStringLiteral("Last Directory/DestD"), dest);
    }
    // Extract Archive of the archive into `dest`, as a user sets it up and starts it.
    void StartExtraction(const QString &dest) const { StartExtraction(archive, dest); }
    void StartExtraction(const QString &source, const QString &dest) const
    {
        window.Click(kExtractArchiveX, kExtractArchiveY);
        window.TypeInto(kSourceSpecX, kSourceSpecY, QFileInfo(source).fileName());
        window.TypeInto(kDestSpecX, kDestSpecY, dest);
        window.Click(kContinueX, kContinueY);
    }
    // Waits until a file below one of `dirs` has data: the unpacking writes.
    static bool Writing(const QStringList &dirs)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const QMap<QString, qint64> files = Below(dirs);
            for (qint64 size : files) {
                if (size > 0)
                    return true;
            }
            QThread::msleep(50);
        } while (clock.elapsed() < kWorkStartsMs);
        return false;
    }
    bool StatusLineShows() const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            if (window.Share(kStatusX, kStatusY, kStatusWidth, kStatusHeight, QStringLiteral("ff0000")) > 0.3)
                return true;
            QThread::msleep(60);
        } while (clock.elapsed() < kWorkStartsMs);
        return false;
    }
    // Whether anything of the job goes on in `program`: a process below it, or the archive
    // still open in it (a reading thread holds it).
    QString WorkGoingOn(const QProcess &program) const
    {
        const QList<qint64> children = Descendants(program.processId());
        if (!children.isEmpty())
            return QStringLiteral("processes: ") + Described(children);
        if (Holds(program.processId(), archive))
            return QStringLiteral("the archive is still open");
        return QString();
    }
    // Waits up to `ms` for a shown window other than the main window (a message box over it,
    // whatever its title); its id, or empty.
    QByteArray BoxOverTheWindow(int ms) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const QByteArray main = window.MainWindow();
            QList<QByteArray> found = window.Windows(QStringLiteral("."));
            found.removeAll(main);
            if (!main.isEmpty() && !found.isEmpty())
                return found.first();
            if (ms > 0)
                QThread::msleep(50);
        } while (clock.elapsed() < ms);
        return QByteArray();
    }
    // The text of the message box `box`, as Ctrl+C in it copies it; empty when none came.
    QString BoxText(const QByteArray &box) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            window.Keys(box, QStringLiteral("ctrl+c"));
            QByteArray text;
            if (display.RunScript(QStringLiteral("clipboardtext.py"), {}, &text) == 0 && !text.isEmpty())
                return QString::fromUtf8(text);
            QThread::msleep(100);
        } while (clock.elapsed() < kSoonMs);
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("Xvfb or xdotool is not installed; scripts/deps.sh installs them");
        QVERIFY(QFileInfo(kProgram).isExecutable());
        QVERIFY2(display.Start(), "Xvfb did not start on any free display");
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("src"))));
        archive = home.filePath(QStringLiteral("src/zeros.tar.gz"));
        QVERIFY(MakeZerosTarGz(archive, 60));
    }

    // Cancel while the program unpacks the archive (Extract Archive, in its unpacking child)
    // or reads it (List Archive, on a thread): when the report shows, no process of the job
    // is left, the archive is closed, and nothing the job wrote is there or grows; after OK
    // nothing more comes and nothing of the job is left.
    void cancelStopsTheWorkBeforeItsReport_data()
    {
        QTest::addColumn<bool>("extract");
        QTest::newRow("Extract Archive") << true;
        QTest::newRow("List Archive") << false;
    }
    void cancelStopsTheWorkBeforeItsReport()
    {
        QFETCH(bool, extract);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '));
        const QString dest = home.filePath(QStringLiteral("dest-") + tag);
        const QString temp = home.filePath(QStringLiteral("temp-") + tag);
        QVERIFY(QDir().mkpath(dest));
        QVERIFY(QDir().mkpath(temp));
        Settle(dest);
        QProcess program;
        QVERIFY(window.Start(program, extract ? QStringList() : QStringList{archive}, temp));
        if (extract) {
            StartExtraction(dest);
            QVERIFY2(Writing({dest, temp}), "the unpacking wrote nothing");
        } else {
            QVERIFY2(StatusLineShows(), "the status line did not show the reading");
        }
        QVERIFY2(!WorkGoingOn(program).isEmpty(), "the work ended before Cancel could be pressed");

        window.Click(kCancelX, kCancelY);
        const QByteArray report = window.WaitForWindow(kMessageTitle, kSoonMs);
        QVERIFY2(!report.isEmpty(), "Cancel's report did not show");
        // While the report waits for the user, the work has stopped and its files are gone.
        const QMap<QString, qint64> shown = Below({dest, temp});
        QTRY_VERIFY2_WITH_TIMEOUT(WorkGoingOn(program).isEmpty(), qPrintable(WorkGoingOn(program)), kSoonMs);
        QCOMPARE(Below({dest, temp}), shown);
        QCOMPARE(shown, (QMap<QString, qint64>()));
        QVERIFY(!window.Windows(kMessageTitle).isEmpty());

        window.Keys(report, QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(window.Windows(kMessageTitle).isEmpty(), kSoonMs);
        QVERIFY(program.state() == QProcess::Running);
        QCOMPARE(Below({dest, temp}), (QMap<QString, qint64>()));
        QCOMPARE(display.RunScript(QStringLiteral("wmclose.py"), {kMainTitle}), 0);
        const bool ended = program.waitForFinished(kSoonMs);
        Driver::Stop(program);
        QVERIFY2(ended, "the program did not end at the close");
    }

    // Yes to the close question during an extraction: the unpacking stops, what it wrote goes,
    // and the program ends by itself; no report holds it.
    void yesToTheCloseQuestionStopsAndCloses()
    {
        const QString dest = home.filePath(QStringLiteral("dest-close"));
        const QString temp = home.filePath(QStringLiteral("temp-close"));
        QVERIFY(QDir().mkpath(dest));
        QVERIFY(QDir().mkpath(temp));
        Settle(dest);
        QProcess program;
        QVERIFY(window.Start(program, QStringList(), temp));
        StartExtraction(dest);
        QVERIFY2(Writing({dest, temp}), "the unpacking wrote nothing");

        QCOMPARE(display.RunScript(QStringLiteral("wmclose.py"), {kMainTitle}), 0);
        const QByteArray question = window.WaitForWindow(kMessageTitle, kSoonMs);
        QVERIFY2(!question.isEmpty(), "no question came for the close request");
        window.Keys(question, QStringLiteral("alt+y"));
        const bool ended = program.waitForFinished(kSoonMs);
        const QString left = ended ? QString() : WorkGoingOn(program);
        const QList<QByteArray> boxes = window.Windows(kMessageTitle);
        Driver::Stop(program);
        QVERIFY2(ended, qPrintable(QStringLiteral("the program did not end after Yes; %1 box(es) shown; %2")
                                       .arg(boxes.size())
                                       .arg(left)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(Below({dest, temp}), (QMap<QString, qint64>()));
    }

    // Extract Archive of an ARJ cut in the middle of a compressed file's data: the report
    // names that file and says the archive ends before its data; the file is nowhere in the
    // destination (no part of it, no work folder), the whole file before it is placed, and
    // after OK the window goes on with nothing of the job left in its temporary folder.
    void cutArjPlacesNoCutFile()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("arj")).isEmpty())
            QSKIP("arj is not installed");
        const QString source = home.filePath(QStringLiteral("cutsrc"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/docs/sub")));
        const QByteArray small = "a small file, stored before the cut\n";
        {
            QFile file(source + QStringLiteral("/docs/a.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(small), small.size());
        }
        {
            // Varied lines, so that arj packs them and the cut falls inside packed data.
            QFile file(source + QStringLiteral("/docs/sub/big.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            quint32 seed = 7;
            qint64 written = 0;
            for (int line = 0; written < 1300000; ++line) {
                seed = seed * 1103515245u + 12345u;
                const QByteArray text = "line " + QByteArray::number(line) + ' ' + QByteArray::number(seed, 16) + '\n';
                QCOMPARE(file.write(text), qint64(text.size()));
                written += text.size();
            }
        }
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("cut"))));
        const QString made = home.filePath(QStringLiteral("cut/made.arj"));
        QProcess arj;
        arj.setWorkingDirectory(source);
        arj.start(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"), made,
                                          QStringLiteral("docs/a.txt"), QStringLiteral("docs/sub/big.txt")});
        QVERIFY(arj.waitForFinished(120000));
        QCOMPARE(arj.exitCode(), 0);
        // The cut: halfway between big.txt's header and the archive's end, in its packed data.
        QByteArray whole;
        {
            QFile file(made);
            QVERIFY(file.open(QIODevice::ReadOnly));
            whole = file.readAll();
        }
        const qsizetype header = whole.indexOf("docs/sub/big.txt");
        QVERIFY(header > whole.indexOf("docs/a.txt"));
        const QString cut = home.filePath(QStringLiteral("cut/cut.arj"));
        {
            QFile file(cut);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const qsizetype length = header + (whole.size() - header) / 2;
            QCOMPARE(file.write(whole.left(length)), length);
        }

        const QString dest = home.filePath(QStringLiteral("dest-cut"));
        const QString temp = home.filePath(QStringLiteral("temp-cut"));
        QVERIFY(QDir().mkpath(dest));
        QVERIFY(QDir().mkpath(temp));
        Settle(cut, dest);
        QProcess program;
        QVERIFY(window.Start(program, {cut}, temp));
        // The listing tells that the archive is damaged; OK goes back to the window.
        const QByteArray listed = BoxOverTheWindow(kWorkStartsMs);
        QVERIFY2(!listed.isEmpty(), "the listing said nothing of the damage");
        window.Keys(listed, QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(BoxOverTheWindow(0).isEmpty(), kSoonMs);
        StartExtraction(cut, dest);
        const QByteArray report = BoxOverTheWindow(kWorkStartsMs);
        QVERIFY2(!report.isEmpty(), "the job's report did not show");
        const QString said = BoxText(report);
        QVERIFY2(said.contains(QStringLiteral("big.txt")) && said.contains(QStringLiteral("the archive ends before its data")),
                 qPrintable(QStringLiteral("the report said: ") + said));
        // What stands below the destination: the small file, whole, and its folders alone.
        const QMap<QString, qint64> placed = Below({dest});
        bool smallPlaced = false;
        for (auto it = placed.cbegin(); it != placed.cend(); ++it) {
            const QString name = QFileInfo(it.key()).fileName();
            QVERIFY2(!name.startsWith(QStringLiteral("~zvtem")), qPrintable(QStringLiteral("work folder left: ") + it.key()));
            if (it.value() < 0)
                continue;
            QVERIFY2(name == QLatin1String("a.txt"), qPrintable(QStringLiteral("placed: %1 (%2 bytes)").arg(it.key()).arg(it.value())));
            QFile file(it.key());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), small);
            smallPlaced = true;
        }
        QVERIFY2(smallPlaced, "the small file before the cut was not placed");

        window.Keys(report, QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(BoxOverTheWindow(0).isEmpty(), kSoonMs);
        QVERIFY(program.state() == QProcess::Running);
        QTRY_VERIFY2_WITH_TIMEOUT(WorkGoingOn(program).isEmpty(), qPrintable(WorkGoingOn(program)), kSoonMs);
        QCOMPARE(Below({temp}), (QMap<QString, qint64>()));
        QCOMPARE(display.RunScript(QStringLiteral("wmclose.py"), {kMainTitle}), 0);
        const bool ended = program.waitForFinished(kSoonMs);
        Driver::Stop(program);
        QVERIFY2(ended, "the program did not end at the close");
    }
};

QTEST_GUILESS_MAIN(TestWindowCancel)
#include "tst_windowcancel.moc"
