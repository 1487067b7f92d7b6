// The ARC and PAK reader: archives written by arc, hand-made PAK and ARC 1.x entries,
// the end marker and the fill after it, damaged files, and archives past 32,767 entries.

#include "oldarchives.h"

#include <QtTest>

using namespace oldarchives;

namespace {
// A 29-byte header (method 2, stored) followed by its data.
QByteArray Entry(const QByteArray &name, const QByteArray &data, quint8 method = 2)
{
    // Lays out a 29-byte ARC header in its usual field order: the 0x1A mark, the method byte, and
    // the name padded with NULs or cut to 13 bytes. Then come the 32-bit compressed size, fixed
    // date, time and CRC words, and the 32-bit original size. Summed, 1 + 1 + 13 + 4 + 2 + 2 + 2 +
    // 4 gives 29. Both sizes equal the data size, so "one\r\n" makes a 34-byte entry.
    QByteArray h = QByteArray("\x1a") + char(method) + name.leftJustified(13, '\0', true)
                   + Le32(quint32(data.size())) + Le16(0x1AEE) + Le16(0x4C00) + Le16(0xBEEF)
                   + Le32(quint32(data.size()));
    return h + data;
}

// The end marker is 0x1A followed by method 0. The explicit length of 2 is needed because the
// literal's second byte is a NUL, which would otherwise end it.
const QByteArray kEnd("\x1a\x00", 2);
} // namespace

class TestArcReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // arc picks crunching, storing, squashing and packing by itself; rows name the method,
    // the end marker never becomes a row, and 0x1A fill after it changes nothing.
    void arcTool_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<bool>("fill");
        // The same list feeds touch and arc, so the dates and the row count match what arcTool
        // checks.
        const QStringList all{"a.txt", "runs.txt", "sub/b.dat", "data.bin"};
        QTest::newRow("crunched and stored") << "a" << all << "arc/arc-tool.golden" << false;
        // Shares its golden file with the row above: the fill after the end marker must leave the
        // listing unchanged.
        QTest::newRow("with 0x1A fill after the end")
            << "a" << all << "arc/arc-tool.golden" << true;
        QTest::newRow("squashed and packed")
            << "aq" << QStringList{"a.txt", "runs.txt"} << "arc/arc-squash.golden" << false;
    }
    void arcTool()
    {
        REQUIRE_TOOL("arc");
        QFETCH(QString, command);
        QFETCH(QStringList, files);
        QFETCH(QString, golden);
        QFETCH(bool, fill);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The contents give arc reason to choose different methods: repeated text, long runs of
        // one letter, a short file and pseudo-random bytes.
        WriteFile(dir.filePath("a.txt"),
                  QByteArray("hello world hello world hello world\n").repeated(50));
        WriteFile(dir.filePath("runs.txt"),
                  (QByteArray(200, 'A') + QByteArray(150, 'B') + "\n").repeated(3));
        WriteFile(dir.filePath("sub/b.dat"), "short\n");
        QByteArray noise;
        quint32 x = 12345;
        for (int i = 0; i < 3000; ++i) {
            // A fixed seed makes the noise, and so the golden listing, the same on every run. Each
            // step keeps 31 bits and takes the byte from bits 16 to 23.
            x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
            noise.append(char((x >> 16) & 0xFF));
        }
        WriteFile(dir.filePath("data.bin"), noise);
        // Fixes every file's time so the dates in the golden file match.
        QCOMPARE(RunTool("touch", QStringList{"-d", "2021-03-04 05:06:08 UTC"} + files, dir.path()),
                 0);
        QCOMPARE(RunTool("arc", QStringList{command, "x.arc"} + files, dir.path()), 0);
        // Appends 100 bytes of 0x1A after the archive's own end marker.
        if (fill) {
            QFile file(dir.filePath("x.arc"));
            QVERIFY(file.open(QIODevice::Append));
            file.write(QByteArray(100, '\x1a'));
        }

        Listed listed;
        ListFile(dir.filePath("x.arc"), listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.Messages()));
        COMPARE_GOLDEN(listed.sink, golden);
        // Index 0 of the entry table carries the archive kind, so ARC or PAK must be recorded
        // there.
        QCOMPARE(listed.state.Entries[0].Kind, qint16(KindArc));
        QCOMPARE(listed.state.EntryCount, files.size());
    }

    // PAK's methods 10 and 11 and ARC 1.x's 25-byte method-1 headers, hand-made.
    void handMade_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("golden");
        QTest::newRow("PAK crushed and distilled") << "arc/crushed.pak"
                                                   << "arc/crushed.golden";
        QTest::newRow("ARC 1.x method 1") << "arc/old-v1.arc"
                                          << "arc/old-v1.golden";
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

    void entryFields()
    {
        Listed listed;
        ListFile(DataPath("arc/crushed.pak"), listed.sink, listed.state);
        // The fixture is read through ListFile like any user file, and entry 3 is the distilled
        // one, method 11.
        const ArchiveEntry &e = listed.state.Entries[3];
        QCOMPARE(e.Method, qint16(11));
        QCOMPARE(e.Name(), QStringLiteral("DISTILL.DOC"));
        QCOMPARE(e.PackedSize, quint64(91));
        QCOMPARE(e.UnpackedSize, quint64(4000));
        // ARC keeps a 16-bit CRC, which is held here in a 32-bit field.
        QCOMPARE(e.Crc, quint32(0xE2DF));
        QCOMPARE(e.StoredName, QByteArray("DISTILL.DOC"));
        QCOMPARE(listed.state.Entries[1].Name(), QStringLiteral("CRUSH.TXT"));
    }

    // Damaged files: the rows before the damage stay, the totals count them, a message
    // says what is wrong.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message"); // part of the message; empty: none

        const QByteArray one = Entry("ONE.TXT", "one\r\n");
        const QByteArray two = Entry("TWO.TXT", "two\r\n");
        // Running out of bytes right after a whole entry counts as a clean end, with no message.
        QTest::newRow("no end marker") << one + two << 2 << "";
        // A single 0x1A with no method byte after it also ends the listing silently.
        QTest::newRow("lone marker byte at the end") << one + two + "\x1a" << 2 << "";
        QTest::newRow("empty archive") << kEnd << 0 << "";
        QTest::newRow("not an ARC file")
            << QByteArray("PK\x03\x04") + QByteArray(40, 'x') << 0 << "not an ARC or PAK archive";
        // Only 20 of the second header's 29 bytes are present, so just the first entry becomes a
        // row.
        QTest::newRow("cut inside a header") << one + two.left(20) << 1 << "cut short";
        // The second header is whole but its 5 data bytes are cut to 3. Its row still appears
        // before the message.
        QTest::newRow("cut inside the data")
            << one + two.left(two.size() - 2) << 2 << "reaches past the end";
        // The first entry spans 29 + 5 = 34 bytes. Dropping the second entry's 0x1A leaves offset
        // 34 with no header, and only one row is kept.
        QTest::newRow("marker missing before the second entry")
            << one + two.mid(1) + kEnd << 1 << "No ARC header at offset 34";
        QByteArray huge = one;
        // Offset 15 is the compressed-size field, just after the mark, method and 13-byte name. 29
        // + 0xFFFFFFF0 does not fit in 32 bits, so the size must be checked against the file's end
        // rather than wrapping to a small offset.
        huge.replace(15, 4, Le32(0xFFFFFFF0u));
        QTest::newRow("compressed size near 4 GB")
            << huge + two + kEnd << 1 << "reaches past the end";
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QFETCH(QString, message);
        Listed listed;
        ListBytes(bytes, "test.arc", listed);
        CheckDamaged(listed, rows, message);
    }

    void unknownMethodText()
    {
        Listed listed;
        ListBytes(Entry("X.Y", "z", 42) + kEnd, "test.pak", listed);
        // Splitting on double blanks leaves the method column last. An unknown method reads
        // "Unknown - 42", followed by the tab and the blank path.
        QCOMPARE(listed.sink.rows.value(0).section(QLatin1String("  "), -1),
                 QStringLiteral("Unknown - 42\t "));
    }

    // The entry count is no 16-bit number.
    void manyEntries()
    {
        // 40000 is more than 32767, so a signed 16-bit count would go negative.
        const int count = 40000;
        Listed listed;
        ListBytes(Entry("F.TXT", "x").repeated(count) + kEnd, "many.arc", listed);
        QVERIFY(listed.sink.messages.isEmpty());
        QCOMPARE(listed.sink.rows.size(), count);
        // The count label groups thousands with commas.
        QCOMPARE(listed.sink.labels[1], QStringLiteral("# of Files: 40,000"));
    }
};

QTEST_GUILESS_MAIN(TestArcReader)
#include "tst_arcreader.moc"
