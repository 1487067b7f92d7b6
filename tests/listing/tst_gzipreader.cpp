// The single-file readers: GZIP, compress, pack, SCO LZH and unknown files through the
// GZIP family reader, ZIP archives named .gz, and files in the expand format.

#include "listing/headerhelpers.h"
#include "testsink.h"
#include "tools.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
// A fresh sink and an empty Listing, so each ListFile call starts with no entries from an earlier
// listing; a test that lists twice builds a second Listed.
struct Listed {
    TestSink sink;
    Listing state;
};

// Returns an empty array when the file can't be opened, so the byte comparisons that follow fail.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the file's modification time with `touch -d`, run in the file's own folder. A failed
// QCOMPARE here returns only from this helper, so the calling test goes on, although the failure
// is still recorded. The listings show such a time as mm-dd-yy hh:mm:ss, so "2001-02-03 04:05:06"
// comes out as "02-03-01 04:05:06".
void SetTime(const QString &path, const char *when)
{
    QCOMPARE(RunTool("touch", {"-d", when, path}, QFileInfo(path).absolutePath()), 0);
}

// A GZIP file put together by hand: the 10-byte header with `flags`, then `fields` (the
// optional fields as they should be read), 5 bytes of data and the trailer with CRC
// 0x11223344 and original size 1234.
QByteArray Gzip(quint8 flags, const QByteArray &fields, quint8 method = 8, quint8 second = 0x8B)
{
    // The first magic byte is fixed and the second comes from `second`, so a row can try another
    // second byte. Next come the method and the flags, then six zero bytes for the rest of the
    // fixed 10-byte header.
    QByteArray bytes("\x1f", 1);
    bytes += char(second);
    bytes += char(method);
    bytes += char(flags);
    bytes += QByteArray(6, '\0');
    // `fields` go in as given, so dataStart in a row is 10 plus their length, and the 5 data bytes
    // start there.
    bytes += fields;
    bytes += "DATA!";
    // The trailer is little-endian, CRC first, then the original size, as the GZIP format lays it
    // out.
    bytes += QByteArray("\x44\x33\x22\x11\xd2\x04\x00\x00", 8);
    return bytes;
}

// The directory column of a file in `folder`, as the expand-format row shows it.
QString DirColumn(const QString &folder)
{
    // Worked example: "/tmp/x" becomes "/tmp/x/", then "\tmp\x\", and mid(1) drops the leading
    // separator to give "tmp\x\".
    QString dir = folder + '/';
    dir.replace('/', '\\');
    return dir.mid(1);
}

// The numbers that `gzip -l` prints for a file: compressed and uncompressed size.
QPair<quint64, quint64> GzipListSizes(const QString &path)
{
    QByteArray output;
    // On a tool failure this returns a pair of zeros, and the caller's comparison against the
    // content size then fails.
    if (RunTool("gzip", {"-l", path}, QFileInfo(path).absolutePath(), &output) != 0)
        return {};
    // The second line of `gzip -l` output holds the numbers. simplified() folds runs of blanks
    // into one, so the first two words are the compressed and uncompressed sizes.
    const QList<QByteArray> words = output.split('\n').value(1).simplified().split(' ');
    return {words.value(0).toULongLong(), words.value(1).toULongLong()};
}
} // namespace

// Each slot ending in _data fills the rows that the slot of the same name without it runs once per
// row.
class TestGzipReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void realGzip_data();
    void realGzip();
    void gzipHeaders_data();
    void gzipHeaders();
    void gzipCutShort_data();
    void gzipCutShort();
    void compressGolden();
    void otherMagic_data();
    void otherMagic();
    void zipNamedGz();
    void expandFormat_data();
    void expandFormat();
};

void TestGzipReader::realGzip_data()
{
    QTest::addColumn<QString>("original");
    // `-n` leaves the original name out of the header and `-N` stores it, which picks the branch
    // the reader takes to find the name.
    QTest::addColumn<QStringList>("gzipOptions");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("listedName");
    // No name in the header: the archive's file name without its last extension, as gzip
    // restores it. The dot of the folder my.files must not cut it.
    QTest::newRow("no stored name") << "README.TXT" << QStringList{"-n"} << "README.TXT.gz"
                                    << "README.TXT";
    // The stored name wins over the archive's name.
    QTest::newRow("stored name") << "notes-2024.txt" << QStringList{"-N"} << "renamed.gz"
                                 << "notes-2024.txt";
}

void TestGzipReader::realGzip()
{
    REQUIRE_TOOL("gzip");
    QFETCH(QString, original);
    QFETCH(QStringList, gzipOptions);
    QFETCH(QString, archive);
    QFETCH(QString, listedName);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString folder = temp.filePath("my.files");
    QByteArray content;
    // 400 numbered lines give gzip real text to compress; the uncompressed size is checked against
    // content.size() below.
    for (int i = 0; i < 400; ++i)
        content += "line " + QByteArray::number(i) + " of the text\n";
    WriteFile(folder + '/' + original, content);
    // gzip runs inside the folder and replaces `original` with `original.gz` there.
    QCOMPARE(RunTool("gzip", gzipOptions + QStringList{original}, folder), 0);
    // Renamed only when the row's archive name differs, e.g. notes-2024.txt.gz to renamed.gz, so
    // the stored name must win over the file name.
    if (original + ".gz" != archive)
        QVERIFY(QFile::rename(folder + '/' + original + ".gz", folder + '/' + archive));
    const QString path = folder + '/' + archive;
    const auto [compressed, uncompressed] = GzipListSizes(path);
    // Checks that the output of `gzip -l` was parsed before its numbers serve as the expected
    // sizes.
    QCOMPARE(uncompressed, quint64(content.size()));

    Listed l;
    ListFile(path, l.sink, l.state);
    QVERIFY(l.sink.messages.isEmpty());
    const QString nameColumn = StandardNameColumn(listedName);
    // A single row: the name column, the packed and unpacked sizes, the method, then after a tab a
    // blank standing for an empty directory column.
    QCOMPARE(l.sink.rows, QStringList{nameColumn + SizeText(compressed) + SizeText(uncompressed)
                                      + "   GZIP\t "});
    // Only labels 1 to 3, the totals, are checked here.
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 1"));
    QCOMPARE(l.sink.labels[2], "Packed Size: " + GroupedNumber(compressed) + " Bytes");
    QCOMPARE(l.sink.labels[3], "Unpacked Size: " + GroupedNumber(uncompressed) + " Bytes");

    // Entries[0] carries the listing's kind and Entries[1] the one file; a GZIP file is listed
    // under KindZip.
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindZip));
    const ArchiveEntry &entry = l.state.Entries[1];
    QCOMPARE(entry.Method, qint16(8));
    QCOMPARE(entry.UnpackedSize, uncompressed);
    const QByteArray bytes = ReadAll(path);
    // The expected CRC is the first four trailer bytes, read little-endian at eight bytes before
    // the end.
    QCOMPARE(entry.Crc, qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 8));
    // With -N the name and its NUL follow the 10-byte header: "notes-2024.txt" is 14 characters,
    // so the data starts at 25 and PackedSize is the file size minus 25 minus 8.
    const qint64 headerSize = gzipOptions.contains("-N") ? 10 + original.size() + 1 : 10;
    QCOMPARE(entry.PackedSize, quint64(bytes.size() - headerSize - 8));
}

void TestGzipReader::gzipHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("dataStart");

    // Flags 0x04 and 0x08 ask for an extra field and a name. The extra field is its 2-byte
    // little-endian length 3 plus "XYZ", 5 bytes, and the name with its NUL is 11, so the data
    // starts at 26.
    QTest::newRow("extra field, then name")
        << Gzip(0x04 | 0x08, QByteArray("\x03\x00XYZ", 5) + QByteArray("inside.txt", 11))
        << "inside.txt" << "GZIP" << 10 + 5 + 11;
    // With no name stored, the name falls back to the file name "sample.txt.gz" without ".gz".
    QTest::newRow("comment only") << Gzip(0x10, QByteArray("a comment", 10)) << "sample.txt"
                                  << "GZIP" << 10 + 10;
    // The header CRC follows the name and the comment.
    QTest::newRow("name, comment, header CRC")
        << Gzip(0x02 | 0x08 | 0x10, QByteArray("hcrc.txt\0note\0\xAB\xCD", 16)) << "hcrc.txt"
        << "GZIP" << 10 + 16;
    // Only the last part of the stored path is the name; "dir/sub/" goes to the directory column
    // as "dir\sub\".
    QTest::newRow("name with a folder")
        << Gzip(0x08, QByteArray("dir/sub/file.txt", 17)) << "file.txt" << "GZIP" << 10 + 17;
    // Any method byte other than 8 is shown as "Unknown".
    QTest::newRow("method not deflate") << Gzip(0, QByteArray(), 7) << "sample.txt" << "Unknown" << 10;
    QTest::newRow("encrypted") << Gzip(0x20, QByteArray()) << "sample.txt" << "GZIP - Encrypted" << 10;
    // With both 0x20 and 0x80 set the reserved text wins over the encrypted one.
    QTest::newRow("reserved flag")
        << Gzip(0x20 | 0x80, QByteArray()) << "sample.txt" << "GZIP - Reserved" << 10;
    // A second magic byte of 0x9E is still listed as GZIP, with the same 10-byte header.
    QTest::newRow("early magic") << Gzip(0, QByteArray(), 8, 0x9E) << "sample.txt" << "GZIP" << 10;
}

void TestGzipReader::gzipHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, method);
    QFETCH(int, dataStart);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    WriteFile(temp.filePath("sample.txt.gz"), bytes);
    Listed l;
    ListFile(temp.filePath("sample.txt.gz"), l.sink, l.state);

    QVERIFY(l.sink.messages.isEmpty());
    // The directory column is blank except in the row whose stored name has folders.
    const QString dir = name == "file.txt" ? "dir\\sub\\" : " ";
    // The packed column shows the whole file size, while PackedSize below excludes the header and
    // trailer; the unpacked 1234 comes from the trailer.
    QCOMPARE(l.sink.rows, QStringList{StandardNameColumn(name) + SizeText(quint64(bytes.size()))
                                      + SizeText(1234) + "   " + method + "\t" + dir});
    QCOMPARE(l.state.Entries[1].PackedSize, quint64(bytes.size() - dataStart - 8));
    QCOMPARE(l.state.Entries[1].Crc, 0x11223344u);
}

void TestGzipReader::gzipCutShort_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Six bytes end inside the 10-byte fixed header.
    QTest::newRow("header") << QByteArray("\x1f\x8b\x08\x00\x00\x00", 6);
    // 14 bytes leave the header and four data bytes, less than 10 plus the 8-byte trailer.
    QTest::newRow("no room for the trailer") << Gzip(0, QByteArray()).left(14);
    // An extra-field length of 0xFFFF reaches far past the 23-byte file.
    QTest::newRow("extra field past the end") << Gzip(0x04, QByteArray("\xff\xff", 2));
    // Every NUL becomes 'n', including the zeros after the header and in the trailer, so the name
    // never ends inside the file.
    QTest::newRow("name without its end") << Gzip(0x08, QByteArray()).replace('\0', 'n');
}

void TestGzipReader::gzipCutShort()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    WriteFile(temp.filePath("broken.gz"), bytes);
    Listed l;
    // A row left from an earlier listing must be gone after a failed one.
    l.sink.rows = QStringList{"a row of the listing before"};
    ListFile(temp.filePath("broken.gz"), l.sink, l.state);
    QVERIFY(l.sink.rows.isEmpty());
    QCOMPARE(l.sink.messages.size(), 1);
    QVERIFY2(l.sink.messages[0].text.contains("cut short"), qPrintable(l.sink.messages[0].text));
    // Exactly one message, titled ViewerTitle, carries the failure.
    QCOMPARE(l.sink.messages[0].title, ViewerTitle);
}

void TestGzipReader::compressGolden()
{
    REQUIRE_TOOL("compress");
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // 8000 bytes in two runs compress well, so data.Z is smaller than its input.
    WriteFile(temp.filePath("data"), QByteArray(5000, 'q') + QByteArray(3000, 'w'));
    QCOMPARE(RunTool("compress", {"-f", "data"}, temp.path()), 0);
    const QString path = temp.filePath("data.Z");
    SetTime(path, "2001-02-03 04:05:06");
    const qint64 length = QFileInfo(path).size();

    Listed l;
    ListFile(path, l.sink, l.state);
    // The row's unpacked column is 11 tabs because a .Z file stores no original size, and the
    // totals end with an empty line where the unpacked total would be.
    const QString expected = QStringList{
        "data\t\t" + SizeText(quint64(length)) + QString(11, '\t')
            + " 02-03-01 04:05:06 Unix Compressed\t ",
        "Archive Name:  " + path,
        "# of Files: 1",
        "Packed Size: " + GroupedNumber(quint64(length)) + " Bytes",
        "",
    }.join('\n') + '\n';
    QCOMPARE(l.sink.Transcript(), expected);
    // Compress files are KindPacked with method 0; pack and SCO LZH use 1 and 2 in otherMagic.
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindPacked));
    QCOMPARE(l.state.Entries[1].Method, qint16(0));
    // The stored name carries a trailing tab, which is why the row starts "data\t\t".
    QCOMPARE(l.state.Entries[1].Name(), QStringLiteral("data\t"));
}

void TestGzipReader::otherMagic_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("methodCode");
    QTest::addColumn<quint64>("packed");
    QTest::addColumn<quint64>("unpacked");

    // pack: the original size, big-endian, after the magic.
    QTest::newRow("pack") << QByteArray("\x1f\x1e\x00\x01\xe2\x40packed bits", 17) << "Packed"
                          << int(KindPacked) << 1 << quint64(17) << quint64(123456);
    // No original size is stored, and the packed size 9 is the 11-byte file without its two magic
    // bytes.
    QTest::newRow("SCO LZH") << QByteArray("\x1f\xa0lzh data!", 11) << "SCO LZH Compress"
                             << int(KindPacked) << 2 << quint64(9) << quint64(0);
    // Bytes without a known magic are KindUnknown, and their packed size is the file size of 10.
    QTest::newRow("unknown") << QByteArray("plain text") << "Unknown" << int(KindUnknown) << 0
                             << quint64(10) << quint64(0);
    // An empty file is listed as Unknown with zero sizes, not as cut short.
    QTest::newRow("empty file") << QByteArray() << "Unknown" << int(KindUnknown) << 0
                                << quint64(0) << quint64(0);
}

void TestGzipReader::otherMagic()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, method);
    QFETCH(int, kind);
    QFETCH(int, methodCode);
    QFETCH(quint64, packed);
    QFETCH(quint64, unpacked);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // The ".z" name sends every row to this reader; only the last extension is dropped, so the
    // name shows as "old.file".
    const QString path = temp.filePath("old.file.z");
    WriteFile(path, bytes);
    SetTime(path, "1999-12-31 23:59:58");

    Listed l;
    ListFile(path, l.sink, l.state);
    QVERIFY(l.sink.messages.isEmpty());
    // A zero unpacked size is shown as 11 tabs instead of a number.
    const QString unpackedText = unpacked ? SizeText(unpacked) : QString(11, '\t');
    QCOMPARE(l.sink.rows, QStringList{StandardNameColumn("old.file") + SizeText(quint64(bytes.size())) + unpackedText
                                      + " 12-31-99 23:59:58 " + method + "\t "});
    QCOMPARE(l.state.Entries[0].Kind, qint16(kind));
    QCOMPARE(l.state.Entries[1].Method, qint16(methodCode));
    QCOMPARE(l.state.Entries[1].PackedSize, packed);
    QCOMPARE(l.state.Entries[1].UnpackedSize, unpacked);
    QCOMPARE(l.sink.labels[3], unpacked ? "Unpacked Size: " + GroupedNumber(unpacked) + " Bytes"
                                        : QString());

    // A pack file too short to hold its original size.
    if (methodCode == 1) {
        // Four bytes hold the magic and only half of the big-endian size.
        WriteFile(path, bytes.left(4));
        Listed cut;
        ListFile(path, cut.sink, cut.state);
        QCOMPARE(cut.sink.messages.size(), 1);
        QVERIFY(cut.sink.messages[0].text.contains("cut short"));
    }
}

void TestGzipReader::zipNamedGz()
{
    REQUIRE_TOOL("zip");
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    WriteFile(temp.filePath("one.txt"), "one");
    WriteFile(temp.filePath("two.txt"), QByteArray(2000, 't'));
    QCOMPARE(RunTool("zip", {"-q", "both.zip", "one.txt", "two.txt"}, temp.path()), 0);
    // The same ZIP bytes under a .gz name, listed next to the .zip copy for comparison.
    QVERIFY(QFile::copy(temp.filePath("both.zip"), temp.filePath("both.gz")));

    Listed asZip;
    ListFile(temp.filePath("both.zip"), asZip.sink, asZip.state);
    Listed asGz;
    ListFile(temp.filePath("both.gz"), asGz.sink, asGz.state);
    QCOMPARE(asGz.sink.rows.size(), 2);
    // Both rows and totals 1 to 3 match the ZIP reader's; label 0 is not compared.
    QCOMPARE(asGz.sink.rows, asZip.sink.rows);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(asGz.sink.labels[i], asZip.sink.labels[i]);
    QVERIFY(asGz.state.ZipListed);
    QCOMPARE(asGz.state.Entries[0].Kind, qint16(KindZip));
}

void TestGzipReader::expandFormat_data()
{
    QTest::addColumn<QString>("fileName");
    // `missing` is the byte written at offset 9 of the expand header; '\0' stores no letter.
    QTest::addColumn<char>("missing");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QString>("expanded");
    // The header restores the last letter, in the case of the name's other letters.
    QTest::newRow("upper case") << "SETUP.EX_" << 'E' << true << "SETUP.EXE";
    QTest::newRow("lower case") << "setup.ex_" << 'E' << true << "setup.exe";
    // Without the letter in the header the name loses its "_", as the expand tools write it.
    QTest::newRow("no letter stored") << "DRIVER.DL_" << '\0' << true << "DRIVER.DL";
    // A file not in the expand format is listed under its own name.
    QTest::newRow("not compressed") << "PLAIN.TX_" << '\0' << false << "PLAIN.TX_";
}

void TestGzipReader::expandFormat()
{
    REQUIRE_TOOL("mscompress");
    QFETCH(QString, fileName);
    QFETCH(char, missing);
    QFETCH(bool, compressed);
    QFETCH(QString, expanded);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray content = QByteArray("an installer, more or less. ").repeated(40);
    WriteFile(temp.filePath("original"), content);
    const QString path = temp.filePath(fileName);
    if (compressed) {
        // mscompress writes "original_" and leaves the letter out of the header.
        QCOMPARE(RunTool("mscompress", {"original"}, temp.path()), 0);
        QByteArray bytes = ReadAll(temp.filePath("original_"));
        QCOMPARE(bytes.left(4), QByteArray("SZDD"));
        // Writes the row's letter into the header byte where mscompress leaves it out.
        bytes[9] = missing;
        WriteFile(path, bytes);
    } else {
        // Plain content without the "SZDD" magic.
        WriteFile(path, content);
    }
    SetTime(path, "2002-03-04 05:06:07");
    const qint64 length = QFileInfo(path).size();

    Listed l;
    // The visible flag, a row and a file count of 99 left from an earlier listing show that this
    // listing replaces them.
    l.sink.visible = true;
    l.sink.rows = QStringList{"a row of the listing before"};
    l.sink.labels[1] = "# of Files: 99";
    ListFile(path, l.sink, l.state);

    QVERIFY(l.sink.messages.isEmpty());
    // The whole expected row is lower-cased, directory column included, so the comparison holds
    // for names of either case. Every row, the plain one too, carries the same "LZW" method text
    // and 13 tabs.
    QCOMPARE(l.sink.rows, QStringList{(expanded + '\t' + SizeText(quint64(length))
                                       + QString(13, '\t') + "03-04-02 05:06:07 LZW\t"
                                       + DirColumn(temp.path()))
                                          .toLower()});
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindExpanded));
    QCOMPARE(l.state.Entries[1].Name(), expanded);
    // Path is the directory column cut to 132 characters.
    QCOMPARE(l.state.Entries[1].Path(), DirColumn(temp.path()).left(132));
    // The totals are this file's, not those of the listing before.
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 1"));
    QCOMPARE(l.sink.labels[2], "Packed Size: " + GroupedNumber(quint64(length)) + " Bytes");
    // Only a file in the expand format has an unpacked total; the plain file's label is empty.
    QCOMPARE(l.sink.labels[3], compressed ? "Unpacked Size: " + GroupedNumber(quint64(content.size()))
                                                + " Bytes"
                                          : QString());
}

QTEST_GUILESS_MAIN(TestGzipReader)
#include "tst_gzipreader.moc"
