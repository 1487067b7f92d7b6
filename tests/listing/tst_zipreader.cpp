// The ZIP reader on archives made by Info-ZIP's zip and on hand-made central directories
// for what zip does not write (old methods, ZIP64 sizes, hostile counts and offsets).

#include "listing/readers.h"
#include "listingfixtures.h"
#include "resources/strings.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// One central directory entry as BuildZip writes it. The defaults give sizes 10 and 20 and the
// date and time that Row expects, so an entry made only by Named lists as one plain Row.
struct ZipEntry {
    QByteArray name;
    // In the high byte, 3 is the UNIX host; in the low byte, 0x1E is version 30. The DOS-host row
    // below sets 0x0014 instead, with host 0 and version 20.
    quint16 madeBy = 0x031E; // zip 3.0 on UNIX
    quint16 flags = 0;
    quint16 method = 8;
    // DOS time stores hours << 11, minutes << 5 and seconds halved, so 29 gives the 58 seconds
    // that Row shows.
    quint16 time = quint16((23 << 11) | (59 << 5) | 29); // 23:59:58
    // DOS date stores years since 1980 << 9, month << 5 and day: 20 is 2000, shown as "00" in
    // Row's "01-01-00".
    quint16 date = quint16((20 << 9) | (1 << 5) | 1);    // 01-01-2000
    quint32 crc = 0xCAFEF00D;
    // Each default entry adds 10 packed and 20 unpacked bytes to the totals, so four entries give
    // 40 and 80.
    quint64 packed = 10;
    quint64 unpacked = 20;
    QByteArray extra;
    QByteArray comment;
};

// Plain writes only the classic end record. Zip64 puts a ZIP64 end record and its locator in front
// of a classic record whose counts, size and offset are all saturated.
enum class EndRecords { Plain, Zip64 };

// A central directory and its end records, behind `prefix` (the local headers and data do
// not matter to the listing). `count` overrides the announced number of entries.
QByteArray BuildZip(const QList<ZipEntry> &entries, const QByteArray &comment = {},
                    EndRecords records = EndRecords::Plain, const QByteArray &prefix = QByteArray(30, 'L'),
                    qint64 count = -1)
{
    QByteArray dir;
    for (const ZipEntry &e : entries) {
        // Reaching 0xFFFFFFFF in either size forces both 32-bit size fields to that marker. The
        // version needed then becomes 45, and a ZIP64 block with the unpacked size first, then the
        // packed size, goes in front of the other extra data.
        const bool big = e.packed >= 0xFFFFFFFFu || e.unpacked >= 0xFFFFFFFFu;
        QByteArray extra = e.extra;
        // A ZIP64 block of the entry's own is kept as it stands.
        if (big && !extra.startsWith(Le16(1)))
            extra = Le16(1) + Le16(16) + Le64(e.unpacked) + Le64(e.packed) + extra;
        // Fields in order: signature, made by, version needed, flags, method, time, date, CRC,
        // packed, unpacked, the three lengths, then disk start, internal and external attributes,
        // and local header offset. The last four are zero. The name length sits 28 bytes into the
        // header, which damaged_data relies on.
        dir += Le32(0x02014B50) + Le16(e.madeBy) + Le16(big ? 45 : 20) + Le16(e.flags) + Le16(e.method)
               + Le16(e.time) + Le16(e.date) + Le32(e.crc)
               + Le32(big ? 0xFFFFFFFFu : quint32(e.packed)) + Le32(big ? 0xFFFFFFFFu : quint32(e.unpacked))
               + Le16(quint32(e.name.size())) + Le16(quint32(extra.size())) + Le16(quint32(e.comment.size()))
               + Le16(0) + Le16(0) + Le32(0) + Le32(0) + e.name + extra + e.comment;
    }
    // A count of -1 announces the real number of entries. Other values let the tests announce more
    // entries than exist, such as 5, 0xFFFF or 2^60.
    const quint64 announced = count >= 0 ? quint64(count) : quint64(entries.size());
    // The prefix comes before the directory, so the directory's offset is prefix.size(), 30 by
    // default.
    QByteArray out = prefix + dir;
    if (records == EndRecords::Zip64) {
        // The ZIP64 end record's own offset, which the locator written after it points back to.
        const qint64 record = out.size();
        // 44 is the record's size after its signature and this size field: 2+2+4+4+8+8+8+8. The
        // entry count is written twice, for this disk and in all.
        out += Le32(0x06064B50) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(announced)
               + Le64(announced) + Le64(quint64(dir.size())) + Le64(quint64(prefix.size()));
        // Locator: the disk holding the ZIP64 record (0), that record's offset, and one disk in
        // all.
        out += Le32(0x07064B50) + Le32(0) + Le64(quint64(record)) + Le32(1);
        // 0xFFFF counts and 0xFFFFFFFF size and offset leave only the ZIP64 record to give the
        // real values.
        out += Le32(0x06054B50) + Le16(0) + Le16(0) + Le16(0xFFFF) + Le16(0xFFFF) + Le32(0xFFFFFFFFu)
               + Le32(0xFFFFFFFFu);
    } else {
        // Classic record: the count is cut to 16 bits, and the directory size and offset are cut
        // to 32 bits.
        out += Le32(0x06054B50) + Le16(0) + Le16(0) + Le16(quint32(announced)) + Le16(quint32(announced))
               + Le32(quint32(dir.size())) + Le32(quint32(prefix.size()));
    }
    // The comment length ends the 22 fixed bytes of the end record in both branches. With an empty
    // comment, the last 22 bytes are therefore exactly the end record.
    out += Le16(quint32(comment.size())) + comment;
    return out;
}

// An entry with every default and only its name set.
ZipEntry Named(const QByteArray &name)
{
    ZipEntry e;
    e.name = name;
    return e;
}

// The date and time columns of the hand-made entries, and their sizes.
QString Row(const QString &column, const QString &method = QStringLiteral("Deflated"),
            const QString &dir = QStringLiteral(" "))
{
    // The name column with its tab padding, the default sizes 10 and 20 right-aligned, the date
    // and time, the method text, a tab, and the directory column, which holds a single space when
    // the name has no path.
    return column + QStringLiteral("        10        20 01-01-00\t23:59:58  ") + method
           + QLatin1Char('\t') + dir;
}

// Runs a tool with `input` on its standard input.
int RunWithInput(const QString &program, const QStringList &arguments, const QString &workDir,
                 const QByteArray &input)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    // zip's error output goes to the test's own, while its standard output stays in the process
    // buffer unread.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // -1 shows that the tool could not be started within 10 seconds.
    if (!process.waitForStarted(10000))
        return -1;
    process.write(input);
    // Closing stdin gives zip -c its end of input once the comment lines are written.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString Totals(const TestSink &sink)
{
    // Labels 1 to 3 hold the file count, packed size and unpacked size. Label 0 is not compared.
    return QStringList({sink.labels[1], sink.labels[2], sink.labels[3]}).join(QLatin1Char('|'));
}

// Owns a temporary directory: the sample tree is made in its "src" folder when the fixture is
// built, and archives are written beside that folder through Path. Everything is removed with the
// fixture.
class ZipFixtures {
public:
    // The QTemporaryDir member is already built before this body runs, so Source() names a
    // directory that exists.
    ZipFixtures() { MakeSampleTree(Source()); }
    QString Source() const { return dir.filePath(QStringLiteral("src")); }
    QString Path(const QString &name) const { return dir.filePath(name); }

    // zip -X: no extra attributes, so the archive is the same on every machine.
    bool Zip(const QString &archive, const QStringList &switches = {}, const QByteArray &input = {})
    {
        QStringList files = SampleFiles();
        // The directory names go in at indexes 3 and 4, so zip stores them as entries of their own
        // at those places in the order.
        files.insert(3, QStringLiteral("sub/"));
        files.insert(4, QStringLiteral("sub/deep/"));
        // True only when zip exits with 0. The input is given to zip on stdin, for the -c comment
        // lines.
        return RunWithInput(QStringLiteral("zip"),
                            QStringList{QStringLiteral("-q"), QStringLiteral("-X")} + switches
                                + QStringList{Path(archive)} + files,
                            Source(), input)
               == 0;
    }

    QTemporaryDir dir;
};

// Writes the bytes under fileName in a fresh temporary directory and lists them. The listing sees
// that name, which messages quote, and the directory is deleted on return, so all checks must use
// sink and state only.
void ListBytes(const QByteArray &bytes, const QString &fileName, TestSink &sink, Listing &state)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(fileName), bytes);
    ListFile(dir.filePath(fileName), sink, state);
}
} // namespace

// Qt Test cases: each slot with a _data partner runs once per row that the partner adds.
class TestZipReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Archives written by zip, compared whole with their golden listings.
    void realArchives_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("commentLength");
        QTest::newRow("plain") << QStringList() << QByteArray() << 0;
        // With -c, zip reads one comment line per entry from stdin. The six lines match the six
        // entries that unzip -Z1 counts below.
        QTest::newRow("entry comments") << QStringList{QStringLiteral("-c")}
                                        << QByteArray("first\nsecond one\nthird\nfourth\nfifth\nsixth\n") << 0;
        // The end record stands up to 65,535 comment bytes before the end of the file. zip
        // itself cuts long comments short, so the comment is added to its archive here.
        QTest::newRow("300-byte comment") << QStringList() << QByteArray() << 300;
        QTest::newRow("5000-byte comment") << QStringList() << QByteArray() << 5000;
        QTest::newRow("20000-byte comment") << QStringList() << QByteArray() << 20000;
        // 65,535 is the largest value the end record's 16-bit comment length can hold, so the end
        // record then starts 65,557 bytes before the end of the file.
        QTest::newRow("65535-byte comment") << QStringList() << QByteArray() << 65535;
    }
    void realArchives()
    {
        REQUIRE_TOOL("zip");
        REQUIRE_TOOL("unzip");
        QFETCH(QStringList, switches);
        QFETCH(QByteArray, input);
        QFETCH(int, commentLength);
        ZipFixtures fx;
        const QString archive = fx.Path(QStringLiteral("plain.zip"));
        QVERIFY(fx.Zip(QStringLiteral("plain.zip"), switches, input));
        if (commentLength > 0) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray bytes = file.readAll();
            file.close();
            // An archive written by zip without a comment ends with a zero comment length.
            // Chopping those two bytes and appending a new length and comment rewrites the end
            // record in place.
            QCOMPARE(bytes.right(2), QByteArray(2, '\0'));
            bytes.chop(2);
            // Comment text with signature-like bytes in it.
            const QByteArray comment = QByteArray("PK comment line\n").repeated(commentLength / 16 + 1).left(commentLength);
            WriteFile(archive, bytes + Le16(quint32(commentLength)) + comment);
            QByteArray names;
            // unzip prints one name per line, so six lines show that the changed archive is still
            // a valid ZIP file on its own terms before this reader is tested.
            QCOMPARE(RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, fx.Source(), &names), 0);
            QCOMPARE(names.count('\n'), 6);
        }
        TestSink sink;
        Listing state;
        ListFile(archive, sink, state);
        // value(0) yields an empty text when there are no messages, so the failure text is only
        // meaningful when a message exists.
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.messages.value(0).text));
        QVERIFY(sink.visible);
        // All rows share one golden file: comments, whether on entries or on the archive, leave
        // the listing unchanged.
        COMPARE_GOLDEN(sink, QStringLiteral("zip/plain.golden"));
        QVERIFY(state.ZipListed);
        // Entry 0 is the archive's own record, and the archived files follow it.
        QCOMPARE(state.Entries.at(0).Kind, qint16(KindZip));
    }

    // A self-extracting ZIP program goes to the ARJ reader by its name, finds no ARJ header
    // and is listed by the ZIP reader; the ARJ reader's row stands below the entries.
    void selfExtractingZip_data()
    {
        QTest::addColumn<bool>("fixOffsets");
        QTest::newRow("offsets fixed with zip -A") << true;
        QTest::newRow("stub put in front as it is") << false;
    }
    void selfExtractingZip()
    {
        REQUIRE_TOOL("zip");
        QFETCH(bool, fixOffsets);
        ZipFixtures fx;
        QVERIFY(fx.Zip(QStringLiteral("plain.zip")));
        QFile zip(fx.Path(QStringLiteral("plain.zip")));
        QVERIFY(zip.open(QIODevice::ReadOnly));
        // 30,000 filler bytes come before the archive, so every offset zip wrote is 30,000 too
        // small unless zip -A corrects it.
        QByteArray stub(30000, '\x90');
        stub.replace(1000, 4, QByteArray("\x60\xEA\x40\x00", 4)); // a bare ARJ id in the code
        WriteFile(fx.Path(QStringLiteral("SETUP.EXE")), stub + zip.readAll());
        if (fixOffsets)
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-A"), fx.Path(QStringLiteral("SETUP.EXE"))},
                             fx.Source()),
                     0);
        TestSink sink;
        Listing state;
        ListFile(fx.Path(QStringLiteral("SETUP.EXE")), sink, state);
        QVERIFY(sink.messages.isEmpty());
        COMPARE_GOLDEN(sink, QStringLiteral("zip/sfx.golden"));
        QVERIFY(state.ZipListed);
        // The six entries of the sample archive, counted the same way whether or not the offsets
        // were corrected.
        QCOMPARE(state.EntryCount, 6);
    }

    void entryTable()
    {
        ZipEntry e = Named("docs/Read Me.txt");
        // Bit 11 (0x0800) marks a UTF-8 name. Bits 1 and 2 (0x0006) are the implode options that
        // handMade_data shows as "Imploded 8K/D 3 SFano".
        e.flags = 0x0806;
        e.method = 6;
        e.crc = 0x89ABCDEF;
        TestSink sink;
        Listing state;
        // Two entries give three records, because index 0 is the archive itself.
        ListBytes(BuildZip({e, Named("x")}), QStringLiteral("t.zip"), sink, state);
        QCOMPARE(state.Entries.size(), 3);
        QCOMPARE(state.Entries.at(0).Kind, qint16(KindZip));
        const ArchiveEntry &a = state.Entries.at(1);
        QCOMPARE(a.Name(), QStringLiteral("Read_Me.txt")); // no tabs in ZIP names
        // The stored "/" separator is shown as a backslash in the path, while StoredName keeps the
        // raw bytes.
        QCOMPARE(a.Path(), QStringLiteral("docs\\"));
        QCOMPARE(a.StoredName, QByteArray("docs/Read Me.txt"));
        QCOMPARE(a.Flags, qint16(0x0806));
        QCOMPARE(a.Method, qint16(6));
        QCOMPARE(a.Crc, quint32(0x89ABCDEF));
        QCOMPARE(a.PackedSize, quint64(10));
        QCOMPARE(a.UnpackedSize, quint64(20));
        QCOMPARE(state.Entries.at(2).Name(), QStringLiteral("x"));
        QVERIFY(state.ZipListed);
    }

    // Hand-made directories: name columns, method texts, name codings, ZIP64, comments.
    void handMade_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("totals");

        // Totals for a single default entry.
        const QString one = QStringLiteral("# of Files: 1|Packed Size: 10 Bytes|Unpacked Size: 20 Bytes");
        // These rows show the padding: a 7-character name takes two tabs, 8 or 14 characters take
        // one, and 15 take none.
        QTest::newRow("names of 7, 8, 14 and 15 characters")
            << BuildZip({Named("SEVEN.T"), Named("EIGHT.TX"), Named("fourteen12.txt"), Named("fifteen123.text")})
            << QStringList{Row(QStringLiteral("SEVEN.T\t\t")), Row(QStringLiteral("EIGHT.TX\t")),
                           Row(QStringLiteral("fourteen12.txt\t")), Row(QStringLiteral("fifteen123.text"))}
            << QStringLiteral("# of Files: 4|Packed Size: 40 Bytes|Unpacked Size: 80 Bytes");

        QList<ZipEntry> methods;
        QStringList methodRows;
        // Pairs of method and flags. Method 6 is listed four times because its text depends on
        // flag bits 1 and 2: 0, 2, 4 and 6 give the four implode texts below in turn.
        const QList<QPair<int, int>> codes{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {6, 2},
                                            {6, 4}, {6, 6}, {7, 0}, {8, 0}, {9, 0}, {99, 0}};
        const QStringList texts{"None", "Shrunk", "Reduced(1)", "Reduced(2)", "Reduced(3)", "Reduced(4)",
                                "Imploded 4K/D 2 SFano", "Imploded 8K/D 2 SFano", "Imploded",
                                "Imploded 8K/D 3 SFano", "Tokenized", "Deflated", "Unknown - 9", "Unknown - 99"};
        // The names M0.BIN to M13.BIN are 6 or 7 characters long, so each takes two tabs. The 14
        // entries give totals of 140 and 280.
        for (int i = 0; i < codes.size(); ++i) {
            ZipEntry e = Named("M" + QByteArray::number(i) + ".BIN");
            e.method = quint16(codes.at(i).first);
            e.flags = quint16(codes.at(i).second);
            methods << e;
            methodRows << Row(QStringLiteral("M%1.BIN\t\t").arg(i), texts.at(i));
        }
        QTest::newRow("method texts") << BuildZip(methods) << methodRows
                                      << QStringLiteral("# of Files: 14|Packed Size: 140 Bytes|Unpacked Size: 280 Bytes");

        // A UTF-8 name with the flag set. In the rows, the name column shows its non-ASCII first
        // letter as "_", while the directory column keeps "café\".
        ZipEntry utf8 = Named("caf\xc3\xa9/\xc3\xbc" "ber.txt");
        utf8.flags = 0x0800;
        QTest::newRow("UTF-8 flag") << BuildZip({utf8})
                                    << QStringList{Row(QStringLiteral("_ber.txt\t"), QStringLiteral("Deflated"),
                                                       QStringLiteral("caf\u00e9\\"))}
                                    << one;
        // The same characters in code page 437 without the flag must give the same row as the
        // UTF-8 one.
        QTest::newRow("code page 437") << BuildZip({Named("caf\x82/\x81" "ber.txt")})
                                       << QStringList{Row(QStringLiteral("_ber.txt\t"), QStringLiteral("Deflated"),
                                                          QStringLiteral("caf\u00e9\\"))}
                                       << one;

        // UNIX zip programs store their UTF-8 names without the flag; DOS ones store CP437.
        QTest::newRow("UTF-8 from a UNIX host without the flag")
            << BuildZip({Named("caf\xc3\xa9/x")})
            << QStringList{Row(QStringLiteral("x\t\t"), QStringLiteral("Deflated"), QStringLiteral("caf\u00e9\\"))}
            << one;
        ZipEntry dosHost = Named("caf\xc3\xa9/x");
        // Host byte 0 marks a DOS host, so the two UTF-8 bytes are read as two CP437 characters,
        // shown as U+251C and U+2310.
        dosHost.madeBy = 0x0014;
        QTest::newRow("the same bytes from a DOS host")
            << BuildZip({dosHost})
            << QStringList{Row(QStringLiteral("x\t\t"), QStringLiteral("Deflated"), QStringLiteral("caf\u251c\u2310\\"))}
            << one;

        ZipEntry huge = Named("HUGE.ISO");
        huge.packed = 4500000000ull;
        huge.unpacked = 5000000000ull;
        ZipEntry big = Named("BIG.BIN");
        // 4,294,967,294 is one below the 0xFFFFFFFF marker, so BIG.BIN is stored without a ZIP64
        // block. Only HUGE.ISO gets one.
        big.packed = 3000000000u; // over 2 GB, still in 32 bits
        big.unpacked = 4294967294u;
        // Totals: 4.5 billion plus 3 billion is 7,500,000,000, and 5,000,000,000 plus
        // 4,294,967,294 is 9,294,967,294.
        QTest::newRow("sizes over 4 GB in the ZIP64 extra field")
            << BuildZip({huge, big}, {}, EndRecords::Zip64)
            << QStringList{QStringLiteral("HUGE.ISO\t 4,500,000,000 5,000,000,000 01-01-00\t23:59:58  Deflated\t "),
                           QStringLiteral("BIG.BIN\t\t 3,000,000,000 4,294,967,294 01-01-00\t23:59:58  Deflated\t ")}
            << QStringLiteral("# of Files: 2|Packed Size: 7,500,000,000 Bytes|Unpacked Size: 9,294,967,294 Bytes");

        // A ZIP64 block holds only what its size says: the bytes after it (here the next
        // block) are no size, and a block longer than the extra field is not read at all.
        ZipEntry shortBlock = Named("SHORT.BIN");
        shortBlock.packed = shortBlock.unpacked = 0xFFFFFFFFu;
        // An 8-byte block holds only the unpacked size, 5000. The packed size stays 4,294,967,295,
        // and 77,777 in the following 0x5455 block is not taken as a size.
        shortBlock.extra = Le16(1) + Le16(8) + Le64(5000) + Le16(0x5455) + Le16(8) + Le64(77777);
        ZipEntry longBlock = Named("LONG.BIN");
        longBlock.packed = longBlock.unpacked = 0xFFFFFFFFu;
        // The block claims 16 bytes but only 8 follow it, so both sizes stay at the marker.
        longBlock.extra = Le16(1) + Le16(16) + Le64(5000);
        // Packed is 2 × 4,294,967,295 = 8,589,934,590. Unpacked is 5,000 + 4,294,967,295 =
        // 4,294,972,295.
        QTest::newRow("ZIP64 blocks shorter than the sizes or longer than the field")
            << BuildZip({shortBlock, longBlock}, {}, EndRecords::Zip64)
            << QStringList{QStringLiteral("SHORT.BIN	 4,294,967,295     5,000 01-01-00\t23:59:58  Deflated\t "),
                           QStringLiteral("LONG.BIN	 4,294,967,295 4,294,967,295 01-01-00\t23:59:58  Deflated\t ")}
            << QStringLiteral("# of Files: 2|Packed Size: 8,589,934,590 Bytes|Unpacked Size: 4,294,972,295 Bytes");

        // A comment that holds an end record of its own: the real one is behind the comment.
        QByteArray fake = BuildZip({Named("FAKE.TXT")}, {}, EndRecords::Plain, QByteArray(500, 'L'));
        // The 122-byte comment is FAKE.TXT's 22-byte end record followed by 100 'c' bytes. Only
        // the real record's comment length reaches exactly to the end of the file.
        QTest::newRow("end record inside the comment")
            << BuildZip({Named("REAL.TXT")}, fake.right(22) + QByteArray(100, 'c'))
            << QStringList{Row(QStringLiteral("REAL.TXT\t"))} << one;

        // Without a prefix, the file is a single 22-byte end record with zero counts. It is still
        // a listing, shown with zero totals rather than as a failure.
        QTest::newRow("empty archive") << BuildZip({}, {}, EndRecords::Plain, QByteArray())
                                       << QStringList()
                                       << QStringLiteral("# of Files: 0|Packed Size: 0 Bytes|Unpacked Size: 0 Bytes");

        // The end record is met before the announced number of entries.
        QTest::newRow("directory ends early") << BuildZip({Named("ONLY.TXT")}, {}, EndRecords::Plain, QByteArray(30, 'L'), 5)
                                              << QStringList{Row(QStringLiteral("ONLY.TXT\t"))} << one;

        ZipEntry withComment = Named("A.TXT");
        withComment.comment = QByteArray(500, 'k');
        // The 500-byte comment and 9-byte extra field must both be skipped, using their lengths,
        // to reach B.TXT's header.
        withComment.extra = Le16(0x5455) + Le16(5) + QByteArray(5, 't');
        QTest::newRow("entry comment and extra field")
            << BuildZip({withComment, Named("B.TXT")})
            << QStringList{Row(QStringLiteral("A.TXT\t\t")), Row(QStringLiteral("B.TXT\t\t"))}
            << QStringLiteral("# of Files: 2|Packed Size: 20 Bytes|Unpacked Size: 40 Bytes");
    }
    void handMade()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QString, totals);
        TestSink sink;
        Listing state;
        ListBytes(bytes, QStringLiteral("hand.zip"), sink, state);
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.messages.value(0).text));
        QVERIFY(sink.visible);
        QCOMPARE(sink.rows, rows);
        QCOMPARE(Totals(sink), totals);
        // One counted entry for each expected row.
        QCOMPARE(state.EntryCount, rows.size());
    }

    // More entries than 16 bits count, through the ZIP64 end records.
    void manyEntries()
    {
        QList<ZipEntry> entries;
        // 70,000 is over 65,535, so only the ZIP64 end record can carry the count.
        const int count = 70000;
        entries.reserve(count);
        for (int i = 0; i < count; ++i)
            entries << Named("dir/f" + QByteArray::number(i) + ".txt");
        TestSink sink;
        Listing state;
        ListBytes(BuildZip(entries, {}, EndRecords::Zip64), QStringLiteral("many.zip"), sink, state);
        QVERIFY(sink.messages.isEmpty());
        QCOMPARE(state.EntryCount, count);
        QCOMPARE(sink.rows.size(), count);
        QCOMPARE(sink.labels[1], QStringLiteral("# of Files: 70,000"));
        // 70,000 × 20 = 1,400,000 unpacked bytes.
        QCOMPARE(sink.labels[3], QStringLiteral("Unpacked Size: 1,400,000 Bytes"));
        // "f69999.txt" is 10 characters, so it takes one tab, and its "dir/" path shows as "dir\".
        QCOMPARE(sink.rows.last(), Row(QStringLiteral("f69999.txt\t"), QStringLiteral("Deflated"), QStringLiteral("dir\\")));
    }

    // Damage in the directory: the rows read so far stay, their totals are written and the
    // failure box says what is wrong.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message");

        QByteArray garbage = BuildZip({Named("ONE.TXT"), Named("TWO.TXT")});
        // The last "PK\x01\x02" is the second entry's header: the end record has a different
        // signature, and the names contain no "PK".
        const int second = garbage.lastIndexOf(QByteArray("PK\x01\x02", 4));
        garbage.replace(second, 4, "JUNK");
        QTest::newRow("no header where the second should be")
            << garbage << QStringList{Row(QStringLiteral("ONE.TXT\t\t"))} << QStringLiteral("no central directory header");

        QByteArray longName = BuildZip({Named("ONE.TXT"), Named("TWO.TXT")});
        const int secondHeader = longName.lastIndexOf(QByteArray("PK\x01\x02", 4));
        // Offset 28 holds the name length (4+2+2+2+2+2+2+4+4+4). Setting it to 0xFFFF makes the
        // name run past the end of the file.
        longName.replace(secondHeader + 28, 2, Le16(0xFFFF));
        QTest::newRow("name length past the end")
            << longName << QStringList{Row(QStringLiteral("ONE.TXT\t\t"))} << QStringLiteral("cut short");

        // 65,535 entries announced, a directory of two: the walk runs into the end record's
        // neighbours and stops there.
        QTest::newRow("count far beyond the directory")
            << BuildZip({Named("ONE.TXT"), Named("TWO.TXT")}, {}, EndRecords::Plain, QByteArray(30, 'L'), 0xFFFF)
            << QStringList{Row(QStringLiteral("ONE.TXT\t\t")), Row(QStringLiteral("TWO.TXT\t\t"))} << QString();
        // In the ZIP64 record, the count is not capped at 16 bits. Still, only the two real
        // entries are listed and no message is shown.
        QTest::newRow("ZIP64 count of 2^60")
            << BuildZip({Named("ONE.TXT"), Named("TWO.TXT")}, {}, EndRecords::Zip64, QByteArray(30, 'L'), qint64(1) << 60)
            << QStringList{Row(QStringLiteral("ONE.TXT\t\t")), Row(QStringLiteral("TWO.TXT\t\t"))} << QString();
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        TestSink sink;
        Listing state;
        ListBytes(bytes, QStringLiteral("bad.zip"), sink, state);
        QCOMPARE(sink.rows, rows);
        // An empty message means the damage must pass without any box.
        if (message.isEmpty()) {
            QVERIFY(sink.messages.isEmpty());
        } else {
            QCOMPARE(sink.messages.size(), 1);
            QVERIFY2(sink.messages.at(0).text.contains(message), qPrintable(sink.messages.at(0).text));
            QCOMPARE(sink.messages.at(0).title, QStringLiteral("Zarvel Viewer"));
        }
        // The totals count only the rows that were read.
        QCOMPARE(sink.labels[1], QStringLiteral("# of Files: %1").arg(rows.size()));
    }

    // A ZIP archive cut short by `head -c`, its central directory gone: the files whose data
    // lie whole before the cut are listed from their own headers, row for row as the
    // directory lists them; the box keeps the words of a ZIP file without a directory, names
    // the archive, where it ends and the file whose data are cut. Written to a file, zip puts
    // the sizes in front of the data; written to a pipe, behind them.
    void cutShort_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<int>("cutFrom"); // 0: the start; 1: the central directory's start
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QString>("cutFile");
        for (const bool streamed : {false, true}) {
            const char *how = streamed ? "streamed, " : "";
            // 20 bytes before the directory lies inside the last file's data, so five files are
            // whole and that sixth file is named as cut.
            QTest::addRow("%sin the data of the last file", how) << streamed << 1 << -20 << 5 << QStringLiteral("sub/deep/README");
            // 10 bytes into the directory, all six files' data are whole and no file is named.
            QTest::addRow("%sin the central directory", how) << streamed << 1 << 10 << 6 << QString();
            // 10 bytes into the file ends inside the first local header, leaving no rows.
            QTest::addRow("%sin the first header", how) << streamed << 0 << 10 << 0 << QString();
        }
    }
    void cutShort()
    {
        REQUIRE_TOOL("zip");
        QFETCH(bool, streamed);
        QFETCH(int, cutFrom);
        QFETCH(int, offset);
        QFETCH(int, whole);
        QFETCH(QString, cutFile);
        ZipFixtures fx;
        QStringList files = SampleFiles();
        files.insert(3, QStringLiteral("sub/"));
        files.insert(4, QStringLiteral("sub/deep/"));
        // zip is run directly here so that, with "-" as the archive, its standard output can be
        // read and saved as whole.zip.
        QProcess zip;
        zip.setWorkingDirectory(fx.Source());
        zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"),
                                                     streamed ? QStringLiteral("-") : fx.Path(QStringLiteral("whole.zip"))}
                                             + files);
        QVERIFY(zip.waitForFinished(60000));
        QCOMPARE(zip.exitCode(), 0);
        QFile file(fx.Path(QStringLiteral("whole.zip")));
        if (streamed)
            WriteFile(file.fileName(), zip.readAllStandardOutput());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The data descriptor signature appears exactly when the archive went through a pipe,
        // showing that the sizes then follow the data.
        QCOMPARE(bytes.contains(QByteArray("PK\x07\x08", 4)), streamed);
        TestSink full;
        Listing fullState;
        ListFile(file.fileName(), full, fullState);
        // The intact archive gives the six reference rows that every cut listing is compared with.
        QCOMPARE(full.rows.size(), 6);

        const qsizetype directory = bytes.indexOf(QByteArray("PK\x01\x02", 4));
        // For the cuts from the directory, the size is the directory's start plus the offset. For
        // example, -20 gives a file that ends 20 bytes before the directory.
        const qsizetype size = (cutFrom == 0 ? 0 : directory) + offset;
        TestSink sink;
        Listing state;
        ListBytes(bytes.left(size), QStringLiteral("cut.zip"), sink, state);
        QCOMPARE(sink.rows, full.rows.mid(0, whole));
        QCOMPARE(sink.labels[1], QStringLiteral("# of Files: %1").arg(whole));
        QVERIFY(state.ZipListed);
        QCOMPARE(sink.messages.size(), 1);
        const QString text = sink.messages.at(0).text;
        // The text starts with the same resource string that notZip expects as the whole box text.
        QVERIFY2(text.startsWith(ResString(153).trimmed()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\"cut.zip\" ends after %1 bytes").arg(QLocale::c().toString(size))),
                 qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("The data of \"%1\" are cut.").arg(cutFile)), !cutFile.isEmpty());
        QCOMPARE(sink.messages.at(0).title, QStringLiteral("Zarvel Viewer"));
    }

    // No directory to be found: the listing is hidden, the box names the failure and the
    // file name box is emptied.
    void notZip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 27 bytes repeated 40 times, 1,080 bytes, without any signature.
        QTest::newRow("text") << QByteArray("just some text, no archive\n").repeated(40);
        QTest::newRow("empty file") << QByteArray();
        // A bare signature of 4 bytes, short of the 22 bytes an end record needs.
        QTest::newRow("shorter than an end record") << QByteArray("PK\x05\x06", 4);
        // The end record starts 65,657 bytes before the end: its 65,535-byte comment, plus 100
        // bytes, plus 22.
        QByteArray farComment = BuildZip({Named("A.TXT")}, QByteArray(65535, 'c')) + QByteArray(100, 'x');
        QTest::newRow("end record too far from the end") << farComment;
        QByteArray lyingComment = BuildZip({Named("A.TXT")}, QByteArray(10, 'c'));
        // The record still announces 10 comment bytes, but only 5 remain.
        lyingComment.chop(5); // the comment length no longer fits the file
        QTest::newRow("comment longer than the file") << lyingComment;
        QByteArray badOffset = BuildZip({Named("A.TXT")});
        // With an empty comment, the directory offset is at size-6 and the directory size at
        // size-10. Both are set far beyond the file.
        badOffset.replace(badOffset.size() - 6, 4, Le32(0x7FFFFFF0));
        badOffset.replace(badOffset.size() - 10, 4, Le32(0x7FFFFFF0));
        QTest::newRow("directory outside the file") << badOffset;
    }
    void notZip()
    {
        QFETCH(QByteArray, bytes);
        TestSink sink;
        // A visible listing with an old row shows that a failure hides and clears whatever was
        // listed before.
        sink.visible = true;
        sink.rows = QStringList{QStringLiteral("row of the archive before")};
        Listing state;
        ListBytes(bytes, QStringLiteral("NOT.ZIP"), sink, state);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.at(0).text, ResString(153));
        QCOMPARE(sink.messages.at(0).style, 48);
        QCOMPARE(sink.messages.at(0).title, ResString(3004));
        QCOMPARE(sink.beeps, 1);
        QVERIFY(!sink.visible);
        QVERIFY(sink.rows.isEmpty());
        QCOMPARE(sink.spec, QString());
        QVERIFY(!state.ZipListed);
        QVERIFY(!sink.busy);
    }
};

// Runs the test class under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestZipReader)
#include "tst_zipreader.moc"
