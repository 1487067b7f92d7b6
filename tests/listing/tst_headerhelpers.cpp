// The text and number helpers that every reader shares.

#include "listing/headerhelpers.h"
#include "testsink.h"

#include <QTemporaryDir>
#include <QtTest>

// Each slot ending in _data fills the rows that the slot of the same name runs once per row.
class TestHeaderHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizeText_data()
    {
        QTest::addColumn<quint64>("n");
        QTest::addColumn<QString>("text");
        // SizeText groups by thousands and right-aligns to 10 characters; "1,234,567" is 9
        // characters and gets one blank before it.
        QTest::newRow("zero") << quint64(0) << QStringLiteral("         0");
        QTest::newRow("thousands") << quint64(1234567) << QStringLiteral(" 1,234,567");
        // A grouped number of 10 or 11 characters still gets one leading blank, so the result is
        // 11 or 12 characters wide.
        QTest::newRow("exactly ten") << quint64(12345678) << QStringLiteral(" 12,345,678");
        QTest::newRow("eleven gets a blank") << quint64(123456789)
                                             << QStringLiteral(" 123,456,789");
        // Sizes are unsigned 32-bit in the headers and totals are 64-bit.
        QTest::newRow("over 2 GB") << quint64(3000000000u) << QStringLiteral(" 3,000,000,000");
        QTest::newRow("largest 32-bit") << quint64(0xFFFFFFFFu)
                                        << QStringLiteral(" 4,294,967,295");
        QTest::newRow("total over 4 GB") << quint64(6000000000ull)
                                         << QStringLiteral(" 6,000,000,000");
    }
    void sizeText()
    {
        QFETCH(quint64, n);
        QFETCH(QString, text);
        QCOMPARE(SizeText(n), text);
    }

    void dosDateText_data()
    {
        QTest::addColumn<quint16>("word");
        QTest::addColumn<QString>("text");
        // A DOS date word: years since 1980 in bits 9 to 15, the month in bits 5 to 8, the day in
        // bits 0 to 4.
        auto word = [](int year, int month, int day) {
            return quint16(((year - 1980) << 9) | (month << 5) | day);
        };
        // Month and day 0 are shown as they are, and year field 0 is 1980.
        QTest::newRow("zero word") << quint16(0) << QStringLiteral("00-00-80");
        QTest::newRow("1999") << word(1999, 12, 31) << QStringLiteral("12-31-99");
        // Years from 2000 on show two digits, not 100, 101 ...
        QTest::newRow("2000") << word(2000, 1, 1) << QStringLiteral("01-01-00");
        QTest::newRow("2026") << word(2026, 7, 4) << QStringLiteral("07-04-26");
        // 2107 is 1980 plus 127, the largest 7-bit year.
        QTest::newRow("last year a word holds") << word(2107, 12, 31) << QStringLiteral("12-31-07");
    }
    void dosDateText()
    {
        QFETCH(quint16, word);
        QFETCH(QString, text);
        QCOMPARE(DosDateText(word), text);
    }

    void dosTimeText_data()
    {
        QTest::addColumn<quint16>("word");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << quint16(0) << QStringLiteral("00:00:00");
        // Hours sit in bits 11 to 15, minutes in bits 5 to 10, and two-second units in bits 0 to
        // 4, so 29 units read as 58 seconds.
        QTest::newRow("last two seconds") << quint16(0xBF7D) << QStringLiteral("23:59:58");
        // 3 units are 6 seconds; the field holds half the second count, so an odd second can't be
        // stored.
        QTest::newRow("odd seconds are halved away") << quint16((10 << 11) | (5 << 5) | 3)
                                                     << QStringLiteral("10:05:06");
    }
    void dosTimeText()
    {
        QFETCH(quint16, word);
        QFETCH(QString, text);
        QCOMPARE(DosTimeText(word), text);
    }

    // Tests run with TZ=UTC.
    void unixTimes_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("epoch") << qint64(0) << QStringLiteral("01-01-70") << QStringLiteral("00:00:00");
        QTest::newRow("1996") << qint64(831205230) << QStringLiteral("05-04-96")
                              << QStringLiteral("10:20:30");
        // 0xFFFFFFFF read as unsigned seconds lands in 2106 and is shown with the two-digit year
        // 06.
        QTest::newRow("after 2038 as unsigned") << qint64(0xFFFFFFFFu)
                                                << QStringLiteral("02-07-06")
                                                << QStringLiteral("06:28:15");
    }
    void unixTimes()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QCOMPARE(UnixDateText(seconds), date);
        QCOMPARE(UnixTimeText(seconds), time);
    }

    void octalValue_data()
    {
        QTest::addColumn<QByteArray>("digits");
        QTest::addColumn<quint64>("value");
        // Octal 644 is 6*64 + 4*8 + 4 = 420.
        QTest::newRow("zero padded") << QByteArray("0000644") << quint64(420);
        QTest::newRow("blanks around") << QByteArray("  644 ") << quint64(420);
        // A NUL ends the digits.
        QTest::newRow("NUL after") << QByteArray("644\0", 4) << quint64(420);
        QTest::newRow("empty") << QByteArray() << quint64(0);
        // Eleven octal 7s are 2^33 - 1, more than 32 bits hold.
        QTest::newRow("tar size field over 4 GB") << QByteArray("77777777777") << quint64(8589934591ull);
        // The 'x' counts as digit 0: 6*64 + 0*8 + 4 = 388.
        QTest::newRow("non-digit counts 0") << QByteArray("6x4") << quint64(6 * 64 + 4);
    }
    void octalValue()
    {
        QFETCH(QByteArray, digits);
        QFETCH(quint64, value);
        QCOMPARE(OctalValue(digits), value);
    }

    void bigEndian32()
    {
        // The first byte is the most significant.
        QCOMPARE(BigEndian32("\x12\x34\x56\x78"), quint32(0x12345678));
        QCOMPARE(BigEndian32("\xFF\xFF\xFF\xFE"), quint32(0xFFFFFFFE));
    }

    void dosName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shaped");
        QTest::newRow("plain 8.3") << QStringLiteral("README.TXT") << QStringLiteral("README.TXT");
        // Blanks become '_', and a name with no dot is cut to 8 characters: "my_file_name" becomes
        // "my_file_".
        QTest::newRow("blanks, no dot, cut at 8") << QStringLiteral("my file name")
                                                  << QStringLiteral("my_file_");
        // With a second dot the name is cut just before it.
        QTest::newRow("two dots cut before the second") << QStringLiteral("A.B.C")
                                                        << QStringLiteral("A.B");
        QTest::newRow("one dot keeps its length") << QStringLiteral("longbasename.html")
                                                  << QStringLiteral("longbasename.html");
        QTest::newRow("allowed punctuation stays") << QStringLiteral("!@#$%^&().{}")
                                                   << QStringLiteral("!@#$%^&().{}");
        // '+' and ',' become '_' though other punctuation stays.
        QTest::newRow("plus and comma") << QStringLiteral("a+b,c.txt") << QStringLiteral("a_b_c.txt");
        // A non-ASCII character becomes '_'.
        QTest::newRow("non-ASCII") << QStringLiteral("\u00fcber.txt") << QStringLiteral("_ber.txt");
        QTest::newRow("empty") << QString() << QString();
    }
    void dosName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shaped);
        QCOMPARE(DosName(stored), shaped);
    }

    void splitEntryPath_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("name");
        QTest::newRow("slashes and a blank") << QByteArray("docs/read me.txt") << false
                                             << QStringLiteral("docs\\") << QStringLiteral("read_me.txt");
        // The drive and the leading backslash are dropped, and the name part is shaped as DosName
        // does.
        QTest::newRow("drive and root") << QByteArray("C:\\TEMP\\A.B.C") << false
                                        << QStringLiteral("TEMP\\") << QStringLiteral("A.B");
        // An entry with no directory gets " " as its directory, and the dotless name is cut to 8.
        QTest::newRow("no directory") << QByteArray("LONGFILENAME") << false
                                      << QStringLiteral(" ") << QStringLiteral("LONGFILE");
        QTest::newRow("deep") << QByteArray("a/b/c/d.txt") << false << QStringLiteral("a\\b\\c\\")
                              << QStringLiteral("d.txt");
        // A path ending in a separator is a directory entry with an empty name.
        QTest::newRow("directory entry") << QByteArray("sub/deep/") << false
                                         << QStringLiteral("sub\\deep\\") << QString();
        QTest::newRow("leading slash") << QByteArray("/etc/passwd") << false
                                       << QStringLiteral("etc\\") << QStringLiteral("passwd");
        QTest::newRow("leading blanks of the directory") << QByteArray("  dir/x") << false
                                                         << QStringLiteral("dir\\") << QStringLiteral("x");
        // The 16 zero bytes before the path are passed over, and the text after the NUL that ends
        // the name is dropped.
        QTest::newRow("16 bytes of extra data starting with 0")
            << (QByteArray(16, '\0') + QByteArray("dir/NAME.TXT\0comment", 20)) << false
            << QStringLiteral("dir\\") << QStringLiteral("NAME.TXT");
        QTest::newRow("cut at the first NUL") << QByteArray("a.txt\0junk/x", 12) << false
                                              << QStringLiteral(" ") << QStringLiteral("a.txt");
        // The directory keeps byte 0x82 as its code page 437 character; DosName shaping applies
        // only to the name.
        QTest::newRow("CP437 directory") << QByteArray("caf\x82/x") << false
                                         << QStringLiteral("caf\u00e9\\") << QStringLiteral("x");
        // With UTF-8 coding the directory decodes to "café", while the "ü" of the name still
        // becomes '_'.
        QTest::newRow("UTF-8 directory") << QByteArray("caf\xc3\xa9/\xc3\xbc" "ber.txt") << true
                                         << QStringLiteral("caf\u00e9\\") << QStringLiteral("_ber.txt");
    }
    void splitEntryPath()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, utf8);
        QFETCH(QString, dir);
        QFETCH(QString, name);
        QString gotDir;
        QString gotName;
        SplitEntryPath(stored, gotDir, gotName, utf8 ? NameCoding::Utf8 : NameCoding::Cp437);
        QCOMPARE(gotDir, dir);
        QCOMPARE(gotName, name);
    }

    void unixHostCoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        // Plain ASCII does not count as UTF-8; only a valid multibyte sequence does.
        QTest::newRow("ASCII") << QByteArray("plain/name.txt") << false;
        QTest::newRow("two-byte") << QByteArray("caf\xc3\xa9") << true;
        QTest::newRow("three-byte") << QByteArray("\xe2\x82\xac") << true;
        QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x98\x80") << true;
        QTest::newRow("CP437 byte") << QByteArray("caf\x82") << false;
        QTest::newRow("cut sequence") << QByteArray("caf\xc3") << false;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
    }
    void unixHostCoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QCOMPARE(UnixHostCoding(bytes) == NameCoding::Utf8, utf8);
    }

    // The one UTF-8 check of every reader.
    void utf8Form_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("form");
        // Utf8FormOf tells three cases apart, so ASCII-only bytes are neither UTF-8 nor code page
        // 437 text.
        const int ascii = int(Utf8Form::Ascii), utf8 = int(Utf8Form::Utf8), not8 = int(Utf8Form::NotUtf8);
        QTest::newRow("ASCII") << QByteArray("a/b.txt") << ascii;
        QTest::newRow("two-byte") << QByteArray("\xc3\xa9") << utf8;
        // U+FFFF and U+10FFFF are the upper bounds of the three- and four-byte forms and are
        // accepted.
        QTest::newRow("U+FFFF") << QByteArray("\xef\xbf\xbf") << utf8;
        QTest::newRow("U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf") << utf8;
        QTest::newRow("overlong two-byte") << QByteArray("\xc1\xbf") << not8;
        QTest::newRow("overlong three-byte") << QByteArray("\xe0\x80\xaf") << not8;
        QTest::newRow("overlong four-byte") << QByteArray("\xf0\x80\x80\xaf") << not8;
        QTest::newRow("high surrogate") << QByteArray("\xed\xa0\x80") << not8;
        QTest::newRow("low surrogate") << QByteArray("\xed\xbf\xbf") << not8;
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << not8;
        QTest::newRow("stray continuation") << QByteArray("a\x80") << not8;
    }
    void utf8Form()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, form);
        QCOMPARE(int(Utf8FormOf(bytes)), form);
    }

    // LZH names from UNIX hosts go through the same check: an overlong form or a
    // surrogate makes the name code page 437, as in the other readers.
    void lzhNamesUseTheSameCheck_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("valid") << QByteArray("caf\xc3\xa9.txt") << true;
        QTest::newRow("overlong") << QByteArray("caf\xe0\x80\xaf.txt") << false;
        QTest::newRow("surrogate") << QByteArray("caf\xed\xa0\x80.txt") << false;
    }
    void lzhNamesUseTheSameCheck()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, utf8);
        // A level-0 header with no OS byte (not MS-DOS), stored data of 2 bytes, the end byte.
        auto le = [](quint32 v, int n) {
            QByteArray b;
            for (int i = 0; i < n; ++i)
                b.append(char((v >> (8 * i)) & 0xFF));
            return b;
        };
        // After the method "-lh0-" come the packed and original sizes, both 2, and the four
        // timestamp bytes. Then come attribute 0x20, header level 0, the name length and name, and
        // a zero CRC of 2 bytes.
        const QByteArray base = "-lh0-" + le(2, 4) + le(2, 4) + le(0, 2) + le(0x2A43, 2) + le(0x20, 1)
                                + le(0, 1) + le(quint32(name.size()), 1) + name + le(0, 2);
        // The header-size byte counts `base`, a zero checksum byte follows, then the 2 stored data
        // bytes "hi" and the zero end byte.
        const QByteArray archive = le(quint32(base.size()), 1) + le(0, 1) + base + "hi" + le(0, 1);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("names.lzh")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(archive);
        file.close();
        TestSink sink;
        Listing state;
        ListFile(file.fileName(), sink, state);
        QVERIFY(sink.messages.isEmpty());
        // One entry for the kind and one for the file.
        QCOMPARE(state.Entries.size(), 2);
        const ArchiveEntry &e = state.Entries[1];
        QCOMPARE(e.Coding == NameCoding::Utf8, utf8);
        // The same bytes must decode as UTF-8 when accepted and as code page 437 otherwise.
        QCOMPARE(e.FullName(), utf8 ? QString::fromUtf8(name) : DecodeName(name, NameCoding::Cp437));
    }

    void decodeName()
    {
        QByteArray all;
        for (int b = 128; b < 256; ++b)
            all.append(char(b));
        // All 128 high bytes, so index i holds byte 128 + i; index 0x5B is byte 0xDB.
        const QString text = DecodeName(all);
        QCOMPARE(text.size(), 128);
        QCOMPARE(text.at(0), QChar(0x00C7));   // 0x80
        QCOMPARE(text.at(0x5B), QChar(0x2588)); // 0xDB full block
        QCOMPARE(text.at(127), QChar(0x00A0)); // 0xFF
    }
};

QTEST_GUILESS_MAIN(TestHeaderHelpers)
#include "tst_headerhelpers.moc"
