// Every input that ever made a reader crash, hang or trip a sanitizer, kept in
// tests/data/regression, and the fuzzer's hand-made seeds, listed again under every
// extension the dispatcher knows: each must end with rows or a message, and the pointer
// must be back to normal.

#include "testsink.h"
#include "tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const char *const kExtensions[] = {"arj", "zip", "lzh", "arc", "pak", "zoo", "tar",
                                   "gz",  "z",   "sit", "ex_", "lzs", "a01", "exe"};

QDir RegressionDir()
{
    return QDir(QStringLiteral(ZARVEL_TEST_DATA "/regression"));
}

QDir SeedDir()
{
    return QDir(QStringLiteral(ZARVEL_TEST_DATA "/../fuzz/seeds"));
}

QStringList Inputs()
{
    QStringList names = RegressionDir().entryList(QDir::Files, QDir::Name);
    names.removeAll(QStringLiteral("README.md"));
    return names;
}
} // namespace

class TestFuzzRegression : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyInputIsDescribed();
    void listsWithoutCrashing_data();
    void listsWithoutCrashing();
};

void TestFuzzRegression::everyInputIsDescribed()
{
    QFile readme(RegressionDir().filePath("README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    for (const QString &name : Inputs())
        QVERIFY2(text.contains(name), qPrintable(name + " has no line in README.md"));
}

void TestFuzzRegression::listsWithoutCrashing_data()
{
    QTest::addColumn<QString>("input");
    for (const QString &name : Inputs())
        QTest::newRow(qPrintable(name)) << RegressionDir().filePath(name);
    const QStringList seeds = SeedDir().entryList(QDir::Files, QDir::Name);
    QVERIFY2(!seeds.isEmpty(), "the fuzzer's seeds are missing");
    for (const QString &name : seeds)
        QTest::newRow(qPrintable(QStringLiteral("seed ") + name)) << SeedDir().filePath(name);
}

void TestFuzzRegression::listsWithoutCrashing()
{
    QFETCH(QString, input);
    QFile file(input);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *extension : kExtensions) {
        const QString path = dir.filePath(QStringLiteral("input.") + extension);
        WriteFile(path, bytes);
        TestSink sink;
        Listing state;
        ListFile(path, sink, state);
        QVERIFY2(!sink.busy, extension);
        // A shown listing has one table element per entry row at most, plus the kind.
        QVERIFY2(state.Entries.size() <= sink.rows.size() + 1 || !sink.visible, extension);
    }
}

QTEST_GUILESS_MAIN(TestFuzzRegression)
#include "tst_fuzzregression.moc"
