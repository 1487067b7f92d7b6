// `zarvel32 --extract-to`: the extraction job without a window, as scripts and the
// benchmark run it; the exit status says whether every named entry was written.

#include "tools.h"

#include <QTemporaryDir>

namespace {
// status is -1 when the program did not start or did not exit normally. errors holds what it wrote
// on standard error, for use in failure messages.
struct Result {
    int status = -1;
    QByteArray errors;
};

// The program always gets --extract-to first, then the destination, the archive and any names or
// options. The environment is a parameter so installedProgramsOwnFolder can run a copy with its
// own HOME and data folder.
Result Extract(const QStringList &arguments, const QByteArray &input = QByteArray(),
               const QString &program = QStringLiteral(ZARVEL_BIN_DIR "/zarvel32"),
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, QStringList{QStringLiteral("--extract-to")} + arguments);
    // A program that does not start gives the default Result, status -1, which no test takes for a
    // success.
    if (!process.waitForStarted(10000))
        return {};
    // The input is written in full and the channel closed. A program reading --password-stdin sees
    // the password and then end of input, and cannot wait for more.
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    // A crash or a kill is reported as -1, not as the exit code that happened to be left over.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

// A missing file reads as "<missing>", not as empty bytes. That way a file that was never written
// cannot equal an empty expectation in a QCOMPARE.
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

class ExtractCommandTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work;

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("arj");
        REQUIRE_TOOL("zip");
        REQUIRE_TOOL("mscompress");
        const QString src = work.path() + QStringLiteral("/src");
        WriteFile(src + QStringLiteral("/top.txt"), "top\n");
        WriteFile(src + QStringLiteral("/dir/in dir.txt"), "inside\n");
        // locked.arj is made with the password "sesame", which the password slot later sends on
        // standard input. Running in src with ../ puts the archive in work itself.
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                 QStringLiteral("-+"), QStringLiteral("-gsesame"),
                                                 QStringLiteral("../locked.arj"), QStringLiteral("*")},
                         src),
                 0);
        // The same two files without a password: open.arj holds top.txt and "dir/in dir.txt".
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                 QStringLiteral("-+"), QStringLiteral("../open.arj"), QStringLiteral("*")},
                         src),
                 0);
        // The ZIP holds the same two files. Zipping "." from src stores the names without a
        // leading "./".
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("../open.zip"),
                                                 QStringLiteral(".")},
                         src),
                 0);
        // mscompress mangles files of a few bytes; this one is long enough.
        WriteFile(work.path() + QStringLiteral("/notes.txt"), "restored text line\r\n");
        QCOMPARE(RunTool(QStringLiteral("mscompress"), {QStringLiteral("notes.txt")}, work.path()), 0);
        // The name ends in "_" as the expand format's names do, so the command is expected to pick
        // that road from the name.
        QVERIFY(QFile::rename(work.path() + QStringLiteral("/notes.txt_"), work.path() + QStringLiteral("/notes.tx_")));
    }

    void namedEntries_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("bytes");
        // With --include-path the entry is written under its folder, dir/.
        QTest::newRow("ARJ, Include Path") << "open.arj" << QStringList{QStringLiteral("dir/in dir.txt"),
                                                                        QStringLiteral("--include-path")}
                                           << "dir/in dir.txt" << QByteArray("inside\n");
        // Without --include-path the ZIP entry is flattened to its file name.
        QTest::newRow("ZIP, flat") << "open.zip" << QStringList{QStringLiteral("dir/in dir.txt")} << "in dir.txt"
                                   << QByteArray("inside\n");
        // No entry is named, so the whole archive comes out; --include-path keeps the folder.
        QTest::newRow("ZIP, whole archive") << "open.zip" << QStringList{QStringLiteral("--include-path")}
                                            << "dir/in dir.txt" << QByteArray("inside\n");
        // mscompress keeps no last letter: the file is restored under its name without the
        // "_", as 7-Zip and msexpand write it.
        QTest::newRow("expand format") << "notes.tx_" << QStringList() << "notes.tx"
                                       << QByteArray("restored text line\r\n");
    }

    void namedEntries()
    {
        QFETCH(QString, archive);
        QFETCH(QStringList, options);
        QFETCH(QString, written);
        QFETCH(QByteArray, bytes);
        // Each row writes into a folder of its own, so one row's file cannot satisfy another's
        // check.
        const QString dest = work.path() + QStringLiteral("/out-") + QString::number(qHash(QTest::currentDataTag()));
        // The arguments are the destination, then the archive, then the row's names and options.
        const Result result = Extract(QStringList{dest, work.path() + QLatin1Char('/') + archive} + options);
        // On a failure, the program's standard error becomes the test's message.
        QVERIFY2(result.status == 0, result.errors.constData());
        QCOMPARE(Read(dest + QLatin1Char('/') + written), bytes);
    }

    void password()
    {
        const QString archive = work.path() + QStringLiteral("/locked.arj");
        // The password goes on standard input with its newline; the command line holds only
        // --password-stdin.
        Result result = Extract({work.path() + QStringLiteral("/pw-right"), archive, QStringLiteral("--password-stdin")},
                                "sesame\n");
        QVERIFY2(result.status == 0, result.errors.constData());
        QCOMPARE(Read(work.path() + QStringLiteral("/pw-right/top.txt")), QByteArray("top\n"));
        result = Extract({work.path() + QStringLiteral("/pw-wrong"), archive, QStringLiteral("--password-stdin")},
                         "guess\n");
        // A wrong password gives status 1, and top.txt must not have been written.
        QCOMPARE(result.status, 1);
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/pw-wrong/top.txt")));
    }

    // An installed program keeps arj and pkunzip (as links) in the user's own folder. Links
    // there that lead nowhere are made anew; a folder that cannot be made costs only the
    // roads that need arj or pkunzip, and their message names the folder and the program.
    // HOME and the data folder are the test's own.
    void installedProgramsOwnFolder_data()
    {
        QTest::addColumn<bool>("blocked");   // the user's data folder cannot be made
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QByteArray>("said"); // empty: extracted
        QTest::newRow("links leading nowhere, ARJ") << false << "open.arj" << QByteArray();
        QTest::newRow("links leading nowhere, ZIP") << false << "open.zip" << QByteArray();
        // TAR needs neither arj nor pkunzip, so it must extract even when their folder cannot be
        // made.
        QTest::newRow("no folder, TAR") << true << "open.tar" << QByteArray();
        QTest::newRow("no folder, ARJ") << true << "open.arj" << QByteArray("so arj cannot be put there");
        QTest::newRow("no folder, ZIP") << true << "open.zip" << QByteArray("so pkunzip cannot be put there");
    }
    void installedProgramsOwnFolder()
    {
        QFETCH(bool, blocked);
        QFETCH(QString, archive);
        QFETCH(QByteArray, said);
        // The TAR is made on first use only, with top.txt alone. Running in src with ../ puts it
        // in work.
        if (!QFileInfo::exists(work.path() + QStringLiteral("/open.tar")))
            QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("-cf"), QStringLiteral("../open.tar"), QStringLiteral("top.txt")},
                             work.path() + QStringLiteral("/src")),
                     0);
        // The installed layout: the program in usr/bin, pkunzip in usr/lib/zarvel.
        QTemporaryDir root;
        // The root is fresh for each row, so the links and folders of one row never reach the
        // next.
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/bin"))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/lib/zarvel"))));
        const QString program = root.filePath(QStringLiteral("usr/bin/zarvel32"));
        // The program and pkunzip are copied into usr/bin and usr/lib/zarvel, so the copy runs
        // from the installed layout and not from the build folder.
        QVERIFY(QFile::copy(QStringLiteral(ZARVEL_BIN_DIR "/zarvel32"), program));
        QVERIFY(QFile::copy(QStringLiteral(ZARVEL_BIN_DIR "/pkunzip"), root.filePath(QStringLiteral("usr/lib/zarvel/pkunzip"))));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME points inside the root, so the user's real home is never touched by the program's
        // copy.
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        QString data = root.filePath(QStringLiteral("share"));
        if (blocked) {
            // Below a plain file no folder can be made, whoever runs the test.
            WriteFile(root.filePath(QStringLiteral("file")), "a plain file");
            // The data folder is asked for below a plain file, so no mkpath can make it.
            data = root.filePath(QStringLiteral("file/share"));
        } else {
            // What an earlier installation left: links to programs that are gone.
            const QString own = data + QStringLiteral("/Corvane/Zarvel32/");
            QVERIFY(QDir().mkpath(own));
            // root/gone is never made, so both links lead nowhere. The program has to make them
            // anew for the ARJ and ZIP rows to extract.
            QVERIFY(QFile::link(root.filePath(QStringLiteral("gone/arj")), own + QStringLiteral("arj")));
            QVERIFY(QFile::link(root.filePath(QStringLiteral("gone/pkunzip")), own + QStringLiteral("pkunzip")));
        }
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        const QString dest = root.filePath(QStringLiteral("out"));
        // Only top.txt is named. The archive path is the one shared by all rows, and the
        // destination lies in the row's own root.
        const Result result = Extract({dest, work.path() + QLatin1Char('/') + archive, QStringLiteral("top.txt")}, QByteArray(),
                                      program, environment);
        if (said.isEmpty()) {
            QVERIFY2(result.status == 0, result.errors.constData());
            QCOMPARE(Read(dest + QStringLiteral("/top.txt")), QByteArray("top\n"));
        } else {
            QCOMPARE(result.status, 1);
            // The error text has to hold both the row's phrase and the data folder's path,
            // compared as local 8-bit bytes.
            QVERIFY2(result.errors.contains(said) && result.errors.contains(QFile::encodeName(data)), result.errors.constData());
            QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/top.txt")));
        }
    }

    void failures()
    {
        const QString zip = work.path() + QStringLiteral("/open.zip");
        // The destination does not exist yet. One of the two names is in the archive and one is
        // not.
        Result result = Extract({work.path() + QStringLiteral("/missing"), zip, QStringLiteral("top.txt"),
                                 QStringLiteral("nothere.txt")});
        // One named entry was not written, so the status is 1 and the missing name is reported.
        // The entry that could be written still comes out, and the folder is made for it.
        QCOMPARE(result.status, 1);
        QVERIFY(result.errors.contains("nothere.txt"));
        QCOMPARE(Read(work.path() + QStringLiteral("/missing/top.txt")), QByteArray("top\n"));
        // A destination with no archive gives status 2, which differs from the 1 of a failed
        // extraction.
        QCOMPARE(Extract({work.path() + QStringLiteral("/x")}).status, 2);
        // An archive that does not exist counts as a failed extraction: status 1.
        QCOMPARE(Extract({work.path() + QStringLiteral("/x"), work.path() + QStringLiteral("/none.zip")}).status, 1);
    }
};

QTEST_MAIN(ExtractCommandTest)
#include "tst_extractcommand.moc"
