// The LZH reader: archives written by lha at each header level, hand-made headers of the
// older writers (DOS level 0, the UNIX "U" extension, MS-DOS level 1, level 3, LArc),
// damaged and hostile files, archives past 32,767 entries, and archives behind the code of
// self-extracting programs.

#include "oldarchives.h"

#include <QtTest>

using namespace oldarchives;

namespace {
// A level-0 header with its data: method, name, CRC-16 and the data itself.
QByteArray Level0(const QByteArray &method, const QByteArray &name, const QByteArray &data)
{
    QByteArray body = method + Le32(quint32(data.size())) + Le32(quint32(data.size()))
                      + Le16(0x4C00) + Le16(0x1AEE) + char(0x20) + char(0) + char(name.size())
                      + name + Le16(0x1234);
    quint8 sum = 0;
    for (const char c : body)
        sum = quint8(sum + uchar(c));
    return char(body.size()) + QByteArray(1, char(sum)) + body + data;
}

// A level-2 header: the fixed 26 bytes, `exts` (each already with its size in front) and
// the data.
QByteArray Level2(const QByteArray &exts, const QByteArray &data, int totalAdjust = 0)
{
    const int total = 24 + exts.size() + totalAdjust;
    return Le16(quint32(total)) + "-lh0-" + Le32(quint32(data.size())) + Le32(quint32(data.size()))
           + Le32(1000000000) + char(0x20) + char(2) + Le16(0) + "U" + exts + data;
}

// A level-1 header from MS-DOS: `exts` is the chain of extended headers whose first size
// field ends the base header; `skip` is the compressed size plus the extended headers.
QByteArray Level1(const QByteArray &name, const QByteArray &data, const QByteArray &exts,
                  int skip = -1)
{
    if (skip < 0)
        skip = data.size() + exts.size() - 2;
    const QByteArray base = QByteArray("-lh0-") + Le32(quint32(skip)) + Le32(quint32(data.size()))
                            + Le16(0x4C00) + Le16(0x1AEE) + char(0x20) + char(1) + char(name.size())
                            + name + Le16(0x1234) + "M" + exts.left(2);
    return char(base.size()) + QByteArray(1, '\0') + base + exts.mid(2) + data;
}

// One extended header of levels 1 and 2 with its own size field in front.
QByteArray Ext(quint8 type, const QByteArray &data)
{
    return Le16(quint32(data.size() + 3)) + char(type) + data;
}
} // namespace

class TestLzhReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // lha writes the same three files and a folder at header levels 0, 1 and 2: the rows
    // are the same at every level (level 2 stores a UNIX time, the others a DOS time).
    void lhaLevels_data()
    {
        QTest::addColumn<QString>("level");
        QTest::newRow("level 0") << "0";
        QTest::newRow("level 1") << "1";
        QTest::newRow("level 2") << "2";
    }
    void lhaLevels()
    {
        REQUIRE_TOOL("lha");
        QFETCH(QString, level);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WriteFile(dir.filePath("a.txt"),
                  QByteArray("hello world hello world hello world\n").repeated(50));
        WriteFile(dir.filePath("sub/b.dat"), "short\n");
        QByteArray noise;
        quint32 x = 12345;
        for (int i = 0; i < 3000; ++i) {
            x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
            noise.append(char((x >> 16) & 0xFF));
        }
        WriteFile(dir.filePath("data.bin"), noise);
        QCOMPARE(RunTool("touch",
                         {"-d", "2021-03-04 05:06:08 UTC", "a.txt", "sub/b.dat", "data.bin", "sub"},
                         dir.path()),
                 0);
        QCOMPARE(RunTool("lha", {"a" + level, "x.lzh", "a.txt", "sub", "data.bin"}, dir.path()), 0);

        Listed listed;
        ListFile(dir.filePath("x.lzh"), listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.Messages()));
        COMPARE_GOLDEN(listed.sink, "lzh/lha-levels.golden");

        const QVector<ArchiveEntry> &e = listed.state.Entries;
        QCOMPARE(e.size(), 5);
        QCOMPARE(e[0].Kind, qint16(KindLzh));
        QCOMPARE(listed.state.EntryCount, 4);
        QCOMPARE(e[1].Method, qint16(5));
        QCOMPARE(e[2].Method, qint16(9)); // -lhd-
        QCOMPARE(e[3].StoredName, QByteArray("sub\\b.dat"));
        QCOMPARE(e[3].Path(), QStringLiteral("sub\\"));
        QCOMPARE(e[3].Name(), QStringLiteral("b.dat\t"));
        QCOMPARE(e[4].UnpackedSize, quint64(3000));
    }

    // Header forms no Debian tool writes, from tests/data/lzh (see its README).
    void handMade_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("golden");
        QTest::newRow("DOS level 0, backslash paths") << "lzh/dos-level0.lzh"
                                                      << "lzh/dos-level0.golden";
        QTest::newRow("level 0 with the U extension") << "lzh/unix-level0.lzh"
                                                      << "lzh/unix-level0.golden";
        QTest::newRow("MS-DOS level 1, name and UNIX time in extensions")
            << "lzh/dos-level1.lzh"
            << "lzh/dos-level1.golden";
        QTest::newRow("level 2 padded, level 3") << "lzh/level2-level3.lzh"
                                                 << "lzh/level2-level3.golden";
        QTest::newRow("LArc through the lz rule") << "lzh/larc.lzs"
                                                  << "lzh/larc.golden";
    }
    void handMade()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, golden);
        Listed listed;
        ListFile(DataPath(fixture), listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.Messages()));
        COMPARE_GOLDEN(listed.sink, golden);
    }

    // Damaged and hostile files: the rows read before the damage stay, the totals count
    // them, and a message says what is wrong. Nothing is read past the end of the file.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message"); // part of the message; empty: none

        const QByteArray dos = ReadData("lzh/dos-level0.lzh"); // 3 entries, then a 0 byte
        const QByteArray first = Level0("-lh0-", "ONE.TXT", "one\r\n");
        const QByteArray second = Level0("-lh0-", "TWO.TXT", "two\r\n");

        QTest::newRow("no closing 0 byte") << dos.left(dos.size() - 1) << "a.lzh" << 3 << "";
        QTest::newRow("one stray byte at the end") << first + "\x1a"
                                                   << "a.lzh" << 1 << "";
        QTest::newRow("cut inside a header")
            << first + second.left(15) << "a.lzh" << 1 << "cut short";
        QTest::newRow("cut inside the last data")
            << dos.left(dos.size() - 10) << "a.lzh" << 3 << "reaches past the end";
        QTest::newRow("garbage where the next header should be")
            << first + QByteArray(40, 'x') << "a.lzh" << 1 << "No LZH header at offset 36";
        QTest::newRow("not an LZH file, through the lz rule")
            << QByteArray("LZIP\x01\x0c") + QByteArray(60, '\x5d') << "notes.lzs" << 0
            << "not an LZH archive";
        QTest::newRow("empty file") << QByteArray() << "a.lzh" << 0 << "";

        QByteArray badLevel = first;
        badLevel[20] = char(7);
        QTest::newRow("unknown header level")
            << badLevel << "a.lzh" << 0 << "unknown header level 7";

        QByteArray longName = first;
        longName[21] = char(200);
        QTest::newRow("name longer than the header") << longName << "a.lzh" << 0 << "does not fit";

        // Level 2: an extended header of size 1 would never advance; one that claims
        // more than the header holds; a total size below the fixed part.
        QTest::newRow("extended header of size 1") << Level2(Le16(1) + QByteArray(4, '\0'), "x")
                                                   << "a.lzh" << 0 << "extended header of 1 bytes";
        QTest::newRow("extended headers overrun the header")
            << Level2(Ext(0x01, "name.txt") + Le16(0), "x", -6) << "a.lzh" << 0 << "overrun";
        QTest::newRow("level-2 size below its fixed part")
            << Level2(Le16(0), "x", -20) << "a.lzh" << 0 << "header size of 6 bytes";

        // Level 1: the compressed size counts the extended headers, so one that is
        // smaller than they are is damaged.
        const QByteArray attribute = Ext(0x40, Le16(0x20)) + Le16(0);
        QTest::newRow("level 1 with an attribute extension")
            << Level1("E.TXT", "abc", attribute) << "a.lzh" << 1 << "";
        QTest::newRow("level-1 extensions larger than the entry")
            << Level1("E.TXT", "abc", attribute, 4) << "a.lzh" << 0 << "larger than the entry";
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileName);
        QFETCH(int, rows);
        QFETCH(QString, message);
        Listed listed;
        ListBytes(bytes, fileName, listed);
        CheckDamaged(listed, rows, message);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(listed.state.Entries.size(), rows + 1);
        if (!message.isEmpty())
            QCOMPARE(listed.sink.messages[0].title, ViewerTitle);
    }

    // Self-extracting programs: the archive stands behind the program's code, which may
    // itself hold bytes that look like a header. The program is listed as the archive it
    // carries, as an LZH archive, whatever its name.
    void selfExtractors_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("level");    // of the archive lha makes behind it
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("lhasaReads");  // lhasa finds the same archive

        // "MZ", then code with method ids that are no headers: one in a message text, one
        // whose checksum does not hold, and a level-2 one whose sizes lead nowhere.
        QByteArray lures = Level0("-lh5-", "FAKE.TXT", "fake");
        lures[1] = char(lures.at(1) + 1);
        const QByteArray dosProgram =
            "MZ" + QByteArray(60, '\x90') + "Usage: unpacks -lh5- data" + QByteArray(300, '\0')
            + lures + Le16(40) + "-lhd-" + QByteArray(19, '\xee') + char(2) + QByteArray(200, 'c');
        const QByteArray plainProgram = "MZ" + QByteArray(3000, '\x90');
        QTest::newRow("DOS program, level 0") << dosProgram << "0" << "SETUP.EXE" << false;
        QTest::newRow("DOS program, level 1") << dosProgram << "1" << "SETUP.EXE" << false;
        QTest::newRow("Windows program, level 2") << dosProgram << "2" << "setup.exe" << false;
        QTest::newRow("DOS program renamed .lzh") << dosProgram << "1" << "setup.lzh" << false;
        QTest::newRow("plain program, .com") << plainProgram << "1" << "UNPACK.COM" << true;
        // PMarc's program starts as a header of method "-pms-".
        QTest::newRow("program starting with -pms-")
            << QByteArray("\x18\x79-pms-S") + QByteArray(2000, '\x01') << "0" << "PMA.COM"
            << true;
        // An Amiga program starts with zero bytes and carries a small archive of its own
        // (its usage text) before the real one.
        const QByteArray usage = Level0("-lh0-", "SFXUsage.txt", "usage text") + '\0' + '\0';
        QTest::newRow("Amiga program with its own archive")
            << QByteArray("\0\0\x03\xf3", 4) + QByteArray(100, '\x4e') + "LhASFX V1.2, (c)"
                   + QByteArray(100, '\x4e') + usage
            << "0" << "amiga.lzh" << true;
    }
    void selfExtractors()
    {
        REQUIRE_TOOL("lha");
        QFETCH(QByteArray, program);
        QFETCH(QString, level);
        QFETCH(QString, fileName);
        QFETCH(bool, lhasaReads);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WriteFile(dir.filePath("files/A.TXT"), QByteArray("first file\n").repeated(40));
        WriteFile(dir.filePath("files/SUB/B.DAT"), "second");
        QCOMPARE(RunTool("lha", {"a" + level, "../plain.lzh", "A.TXT", "SUB/B.DAT"},
                         dir.filePath("files")),
                 0);
        QFile archive(dir.filePath("plain.lzh"));
        QVERIFY(archive.open(QIODevice::ReadOnly));
        WriteFile(dir.filePath(fileName), program + archive.readAll());

        Listed plain;
        ListFile(dir.filePath("plain.lzh"), plain.sink, plain.state);
        Listed sfx;
        ListFile(dir.filePath(fileName), sfx.sink, sfx.state);
        QVERIFY2(sfx.sink.messages.isEmpty(), qPrintable(sfx.Messages()));
        QCOMPARE(sfx.sink.rows, plain.sink.rows);
        QCOMPARE(sfx.sink.labels[1], QStringLiteral("# of Files: 2"));
        QCOMPARE(sfx.sink.labels[2], plain.sink.labels[2]);
        // Extraction takes the LZH road by the listing's kind.
        QCOMPARE(sfx.state.Entries.at(0).Kind, qint16(KindLzh));
        QVERIFY(!sfx.state.ZipListed);

        if (lhasaReads && !QStandardPaths::findExecutable("lhasa").isEmpty()) {
            QProcess lhasa;
            lhasa.start("lhasa", {"l", dir.filePath(fileName)});
            QVERIFY(lhasa.waitForFinished());
            const QString out = QString::fromUtf8(lhasa.readAllStandardOutput());
            for (int i = 1; i < sfx.state.Entries.size(); ++i) {
                const ArchiveEntry &e = sfx.state.Entries.at(i);
                const QString name = e.FullName().replace('\\', '/').toLower();
                QVERIFY2(out.contains(QString::number(e.UnpackedSize) + QLatin1Char(' '))
                             && out.contains(name),
                         qPrintable(name + "\n" + out));
            }
        }
    }

    // A UTF-8 name from a UNIX writer shows in the directory column as written; names
    // shaped for the name column keep only DOS characters.
    void utf8Directory()
    {
        const QByteArray dirName = QStringLiteral("Grüße").toUtf8() + '\xff';
        Listed listed;
        ListBytes(Level2(Ext(0x01, "x.txt") + Ext(0x02, dirName) + Le16(0), "x") + '\0', "u.lzh",
                  listed);
        QCOMPARE(listed.sink.rows.size(), 1);
        QCOMPARE(listed.state.Entries[1].Path(), QStringLiteral("Grüße\\"));
    }

    // Files of 4 GB and more keep their sizes in the 0x42 extension; the step to the next
    // header follows it, not the 32-bit field of the base header.
    void largeSizes()
    {
        // compressed 5, original 6,000,000,000 (0x1'65A0'BC00), both as 8-byte numbers
        const QByteArray sizes = Le32(5) + Le32(0) + Le32(0x65A0BC00u) + Le32(1);
        QByteArray big = Level2(Ext(0x01, "big.img") + Ext(0x42, sizes) + Le16(0), "12345");
        big.replace(7, 4, Le32(0xFFFFFFFFu)); // the base header's compressed size is no help
        Listed listed;
        ListBytes(big + Level0("-lh0-", "NEXT.TXT", "n") + '\0', "big.lzh", listed);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.Messages()));
        QCOMPARE(listed.sink.rows.size(), 2);
        QCOMPARE(listed.state.Entries[1].UnpackedSize, quint64(6000000000));
        QVERIFY(listed.sink.rows[0].contains(QLatin1String(" 6,000,000,000 ")));
        QCOMPARE(listed.sink.labels[3], QStringLiteral("Unpacked Size: 6,000,000,001 Bytes"));
    }

    // The entry count is no 16-bit number.
    void manyEntries()
    {
        const QByteArray one = Level0("-lh0-", "F.TXT", "x");
        const int count = 40000;
        Listed listed;
        ListBytes(one.repeated(count) + '\0', "many.lzh", listed);
        QVERIFY(listed.sink.messages.isEmpty());
        QCOMPARE(listed.sink.rows.size(), count);
        QCOMPARE(listed.sink.labels[1], QStringLiteral("# of Files: 40,000"));
        QCOMPARE(listed.sink.labels[2], QStringLiteral("Packed Size: 40,000 Bytes"));
    }
};

QTEST_GUILESS_MAIN(TestLzhReader)
#include "tst_lzhreader.moc"
