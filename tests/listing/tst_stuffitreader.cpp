// The StuffIt readers, classic and StuffIt 5: two rows per file (data fork, resource fork),
// folder paths, MacBinary-wrapped archives, Mac Roman names, and damaged archives.

#include "listing/headerhelpers.h"
#include "testsink.h"
#include "tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
// ZARVEL_TEST_DATA is pasted in as a string literal, so the folder is fixed at build time.
QString DataDir()
{
    return QStringLiteral(ZARVEL_TEST_DATA "/stuffit/");
}

// The offset must already lie inside the array, four bytes before its end. Nothing here grows it.
void PutBigEndian(QByteArray &bytes, int offset, quint32 value)
{
    qToBigEndian(value, bytes.data() + offset);
}

// A fork's method byte, its unpacked length and its packed length. All zero means an empty,
// uncompressed fork.
struct Fork {
    quint8 method = 0;
    quint32 length = 0;
    quint32 packed = 0;
};

// A 112-byte file header; its forks' bytes are not included.
QByteArray Header(const QByteArray &name, Fork resource, Fork data)
{
    // The name is written from byte 3 with its length in byte 2, so names up to 81 bytes stay
    // clear of the length fields at 84. The resource method is byte 0 and the data method byte 1.
    QByteArray h(112, '\0');
    h[0] = char(resource.method);
    h[1] = char(data.method);
    h[2] = char(name.size());
    h.replace(3, name.size(), name);
    // Unpacked lengths go at 84 (resource) and 88 (data), packed lengths at 92 and 96, all
    // big-endian.
    PutBigEndian(h, 84, resource.length);
    PutBigEndian(h, 88, data.length);
    PutBigEndian(h, 92, resource.packed);
    PutBigEndian(h, 96, data.packed);
    return h;
}

// A header followed by fork bytes of its packed lengths.
QByteArray File(const QByteArray &name, Fork resource, Fork data)
{
    // File("First", {0, 2, 2}, {0, 5, 5}) gives a 112-byte header plus 7 fork bytes, 119 in all.
    return Header(name, resource, data) + QByteArray(int(resource.packed + data.packed), 'z');
}

QByteArray FolderStart(const QByteArray &name)
{
    // The data method 32 with zero lengths opens a folder, and FolderEnd's 33 with an empty name
    // closes it.
    return Header(name, {}, {32, 0, 0});
}

QByteArray FolderEnd()
{
    return Header(QByteArray(), {}, {33, 0, 0});
}

QByteArray Archive(const QByteArray &body)
{
    // In the 22-byte archive header, "SIT!" is at 0, the whole archive length is at 6 (22 plus the
    // body) and "rLau" at 10. Other bytes stay zero.
    QByteArray a(22, '\0');
    a.replace(0, 4, "SIT!");
    PutBigEndian(a, 6, quint32(22 + body.size()));
    a.replace(10, 4, "rLau");
    return a + body;
}

struct Listed {
    TestSink sink;
    Listing state;
};

// The temporary folder lives until this function returns, which is after ListFile has read the
// file.
void ListBytes(const QByteArray &bytes, Listed &out, const QString &fileName = "test.sit")
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath(fileName), bytes);
    ListFile(dir.filePath(fileName), out.sink, out.state);
}

QByteArray ReadData(const QString &fileName)
{
    QFile file(DataDir() + fileName);
    // A file that cannot be opened gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The forks lsar lists: (name, "data" or "resource") and the fork's size.
QMap<QPair<QString, QString>, quint64> LsarForks(const QString &path)
{
    QProcess lsar;
    // StuffIt names are Mac Roman; lsar's own guess misses it behind a MacBinary header.
    lsar.start("lsar", {"-e", "macintosh", "-j", path});
    lsar.waitForFinished();
    QMap<QPair<QString, QString>, quint64> forks;
    const QJsonArray contents =
        QJsonDocument::fromJson(lsar.readAllStandardOutput()).object().value("lsarContents").toArray();
    for (const QJsonValue &value : contents) {
        const QJsonObject e = value.toObject();
        // Folders are skipped, since only file forks are compared with the rows.
        if (e.value("XADIsDirectory").toInt())
            continue;
        const QString fork = e.value("XADIsResourceFork").toInt() ? "resource" : "data";
        // The key pairs the whole name with "data" or "resource". The size comes as a JSON number,
        // read as a double and cast back.
        forks.insert({e.value("XADFileName").toString(), fork},
                     quint64(e.value("XADFileSize").toDouble()));
    }
    return forks;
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
    void stuffIt5AsLsarLists_data();
    void stuffIt5AsLsarLists();
    void stuffIt5Rows();
    void stuffIt5EncryptedEmptyDataFork();
    void macRomanNames_data();
    void macRomanNames();
    void stuffIt5Damaged_data();
    void stuffIt5Damaged();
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

    // Each file gives a data row, with two tabs after a short name and "   None" before the folder
    // plus "data", and a resource row with one tab and three tabs before the method.
    // "Picture.pict" loses one tab on each. "Outer Folder" shows shaped and cut to 8 characters.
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
    // The labels count files, 4, not rows, 8.
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 4"));
    // The packed total is 13 + 3 + 2 + 325 + 20 = 363.
    QCOMPARE(l.sink.labels[2], QStringLiteral("Packed Size: 363 Bytes"));
    QCOMPARE(l.sink.labels[3], QStringLiteral("Unpacked Size: 363 Bytes"));

    QCOMPARE(l.state.EntryCount, 4);
    // There are 9 entries: entry 0, which holds the archive kind, plus two fork entries for each
    // of the 4 files.
    QCOMPARE(l.state.Entries.size(), 9);
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindStuffIt));
    // Entries 1 and 2 are Read Me's forks, so 4 is Picture's resource fork.
    const ArchiveEntry &pictureResource = l.state.Entries[4];
    QCOMPARE(pictureResource.Name(), QStringLiteral("Picture.pict"));
    QCOMPARE(pictureResource.Path(), QStringLiteral("Outer_Fo\\Inner\\resource"));
    QCOMPARE(pictureResource.PackedSize, quint64(2));
    // StoredName keeps the path with its slashes and spaces, unshaped and uncut.
    QCOMPARE(pictureResource.StoredName, QByteArray("Outer Folder/Inner/Picture.pict"));
    // Name() includes the tab that the data row puts after the short name.
    QCOMPARE(l.state.Entries[1].Name(), QStringLiteral("Read_Me\t"));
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
    QTest::newRow("LZ+Huffman") << 13 << "LZ+Huffman";
    QTest::newRow("Arsenic") << 15 << "Arsenic";
    // Method 11 has no name and prints as "Unknown - 11".
    QTest::newRow("unknown") << 11 << "Unknown - 11";
    // 0x12 is LZW's 2 with bit 0x10 also set, and it lists as "Password" instead of LZW.
    QTest::newRow("encrypted LZW") << 0x12 << "Password";
}

void TestStuffItReader::methodTexts()
{
    QFETCH(int, method);
    QFETCH(QString, text);
    Listed l;
    // Only the resource fork carries the method under test (4 bytes unpacked, 2 packed). The data
    // fork is 1 uncompressed byte.
    ListBytes(Archive(File("Doc", {quint8(method), 4, 2}, {0, 1, 1})), l);
    QCOMPARE(l.sink.rows.size(), 2);
    QVERIFY2(l.sink.rows[0].endsWith("   None\tdata"), qPrintable(l.sink.rows[0]));
    QVERIFY2(l.sink.rows[1].endsWith("\t\t\t" + text + "\tresource"), qPrintable(l.sink.rows[1]));
    // Entries[2] is the resource fork, which keeps the raw method number.
    QCOMPARE(l.state.Entries[2].Method, qint16(method));
}

void TestStuffItReader::deepNesting()
{
    // Folders nest to any depth; the path column shows them all.
    constexpr int depth = 300;
    // The folder names cycle F0 to F9. deep.txt sits 300 levels down, and top.txt comes after all
    // the folders are closed.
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
    // Folder headers make no rows, so the two files give 4.
    QCOMPARE(l.sink.rows.size(), 4);
    QString folders;
    for (int i = 0; i < depth; ++i)
        folders += "F" + QString::number(i % 10) + "\\";
    // The data row holds the whole path, 300 parts of 3 characters each, or 900 characters before
    // "data".
    QVERIFY(l.sink.rows[0].endsWith("\t" + folders + "data"));
    QVERIFY(l.sink.rows[2].endsWith("\tdata"));
    // After the 300 folder ends, the next file is back at the top with no folder.
    QVERIFY(!l.sink.rows[2].contains("F0"));
    // Path() keeps only the first 132 characters, while the row holds the whole path.
    QCOMPARE(l.state.Entries[1].Path(), (folders + "data").left(132));
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 2"));
}

void TestStuffItReader::damagedChain_data()
{
    QTest::addColumn<QByteArray>("second");
    // A fork length past the end of the file.
    QTest::newRow("past the end") << Header("Broken", {}, {0, 1000, 1000}) + QByteArray(10, 'x');
    // Lengths that, read as signed numbers, would send the walk back or hold it in place.
    QTest::newRow("backwards") << Header("Broken", {0, 0, 0xFFFFFFF0u}, {}) + QByteArray(200, 'x');
    // 0xFFFFFF90 is -112 as a signed number, exactly one header's length, so a signed walk would
    // land on this same header again. 0xFFFFFFF0 above is -16.
    QTest::newRow("onto itself") << Header("Broken", {0, 0, 0xFFFFFF90u}, {}) + QByteArray(200, 'x');
    // The two lengths add up to 0x1FFFFFFFE, which wraps to 0xFFFFFFFE in 32 bits.
    QTest::newRow("huge sum")
        << Header("Broken", {0, 0, 0xFFFFFFFFu}, {0, 0, 0xFFFFFFFFu}) + QByteArray(200, 'x');
}

void TestStuffItReader::damagedChain()
{
    QFETCH(QByteArray, second);
    Listed l;
    // The first file holds 2 + 5 = 7 packed bytes, and each damaged header follows right after it.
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
    // The sink starts as shown, so the hiding below can be seen.
    l.sink.visible = true;
    // 300 'A' bytes hold no "SIT!" signature.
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
    // Two bytes cannot hold the 4-byte signature.
    ListBytes("SI", shortFile, "short.sit");
    QCOMPARE(shortFile.sink.messages.size(), 1);
    QCOMPARE(shortFile.sink.messages[0].text, QStringLiteral("Not a SIT archive"));
}

// StuffIt 5 archives give the forks lsar lists, by their whole names and sizes; a file's
// other fork, which lsar leaves out, has a row of size 0.
void TestStuffItReader::stuffIt5AsLsarLists_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("files");
    // files is the number of files each archive holds, which gives twice as many rows.
    QTest::newRow("hand-made: folders, a Mac Roman name, a comment") << "stuffit5.sit" << 5;
    QTest::newRow("hand-made behind MacBinary") << "stuffit5-macbinary.sit" << 5;
    QTest::newRow("StuffIt 7 for Windows: Arsenic, a folder") << "stuffit7-windows.sit" << 3;
    QTest::newRow("StuffIt 6.5.1 for Mac OS: resource forks") << "stuffit651-mac.sit" << 6;
}

void TestStuffItReader::stuffIt5AsLsarLists()
{
    REQUIRE_TOOL("lsar");
    QFETCH(QString, fileName);
    QFETCH(int, files);
    Listed l;
    ListFile(DataDir() + fileName, l.sink, l.state);
    QVERIFY2(l.sink.messages.isEmpty(), qPrintable(l.sink.messages.value(0).text));
    QCOMPARE(l.state.Entries.at(0).Kind, qint16(KindStuffIt));
    QCOMPARE(l.state.EntryCount, files);
    // Each file gives two rows, one per fork, even when lsar lists only one.
    QCOMPARE(l.sink.rows.size(), 2 * files);

    const auto lsar = LsarForks(DataDir() + fileName);
    QVERIFY(!lsar.isEmpty());
    int matched = 0;
    // The loop starts at 1 to pass over entry 0.
    for (int i = 1; i < l.state.Entries.size(); ++i) {
        const ArchiveEntry &e = l.state.Entries.at(i);
        // Any layout other than DataFork is compared as the resource fork.
        const QString fork = e.Layout == RowLayout::DataFork ? "data" : "resource";
        const auto found = lsar.constFind({e.FullName(), fork});
        if (found == lsar.cend()) {
            // A fork that lsar leaves out must have size 0.
            QVERIFY2(e.UnpackedSize == 0, qPrintable(e.FullName() + " " + fork));
            continue;
        }
        QCOMPARE(e.UnpackedSize, found.value());
        ++matched;
    }
    // The count of matches must equal the number of forks lsar listed.
    QCOMPARE(matched, lsar.size());
}

void TestStuffItReader::stuffIt5Rows()
{
    Listed l;
    ListFile(DataDir() + "stuffit5.sit", l.sink, l.state);
    // The rows are the classic archive's golden rows plus two for the Mac Roman name.
    const QStringList expected = {
        "Read_Me\t\t" + SizeText(13) + SizeText(13) + "   None\tdata",
        "Read_Me\t" + SizeText(0) + SizeText(0) + "\t\t\tNone\tresource",
        "Picture.pict\t" + SizeText(3) + SizeText(3) + "   None\tOuter_Fo\\Inner\\data",
        "Picture.pict" + SizeText(2) + SizeText(2) + "\t\t\tNone\tOuter_Fo\\Inner\\resource",
        "Caf___\t\t" + SizeText(5) + SizeText(5) + "   None\tOuter_Fo\\data",
        "Caf___\t" + SizeText(0) + SizeText(0) + "\t\t\tNone\tOuter_Fo\\resource",
        "Notes\t\t" + SizeText(325) + SizeText(325) + "   None\tOuter_Fo\\data",
        "Notes\t" + SizeText(0) + SizeText(0) + "\t\t\tNone\tOuter_Fo\\resource",
        "Tail\t\t" + SizeText(0) + SizeText(0) + "   None\tdata",
        "Tail\t" + SizeText(20) + SizeText(20) + "\t\t\tNone\tresource",
    };
    QCOMPARE(l.sink.rows, expected);
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 5"));
    // 363 plus the 5 bytes of the added file gives 368.
    QCOMPARE(l.sink.labels[2], QStringLiteral("Packed Size: 368 Bytes"));
    // Entries 1 to 4 are Read Me's and Picture's forks, so 5 is the Mac Roman file's data fork,
    // whose stored bytes stay as they were in the archive.
    QCOMPARE(l.state.Entries[5].StoredName, QByteArray("Outer Folder/Caf\x8e \xc4"));
}

// An encrypted file keeps its key before its name even when its data fork is empty (lsar
// gives up there); the entry after it is found behind its resource fork's key.
void TestStuffItReader::stuffIt5EncryptedEmptyDataFork()
{
    Listed l;
    ListFile(DataDir() + "stuffit5-encrypted.sit", l.sink, l.state);
    QVERIFY2(l.sink.messages.isEmpty(), qPrintable(l.sink.messages.value(0).text));
    // Four rows means both files were found.
    QCOMPARE(l.sink.rows.size(), 4);
    QCOMPARE(l.state.Entries[1].FullName(), QStringLiteral("Locked"));
    // Entries[2] is Locked's resource fork, listed as "Password" with its 6 unpacked bytes.
    QCOMPARE(l.state.Entries[2].MethodText(), QStringLiteral("Password"));
    QCOMPARE(l.state.Entries[2].UnpackedSize, quint64(6));
    QCOMPARE(l.state.Entries[3].FullName(), QStringLiteral("Open"));
    // Entries[3] is Open's data fork, reached after Locked's resource fork.
    QCOMPARE(l.state.Entries[3].UnpackedSize, quint64(5));
}

// Both readers decode names as Mac Roman, the Macintosh's own set: the name to extract to
// is the Unicode text.
void TestStuffItReader::macRomanNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fullName");
    QTest::newRow("classic") << Archive(File("Caf\x8e \xc4 \xa5", {}, {0, 1, 1}))
                             << QString::fromUtf8("Caf\xc3\xa9 \xc6\x92 \xe2\x80\xa2");
    // The StuffIt 5 archive is the real test file, not one built here.
    QTest::newRow("StuffIt 5") << ReadData("stuffit5.sit")
                               << QString::fromUtf8("Outer Folder/Caf\xc3\xa9 \xc6\x92");
}

void TestStuffItReader::macRomanNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fullName);
    Listed l;
    ListBytes(bytes, l);
    QStringList names;
    // Entry 0 is skipped, and every fork's full name is collected.
    for (int i = 1; i < l.state.Entries.size(); ++i)
        names << l.state.Entries.at(i).FullName();
    // On failure, the names found are printed joined by '|'.
    QVERIFY2(names.contains(fullName), qPrintable(names.join('|')));
}

void TestStuffItReader::stuffIt5Damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("files"); // listed before the damage
    QTest::addColumn<QString>("message");

    // stuffit5.sit: Read Me's entry at 100, Tail's at 1088; the top level holds 3 entries.
    const QByteArray whole = ReadData("stuffit5.sit");
    // Tail's name is 48 bytes into its entry, and this check keeps the offsets below in step with
    // the file.
    QCOMPARE(whole.mid(1088 + 48, 4), QByteArray("Tail"));
    // Cutting the last 5 bytes shortens Tail's 20-byte resource fork.
    QTest::newRow("cut inside the forks") << whole.left(whole.size() - 5) << 4 << "claims 20 bytes";
    // The file ends just before Tail's entry, so 1 of the 3 top-level entries is not found.
    QTest::newRow("cut before an entry") << whole.left(1088) << 4 << "cut short: 1 more entries";
    QByteArray noId = whole;
    // The first byte of Tail's entry is overwritten.
    noId[1088] = 'x';
    QTest::newRow("an entry without its id") << noId << 4 << "offset 1088 lacks its id";
    QByteArray shortHeader = whole;
    // Byte 7 of Tail's entry is set to 40, a header length too short for its name.
    shortHeader[1088 + 7] = char(40);
    QTest::newRow("a header length its name does not fit")
        << shortHeader << 4 << "header length that its name does not fit";
    QByteArray moreEntries = whole;
    // Byte 93 set to 200 announces 200 top-level entries. With 3 found, "197 more" is reported
    // after all 5 files.
    moreEntries[93] = char(200);
    QTest::newRow("more entries announced than there are")
        << moreEntries << 5 << "cut short: 197 more entries";
    QByteArray hugeFork = whole;
    // Tail's fork length at offset 1180 becomes 0xFFFFFFF0, which is 4294967280 as the message
    // prints it.
    PutBigEndian(hugeFork, 1088 + 48 + 4 + 36 + 4, 0xFFFFFFF0u);
    QTest::newRow("a fork length past the end") << hugeFork << 4 << "claims 4294967280 bytes";
}

void TestStuffItReader::stuffIt5Damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, files);
    QFETCH(QString, message);
    Listed l;
    ListBytes(bytes, l);
    QCOMPARE(l.state.EntryCount, files);
    // Each file listed before the damage keeps both its fork rows.
    QCOMPARE(l.sink.rows.size(), 2 * files);
    QCOMPARE(l.sink.labels[1], "# of Files: " + QString::number(files));
    QCOMPARE(l.sink.messages.size(), 1);
    // Exactly one message tells why the walk ended.
    QVERIFY2(l.sink.messages[0].text.contains(message), qPrintable(l.sink.messages[0].text));
}

// The tests run in a Qt application without a GUI.
QTEST_GUILESS_MAIN(TestStuffItReader)
#include "tst_stuffitreader.moc"
