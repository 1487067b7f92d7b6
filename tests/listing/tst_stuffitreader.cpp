// The StuffIt reader: two rows per file (data fork, resource fork), folder paths from the
// start and end markers, MacBinary-wrapped archives, and damaged archives.

#include "listing/headerhelpers.h"
#include "testsink.h"
#include "tools.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
QString DataDir()
{
    return QStringLiteral(ZARVEL_TEST_DATA "/stuffit/");
}

void PutBigEndian(QByteArray &bytes, int offset, quint32 value)
{
    qToBigEndian(value, bytes.data() + offset);
}

struct Fork {
    quint8 method = 0;
    quint32 length = 0;
    quint32 packed = 0;
};

// A 112-byte file header; its forks' bytes are not included.
QByteArray Header(const QByteArray &name, Fork resource, Fork data)
{
    QByteArray h(112, '\0');
    h[0] = char(resource.method);
    h[1] = char(data.method);
    h[2] = char(name.size());
    h.replace(3, name.size(), name);
    PutBigEndian(h, 84, resource.length);
    PutBigEndian(h, 88, data.length);
    PutBigEndian(h, 92, resource.packed);
    PutBigEndian(h, 96, data.packed);
    return h;
}

// A header followed by fork bytes of its packed lengths.
QByteArray File(const QByteArray &name, Fork resource, Fork data)
{
    return Header(name, resource, data) + QByteArray(int(resource.packed + data.packed), 'z');
}

QByteArray FolderStart(const QByteArray &name)
{
    return Header(name, {}, {32, 0, 0});
}

QByteArray FolderEnd()
{
    return Header(QByteArray(), {}, {33, 0, 0});
}

QByteArray Archive(const QByteArray &body)
{
    QByteArray a(22, '\0');
    a.replace(0, 4, "SIT!");
    PutBigEndian(a, 6, quint32(22 + body.size()));
    a.replace(10, 4, "rLau");
    return a + body;
}

struct Listed {
    TestSink sink;
    ListingState state;
};

void ListBytes(const QByteArray &bytes, Listed &out, const QString &fileName = "test.sit")
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath(fileName), bytes);
    ListFile(dir.filePath(fileName), out.sink, out.state);
}
} // namespace

class TestStuffItReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nestedFoldersGolden_data();
    void nestedFoldersGolden();
    void methodTexts_data();
    void methodTexts();
    void deepNesting();
    void damagedChain_data();
    void damagedChain();
    void notStuffIt();
};

void TestStuffItReader::nestedFoldersGolden_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "nested.sit";
    // The same archive behind a MacBinary header, padded with 127 zero bytes.
    QTest::newRow("MacBinary") << "macbinary.sit";
}

void TestStuffItReader::nestedFoldersGolden()
{
    QFETCH(QString, fileName);
    Listed l;
    ListFile(DataDir() + fileName, l.sink, l.state);

    const QStringList expected = {
        "Read_Me\t\t" + SizeText(13) + SizeText(13) + "   None\tdata",
        "Read_Me\t" + SizeText(0) + SizeText(0) + "\t\t\tNone\tresource",
        "Picture.pict\t" + SizeText(3) + SizeText(3) + "   None\tOuter_Fo\\Inner\\data",
        "Picture.pict" + SizeText(2) + SizeText(2) + "\t\t\tNone\tOuter_Fo\\Inner\\resource",
        "Notes\t\t" + SizeText(325) + SizeText(325) + "   None\tOuter_Fo\\data",
        "Notes\t" + SizeText(0) + SizeText(0) + "\t\t\tNone\tOuter_Fo\\resource",
        "Tail\t\t" + SizeText(0) + SizeText(0) + "   None\tdata",
        "Tail\t" + SizeText(20) + SizeText(20) + "\t\t\tNone\tresource",
    };
    QCOMPARE(l.sink.rows, expected);
    QVERIFY(l.sink.messages.isEmpty());
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 4"));
    QCOMPARE(l.sink.labels[2], QStringLiteral("Packed Size: 363 Bytes"));
    QCOMPARE(l.sink.labels[3], QStringLiteral("Unpacked Size: 363 Bytes"));

    QCOMPARE(l.state.EntryCount, 4);
    QCOMPARE(l.state.Entries.size(), 9);
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindStuffIt));
    const ArchiveEntry &pictureResource = l.state.Entries[4];
    QCOMPARE(pictureResource.Name, QStringLiteral("Picture.pict"));
    QCOMPARE(pictureResource.Path, QStringLiteral("Outer_Fo\\Inner\\resource"));
    QCOMPARE(pictureResource.PackedSize, quint64(2));
    QCOMPARE(pictureResource.StoredName, QByteArray("Outer Folder/Inner/Picture.pict"));
    QCOMPARE(l.state.Entries[1].Name, QStringLiteral("Read_Me\t"));
}

void TestStuffItReader::methodTexts_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "None";
    QTest::newRow("RLE") << 1 << "RLE";
    QTest::newRow("LZW") << 2 << "LZW";
    QTest::newRow("Huffman") << 3 << "Huffman";
    QTest::newRow("LZH") << 5 << "LZH";
    QTest::newRow("fixed Huffman") << 6 << "Fixed Huffman";
    QTest::newRow("bigram") << 8 << "Bigram";
    QTest::newRow("unknown") << 13 << "Unknown - 13";
    QTest::newRow("encrypted LZW") << 0x12 << "Password";
}

void TestStuffItReader::methodTexts()
{
    QFETCH(int, method);
    QFETCH(QString, text);
    Listed l;
    ListBytes(Archive(File("Doc", {quint8(method), 4, 2}, {0, 1, 1})), l);
    QCOMPARE(l.sink.rows.size(), 2);
    QVERIFY2(l.sink.rows[0].endsWith("   None\tdata"), qPrintable(l.sink.rows[0]));
    QVERIFY2(l.sink.rows[1].endsWith("\t\t\t" + text + "\tresource"), qPrintable(l.sink.rows[1]));
    QCOMPARE(l.state.Entries[2].Method, qint16(method));
}

void TestStuffItReader::deepNesting()
{
    // Folders nest to any depth; the path column shows them all.
    constexpr int depth = 300;
    QByteArray body;
    for (int i = 0; i < depth; ++i)
        body += FolderStart("F" + QByteArray::number(i % 10));
    body += File("deep.txt", {}, {0, 7, 7});
    for (int i = 0; i < depth; ++i)
        body += FolderEnd();
    body += File("top.txt", {}, {0, 1, 1});
    Listed l;
    ListBytes(Archive(body), l);

    QVERIFY(l.sink.messages.isEmpty());
    QCOMPARE(l.sink.rows.size(), 4);
    QString folders;
    for (int i = 0; i < depth; ++i)
        folders += "F" + QString::number(i % 10) + "\\";
    QVERIFY(l.sink.rows[0].endsWith("\t" + folders + "data"));
    QVERIFY(l.sink.rows[2].endsWith("\tdata"));
    QVERIFY(!l.sink.rows[2].contains("F0"));
    QCOMPARE(l.state.Entries[1].Path, (folders + "data").left(132));
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 2"));
}

void TestStuffItReader::damagedChain_data()
{
    QTest::addColumn<QByteArray>("second");
    // A fork length past the end of the file.
    QTest::newRow("past the end") << Header("Broken", {}, {0, 1000, 1000}) + QByteArray(10, 'x');
    // Lengths that, read as signed numbers, would send the walk back or hold it in place.
    QTest::newRow("backwards") << Header("Broken", {0, 0, 0xFFFFFFF0u}, {}) + QByteArray(200, 'x');
    QTest::newRow("onto itself") << Header("Broken", {0, 0, 0xFFFFFF90u}, {}) + QByteArray(200, 'x');
    QTest::newRow("huge sum")
        << Header("Broken", {0, 0, 0xFFFFFFFFu}, {0, 0, 0xFFFFFFFFu}) + QByteArray(200, 'x');
}

void TestStuffItReader::damagedChain()
{
    QFETCH(QByteArray, second);
    Listed l;
    ListBytes(Archive(File("First", {0, 2, 2}, {0, 5, 5}) + second), l);

    // The rows before the damage stay, with their totals, and a message says why it ended.
    QCOMPARE(l.sink.rows.size(), 2);
    QVERIFY(l.sink.rows[0].startsWith("First\t\t"));
    QCOMPARE(l.sink.messages.size(), 1);
    QVERIFY2(l.sink.messages[0].text.contains("damaged"), qPrintable(l.sink.messages[0].text));
    QCOMPARE(l.sink.messages[0].title, ViewerTitle);
    QCOMPARE(l.state.EntryCount, 1);
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 1"));
    QCOMPARE(l.sink.labels[2], QStringLiteral("Packed Size: 7 Bytes"));
}

void TestStuffItReader::notStuffIt()
{
    // A listing that was shown is hidden, and the message names the problem.
    Listed l;
    l.sink.visible = true;
    ListBytes(QByteArray(300, 'A'), l, "other.sit");
    QVERIFY(!l.sink.visible);
    QCOMPARE(l.sink.hideCount, 1);
    QCOMPARE(l.sink.beeps, 1);
    QCOMPARE(l.sink.messages.size(), 1);
    QCOMPARE(l.sink.messages[0].text, QStringLiteral("Not a SIT archive"));
    QCOMPARE(l.sink.messages[0].style, 48);
    QCOMPARE(l.sink.messages[0].title, ViewerTitle);

    // A file too short to hold a signature at all.
    Listed shortFile;
    ListBytes("SI", shortFile, "short.sit");
    QCOMPARE(shortFile.sink.messages.size(), 1);
    QCOMPARE(shortFile.sink.messages[0].text, QStringLiteral("Not a SIT archive"));
}

QTEST_GUILESS_MAIN(TestStuffItReader)
#include "tst_stuffitreader.moc"
