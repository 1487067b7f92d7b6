// The TAR reader: rows made by the real tar, the long-name forms of the three tar
// formats, headers whose checksum does not hold, base-256 sizes, and archives that are cut short or damaged.

#include "listing/headerhelpers.h"
#include "testsink.h"
#include "tools.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Listed {
    TestSink sink;
    Listing state;
};

// A 512-byte header block with a valid checksum. `sizeField` is the 12-byte size field
// as written (octal digits or base 256).
QByteArray TarHeader(const QByteArray &name, const QByteArray &sizeField, char type = '0')
{
    QByteArray h(512, '\0');
    // Writes over the block's bytes without changing its length.
    const auto put = [&h](int offset, const QByteArray &bytes) {
        memcpy(h.data() + offset, bytes.constData(), size_t(bytes.size()));
    };
    put(0, name.left(100));
    put(100, "0000644");
    put(124, sizeField);
    put(136, "14000000000");
    h[156] = type;
    put(257, QByteArray("ustar\0" "00", 8));
    put(148, "        ");
    int sum = 0;
    for (const char c : h)
        sum += uchar(c);
    put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    return h;
}

QByteArray OctalSize(quint64 size)
{
    return QByteArray::number(size, 8).rightJustified(11, '0') + '\0';
}

QByteArray Base256Size(quint64 size)
{
    QByteArray field(12, '\0');
    field[0] = char(0x80);
    for (int i = 11; i >= 1; --i, size >>= 8)
        field[i] = char(size & 0xFF);
    return field;
}

// A member: its header and its data padded to whole blocks.
QByteArray Member(const QByteArray &name, const QByteArray &data, char type = '0')
{
    QByteArray padded = data;
    padded.append(QByteArray((512 - data.size() % 512) % 512, '\0'));
    return TarHeader(name, OctalSize(quint64(data.size())), type) + padded;
}

QByteArray EndOfArchive()
{
    return QByteArray(1024, '\0');
}

void ListBytes(const QByteArray &bytes, Listed &out)
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("test.tar"), bytes);
    ListFile(dir.filePath("test.tar"), out.sink, out.state);
}

QString Row(const QString &name, quint64 size, const QString &dir, const char *status = "None")
{
    return StandardNameColumn(name) + SizeText(size) + SizeText(size) + "   " + status + " " + dir;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// t.tar in `dir`, by the real tar: one.txt's header at 0, two.txt's (700 bytes: two data
// blocks) at 1024, three.txt's at 2560, then the end marker.
QByteArray ThreeMembers(const QTemporaryDir &dir)
{
    WriteFile(dir.filePath("one.txt"), "1");
    WriteFile(dir.filePath("two.txt"), QByteArray(700, '2'));
    WriteFile(dir.filePath("three.txt"), "333");
    if (RunTool("tar", {"--format=ustar", "-cf", "t.tar", "one.txt", "two.txt", "three.txt"}, dir.path()) != 0)
        return QByteArray();
    return ReadAll(dir.filePath("t.tar"));
}

// The checksum field of the header at `at` written as `checksum`, in octal as tar writes it.
void PutChecksum(QByteArray &bytes, int at, int checksum)
{
    const QByteArray field = QByteArray::number(checksum, 8).rightJustified(6, '0') + '\0' + ' ';
    bytes.replace(at + 148, 8, field);
}

int ChecksumOf(const QByteArray &bytes, int at)
{
    return bytes.mid(at + 148, 6).toInt(nullptr, 8);
}
} // namespace

class TestTarReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void realTarGolden();
    void longNames_data();
    void longNames();
    void damagedHeaderPassed_data();
    void damagedHeaderPassed();
    void badChecksumRow_data();
    void badChecksumRow();
    void oldGnuSparseMap();
    void sparseRealSize_data();
    void sparseRealSize();
    void solarisAclIsNoRow();
    void base256Size();
    void checksumSums_data();
    void checksumSums();
    void damaged_data();
    void damaged();
};

void TestTarReader::realTarGolden()
{
    REQUIRE_TOOL("tar");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("report.txt"), QByteArray(1000, 'r'));
    WriteFile(dir.filePath("docs/readme.md"), "0123456789");
    WriteFile(dir.filePath("a b c"), "abc");
    WriteFile(dir.filePath("empty"), QByteArray());
    WriteFile(dir.filePath("last.dat"), "z");
    // Names are UTF-8 bytes; the folder column shows them decoded.
    WriteFile(dir.filePath(QString::fromUtf8("B\xc3\xbc" "cher/buch.txt")), "buch");
    QCOMPARE(RunTool("tar", {"--format=ustar", "-cf", "t.tar", "report.txt", "docs", "a b c",
                             "empty", "last.dat", QString::fromUtf8("B\xc3\xbc" "cher")},
                     dir.path()),
             0);

    Listed l;
    ListFile(dir.filePath("t.tar"), l.sink, l.state);

    // The folder and the empty file have no row. The 1000-byte member takes the header
    // and two data blocks, so the walk finds the next header 1536 bytes on.
    const QString expected = QStringList{
        Row("report.txt", 1000, " "),
        Row("readme.md", 10, "docs\\"),
        Row("a_b_c", 3, " "),
        Row("last.dat", 1, " "),
        Row("buch.txt", 4, QString::fromUtf8("B\xc3\xbc" "cher\\")),
        "Archive Name:  " + dir.filePath("t.tar"),
        "# of Files: 5",
        "Packed Size: 1,018 Bytes",
        "Unpacked Size: 1,018 Bytes",
    }.join('\n') + '\n';
    QCOMPARE(l.sink.Transcript(), expected);
    QVERIFY(l.sink.messages.isEmpty());
    QVERIFY(l.sink.crVisible);

    QCOMPARE(l.state.Entries.size(), 6);
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindTar));
    const ArchiveEntry &readme = l.state.Entries[2];
    QCOMPARE(readme.Name(), QStringLiteral("readme.md"));
    QCOMPARE(readme.Path(), QStringLiteral("docs\\"));
    QCOMPARE(readme.PackedSize, quint64(10));
    QCOMPARE(readme.UnpackedSize, quint64(0));
    QCOMPARE(readme.StoredName, QByteArray("docs/readme.md"));
    const QByteArray archive = ReadAll(dir.filePath("t.tar"));
    QCOMPARE(readme.Crc, quint32(OctalValue(archive.mid(2048 + 148, 8))));
    QCOMPARE(l.state.Entries[3].Name(), QStringLiteral("a_b_c\t"));
}

void TestTarReader::longNames_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("longLink");
    // ustar splits the name into the prefix at offset 345 and the name field; it has no
    // room for a link target over 100 bytes.
    QTest::newRow("ustar prefix") << "ustar" << false;
    // GNU tar puts the name in an 'L' block before the header, a link target in a 'K' block.
    QTest::newRow("GNU long name") << "gnu" << true;
    // pax puts both in an 'x' header as path and linkpath records.
    QTest::newRow("pax path") << "pax" << true;
    // A sparse member's pax header names a made-up folder in its path and the real name
    // apart.
    QTest::newRow("pax sparse") << "pax-sparse" << true;
}

void TestTarReader::longNames()
{
    REQUIRE_TOOL("tar");
    QFETCH(QString, format);
    QFETCH(bool, longLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folders = QString("first-folder-with-a-long-name/").repeated(4);
    const QString longPath = folders + "a-file-name-that-is-long.text";
    QVERIFY(longPath.size() > 100);
    WriteFile(dir.filePath(longPath), "hello");
    // The blocks that carry a link's long target are no members either.
    QVERIFY(QFile::link(longLink ? longPath : QString("after.txt"), dir.filePath("link")));
    WriteFile(dir.filePath("after.txt"), "after");
    const QStringList options = format == "pax-sparse"
                                    ? QStringList{"--format=pax", "--sparse"}
                                    : QStringList{"--format=" + format};
    if (format == "pax-sparse") {
        // A hole, then the five bytes.
        QFile file(dir.filePath(longPath));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.seek(1 << 20));
        file.write("hello");
    }
    QCOMPARE(RunTool("tar", options + QStringList{"-cf", "t.tar", longPath, "link", "after.txt"},
                     dir.path()),
             0);

    Listed l;
    ListFile(dir.filePath("t.tar"), l.sink, l.state);
    QVERIFY(l.sink.messages.isEmpty());
    QString backslashed = folders;
    backslashed.replace('/', '\\');
    // A sparse member's row shows the file's size, holes included.
    const quint64 size = format == "pax-sparse" ? (1 << 20) + 5 : 5;
    QCOMPARE(l.sink.rows, (QStringList{Row("a-file-name-that-is-long.text", size, backslashed),
                                       Row("after.txt", 5, " ")}));
    QCOMPARE(l.state.Entries[1].StoredName, longPath.toUtf8());
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 2"));
}

void TestTarReader::damagedHeaderPassed_data()
{
    QTest::addColumn<QList<int>>("damagedHeaders"); // offsets whose checksum is spoilt
    QTest::addColumn<QByteArray>("tail");           // bytes after the end marker
    QTest::addColumn<QStringList>("names");         // the members listed
    QTest::addColumn<QString>("message");           // in the one message, or none

    // t.tar: one.txt's header at 0, two.txt's (700 bytes: two data blocks) at 1024,
    // three.txt's at 2560, then the end marker. The damage is a size field that holds no
    // octal number, so that the header does not read.
    QTest::newRow("a member's header") << QList<int>{1024} << QByteArray()
                                       << QStringList{"one.txt", "three.txt"}
                                       << "block at offset 1024 is no valid header (its "
                                          "checksum does not hold). The walk went on at the "
                                          "next valid header, at offset 2560";
    QTest::newRow("the first and the last header")
        << QList<int>{0, 2560} << QByteArray() << QStringList{"two.txt"}
        << "block at offset 0 is no valid header (its checksum does not hold). The walk went "
           "on at the next valid header, at offset 1024; the members found are listed. "
           "Damaged places passed over: 2.";
    QTest::newRow("no valid header after it")
        << QList<int>{2560} << QByteArray() << QStringList{"one.txt", "two.txt"}
        << "No valid header follows it";
    // Bytes after the end marker are no archive, and no damage either.
    QTest::newRow("trailing bytes") << QList<int>{} << QByteArray("junk").repeated(256)
                                    << QStringList{"one.txt", "two.txt", "three.txt"}
                                    << QString();
}

// A header that does not read (its checksum does not hold, and its size is no number) is
// passed block by block up to the next header that holds, as GNU tar does ("Skipping to
// next header"), and the members it finds are the ones GNU tar lists; the damage is told
// once, after the walk.
void TestTarReader::damagedHeaderPassed()
{
    REQUIRE_TOOL("tar");
    QFETCH(QList<int>, damagedHeaders);
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray bytes = ThreeMembers(dir) + tail;
    for (const int at : damagedHeaders) {
        QVERIFY(bytes.at(at) != 0);
        bytes[at + 124] = '9';
    }
    WriteFile(dir.filePath("d.tar"), bytes);
    QProcess gnuTar;
    gnuTar.start("tar", {"-tf", dir.filePath("d.tar")});
    QVERIFY(gnuTar.waitForFinished());
    QCOMPARE(QString::fromUtf8(gnuTar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             names);

    Listed l;
    ListFile(dir.filePath("d.tar"), l.sink, l.state);
    QStringList listed;
    for (int i = 1; i < l.state.Entries.size(); ++i)
        listed << l.state.Entries.at(i).FullName();
    QCOMPARE(listed, names);
    QCOMPARE(l.sink.labels[1], "# of Files: " + QString::number(names.size()));
    if (message.isEmpty()) {
        QVERIFY(l.sink.messages.isEmpty());
    } else {
        QCOMPARE(l.sink.messages.size(), 1);
        QVERIFY2(l.sink.messages[0].text.contains(message), qPrintable(l.sink.messages[0].text));
    }
}

void TestTarReader::badChecksumRow_data()
{
    QTest::addColumn<int>("header");      // the header changed (ThreeMembers' offsets)
    QTest::addColumn<QByteArray>("size"); // its size field rewritten, or empty: unchanged
    QTest::addColumn<QString>("compressor");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("message");

    const QString one = Row("one.txt", 1, " ");
    const QString two = Row("two.txt", 700, " ");
    const QString three = Row("three.txt", 3, " ");
    // Only the checksum raised by one: the fields read, and a valid header follows the data.
    QTest::newRow("second header") << 1024 << QByteArray() << QString()
                                   << QStringList{one, Row("two.txt", 700, " ", "Bad Checksum"), three} << QString();
    // The end marker follows the last member.
    QTest::newRow("last header") << 2560 << QByteArray() << QString()
                                 << QStringList{one, two, Row("three.txt", 3, " ", "Bad Checksum")} << QString();
    // The look past the member's data is made in the decoded stream.
    QTest::newRow("second header, xz") << 1024 << QByteArray() << QString("xz")
                                       << QStringList{one, Row("two.txt", 700, " ", "Bad Checksum"), three}
                                       << QString();
    // A size that reads but leads into two.txt's data, where no header stands: the block is
    // passed as damage, and the walk goes on at the next valid header.
    QTest::newRow("size leads into data") << 1024 << QByteArray("00000000001") << QString()
                                          << QStringList{one, three}
                                          << "block at offset 1024 is no valid header";
}

// A header whose checksum does not hold, but whose name and size read, keeps its row with
// "Bad Checksum" in the method column when its data lead to a valid header or to the end.
void TestTarReader::badChecksumRow()
{
    REQUIRE_TOOL("tar");
    QFETCH(int, header);
    QFETCH(QByteArray, size);
    QFETCH(QString, compressor);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray bytes = ThreeMembers(dir);
    QVERIFY(!bytes.isEmpty());
    const int checksum = ChecksumOf(bytes, header);
    if (!size.isEmpty())
        bytes.replace(header + 124, size.size(), size);
    PutChecksum(bytes, header, checksum + 1);
    QString path = dir.filePath("d.tar");
    WriteFile(path, bytes);
    if (!compressor.isEmpty()) {
        REQUIRE_TOOL("xz");
        QCOMPARE(RunTool(compressor, {"-k", path}, dir.path()), 0);
        path += ".xz";
    }

    Listed l;
    ListFile(path, l.sink, l.state);
    QCOMPARE(l.sink.rows, rows);
    if (message.isEmpty()) {
        QVERIFY2(l.sink.messages.isEmpty(), qPrintable(l.sink.messages.value(0).text));
    } else {
        QCOMPARE(l.sink.messages.size(), 1);
        QVERIFY2(l.sink.messages[0].text.contains(message), qPrintable(l.sink.messages[0].text));
    }
    QCOMPARE(l.sink.labels[1], "# of Files: " + QString::number(rows.size()));
}

// Old GNU tar continues a sparse member's map of holes in blocks after its header, which
// have no checksum of their own: they are no damage, and the walk finds the next member.
void TestTarReader::oldGnuSparseMap()
{
    REQUIRE_TOOL("tar");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Ten pieces of data between holes: more than the header's map holds.
        QFile file(dir.filePath("holes.img"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 10; ++i) {
            QVERIFY(file.seek(qint64(i) * 65536));
            file.write("data");
        }
    }
    WriteFile(dir.filePath("after.txt"), "after");
    QCOMPARE(RunTool("tar", {"--format=gnu", "--sparse", "-cf", "t.tar", "holes.img", "after.txt"},
                     dir.path()),
             0);
    const QByteArray bytes = ReadAll(dir.filePath("t.tar"));
    QCOMPARE(bytes.at(156), 'S');
    QVERIFY(bytes.at(482) != 0);

    Listed l;
    ListFile(dir.filePath("t.tar"), l.sink, l.state);
    QVERIFY2(l.sink.messages.isEmpty(), qPrintable(l.sink.messages.value(0).text));
    QCOMPARE(l.state.Entries.size(), 3);
    QCOMPARE(l.state.Entries[1].StoredName, QByteArray("holes.img"));
    QCOMPARE(l.state.Entries[2].StoredName, QByteArray("after.txt"));
}

void TestTarReader::sparseRealSize_data()
{
    QTest::addColumn<QStringList>("options");
    // The real size in the header; nine pieces of data need map blocks after it.
    QTest::newRow("old GNU") << QStringList{"--format=gnu"};
    // The real size as GNU.sparse.size, the map in the pax header.
    QTest::newRow("pax 0.0") << QStringList{"--format=posix", "--sparse-version=0.0"};
    QTest::newRow("pax 0.1") << QStringList{"--format=posix", "--sparse-version=0.1"};
    // The real size as GNU.sparse.realsize, the map as text before the data.
    QTest::newRow("pax 1.0") << QStringList{"--format=posix", "--sparse-version=1.0"};
}

// A sparse member's row shows the size of the file it holds, as bsdtar -tv does, not the
// bytes stored between its holes; a file that is all hole stores none and is still a row.
void TestTarReader::sparseRealSize()
{
    REQUIRE_TOOL("tar");
    REQUIRE_TOOL("bsdtar");
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QFile holes(dir.filePath("holes.img"));
        QVERIFY(holes.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 9; ++i) {
            QVERIFY(holes.seek(qint64(i) * 65536));
            holes.write("data");
        }
        QVERIFY(holes.resize(700000));
        QFile allHole(dir.filePath("allhole.img"));
        QVERIFY(allHole.open(QIODevice::WriteOnly));
        QVERIFY(allHole.resize(3 << 20));
    }
    WriteFile(dir.filePath("after.txt"), "after");
    QCOMPARE(RunTool("tar", options + QStringList{"--sparse", "-cf", "t.tar", "holes.img",
                                                  "allhole.img", "after.txt"},
                     dir.path()),
             0);
    QByteArray bsdtar;
    QCOMPARE(RunTool("bsdtar", {"-tvf", "t.tar"}, dir.path(), &bsdtar), 0);
    QStringList expected;
    quint64 total = 0;
    for (const QByteArray &line : bsdtar.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 9)
            continue;
        expected << Row(QString::fromUtf8(fields.last()), fields[4].toULongLong(), " ");
        total += fields[4].toULongLong();
    }
    QCOMPARE(expected.size(), 3);
    QCOMPARE(total, quint64(700000 + (3 << 20) + 5));

    Listed l;
    ListFile(dir.filePath("t.tar"), l.sink, l.state);
    QVERIFY2(l.sink.messages.isEmpty(), qPrintable(l.sink.messages.value(0).text));
    QCOMPARE(l.sink.rows, expected);
    QCOMPARE(l.sink.labels[3], "Unpacked Size: " + GroupedNumber(total) + " Bytes");
}

// Solaris tar stores a file's access control list as an 'A' member before it: its data
// are no file, and the member after it is listed under its own header.
void TestTarReader::solarisAclIsNoRow()
{
    const QByteArray acl = "user::rw-,group::r--,mask:r--,other:r--,user:1000:rwx:1000\n";
    Listed l;
    ListBytes(Member("acl.txt", acl.repeated(12), 'A') + Member("acl.txt", "payload")
                  + Member("next.txt", "next") + EndOfArchive(),
              l);
    QVERIFY(l.sink.messages.isEmpty());
    QCOMPARE(l.sink.rows, (QStringList{Row("acl.txt", 7, " "), Row("next.txt", 4, " ")}));
}

void TestTarReader::base256Size()
{
    // GNU tar writes sizes of 8 GiB and more in base 256; any size may be written so.
    QByteArray data(1000, 'd');
    QByteArray bytes = TarHeader("binary.bin", Base256Size(1000)) + data + QByteArray(24, '\0')
                       + Member("next.txt", "next") + EndOfArchive();
    Listed l;
    ListBytes(bytes, l);
    QVERIFY(l.sink.messages.isEmpty());
    QCOMPARE(l.sink.rows, (QStringList{Row("binary.bin", 1000, " "), Row("next.txt", 4, " ")}));

    // A 9 GiB member in a small file: listed with its size, then the archive is cut short.
    const quint64 huge = 9ull << 30;
    Listed big;
    ListBytes(Member("first.txt", "1") + TarHeader("huge.img", Base256Size(huge)) + data, big);
    QCOMPARE(big.sink.rows, (QStringList{Row("first.txt", 1, " "), Row("huge.img", huge, " ")}));
    QCOMPARE(big.sink.labels[2], "Packed Size: " + GroupedNumber(huge + 1) + " Bytes");
    QCOMPARE(big.sink.messages.size(), 1);
    QVERIFY(big.sink.messages[0].text.contains("cut short"));
}

void TestTarReader::checksumSums_data()
{
    QTest::addColumn<int>("change"); // 0: the unsigned sum stored, 1: the signed one, 2: a sum off by one
    QTest::addColumn<QString>("method");
    QTest::newRow("unsigned sum") << 0 << "None";
    QTest::newRow("signed sum (old tar programs)") << 1 << "None";
    QTest::newRow("neither") << 2 << "Bad Checksum";
}

// A header's checksum holds as the sum of its bytes taken unsigned or, as some old tar
// programs added them, signed; bytes of 128 and more in the name make the two differ.
void TestTarReader::checksumSums()
{
    QFETCH(int, change);
    QFETCH(QString, method);
    QByteArray header = TarHeader("caf\xE9-\xFF\x80.txt", OctalSize(1));
    int unsignedSum = 0;
    int signedSum = 0;
    for (int i = 0; i < 512; ++i) {
        const char c = i >= 148 && i < 156 ? ' ' : header.at(i);
        unsignedSum += uchar(c);
        signedSum += qint8(c);
    }
    QVERIFY(signedSum != unsignedSum);
    const int stored = change == 0 ? unsignedSum : change == 1 ? signedSum : unsignedSum + 1;
    header.replace(148, 7, QByteArray::number(stored, 8).rightJustified(6, '0') + '\0');
    Listed l;
    ListBytes(header + QByteArray("x").leftJustified(512, '\0') + EndOfArchive(), l);
    QCOMPARE(l.state.EntryCount, 1);
    QCOMPARE(l.state.Entries[1].MethodText(), method);
}

void TestTarReader::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");

    const QByteArray good = Member("good.txt", "good");
    QTest::newRow("data cut short") << good + Member("cut.txt", QByteArray(2000, 'c')).left(1500)
                                    << 2 << "cut short";
    QTest::newRow("header cut short") << good + Member("cut.txt", "cut").left(300) << 1
                                      << "cut short";
    QTest::newRow("long name past the end")
        << good + TarHeader("././@LongLink", OctalSize(5000), 'L') + QByteArray(512, 'n') << 1
        << "damaged";
    QTest::newRow("huge pax header")
        << good + TarHeader("PaxHeaders/x", OctalSize(1u << 30), 'x') + QByteArray(512, 'n') << 1
        << "damaged";
    // A lone zero block ends the archive for tar programs: what follows is no damage.
    QTest::newRow("bytes after a lone zero block")
        << good + QByteArray(512, '\0') + QByteArray(512, '\n') << 1 << "";
    // Padding after the archive that is not a whole block is no damage.
    QTest::newRow("short zero tail") << good + EndOfArchive() + QByteArray(100, '\0') << 1 << "";
    // Nor are a few bytes of junk after the end marker.
    QTest::newRow("short junk tail")
        << good + EndOfArchive() + QByteArray("8J\xa0\0\0", 5) << 1 << "";
    // The last member's data without its padding: every byte is there.
    QTest::newRow("missing padding") << good + Member("tail.txt", "tail").left(516) << 2 << "";
}

void TestTarReader::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(QString, message);
    Listed l;
    ListBytes(bytes, l);
    QCOMPARE(l.sink.rows.size(), rows);
    QCOMPARE(l.sink.rows[0], Row("good.txt", 4, " "));
    if (message.isEmpty()) {
        QVERIFY(l.sink.messages.isEmpty());
    } else {
        QCOMPARE(l.sink.messages.size(), 1);
        QVERIFY2(l.sink.messages[0].text.contains(message), qPrintable(l.sink.messages[0].text));
    }
    // The totals always match the rows shown.
    QCOMPARE(l.sink.labels[1], "# of Files: " + QString::number(rows));
}

QTEST_GUILESS_MAIN(TestTarReader)
#include "tst_tarreader.moc"
