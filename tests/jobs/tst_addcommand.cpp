// zarvel32 --add-to: the archive job without a window, its exit status and its password
// read from standard input.

#include "tools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Starts the built zarvel32 and writes `input` to its standard input. The write channel is then
// closed so that a program reading a password from standard input sees the end of it rather than
// waiting. The result is -1 if the program does not start within 10 seconds or does not end
// normally, so a crash never matches a status the tests expect. Standard error is read only when
// `errors` is given.
int RunZarvel(const QStringList &arguments, const QByteArray &input, QByteArray *errors = nullptr)
{
    QProcess process;
    process.start(QStringLiteral(ZARVEL_BIN_DIR "/zarvel32"), arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    if (errors)
        *errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

class TestAddCommand : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("arj");
        // The three sources cover a plain name, a name with a blank and a file one folder down,
        // which only a recursive add picks up.
        WriteFile(dir.filePath(QStringLiteral("src/a.txt")), "alpha\n");
        WriteFile(dir.filePath(QStringLiteral("src/b c.txt")), "bravo\n");
        WriteFile(dir.filePath(QStringLiteral("src/deep/d.txt")), "delta\n");
    }

    void passwordFromStandardInput()
    {
        const QString archive = dir.filePath(QStringLiteral("out/pw.arj"));
        // The password line is "two words" plus a line break. The extractions below show that the
        // break is dropped and the inner blank is kept.
        QCOMPARE(RunZarvel({"--add-to", archive, "--recurse", "--password-stdin", dir.filePath("src")},
                           "two words\n"),
                 0);
        QTemporaryDir wrong, right;
        // arj's -g switch gives the password: the first word alone must fail, so the whole line,
        // blank included, became the password.
        QVERIFY(RunTool(QStringLiteral("arj"), {"e", archive, "-gtwo", "-y"}, wrong.path()) != 0);
        QCOMPARE(RunTool(QStringLiteral("arj"), {"e", archive, "-gtwo words", "-y"}, right.path()), 0);
        // arj's "e" extracts without folders, so d.txt appearing at the top shows --recurse took
        // in src/deep.
        QVERIFY(QFileInfo::exists(right.filePath(QStringLiteral("d.txt"))));
    }

    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        const QString src = dir.filePath(QStringLiteral("src"));
        // Status 0 is success, 1 is a failure while the job runs (a missing source, a folder that
        // takes no new files), and 2 is a command line that is refused before any work.
        QTest::addRow("selected files") << QStringList{"--add-to", dir.filePath("s.arj"), src + "/b c.txt"} << 0;
        QTest::addRow("volumes") << QStringList{"--add-to", dir.filePath("v.arj"), "--volume-size", "50", src} << 0;
        QTest::addRow("a missing file") << QStringList{"--add-to", dir.filePath("m.arj"), src + "/none.txt"} << 1;
        QTest::addRow("self-extracting needs .exe") << QStringList{"--add-to", dir.filePath("x.arj"),
                                                                   "--self-extracting", src} << 2;
        QTest::addRow("no path") << QStringList{"--add-to", dir.filePath("n.arj")} << 2;
        // /proc accepts no new archive file, so the job fails while running, not on its arguments.
        QTest::addRow("unwritable destination") << QStringList{"--add-to", "/proc/p.arj", src} << 1;
    }
    void exitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QByteArray errors;
        QCOMPARE(RunZarvel(arguments, QByteArray(), &errors), status);
        // Every non-zero status must come with an explanation on standard error.
        if (status != 0)
            QVERIFY(!errors.isEmpty());
    }

    // Volumes of 50 KB: the archive really is split, and the volumes give the file back whole.
    void volumesAreMade()
    {
        // 200000 bytes from a linear congruential sequence, keeping the top byte of each step. The
        // result barely compresses, so it cannot fit in one 51200-byte volume and must spill into
        // v.a01 and beyond.
        QByteArray noise(200000, '\0');
        quint32 x = 12345;
        for (char &c : noise) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        WriteFile(dir.filePath(QStringLiteral("big/noise.bin")), noise);
        const QString archive = dir.filePath(QStringLiteral("vol/v.arj"));
        QCOMPARE(RunZarvel({"--add-to", archive, "--volume-size", "50", dir.filePath("big")}, QByteArray()), 0);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("vol/v.a01"))));
        // 50 * 1024 = 51200 bytes: the first volume must stay within the size asked for, counted
        // in kilobytes.
        QVERIFY(QFileInfo(archive).size() <= 50 * 1024);
        QTemporaryDir out;
        // With -v, arj reads on through the following volumes, so getting noise.bin back byte for
        // byte shows the split lost nothing.
        QCOMPARE(RunTool(QStringLiteral("arj"), {"e", "-v", "-y", archive}, out.path()), 0);
        QFile back(out.filePath(QStringLiteral("noise.bin")));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(back.readAll() == noise);
    }
};

QTEST_GUILESS_MAIN(TestAddCommand)
#include "tst_addcommand.moc"
