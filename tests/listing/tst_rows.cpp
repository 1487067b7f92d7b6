// The row formatters, one case per layout: each row is compared with the text that
// `zarvel32 --list` has always printed for it, written out in full.

#include "listingfixtures.h"
#include "listing/headerhelpers.h"
#include "listing/rows.h"

#include <QtTest>

namespace {
// DOS stamp of 02-03-01 04:05:06.
constexpr qint64 kDosStamp = (qint64(((2001 - 1980) << 9) | (2 << 5) | 3) << 16) | ((4 << 11) | (5 << 5) | 3);

// Builds an entry with a stamp of the chosen form. The name coding is left at the entry's default.
ArchiveEntry Entry(RowLayout layout, const QByteArray &stored, quint64 packed, quint64 unpacked,
                   const QString &method, StampForm stamp = StampForm::Dos)
{
    ArchiveEntry e;
    e.Layout = layout;
    e.StoredName = stored;
    e.PackedSize = packed;
    e.UnpackedSize = unpacked;
    e.SetMethodText(method);
    e.StampKind = stamp;
    e.Stamp = stamp == StampForm::Dos ? kDosStamp : 981173106; // 2001-02-03 04:05:06 UTC
    return e;
}

// The row of `e` as the dispatcher makes it: name and folder shaped from the stored name.
QString Row(ArchiveEntry e, quint64 archiveSize = 0)
{
    // Entries given their own folder through SetPath keep it. All others take name and folder from
    // splitting the stored name.
    RowFields fields;
    if (!e.HasOwnFolder())
        SplitEntryPath(e.StoredName, fields.folder, fields.name, e.Coding);
    else {
        // The shaped name comes from the whole stored name, which is not split at separators.
        fields.name = ShapedNameOf(e.StoredName, e.Coding);
        fields.folder = e.Path();
    }
    QString row;
    // archiveSize reaches the formatter. The single-file layout shows it in the packed column (62
    // for the GZIP row, not 40).
    AppendRowText(row, e, fields, archiveSize);
    return row;
}
} // namespace

class TestRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With TZ at UTC, the Unix stamp prints the same 02-03-01 04:05:06 as the DOS stamp.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void layouts_data()
    {
        QTest::addColumn<ArchiveEntry>("entry");
        QTest::addColumn<quint64>("archiveSize");
        QTest::addColumn<QString>("row");

        // A short name is followed by two tabs, and an empty folder prints as a single space at
        // the row's end.
        QTest::newRow("ARJ short name")
            << Entry(RowLayout::Arj, "a.txt", 6, 6, "None") << quint64(0)
            << "a.txt\t\t         6         6 02-03-01\t04:05:06  None\t ";
        // 14 characters and the tab still fit; 15 are cut to 14 and "..".
        QTest::newRow("ARJ 14-character name")
            << Entry(RowLayout::Arj, "docs/abcdefghij.txt", 1234, 56789, "lz1") << quint64(0)
            << "abcdefghij.txt\t     1,234    56,789 02-03-01\t04:05:06  lz1\tdocs\\";
        // "a very long file name.txt" has 25 characters. Spaces become underscores, and it is cut
        // to "a_very_long_fi" plus "..", with no tab before the 10-wide size.
        QTest::newRow("ARJ long name")
            << Entry(RowLayout::Arj, "docs/a very long file name.txt", 12, 500, "lz1") << quint64(0)
            << "a_very_long_fi..        12       500 02-03-01\t04:05:06  lz1\tdocs\\";
        // The ZIP layout keeps the whole shaped name uncut and still adds no tab.
        QTest::newRow("ZIP long name")
            << Entry(RowLayout::Zip, "docs/a very long file name.txt", 12, 500, "Deflated") << quint64(0)
            << "a_very_long_file_name.txt        12       500 02-03-01\t04:05:06  Deflated\tdocs\\";
        // 12345678901 grouped is "12,345,678,901", 14 characters. It runs past the 10-character
        // field after one separating space.
        QTest::newRow("ZIP short name")
            << Entry(RowLayout::Zip, "x", 1, 12345678901ULL, "None") << quint64(0)
            << "x\t\t         1 12,345,678,901 02-03-01\t04:05:06  None\t ";
        // A backslash in the stored name also splits the folder from the name.
        QTest::newRow("standard (LZH) UNIX time")
            << Entry(RowLayout::Standard, "sub\\README", 4, 4, "-lh5-", StampForm::Unix) << quint64(0)
            << "README\t\t         4         4 02-03-01\t04:05:06  -lh5-\tsub\\";
        // The TAR row shows the packed size 10 in both size columns even though the unpacked size
        // is 0. It has no date or time, and the method and folder follow after a single space.
        QTest::newRow("TAR")
            << Entry(RowLayout::Tar, "docs/readme.md", 10, 0, "Bad Checksum", StampForm::Unix) << quint64(0)
            << "readme.md\t        10        10   Bad Checksum docs\\";
        // Two sizes that fill their fields stay two numbers.
        QTest::newRow("TAR size of ten characters")
            << Entry(RowLayout::Tar, "big.bin", 99000001, 0, "None", StampForm::Unix) << quint64(0)
            << "big.bin\t\t 99,000,001 99,000,001   None  ";
        // A single GZIP file shows the archive size 62 as packed, its unpacked size 100, and no
        // stamp.
        ArchiveEntry gzip = Entry(RowLayout::SingleFile, "notes.txt", 40, 100, "GZIP", StampForm::None);
        QTest::newRow("single GZIP file")
            << gzip << quint64(62) << "notes.txt\t        62       100   GZIP\t ";
        ArchiveEntry compress = Entry(RowLayout::SingleFile, "old", 10, 0, "Unix Compressed", StampForm::Unix);
        // With the unpacked size unknown, 11 tabs stand in for its column. Date and time follow,
        // separated by spaces instead of a tab.
        compress.UnpackedKnown = false;
        QTest::newRow("single file, unpacked size unknown")
            << compress << quint64(10)
            << "old\t\t        10" + QString(11, '\t') + " 02-03-01 04:05:06 Unix Compressed\t ";
        // The data fork takes its folder column from the path set below, not from the stored
        // name's folder.
        ArchiveEntry data = Entry(RowLayout::DataFork, "Outer/Read Me", 13, 20, "None", StampForm::None);
        data.SetPath(QStringLiteral("Outer\\data"));
        QTest::newRow("StuffIt data fork")
            << data << quint64(0) << "Read_Me\t\t        13        20   None\tOuter\\data";
        // The resource fork copies the data entry, then changes its layout, path and method. Its
        // row puts one tab after the name and three before the method.
        ArchiveEntry resource = data;
        resource.Layout = RowLayout::ResourceFork;
        resource.SetPath(QStringLiteral("Outer\\resource"));
        resource.SetMethodText(QStringLiteral("LZW"));
        QTest::newRow("StuffIt resource fork")
            << resource << quint64(0) << "Read_Me\t        13        20\t\t\tLZW\tOuter\\resource";
        // The Expanded layout lowercases name, method and folder. Its unpacked size is not
        // printed, and 13 tabs separate the packed size from the date.
        ArchiveEntry expanded = Entry(RowLayout::Expanded, "SETUP.EXE", 3000, 9000, "LZW", StampForm::Unix);
        expanded.SetPath(QStringLiteral("tmp\\Disk1\\"));
        QTest::newRow("expand format, all lower case")
            << expanded << quint64(3000)
            << "setup.exe\t     3,000" + QString(13, '\t') + "02-03-01 04:05:06 lzw\ttmp\\disk1\\";
    }

    // Each row comes from Row(), so folder handling matches the dispatcher's.
    void layouts()
    {
        QFETCH(ArchiveEntry, entry);
        QFETCH(quint64, archiveSize);
        QFETCH(QString, row);
        QCOMPARE(Row(entry, archiveSize), row);
    }

    // The window's columns hold the same fields, without the tabs: a long name stays in
    // the name column instead of pushing the time under the path.
    void columns()
    {
        // 1500 groups to "1,500" in the columns.
        ArchiveEntry e = Entry(RowLayout::Arj, "docs/a very long file name.txt", 12, 1500, "lz1");
        RowFields fields;
        SplitEntryPath(e.StoredName, fields.folder, fields.name, e.Coding);
        // The seven columns hold the full shaped name, uncut and without tabs.
        QCOMPARE(RowColumns(e, fields, 0),
                 (QStringList{"a_very_long_file_name.txt", "12", "1,500", "02-03-01", "04:05:06", "lz1", "docs\\"}));
        ArchiveEntry tar = Entry(RowLayout::Tar, "a", 7, 0, "None", StampForm::Unix);
        // The same fields are reused, and the split writes both folder and name again.
        SplitEntryPath(tar.StoredName, fields.folder, fields.name, tar.Coding);
        // A TAR entry has empty date and time columns, shows the packed 7 as unpacked too, and
        // gives " " for the empty folder.
        QCOMPARE(RowColumns(tar, fields, 0), (QStringList{"a", "7", "7", "", "", "None", " "}));
    }

    // What the jobs read: the whole stored name decoded, and whether it is a folder.
    void entriesCarryTheStoredName()
    {
        const QByteArray name = "docs/a very long file name.txt";
        // Two ZIP central-directory records are built by hand, each with a name length field
        // matching its name. The second name ends in "/".
        const QByteArray bytes = "PK\1\2" + Le16(0x031E) + Le16(20) + Le16(0) + Le16(0) + Le16(0)
                                 + Le16(0) + Le32(0) + Le32(0) + Le32(0) + Le16(name.size())
                                 + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0) + Le32(0) + name
                                 + "PK\1\2" + Le16(0x031E) + Le16(20) + Le16(0) + Le16(0) + Le16(0)
                                 + Le16(0) + Le32(0) + Le32(0) + Le32(0) + Le16(5) + Le16(0)
                                 + Le16(0) + Le16(0) + Le16(0) + Le32(0) + Le32(0) + "docs/";
        // The end-of-central-directory record gives 2 entries on this disk and in all, and a
        // directory size of bytes.size() starting at offset 0.
        const QByteArray zip = bytes + "PK\5\6" + Le16(0) + Le16(0) + Le16(2) + Le16(2)
                               + Le32(bytes.size()) + Le32(0) + Le16(0);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("two.zip")), zip);
        TestSink sink;
        Listing state;
        // ListFile fills the sink's rows and messages and the listing's entries.
        ListFile(dir.filePath(QStringLiteral("two.zip")), sink, state);
        QVERIFY(sink.messages.isEmpty());
        // Entry 0 is not one of the two records. The files are at indexes 1 and 2.
        QCOMPARE(state.Entries.size(), 3);
        // FullName is the whole stored path decoded, with its spaces and slash kept.
        QCOMPARE(state.Entries[1].FullName(), QString::fromLatin1(name));
        QCOMPARE(state.Entries[1].StoredName, name);
        QVERIFY(!state.Entries[1].IsDirectory);
        // ShapedName drops the folder and turns spaces into underscores.
        QCOMPARE(state.Entries[1].ShapedName(), QStringLiteral("a_very_long_file_name.txt"));
        QCOMPARE(state.Entries[2].FullName(), QStringLiteral("docs/"));
        // The name ending in "/" is flagged as a directory yet still has an entry and a row.
        QVERIFY(state.Entries[2].IsDirectory);
        // The rows are made from the entries as they are shown.
        QCOMPARE(RowText(state, 1), sink.rows.at(0));
        // RowText for entry i matches the sink's row i minus 1, because rows start with entry 1.
        QCOMPARE(RowText(state, 2), sink.rows.at(1));
    }
};

QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
