// The ZOO reader: a hand-made archive with old and new directory entries, a deleted
// entry and long names; damaged chains (backwards, to itself, past the end); archives past
// 32,767 entries.

#include "oldarchives.h"

#include <QtTest>

using namespace oldarchives;

namespace {
const QByteArray kTag("\xdc\xa7\xc4\xfd", 4);
constexpr int kFirstEntry = 42;
constexpr int kEntrySize = 51;

// The archive header pointing to the first entry at offset 42.
QByteArray ArchiveHeader()
{
    QByteArray h = QByteArray("ZOO 2.10 Archive.\x1a").leftJustified(20, '\0') + kTag
                   + Le32(kFirstEntry) + Le32(quint32(-kFirstEntry));
    return h.leftJustified(kFirstEntry, '\0');
}

// A type-1 directory entry of 51 bytes without data.
QByteArray DirEntry(quint32 next, const QByteArray &name, quint32 original = 10, quint32 stored = 7)
{
    QByteArray e = kTag + char(1) + char(2) + Le32(next) + Le32(0) + Le16(0x1AEE) + Le16(0x4C00)
                   + Le16(0x1234) + Le32(original) + Le32(stored) + QByteArray(10, '\0');
    return e + name.leftJustified(13, '\0', true);
}

// An archive of `count` entries in a row, closed by the empty entry.
QByteArray Chain(int count)
{
    QByteArray bytes = ArchiveHeader();
    for (int i = 0; i < count; ++i)
        bytes += DirEntry(quint32(kFirstEntry + (i + 1) * kEntrySize),
                          "F" + QByteArray::number(i) + ".TXT");
    return bytes + DirEntry(0, QByteArray());
}

// Offset of the next-entry field of entry `index` in Chain().
int NextField(int index)
{
    return kFirstEntry + index * kEntrySize + 6;
}
} // namespace

class TestZooReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Old (type 1) and new (type 2) entries, a long name with its directory, a deleted
    // entry listed like the others, stored size before original size.
    void sample()
    {
        Listed listed;
        ListFile(DataPath("zoo/sample.zoo"), listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.Messages()));
        COMPARE_GOLDEN(listed.sink, "zoo/sample.golden");

        const QVector<ArchiveEntry> &e = listed.state.Entries;
        QCOMPARE(e[0].Kind, qint16(KindZoo));
        QCOMPARE(e[2].StoredName, QByteArray("docs/manual/A long name.text"));
        QCOMPARE(e[2].Path(), QStringLiteral("docs\\manual\\"));
        QCOMPARE(e[2].Name(), QStringLiteral("A_long_name."));
        QCOMPARE(e[3].Method, qint16(2));
        QCOMPARE(e[3].PackedSize, quint64(23));
        QCOMPARE(e[3].UnpackedSize, quint64(77));
        QCOMPARE(e[4].Name(), QStringLiteral("PROG.C\t"));
    }

    // Damaged archives: the rows before the damage stay, the totals count them, and a
    // message says what is wrong. None of them loops.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message"); // part of the message; empty: none

        const QByteArray chain = Chain(3);
        QTest::newRow("intact") << chain << 3 << "";

        QByteArray backwards = chain;
        PutLe32(backwards, NextField(2), kFirstEntry);
        QTest::newRow("third points back to the first")
            << backwards << 3 << "points back to offset 42";

        QByteArray itself = chain;
        PutLe32(itself, NextField(1), kFirstEntry + kEntrySize);
        QTest::newRow("second points to itself") << itself << 2 << "points back to offset 93";

        QByteArray pastEnd = chain;
        PutLe32(pastEnd, NextField(1), 100000);
        QTest::newRow("second points past the end") << pastEnd << 2 << "past the end of the file";

        QTest::newRow("closing entry missing")
            << chain.left(chain.size() - kEntrySize) << 3 << "past the end of the file";
        QTest::newRow("cut inside an entry")
            << chain.left(kFirstEntry + kEntrySize + 20) << 1 << "cut short";

        QByteArray badTag = chain;
        badTag[kFirstEntry + kEntrySize] = 'X';
        QTest::newRow("second entry without its tag") << badTag << 1 << "lacks the ZOO tag";

        QByteArray firstPastEnd = chain;
        PutLe32(firstPastEnd, 24, 0x7FFFFFF0);
        QTest::newRow("first entry past the end") << firstPastEnd << 0 << "cut short";

        QTest::newRow("not a ZOO file")
            << QByteArray("ZOO-like text, but no tag at all.").repeated(3) << 0
            << "not a ZOO archive";
        QTest::newRow("shorter than the archive header")
            << QByteArray("ZOO") << 0 << "not a ZOO archive";
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QFETCH(QString, message);
        Listed listed;
        ListBytes(bytes, "test.zoo", listed);
        CheckDamaged(listed, rows, message);
    }

    // A type-2 entry whose name lengths disagree with its variable part keeps its
    // MS-DOS name instead of reading beyond the entry.
    void inconsistentLongName()
    {
        QByteArray bytes = ReadData("zoo/sample.zoo");
        const int second = bytes.indexOf("ALONGNAM.TEX") - 38;
        QVERIFY(second > 0);
        bytes[second + 56] = char(250); // long name length far beyond the variable part
        Listed listed;
        ListBytes(bytes, "test.zoo", listed);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.Messages()));
        QCOMPARE(listed.sink.rows.size(), 4);
        QCOMPARE(listed.state.Entries[2].StoredName, QByteArray("ALONGNAM.TEX"));
    }

    // The entry count is no 16-bit number.
    void manyEntries()
    {
        Listed listed;
        ListBytes(Chain(40000), "many.zoo", listed);
        QVERIFY(listed.sink.messages.isEmpty());
        QCOMPARE(listed.sink.rows.size(), 40000);
        QCOMPARE(listed.sink.labels[1], QStringLiteral("# of Files: 40,000"));
        QCOMPARE(listed.sink.labels[3], QStringLiteral("Unpacked Size: 400,000 Bytes"));
    }
};

QTEST_GUILESS_MAIN(TestZooReader)
#include "tst_zooreader.moc"
