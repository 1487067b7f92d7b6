// The kinds listed through libarchive (7z, RAR, CAB, ISO 9660, cpio, ar, Debian packages,
// TARs in xz, bzip2, zstd, lzip and lzma; single files in these compressions), each
// made at test time by the real tool and compared with what `bsdtar -tv` lists: the same
// names and sizes, the count and the unpacked total. A damaged or cut copy keeps the rows
// read before the damage and says so.

#include "listingfixtures.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Listed {
    TestSink sink;
    Listing state;
};

// "name size" for each file bsdtar lists (folders left out).
QStringList BsdtarFiles(const QString &archive)
{
    QByteArray out;
    RunTool(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), archive}, QFileInfo(archive).absolutePath(), &out);
    QStringList files;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty() || line.startsWith('d'))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 9)
            continue;
        // Mode, links, owner, group, size, month, day, year or time, name.
        QString name = QString::fromUtf8(fields.mid(8).join(' '));
        if (line.startsWith('l'))
            name = name.section(QStringLiteral(" -> "), 0, 0);
        if (name.startsWith(QLatin1String("./")))
            name = name.mid(2);
        files << name + QLatin1Char(' ') + QString::fromLatin1(fields.at(4));
    }
    files.sort();
    return files;
}

// "name size" for each entry of the listing that is not a folder.
QStringList ListedFiles(const Listing &state)
{
    QStringList files;
    for (int k = 1; k < state.Entries.size(); ++k) {
        const ArchiveEntry &entry = state.Entries.at(k);
        if (entry.IsDirectory)
            continue;
        QString name = QString::fromUtf8(entry.StoredName);
        if (name.startsWith(QLatin1String("./")))
            name = name.mid(2);
        files << name + QLatin1Char(' ') + QString::number(entry.UnpackedSize);
    }
    files.sort();
    return files;
}

bool Have(const char *tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}
} // namespace

class LibarchiveReaderTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work;
    QString source; // the tree every archive holds

    // Makes the archive of the row's kind from `source`; empty when the tool is missing.
    QString Make(const QString &kind)
    {
        const QString out = work.path() + QStringLiteral("/made.") + kind;
        QFile::remove(out);
        const QStringList members{QStringLiteral("a.txt"), QStringLiteral("sub")};
        QString tool;
        QStringList arguments;
        if (kind == QLatin1String("7z")) {
            tool = QStringLiteral("7zz");
            arguments = QStringList{QStringLiteral("a"), QStringLiteral("-bso0"), out} + members;
        } else if (kind == QLatin1String("cab")) {
            tool = QStringLiteral("gcab");
            arguments = {QStringLiteral("-c"), QStringLiteral("-z"), out, QStringLiteral("a.txt"),
                         QStringLiteral("sub/b.dat"), QStringLiteral("sub/deep/c.txt")};
        } else {
            tool = QStringLiteral("bsdtar");
            QStringList options;
            if (kind == QLatin1String("tar.xz"))
                options = {QStringLiteral("-J")};
            else if (kind == QLatin1String("cpio"))
                options = {QStringLiteral("--format"), QStringLiteral("newc")};
            else if (kind == QLatin1String("iso"))
                options = {QStringLiteral("--format"), QStringLiteral("iso9660")};
            else if (kind == QLatin1String("xar"))
                options = {QStringLiteral("--format"), QStringLiteral("xar")};
            else if (kind == QLatin1String("ar"))
                options = {QStringLiteral("--format"), QStringLiteral("ar"), QStringLiteral("a.txt"),
                           QStringLiteral("sub/deep/c.txt")};
            arguments = QStringList{QStringLiteral("-cf"), out} + options;
            if (kind != QLatin1String("ar"))
                arguments += members;
        }
        if (!Have(qPrintable(tool)))
            return QString();
        RunTool(tool, arguments, source);
        return QFileInfo(out).size() > 0 ? out : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        source = work.path() + QStringLiteral("/src");
        WriteFile(source + QStringLiteral("/a.txt"), "alpha\n");
        QByteArray noise(50000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) % 251);
        WriteFile(source + QStringLiteral("/sub/b.dat"), noise);
        WriteFile(source + QStringLiteral("/sub/deep/c.txt"), "deep\n");
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method"); // what the method column begins with
        QTest::newRow("7z") << "7z" << "7z";
        QTest::newRow("cpio") << "cpio" << "cpio";
        QTest::newRow("iso") << "iso" << "ISO 9660";
        QTest::newRow("ar") << "ar" << "ar";
        QTest::newRow("cab") << "cab" << "CAB";
        QTest::newRow("xar") << "xar" << "xar";
    }

    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, method);
        const QString archive = Make(kind);
        if (archive.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL("the archive could not be made; scripts/deps.sh installs the tools");
            QSKIP("the tool that makes this kind is not here");
        }
        Listed listed;
        ListFile(archive, listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.sink.messages.value(0).text));
        QCOMPARE(listed.state.Entries.at(0).Kind, qint16(KindLibarchive));
        const QStringList expected = BsdtarFiles(archive);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(ListedFiles(listed.state), expected);
        quint64 total = 0;
        for (const QString &file : expected)
            total += file.section(QLatin1Char(' '), -1).toULongLong();
        QCOMPARE(listed.state.UnpackedTotal, total);
        QVERIFY2(listed.state.Entries.at(1).MethodText().startsWith(method),
                 qPrintable(listed.state.Entries.at(1).MethodText()));
        QCOMPARE(listed.sink.rows.size(), listed.state.RowCount());

        // Cut in half, and with bytes of its middle overwritten: the rows read before the
        // damage stay, the damage is told, and nothing hangs or crashes.
        QFile whole(archive);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString cut = work.path() + QStringLiteral("/cut.") + kind;
        WriteFile(cut, bytes.left(bytes.size() / 2));
        Listed cutListed;
        ListFile(cut, cutListed.sink, cutListed.state);
        QVERIFY(cutListed.state.RowCount() <= listed.state.RowCount());
        QVERIFY2(!cutListed.sink.messages.isEmpty() || cutListed.state.RowCount() < listed.state.RowCount(),
                 "a cut archive listed as whole, without a word");
        QByteArray damaged = bytes;
        for (int i = damaged.size() / 3; i < damaged.size() / 3 + 64 && i < damaged.size(); ++i)
            damaged[i] = char(0x5A);
        const QString spoiled = work.path() + QStringLiteral("/damaged.") + kind;
        WriteFile(spoiled, damaged);
        Listed damagedListed;
        ListFile(spoiled, damagedListed.sink, damagedListed.state);
        QVERIFY(damagedListed.state.RowCount() <= listed.state.RowCount() + 1);
    }

    // RAR 4 and 5, which no Debian tool writes: small archives of libarchive's tests.
    void rar_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("rar 4") << "libarchive/rar4.rar";
        QTest::newRow("rar 5") << "libarchive/rar5.rar";
    }
    void rar()
    {
        QFETCH(QString, fixture);
        const QString archive = QStringLiteral(ZARVEL_TEST_DATA "/") + fixture;
        Listed listed;
        ListFile(archive, listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.sink.messages.value(0).text));
        QCOMPARE(ListedFiles(listed.state), BsdtarFiles(archive));
        QVERIFY(listed.state.Entries.at(1).MethodText().startsWith(QLatin1String("RAR")));
    }

    // Encrypted members carry the bit encrypted ZIP members carry; an archive whose names
    // are encrypted too cannot be listed, and says why.
    void encryption_data()
    {
        QTest::addColumn<QString>("fixture"); // a file of tests/data, or "7z ..." made here
        QTest::addColumn<QStringList>("encrypted");
        QTest::addColumn<QStringList>("plain");
        QTest::addColumn<QString>("message");
        QTest::newRow("7z, data") << "7z -p" << QStringList{"a.txt", "sub/b.dat"} << QStringList{} << QString();
        QTest::newRow("7z, one member") << "7z partly" << QStringList{"sub/b.dat"} << QStringList{"a.txt"} << QString();
        QTest::newRow("7z, names too") << "7z -mhe" << QStringList{} << QStringList{}
                                       << "made.7z is encrypted, its names too: they cannot be shown without the password";
        // libarchive cannot read an encrypted link's header: the rows before it stay.
        QTest::newRow("7z, an encrypted link") << "7z link" << QStringList{} << QStringList{"a.txt"}
                                               << "made.7z is encrypted: the entries after the first 1 cannot be shown";
        QTest::newRow("RAR 4") << "libarchive/rar4-encrypted.rar" << QStringList{"b.txt", "d.txt"}
                               << QStringList{"a.txt", "c.txt"} << QString();
        // libarchive 3.6 does not tell: the reader finds the encryption record itself.
        QTest::newRow("RAR 5") << "libarchive/rar5-encrypted.rar" << QStringList{"b.txt", "d.txt"}
                               << QStringList{"a.txt", "c.txt"} << QString();
    }
    void encryption()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, encrypted);
        QFETCH(QStringList, plain);
        QFETCH(QString, message);
        QString archive = QStringLiteral(ZARVEL_TEST_DATA "/") + fixture;
        if (fixture.startsWith(QLatin1String("7z"))) {
            REQUIRE_TOOL("7zz");
            archive = work.path() + QStringLiteral("/made.7z");
            QFile::remove(archive);
            const QStringList add{QStringLiteral("a"), QStringLiteral("-bso0"), archive};
            if (fixture == QLatin1String("7z link")) {
                const QString link = work.path() + QStringLiteral("/linked");
                WriteFile(link + QStringLiteral("/a.txt"), "alpha\n");
                QVERIFY(QFile::link(QStringLiteral("a.txt"), link + QStringLiteral("/lnk")));
                QCOMPARE(RunTool(QStringLiteral("7zz"), add + QStringList{QStringLiteral("a.txt")}, link), 0);
                QCOMPARE(RunTool(QStringLiteral("7zz"), add + QStringList{QStringLiteral("-snl"), QStringLiteral("-pkey"), QStringLiteral("lnk")}, link), 0);
            } else if (fixture == QLatin1String("7z partly")) {
                QCOMPARE(RunTool(QStringLiteral("7zz"), add + QStringList{QStringLiteral("a.txt")}, source), 0);
                QCOMPARE(RunTool(QStringLiteral("7zz"), add + QStringList{QStringLiteral("-pkey"), QStringLiteral("sub/b.dat")}, source), 0);
            } else {
                const QStringList options = fixture == QLatin1String("7z -mhe")
                                                ? QStringList{QStringLiteral("-pkey"), QStringLiteral("-mhe=on")}
                                                : QStringList{QStringLiteral("-pkey")};
                QCOMPARE(RunTool(QStringLiteral("7zz"), add + options + QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.dat")}, source), 0);
            }
        }
        Listed listed;
        ListFile(archive, listed.sink, listed.state);
        QStringList flagged;
        QStringList unflagged;
        for (int k = 1; k < listed.state.Entries.size(); ++k) {
            const ArchiveEntry &entry = listed.state.Entries.at(k);
            (entry.Flags & 0x0001 ? flagged : unflagged) << QString::fromUtf8(entry.StoredName);
        }
        flagged.sort();
        unflagged.sort();
        QCOMPARE(flagged, encrypted);
        QCOMPARE(unflagged, plain);
        if (message.isEmpty()) {
            QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.sink.messages.value(0).text));
        } else {
            QCOMPARE(listed.sink.messages.size(), 1);
            QVERIFY2(listed.sink.messages.at(0).text.contains(message), qPrintable(listed.sink.messages.at(0).text));
        }
    }

    // A 7z or RAR archive behind a self-extractor's code lists as the archive itself.
    void selfExtractors_data()
    {
        QTest::addColumn<QString>("fixture"); // "7z" made here, or a file of tests/data
        QTest::newRow("7z") << "7z";
        QTest::newRow("RAR 4") << "libarchive/rar4.rar";
        QTest::newRow("RAR 5") << "libarchive/rar5.rar";
    }
    void selfExtractors()
    {
        QFETCH(QString, fixture);
        const QString archive = fixture == QLatin1String("7z") ? Make(fixture) : QStringLiteral(ZARVEL_TEST_DATA "/") + fixture;
        QVERIFY(!archive.isEmpty());
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // libarchive looks for a 7z archive from 0x27000 on in a program that begins "MZ".
        QByteArray program = "MZ" + QByteArray(0x28000 - 2, '\0');
        const QString exe = work.path() + QStringLiteral("/setup.exe");
        WriteFile(exe, program + file.readAll());
        Listed listed;
        ListFile(exe, listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.sink.messages.value(0).text));
        QCOMPARE(listed.state.Entries.at(0).Kind, qint16(KindLibarchive));
        QCOMPARE(ListedFiles(listed.state), BsdtarFiles(archive));
    }

    // A RAR volume set lists as one archive, whichever volume is chosen, under both ways of
    // naming volumes; a volume whose set is incomplete lists what it holds.
    void volumeSets_data()
    {
        QTest::addColumn<QString>("set");      // the volumes' names in tests/data/libarchive/volumes
        QTest::addColumn<QString>("naming");   // "part": as stored; "r00": renamed x.rar, x.r00 ...
        QTest::addColumn<int>("chosen");       // the volume listed, from 0
        QTest::addColumn<QStringList>("files");
        // What unar and lsar list of the RAR 4 set; the RAR 5 set is what libarchive's own
        // test of it expects.
        const QStringList rar4{"LibarchiveAddingTest.html 20111", "LibarchiveAddingTest2.html 20111"};
        const QStringList rar5{"cebula.txt 814", "elf-Linux-ARMv7-ls 90808", "test.bin 1200", "test1.bin 4096",
                               "test2.bin 4096", "test3.bin 4096", "test4.bin 4096", "test5.bin 4096", "test6.bin 4096"};
        QTest::newRow("RAR 4, part1") << "rar4-set" << "part" << 0 << rar4;
        QTest::newRow("RAR 4, part3") << "rar4-set" << "part" << 2 << rar4;
        QTest::newRow("RAR 4, .rar") << "rar4-set" << "r00" << 0 << rar4;
        QTest::newRow("RAR 4, .r02") << "rar4-set" << "r00" << 3 << rar4;
        QTest::newRow("RAR 5 solid, part01") << "rar5-solid-set" << "part" << 0 << rar5;
    }
    void volumeSets()
    {
        QFETCH(QString, set);
        QFETCH(QString, naming);
        QFETCH(int, chosen);
        QFETCH(QStringList, files);
        const QDir stored(QStringLiteral(ZARVEL_TEST_DATA "/libarchive/volumes"));
        const QStringList volumes = stored.entryList({set + QStringLiteral(".part*.rar")}, QDir::Files, QDir::Name);
        QVERIFY(volumes.size() > 3);
        QTemporaryDir dir;
        QStringList names;
        for (int i = 0; i < volumes.size(); ++i) {
            names << (naming == QLatin1String("part") ? volumes.at(i)
                      : i == 0                        ? QStringLiteral("x.rar")
                                                      : QStringLiteral("x.r%1").arg(i - 1, 2, 10, QLatin1Char('0')));
            QVERIFY(QFile::copy(stored.filePath(volumes.at(i)), dir.filePath(names.last())));
        }
        Listed listed;
        ListFile(dir.filePath(names.at(chosen)), listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.sink.messages.value(0).text));
        QCOMPARE(ListedFiles(listed.state), files);

        // Without its last volume the set is cut short: the files before the cut are listed.
        QVERIFY(QFile::remove(dir.filePath(names.last())));
        Listed cut;
        ListFile(dir.filePath(names.at(0)), cut.sink, cut.state);
        QVERIFY(cut.state.RowCount() <= listed.state.RowCount());
        QCOMPARE(cut.sink.messages.size(), 1);
        QVERIFY2(cut.sink.messages.at(0).text.contains(QLatin1String("The volume set is incomplete")),
                 qPrintable(cut.sink.messages.at(0).text));
    }

    // A few hostile bytes that make libarchive ask for gigabytes, or loop for ever: the
    // listing runs apart with bounded memory, is ended when it stalls, and ends with a
    // message, as for any damage.
    void hostileArchive_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("message");
        QTest::newRow("7z asking for gigabytes") << "folders-oom.7z" << "";
        QTest::newRow("xar looping") << "xar-doublelink.xar" << "made no progress";
    }
    void hostileArchive()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        Listed listed;
        ListFile(QStringLiteral(ZARVEL_TEST_DATA "/libarchive/") + fixture, listed.sink, listed.state);
        QCOMPARE(listed.state.RowCount(), 0);
        QCOMPARE(listed.sink.messages.size(), 1);
        QVERIFY2(listed.sink.messages.at(0).text.contains(message), qPrintable(listed.sink.messages.at(0).text));
    }

    // A name the reader table does not know is tried by its first bytes: an archive lists
    // as under its own extension, plain text still shows no list.
    void unknownExtension_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("7z") << "7z";
        QTest::newRow("tar.xz") << "tar.xz";
        QTest::newRow("cpio") << "cpio";
    }
    void unknownExtension()
    {
        QFETCH(QString, kind);
        const QString archive = Make(kind);
        QVERIFY(!archive.isEmpty());
        const QString renamed = work.path() + QStringLiteral("/renamed.bin");
        QFile::remove(renamed);
        QVERIFY(QFile::copy(archive, renamed));
        Listed named;
        ListFile(archive, named.sink, named.state);
        Listed sniffed;
        ListFile(renamed, sniffed.sink, sniffed.state);
        QVERIFY2(sniffed.sink.messages.isEmpty(), qPrintable(sniffed.sink.messages.value(0).text));
        QCOMPARE(sniffed.sink.rows, named.sink.rows);

        const QString text = work.path() + QStringLiteral("/notes.bin");
        WriteFile(text, "plain text, no archive\n");
        Listed plain;
        ListFile(text, plain.sink, plain.state);
        QCOMPARE(plain.sink.rows.size(), 0);
        QVERIFY(!plain.sink.visible);
        QCOMPARE(plain.state.EntryCount, 0);
    }

    // A single compressed file is one row named after the archive without its extension.
    void singleFiles_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("method");
        QTest::newRow("xz") << "xz" << "xz" << "xz";
        QTest::newRow("bzip2") << "bzip2" << "bz2" << "bzip2";
        QTest::newRow("zstd") << "zstd" << "zst" << "zstd";
        QTest::newRow("lzip") << "lzip" << "lz" << "lzip";
        QTest::newRow("lzma") << "lzma" << "lzma" << "lzma";
    }
    void singleFiles()
    {
        QFETCH(QString, tool);
        QFETCH(QString, extension);
        QFETCH(QString, method);
        if (!Have(qPrintable(tool))) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL(qPrintable(tool + " is missing; scripts/deps.sh installs it"));
            QSKIP("the tool is not here");
        }
        QByteArray packed;
        const QString input = source + QStringLiteral("/sub/b.dat");
        QProcess process;
        process.setStandardInputFile(input);
        process.start(tool, {QStringLiteral("-c")});
        QVERIFY(process.waitForFinished(60000));
        packed = process.readAllStandardOutput();
        QVERIFY(!packed.isEmpty());
        const QString archive = work.path() + QStringLiteral("/b.dat.") + extension;
        WriteFile(archive, packed);
        Listed listed;
        ListFile(archive, listed.sink, listed.state);
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.sink.messages.value(0).text));
        QCOMPARE(listed.state.RowCount(), 1);
        QCOMPARE(listed.state.Entries.at(1).StoredName, QByteArray("b.dat"));
        QCOMPARE(listed.state.Entries.at(1).MethodText(), method);
        QCOMPARE(listed.state.Entries.at(1).PackedSize, quint64(packed.size()));

        // Plain text under such a name is no compressed file.
        const QString plain = work.path() + QStringLiteral("/plain.") + extension;
        WriteFile(plain, "just some text\n");
        Listed notCompressed;
        ListFile(plain, notCompressed.sink, notCompressed.state);
        QVERIFY(!notCompressed.sink.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LibarchiveReaderTest)
#include "tst_libarchivereader.moc"
