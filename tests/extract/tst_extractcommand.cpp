// `zarvel32 --extract-to`: the extraction job without a window, as scripts and the
// benchmark run it; the exit status says whether every named entry was written.

#include "tools.h"

#include <QTemporaryDir>

namespace {
struct Result {
    int status = -1;
    QByteArray errors;
};

Result Extract(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral(ZARVEL_BIN_DIR "/zarvel32"), QStringList{QStringLiteral("--extract-to")} + arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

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
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                 QStringLiteral("-+"), QStringLiteral("-gsesame"),
                                                 QStringLiteral("../locked.arj"), QStringLiteral("*")},
                         src),
                 0);
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                 QStringLiteral("-+"), QStringLiteral("../open.arj"), QStringLiteral("*")},
                         src),
                 0);
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("../open.zip"),
                                                 QStringLiteral(".")},
                         src),
                 0);
        // mscompress mangles files of a few bytes; this one is long enough.
        WriteFile(work.path() + QStringLiteral("/notes.txt"), "restored text line\r\n");
        QCOMPARE(RunTool(QStringLiteral("mscompress"), {QStringLiteral("notes.txt")}, work.path()), 0);
        QVERIFY(QFile::rename(work.path() + QStringLiteral("/notes.txt_"), work.path() + QStringLiteral("/notes.tx_")));
    }

    void namedEntries_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ARJ, Include Path") << "open.arj" << QStringList{QStringLiteral("dir/in dir.txt"),
                                                                        QStringLiteral("--include-path")}
                                           << "dir/in dir.txt" << QByteArray("inside\n");
        QTest::newRow("ZIP, flat") << "open.zip" << QStringList{QStringLiteral("dir/in dir.txt")} << "in dir.txt"
                                   << QByteArray("inside\n");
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
        const QString dest = work.path() + QStringLiteral("/out-") + QString::number(qHash(QTest::currentDataTag()));
        const Result result = Extract(QStringList{dest, work.path() + QLatin1Char('/') + archive} + options);
        QVERIFY2(result.status == 0, result.errors.constData());
        QCOMPARE(Read(dest + QLatin1Char('/') + written), bytes);
    }

    void password()
    {
        const QString archive = work.path() + QStringLiteral("/locked.arj");
        Result result = Extract({work.path() + QStringLiteral("/pw-right"), archive, QStringLiteral("--password-stdin")},
                                "sesame\n");
        QVERIFY2(result.status == 0, result.errors.constData());
        QCOMPARE(Read(work.path() + QStringLiteral("/pw-right/top.txt")), QByteArray("top\n"));
        result = Extract({work.path() + QStringLiteral("/pw-wrong"), archive, QStringLiteral("--password-stdin")},
                         "guess\n");
        QCOMPARE(result.status, 1);
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/pw-wrong/top.txt")));
    }

    void failures()
    {
        const QString zip = work.path() + QStringLiteral("/open.zip");
        Result result = Extract({work.path() + QStringLiteral("/missing"), zip, QStringLiteral("top.txt"),
                                 QStringLiteral("nothere.txt")});
        QCOMPARE(result.status, 1);
        QVERIFY(result.errors.contains("nothere.txt"));
        QCOMPARE(Read(work.path() + QStringLiteral("/missing/top.txt")), QByteArray("top\n"));
        QCOMPARE(Extract({work.path() + QStringLiteral("/x")}).status, 2);
        QCOMPARE(Extract({work.path() + QStringLiteral("/x"), work.path() + QStringLiteral("/none.zip")}).status, 1);
    }
};

QTEST_MAIN(ExtractCommandTest)
#include "tst_extractcommand.moc"
