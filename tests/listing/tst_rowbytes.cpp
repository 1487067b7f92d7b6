// The rows `zarvel32 --list` writes straight into its byte buffer: for every layout, name
// length, stamp and size, the same bytes as the row text the window copies, in UTF-8.

#include "listing/headerhelpers.h"
#include "listing/rowbytes.h"
#include "listing/rows.h"

#include <QtTest>

namespace {
// DOS stamp of 02-03-01 04:05:06.
constexpr qint64 kDosStamp = (qint64(((2001 - 1980) << 9) | (2 << 5) | 3) << 16) | ((4 << 11) | (5 << 5) | 3);
} // namespace

class TestRowBytes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // TZ is set to UTC before any test runs, so the Unix stamp 981173106 turns into the same date
    // and time on every machine for both writers.
    void initTestCase() { qputenv("TZ", "UTC"); }

    // Each data row gives a stored name, its coding, a packed size, a stamp form and a method
    // text; sameAsRowText builds one entry from them per layout.
    void sameAsRowText_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("coding");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<int>("stamp");
        QTest::addColumn<QString>("method");
        // Names about the lengths where the columns change: 7, 8, 14 and 15 characters.
        QTest::newRow("7 characters") << QByteArray("abc.txt") << int(NameCoding::Cp437) << quint64(0) << int(StampForm::Dos) << "None";
        // The stored name "docs/abcd.txt" splits into the folder "docs" and the 8-character name
        // "abcd.txt".
        QTest::newRow("8 characters, a folder") << QByteArray("docs/abcd.txt") << int(NameCoding::Cp437) << quint64(6) << int(StampForm::Dos) << "lz1";
        QTest::newRow("14 characters") << QByteArray("abcdefghij.txt") << int(NameCoding::Utf8) << quint64(999) << int(StampForm::Unix) << "-lh5-";
        QTest::newRow("15 characters") << QByteArray("a/b/abcdefghijk.txt") << int(NameCoding::Utf8) << quint64(1000) << int(StampForm::Unix) << "Deflated";
        // The 37-character name is far past the 15-character limit, the size 123456789012345 makes
        // an unpacked size of 370370367037036, and StampForm::None covers a row without a date.
        QTest::newRow("long name, large size") << QByteArray("a very long file name indeed.document") << int(NameCoding::Utf8)
                                               << quint64(123456789012345) << int(StampForm::None) << "Stored";
        // The byte above 0x7F is decoded through code page 437, so both writers must turn it into
        // the same character.
        QTest::newRow("code page 437 name") << QByteArray("CAF\x82.TXT") << int(NameCoding::Cp437) << quint64(1234567) << int(StampForm::Dos) << "None";
        // The name and the method text hold multi-byte characters. The name is long enough to be
        // cut, so the bytes written must match the cut text's UTF-8 exactly.
        QTest::newRow("UTF-8 name and folder, cut inside") << QByteArray("\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xA7\xE3\x81\x99\xE3\x81\xAD.txt")
                                                          << int(NameCoding::Utf8) << quint64(12) << int(StampForm::Unix) << "m\xC3\xA9thode";
        // 12345678 grouped is "12,345,678", which is 10 characters. The unpacked size 37037035 is
        // also 10 ("37,037,035").
        QTest::newRow("size of exactly 10 characters") << QByteArray("x.bin") << int(NameCoding::Cp437) << quint64(12345678) << int(StampForm::Dos) << "None";
        // 123456789 grouped is "123,456,789", which is 11 characters, one past the 10-character
        // field.
        QTest::newRow("size of 11 characters") << QByteArray("x.bin") << int(NameCoding::Cp437) << quint64(123456789) << int(StampForm::Dos) << "None";
    }
    void sameAsRowText()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, coding);
        QFETCH(quint64, size);
        QFETCH(int, stamp);
        QFETCH(QString, method);
        // Each of the eight layouts is run for every data row, so every row formatter's byte
        // writer is compared with its text writer.
        for (const RowLayout layout : {RowLayout::Arj, RowLayout::Zip, RowLayout::Standard, RowLayout::Tar,
                                       RowLayout::SingleFile, RowLayout::DataFork, RowLayout::ResourceFork,
                                       RowLayout::Expanded}) {
            ArchiveEntry e;
            e.Layout = layout;
            e.StoredName = stored;
            e.Coding = NameCoding(coding);
            e.PackedSize = size;
            // The unpacked size differs from the packed size (size 6 gives 19), so swapped columns
            // would show. A size of 0 still gives 1.
            e.UnpackedSize = size * 3 + 1;
            e.SetMethodText(method);
            e.StampKind = StampForm(stamp);
            e.Stamp = e.StampKind == StampForm::Dos ? kDosStamp : 981173106;
            RowFields fields;
            // Name and folder are shaped from the stored bytes in the same way for both writers.
            SplitEntryPath(e.StoredName, fields.folder, fields.name, e.Coding);
            QString text;
            // 4321 is the archive size that both writers get.
            AppendRowText(text, e, fields, 4321);
            // Behind what the buffer held already.
            QByteArray bytes("before\n");
            // AppendRowUtf8 must append after the existing bytes, not replace them.
            AppendRowUtf8(bytes, e, fields, 4321);
            // The bytes must equal the prefix plus the text row converted with toUtf8.
            QCOMPARE(bytes, "before\n" + text.toUtf8());
        }
    }
};

QTEST_GUILESS_MAIN(TestRowBytes)
#include "tst_rowbytes.moc"
