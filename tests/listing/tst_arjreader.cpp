// The ARJ reader on archives made by Debian's arj and on hand-made headers for what arj
// does not write (DOS hosts, odd extra data, foreign extractor stubs, damage).

#include "listing/readers.h"
#include "listingfixtures.h"
#include "resources/strings.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// One ARJ header as a test wants it; the builder works out sizes and the header CRC.
struct ArjHeader {
    QByteArray name;
    quint8 fileType = 0; // 2 for the main header
    quint8 hostOs = 0;   // 0 DOS, 2 UNIX
    quint8 method = 1;
    quint32 stamp = 0;   // DOS time in the low word and date in the high word, or UNIX time
    quint32 packed = 0;
    quint32 original = 0;
    quint32 crc = 0;
    QByteArray extra;    // bytes between the 30 fixed fields and the name
    // Each element becomes one extended header carrying its own 16-bit size and CRC-32, placed
    // after the basic header.
    QList<QByteArray> extended;
    QByteArray data;     // the entry's data; its size is `packed` unless that is set
    bool firstSizeCountsExtra = true; // false: an old header that leaves the extra data out
};

// Packs the date as (year - 1980) << 9 | month << 5 | day and the time as hours << 11 | minutes <<
// 5 | seconds / 2, so odd seconds are lost. For 2000-01-01 23:59:58 the date is 10273 and the time
// 49021.
quint32 DosStamp(int year, int month, int day, int hours, int minutes, int seconds)
{
    const quint32 date = quint32(((year - 1980) << 9) | (month << 5) | day);
    const quint32 time = quint32((hours << 11) | (minutes << 5) | (seconds / 2));
    return (date << 16) | time;
}

// Writes the 0x60 0xEA id, the 16-bit size of the fields, the fields, and a CRC-32 over the fields
// alone. Each extended header follows, then a zero size that ends that chain, then the entry's
// data.
QByteArray Build(const ArjHeader &h)
{
    QByteArray fields;
    // The fixed part is 30 bytes: eight single bytes, four 32-bit words and three 16-bit words.
    // The first byte tells the reader where the extra data ends and the name begins.
    const int firstSize = 30 + (h.firstSizeCountsExtra ? h.extra.size() : 0);
    fields += char(firstSize);
    // Archiver version 11, then minimum version 1 to extract.
    fields += char(11);
    fields += char(1);
    fields += char(h.hostOs);
    fields += char(0);
    fields += char(h.method);
    fields += char(h.fileType);
    fields += char(0);
    fields += Le32(h.stamp);
    // A non-zero `packed` lets a header claim more data than follows it, as the damage cases need.
    fields += Le32(h.packed ? h.packed : quint32(h.data.size()));
    fields += Le32(h.original);
    fields += Le32(h.crc);
    // File-spec position, access mode and host data words: the same for every built header.
    fields += Le16(0);
    fields += Le16(0x20);
    fields += Le16(0);
    fields += h.extra;
    fields += h.name;
    // The name's terminating NUL, then the empty comment's NUL.
    fields += '\0';
    fields += '\0'; // empty comment
    QByteArray out = QByteArray("\x60\xEA") + Le16(quint32(fields.size())) + fields
                     + Le32(Crc32Of(fields));
    for (const QByteArray &ext : h.extended)
        out += Le16(quint32(ext.size())) + ext + Le32(Crc32Of(ext));
    // A zero-size extended header ends the chain before the data.
    out += Le16(0);
    out += h.data;
    return out;
}

// The main header: file type 2, method 0, four extra bytes and no data.
QByteArray MainHeader()
{
    ArjHeader h;
    h.name = "TEST.ARJ";
    h.fileType = 2;
    h.method = 0;
    h.stamp = DosStamp(1998, 3, 1, 12, 0, 0);
    h.extra = QByteArray(4, '\0');
    return Build(h);
}

// The header id with a basic header size of zero marks the end of the archive.
const QByteArray kEnd("\x60\xEA\x00\x00", 4);

// A DOS-host entry with method 1 whose original size is twice the data size, so 100 data bytes
// list as 100 and 200. The CRC is fixed and not the data's own.
ArjHeader DosEntry(const QByteArray &name, const QByteArray &data)
{
    ArjHeader h;
    h.name = name;
    h.stamp = DosStamp(2000, 1, 1, 23, 59, 58);
    h.original = quint32(data.size() * 2);
    h.crc = 0x12345678;
    h.extra = QByteArray(16, '\0');
    h.data = data;
    return h;
}

// Code that is not an archive, with a bare header id in it where an extractor might have one.
QByteArray Stub(int size, int bareIdAt = -1)
{
    // Filler bytes stand in for extractor code.
    QByteArray stub(size, '\x90');
    if (bareIdAt >= 0) {
        stub[bareIdAt] = '\x60';
        stub[bareIdAt + 1] = '\xEA';
        stub[bareIdAt + 2] = '\x40'; // a plausible basic header size, but no CRC behind it
        stub[bareIdAt + 3] = '\x00';
    }
    return stub;
}

QByteArray TwoEntryArchive()
{
    // The backslash in the DOS name becomes the path column "DIR\\".
    return MainHeader() + Build(DosEntry("DIR\\FIRST.TXT", QByteArray(100, 'a')))
           + Build(DosEntry("SECOND.DAT", QByteArray(50, 'b'))) + kEnd;
}

// Expected rows: name and tab, packed and unpacked sizes right-aligned in ten columns, date as
// MM-DD-YY, tab, time, the method name, tab, then the path. A blank path shows as a single space.
const QString kFirstRow = QStringLiteral(
    "FIRST.TXT\t       100       200 01-01-00\t23:59:58  lz1\tDIR\\");
const QString kSecondRow = QStringLiteral(
    "SECOND.DAT\t        50       100 01-01-00\t23:59:58  lz1\t ");

// Builds the sample tree once per test. `dir` is constructed before the constructor body runs, so
// Source() works there even though the member is declared last.
class ArjFixtures {
public:
    ArjFixtures() { MakeSampleTree(Source()); }
    QString Source() const { return dir.filePath(QStringLiteral("src")); }
    QString Path(const QString &name) const { return dir.filePath(name); }

    // Runs arj in the source folder with the usual files, in a fixed order.
    bool Arj(const QStringList &switches, const QString &archive, QStringList files = {})
    {
        // The default file list fixes the order of the rows in the golden listing.
        if (files.isEmpty())
            files = SampleFiles();
        QByteArray output;
        const int code = RunTool(QStringLiteral("arj"),
                                 QStringList{QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+")}
                                     + switches + QStringList{Path(archive)} + files,
                                 Source(), &output);
        // arj's output is shown only when it fails.
        if (code != 0)
            qWarning().noquote() << output;
        return code == 0;
    }

    QTemporaryDir dir;
};
} // namespace

class TestArjReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Archives written by arj, compared whole with their golden listings.
    void realArchives_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("golden");
        QTest::newRow("plain") << QStringList() << "plain.arj"
                               << "plain.arj" << "arj/plain.golden";
        // -2o stores the owner in an extended header that the walk must step over.
        QTest::newRow("extended headers") << QStringList{QStringLiteral("-2o")} << "owner.arj"
                                          << "owner.arj" << "arj/plain.golden";
        // arj's self-extractor modules put the archive far beyond the classic probe offsets.
        QTest::newRow("self-extractor") << QStringList{QStringLiteral("-je")} << "SETUP.EXE"
                                        << "SETUP.EXE" << "arj/plain.golden";
    }
    // All three rows share one golden file, so an owner extended header or a self-extractor in
    // front must leave the rows and totals unchanged.
    void realArchives()
    {
        REQUIRE_TOOL("arj");
        QFETCH(QStringList, switches);
        QFETCH(QString, archive);
        QFETCH(QString, listed);
        QFETCH(QString, golden);
        ArjFixtures fx;
        QVERIFY(fx.Arj(switches, archive));
        TestSink sink;
        Listing state;
        ListFile(fx.Path(listed), sink, state);
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.messages.value(0).text));
        QVERIFY(sink.visible);
        COMPARE_GOLDEN(sink, golden);
        // Label 0 shows the archive's full path.
        QCOMPARE(sink.labels[0], QStringLiteral("Archive Name:  ") + fx.Path(listed));
        QCOMPARE(state.Entries.at(0).Kind, qint16(KindArj));
        // Four files give five table entries, because index 0 is the archive's own slot holding
        // its kind.
        QCOMPARE(state.EntryCount, 4);
        QCOMPARE(state.Entries.size(), 5);
        // The ARJ reader listed the file itself, without handing it to the ZIP reader.
        QVERIFY(!state.ZipListed);
    }

    // What the table keeps beside the rows.
    void entryTable()
    {
        REQUIRE_TOOL("arj");
        ArjFixtures fx;
        QVERIFY(fx.Arj({}, QStringLiteral("plain.arj")));
        TestSink sink;
        Listing state;
        ListFile(fx.Path(QStringLiteral("plain.arj")), sink, state);
        QCOMPARE(state.Entries.size(), 5);
        const ArchiveEntry &a = state.Entries.at(1);
        // Names of up to 12 characters keep the tab that follows them in the row.
        QCOMPARE(a.Name(), QStringLiteral("a.txt\t")); // short names keep the row's tab
        // An entry with no folder has a path of one blank.
        QCOMPARE(a.Path(), QStringLiteral(" "));
        QCOMPARE(a.StoredName, QByteArray("a.txt"));
        QCOMPARE(a.Method, qint16(0));
        // Method 0 stores the data as is, so the packed size is the 6 bytes of "hello\n".
        QCOMPARE(a.PackedSize, quint64(6));
        QCOMPARE(a.Crc, Crc32Of("hello\n"));
        const ArchiveEntry &longName = state.Entries.at(2);
        // A long name is cut to 12 characters with blanks shown as underscores. StoredName keeps
        // the name as it was written.
        QCOMPARE(longName.Name(), QStringLiteral("long_name_wi")); // 12 characters
        QCOMPARE(longName.StoredName, QByteArray("long name with blanks.text"));
        const ArchiveEntry &readme = state.Entries.at(4);
        // Forward slashes in the stored name show as backslashes in the path.
        QCOMPARE(readme.Path(), QStringLiteral("sub\\deep\\"));
        QCOMPARE(readme.StoredName, QByteArray("sub/deep/README"));
        QCOMPARE(readme.UnpackedSize, quint64(1492));
    }

    // Every volume lists on its own; the entry continued from the volume before has a
    // non-zero first byte of extra data, and its name must still read right.
    void volumes()
    {
        REQUIRE_TOOL("arj");
        ArjFixtures fx;
        // 150,000 pseudo-random bytes stored with -m0 in 60k volumes need three volumes. vol.a02
        // existing proves that.
        QByteArray noise(150000, '\0');
        quint32 seed = 12345;
        for (char &c : noise) {
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 24);
        }
        WriteFile(fx.Source() + QStringLiteral("/big.bin"), noise);
        QVERIFY(fx.Arj({QStringLiteral("-v60k"), QStringLiteral("-m0")}, QStringLiteral("vol.arj"),
                       {QStringLiteral("big.bin"), QStringLiteral("a.txt")}));
        QVERIFY(QFile::exists(fx.Path(QStringLiteral("vol.a02"))));

        quint64 packedSum = 0;
        QStringList names;
        for (const QString &volume : {QStringLiteral("vol.arj"), QStringLiteral("vol.a01"),
                                      QStringLiteral("vol.a02")}) {
            TestSink sink;
            Listing state;
            ListFile(fx.Path(volume), sink, state);
            QVERIFY2(sink.messages.isEmpty(), qPrintable(volume));
            QCOMPARE(state.Entries.at(0).Kind, qint16(KindArj));
            // Index 0 is the archive slot, so only entries from 1 onward are counted.
            for (int i = 1; i < state.Entries.size(); ++i) {
                names << state.Entries.at(i).Name().trimmed();
                packedSum += state.Entries.at(i).PackedSize;
            }
        }
        // big.bin is split across all three volumes, with a.txt after it in the last.
        QCOMPARE(names, QStringList({"big.bin", "big.bin", "big.bin", "a.txt"}));
        // The packed sizes add up to 150000 + 6 only if every piece of big.bin counts exactly once
        // and nothing was compressed.
        QCOMPARE(packedSum, quint64(150000 + 6));
    }

    // Hand-made archives for what arj itself does not write.
    void handMade_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("totals");

        const QStringList both{kFirstRow, kSecondRow};
        // Packed 100 + 50 = 150, unpacked 200 + 100 = 300.
        const QString bothTotals = QStringLiteral("# of Files: 2|Packed Size: 150 Bytes|Unpacked Size: 300 Bytes");
        QTest::newRow("DOS host, extra data starting with 0")
            << TwoEntryArchive() << "dos.arj" << both << bothTotals;

        ArjHeader odd = DosEntry("SECOND.DAT", QByteArray(50, 'b'));
        // Extra data whose first byte is 0x10 must not change where the name starts. The forward
        // slash in "DIR/FIRST.TXT" still gives the same first row.
        odd.extra = QByteArray("\x10\x27\x00\x00", 4) + QByteArray(12, '\x01');
        QTest::newRow("extra data starting with another byte")
            << (MainHeader() + Build(DosEntry("DIR/FIRST.TXT", QByteArray(100, 'a'))) + Build(odd) + kEnd)
            << "cont.a01" << both << bothTotals;

        ArjHeader old = DosEntry("SECOND.DAT", QByteArray(50, 'b'));
        // With no extra data, the first size is exactly 30.
        old.extra.clear();
        QTest::newRow("no extra data")
            << (MainHeader() + Build(DosEntry("DIR/FIRST.TXT", QByteArray(100, 'a'))) + Build(old) + kEnd)
            << "old.arj" << both << bothTotals;

        ArjHeader extended = DosEntry("SECOND.DAT", QByteArray(50, 'b'));
        // The reader must step over a 7-byte and a 300-byte extended header by their sizes to
        // reach the data and the next entry.
        extended.extended = {QByteArray("O\0\4root", 7), QByteArray(300, 'e')};
        QTest::newRow("two extended headers")
            << (MainHeader() + Build(DosEntry("DIR/FIRST.TXT", QByteArray(100, 'a'))) + Build(extended) + kEnd)
            << "ext.arj" << both << bothTotals;

        // The archive sits behind stubs of different sizes. Bare ids that lack a valid header CRC
        // must be passed over.
        QTest::newRow("behind a stub at 6510")
            << (Stub(6510) + TwoEntryArchive()) << "SFX6510.EXE" << both << bothTotals;
        QTest::newRow("behind a stub at 17000, bare id at 16500")
            << (Stub(17000, 16500) + TwoEntryArchive()) << "SFX17000.EXE" << both << bothTotals;
        QTest::newRow("behind a stub at 42001, bare id at 18024")
            << (Stub(42001, 18024) + TwoEntryArchive()) << "SFXBIG.EXE" << both << bothTotals;

        // Bytes after the end header are ignored without a message.
        QTest::newRow("end header followed by trailing bytes")
            << (TwoEntryArchive() + QByteArray(64, 'z')) << "tail.arj" << both << bothTotals;

        ArjHeader huge = DosEntry("HUGE.BIN", QByteArray(10, 'h'));
        // 3,000,000,000 is above 2^31, and two of them make 6,000,000,000, above 2^32. Both sizes
        // and totals need more than 32 signed bits.
        huge.original = 3000000000u;
        QTest::newRow("sizes over 2 GB, totals over 4 GB")
            << (MainHeader() + Build(huge) + Build(huge) + kEnd) << "huge.arj"
            << QStringList{QStringLiteral("HUGE.BIN\t        10 3,000,000,000 01-01-00\t23:59:58  lz1\t "),
                           QStringLiteral("HUGE.BIN\t        10 3,000,000,000 01-01-00\t23:59:58  lz1\t ")}
            << QStringLiteral("# of Files: 2|Packed Size: 20 Bytes|Unpacked Size: 6,000,000,000 Bytes");

        ArjHeader unknown = DosEntry("a very long name.document", QByteArray(1, 'u'));
        unknown.method = 7;
        unknown.original = 1;
        // A name over the width is cut to 14 characters with blanks as underscores, followed by
        // ".." in place of the tab. Method 7 reads "Unknown - 7".
        QTest::newRow("unknown method, long name")
            << (MainHeader() + Build(unknown) + kEnd) << "odd.arj"
            << QStringList{QStringLiteral("a_very_long_na..         1         1 01-01-00\t23:59:58  Unknown - 7\t ")}
            << QStringLiteral("# of Files: 1|Packed Size: 1 Bytes|Unpacked Size: 1 Bytes");

        ArjHeader unix;
        unix.name = "unix.txt";
        // Host 2 makes the reader take the stamp as UNIX seconds rather than DOS date and time
        // words.
        unix.hostOs = 2;
        unix.method = 0;
        unix.stamp = 831205230; // 1996-05-04 10:20:30 UTC
        unix.original = 4;
        unix.data = "unix";
        QTest::newRow("UNIX host time")
            << (MainHeader() + Build(unix) + kEnd) << "unix.arj"
            << QStringList{QStringLiteral("unix.txt\t         4         4 05-04-96\t10:20:30  None\t ")}
            << QStringLiteral("# of Files: 1|Packed Size: 4 Bytes|Unpacked Size: 4 Bytes");

        ArjHeader unixUtf8 = unix;
        // The same bytes decode as UTF-8 from a UNIX host, giving "café". From a DOS host they
        // decode as CP437, where C3 and A9 become U+251C and U+2310.
        unixUtf8.name = "caf\xc3\xa9/x.txt";
        ArjHeader dosUtf8 = DosEntry("caf\xc3\xa9/x.txt", QByteArray(1, 'd'));
        QTest::newRow("UTF-8 names from a UNIX host, CP437 from DOS")
            << (MainHeader() + Build(unixUtf8) + Build(dosUtf8) + kEnd) << "names.arj"
            << QStringList{QStringLiteral("x.txt\t\t         4         4 05-04-96\t10:20:30  None\tcaf\u00e9\\"),
                           QStringLiteral("x.txt\t\t         1         2 01-01-00\t23:59:58  lz1\tcaf\u251c\u2310\\")}
            << QStringLiteral("# of Files: 2|Packed Size: 5 Bytes|Unpacked Size: 6 Bytes");

        // Only the main header and the end: no rows, zero totals and no message.
        QTest::newRow("empty archive") << (MainHeader() + kEnd) << "empty.arj" << QStringList()
                                       << QStringLiteral("# of Files: 0|Packed Size: 0 Bytes|Unpacked Size: 0 Bytes");
    }
    void handMade()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileName);
        QFETCH(QStringList, rows);
        QFETCH(QString, totals);
        QTemporaryDir dir;
        WriteFile(dir.filePath(fileName), bytes);
        TestSink sink;
        Listing state;
        ListFile(dir.filePath(fileName), sink, state);
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.messages.value(0).text));
        QVERIFY(sink.visible);
        QCOMPARE(sink.rows, rows);
        QCOMPARE(QStringList({sink.labels[1], sink.labels[2], sink.labels[3]}).join(QLatin1Char('|')), totals);
        QCOMPARE(state.EntryCount, rows.size());
        // The table holds one more entry than there are rows: the archive slot at index 0.
        QCOMPARE(state.Entries.size(), rows.size() + 1);
    }

    // Damaged archives keep the rows read so far, say what is wrong, and write the totals of
    // what was read.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("totals");

        const QByteArray whole = TwoEntryArchive();
        // The search starts ten bytes into the first entry so its own id is skipped, and the next
        // id found is the second entry's.
        const int secondHeader = whole.indexOf("\x60\xEA", MainHeader().size() + 10);
        const QString oneTotal = QStringLiteral("# of Files: 1|Packed Size: 100 Bytes|Unpacked Size: 200 Bytes");

        QTest::newRow("cut inside the second header")
            << whole.left(secondHeader + 20) << QStringList{kFirstRow}
            << QStringLiteral("cut short") << oneTotal;
        // Dropping the last 30 bytes removes the 4-byte end marker and 26 of the second entry's 50
        // data bytes. Its row still appears before the message.
        QTest::newRow("cut inside the last entry's data")
            << whole.left(whole.size() - 30) << QStringList{kFirstRow, kSecondRow}
            << QStringLiteral("cut short")
            << QStringLiteral("# of Files: 2|Packed Size: 150 Bytes|Unpacked Size: 300 Bytes");
        QTest::newRow("end marker missing")
            << whole.left(whole.size() - 4) + "junk" << QStringList{kFirstRow, kSecondRow}
            << QStringLiteral("end marker is missing")
            << QStringLiteral("# of Files: 2|Packed Size: 150 Bytes|Unpacked Size: 300 Bytes");

        // A broken id in the middle gives no message box. Instead, "Invalid header ID" is added as
        // a row after the first entry.
        QByteArray wrongId = whole;
        wrongId[secondHeader] = 'X';
        QTest::newRow("wrong id in the middle")
            << wrongId << QStringList{kFirstRow, QStringLiteral("Invalid header ID")} << QString() << oneTotal;

        QByteArray badFirstSize = whole;
        // Offset 4 of a header is its first-size byte, after the two id bytes and the two size
        // bytes. 200 is more than the basic header holds.
        badFirstSize[secondHeader + 4] = char(200);
        QTest::newRow("first header size beyond the basic header")
            << badFirstSize << QStringList{kFirstRow} << QStringLiteral("not valid") << oneTotal;

        ArjHeader huge = DosEntry("BIG.BIN", QByteArray(10, 'h'));
        // 0xFFFFFFF0 is 4,294,967,280. The row is listed with that size before the reader finds
        // the data missing.
        huge.packed = 0xFFFFFFF0u;
        QTest::newRow("packed size past the end")
            << (MainHeader() + Build(huge) + kEnd)
            << QStringList{QStringLiteral("BIG.BIN\t\t 4,294,967,280        20 01-01-00\t23:59:58  lz1\t ")}
            << QStringLiteral("cut short")
            << QStringLiteral("# of Files: 1|Packed Size: 4,294,967,280 Bytes|Unpacked Size: 20 Bytes");

        QByteArray endless = MainHeader();
        for (int i = 0; i < 5; ++i)
            endless += Build(DosEntry("X.TXT", QByteArray(1, 'x')));
        QByteArray lastExtended = Build(DosEntry("Y.TXT", QByteArray()));
        // Removes the zero that ended the extended chain, since the data is empty, and claims a
        // 500-byte extended header that the file does not hold.
        lastExtended.chop(2); // the extended header chain runs off the end
        lastExtended += Le16(500);
        QStringList fiveRows;
        for (int i = 0; i < 5; ++i)
            fiveRows << QStringLiteral("X.TXT\t\t         1         2 01-01-00\t23:59:58  lz1\t ");
        fiveRows << QStringLiteral("Y.TXT\t\t         0         0 01-01-00\t23:59:58  lz1\t ");
        // Six rows: five entries of 1 packed byte plus an empty one give 5 packed and 10 unpacked
        // bytes.
        QTest::newRow("extended header runs off the end")
            << (endless + lastExtended) << fiveRows << QStringLiteral("cut short")
            << QStringLiteral("# of Files: 6|Packed Size: 5 Bytes|Unpacked Size: 10 Bytes");
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        QFETCH(QString, totals);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("bad.arj")), bytes);
        TestSink sink;
        // A stale total from an earlier listing must be overwritten by the damaged listing's own
        // totals.
        sink.labels[1] = QStringLiteral("from the archive before");
        Listing state;
        ListFile(dir.filePath(QStringLiteral("bad.arj")), sink, state);
        QCOMPARE(sink.rows, rows);
        if (message.isEmpty()) {
            QVERIFY(sink.messages.isEmpty());
        } else {
            QCOMPARE(sink.messages.size(), 1);
            QVERIFY2(sink.messages.at(0).text.contains(message), qPrintable(sink.messages.at(0).text));
            QCOMPARE(sink.messages.at(0).style, 48);
            QCOMPARE(sink.messages.at(0).title, QStringLiteral("Zarvel Viewer"));
            // Exactly one beep goes with the single message.
            QCOMPARE(sink.beeps, 1);
        }
        QCOMPARE(QStringList({sink.labels[1], sink.labels[2], sink.labels[3]}).join(QLatin1Char('|')), totals);
        // The busy state is cleared even after damage.
        QVERIFY(!sink.busy);
    }

    // No ARJ header anywhere: the ZIP reader gets the file, fails, and the ARJ reader's
    // row goes into the hidden list.
    void neitherArjNorZip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noise(100, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 37 + 11) & 0xFF);
        QTest::newRow("100 bytes") << noise;
        // Two bare ids, at 0 and at 17000 within 40,000 bytes, with no valid CRC behind either.
        QTest::newRow("bare ids only") << (Stub(20000, 0) + Stub(20000, 17000));
        QTest::newRow("empty file") << QByteArray();
        QByteArray badCrc = TwoEntryArchive();
        // Byte 10 lies inside the main header's checked fields, which start at offset 4, so its
        // CRC no longer matches.
        badCrc[10] = char(badCrc[10] ^ 0x55);
        QTest::newRow("main header CRC does not check") << badCrc;
    }
    void neitherArjNorZip()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("DATA.ARJ")), bytes);
        TestSink sink;
        // Sets a visible state and an old row so the test sees the failed listing hide the list
        // and replace the old row.
        sink.visible = true;
        sink.rows = QStringList{QStringLiteral("old row")};
        Listing state;
        ListFile(dir.filePath(QStringLiteral("DATA.ARJ")), sink, state);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.at(0).text, ResString(153));
        QCOMPARE(sink.messages.at(0).style, 48);
        QCOMPARE(sink.messages.at(0).title, ResString(3004));
        QVERIFY(!sink.visible);
        // The old row is gone, and only the ARJ reader's row is left in the hidden list.
        QCOMPARE(sink.rows, QStringList{QStringLiteral("Invalid header ID")});
        QCOMPARE(sink.spec, QString());
        QVERIFY(!state.ZipListed);
    }

    // A table larger than 16-bit entry numbers can count.
    void manyEntries()
    {
        QByteArray bytes = MainHeader();
        // 33000 is more than 32767, so a signed 16-bit count would go negative.
        const int count = 33000;
        for (int i = 0; i < count; ++i)
            bytes += Build(DosEntry("F" + QByteArray::number(i) + ".TXT", QByteArray(1, 'x')));
        bytes += kEnd;
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("many.arj")), bytes);
        TestSink sink;
        Listing state;
        ListFile(dir.filePath(QStringLiteral("many.arj")), sink, state);
        QVERIFY(sink.messages.isEmpty());
        QCOMPARE(state.EntryCount, count);
        QCOMPARE(sink.rows.size(), count);
        QCOMPARE(sink.labels[1], QStringLiteral("# of Files: 33,000"));
        // The last row belongs to the last entry built, F32999.TXT, so none was lost or reordered.
        QVERIFY(sink.rows.last().startsWith(QStringLiteral("F32999.TXT\t")));
    }

    // The reader ends at once when the file name box is empty.
    void emptySpec()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("x.arj")), TwoEntryArchive());
        TestSink sink;
        Listing state;
        // The run is built directly, with no file name set in the sink, and ReadArjArchive is
        // called without ListFile. The reader must then leave the rows, visibility and entry table
        // untouched.
        ListingRun run(sink, state);
        ReadArjArchive(dir.filePath(QStringLiteral("x.arj")), run);
        QVERIFY(sink.rows.isEmpty());
        QVERIFY(!sink.visible);
        QVERIFY(state.Entries.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestArjReader)
#include "tst_arjreader.moc"
