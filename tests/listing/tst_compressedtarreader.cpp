// TAR archives compressed as a whole (.tar.gz, .tgz, .tar.Z, .taz, .tar.xz, .tar.bz2,
// .tar.zst, .tar.lz, .tar.lzma and their short names): listed exactly as the plain TAR
// archive of the same members, made by the real tar and compressors; a plain .gz or .xz
// keeps its one row; damage keeps the rows before it. A Debian package lists as the TAR
// inside its data member, with its control files below DEBIAN/.

#include "listing/headerhelpers.h"
#include "listingfixtures.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Listed {
    TestSink sink;
    Listing state;
};

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `program arguments` with `input` on standard input; returns its standard output.
QByteArray Filter(const QString &program, const QStringList &arguments, const QString &input)
{
    QProcess process;
    process.setStandardInputFile(input);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)
        || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// Makes `bytes` the file `name` in `folder` and lists it through the dispatcher.
void ListBytes(const QString &folder, const QString &name, const QByteArray &bytes, Listed &out)
{
    const QString path = folder + '/' + name;
    WriteFile(path, bytes);
    ListFile(path, out.sink, out.state);
}

// The members: the sample tree, a name too long for a header (GNU 'L' or pax 'x' blocks),
// two files of random bytes large enough that the compressed file passes 1 MB (decoded
// pieces then end off the block bounds), and after them (tar sorts by name) enough small
// files that headers fall across the pieces' ends.
void MakeTree(const QString &folder)
{
    MakeSampleTree(folder);
    const QString deep = QString("a-folder-with-a-rather-long-name/").repeated(4);
    WriteFile(folder + '/' + deep + "and-a-long-file-name.text", "long");
    QRandomGenerator random(1234);
    for (const char *name : {"a-noise-1.bin", "a-noise-2.bin"}) {
        QByteArray noise(700 * 1024 + 77, '\0');
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        WriteFile(folder + '/' + name, noise);
    }
    for (int i = 0; i < 1000; ++i)
        WriteFile(folder + QString("/many/file%1.txt").arg(i), QByteArray(i * 7 % 1500, 'm'));
}

// A compressed file's bytes altered or cut, with the rows its listing must keep at least.
enum class Change { CutHalf, CrcAltered, CutNearEnd };
} // namespace

class TestCompressedTarReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameAsPlainTar_data();
    void sameAsPlainTar();
    void notCompressedTar_data();
    void notCompressedTar();
    void otherArchiveInside();
    void debianPackage_data();
    void debianPackage();
    void damaged_data();
    void damaged();

private:
    QTemporaryDir m_dir;
    QByteArray m_gnu;       // tar --format=gnu of the tree
    QByteArray m_pax;       // tar --format=pax of the tree
    Listed m_gnuListed;     // the plain TAR listings, the goldens of the compressed ones
    Listed m_paxListed;
};

void TestCompressedTarReader::initTestCase()
{
    REQUIRE_TOOL("tar");
    REQUIRE_TOOL("gzip");
    REQUIRE_TOOL("compress");
    REQUIRE_TOOL("xz");
    REQUIRE_TOOL("bzip2");
    REQUIRE_TOOL("zstd");
    REQUIRE_TOOL("lzip");
    QVERIFY(m_dir.isValid());
    MakeTree(m_dir.filePath("tree"));
    for (const char *format : {"gnu", "pax"}) {
        const QString name = QString("%1.tar").arg(format);
        QCOMPARE(RunTool("tar", {QString("--format=") + format, "--sort=name", "-cf", m_dir.filePath(name), "."},
                         m_dir.filePath("tree")),
                 0);
        Listed &listed = QByteArray(format) == "gnu" ? m_gnuListed : m_paxListed;
        ListFile(m_dir.filePath(name), listed.sink, listed.state);
        QVERIFY(listed.sink.messages.isEmpty());
        (QByteArray(format) == "gnu" ? m_gnu : m_pax) = ReadAll(m_dir.filePath(name));
    }
    // 4 sample files, the long name, the two noise files and the small files but the empty
    // one.
    QCOMPARE(m_gnuListed.sink.rows.size(), 7 + 999);
}

void TestCompressedTarReader::sameAsPlainTar_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("command"); // the compressor, reading standard input

    QTest::newRow("gzip .tar.gz") << "gnu" << "t.tar.gz" << QStringList{"gzip", "-c"};
    QTest::newRow("gzip .tgz pax") << "pax" << "t.tgz" << QStringList{"gzip", "-9", "-c"};
    QTest::newRow("gzip .TGZ upper case") << "gnu" << "T.TGZ" << QStringList{"gzip", "-1", "-c"};
    QTest::newRow("compress .tar.Z") << "gnu" << "t.tar.Z" << QStringList{"compress", "-f", "-c"};
    QTest::newRow("compress .taz pax") << "pax" << "t.taz" << QStringList{"compress", "-f", "-c"};
    QTest::newRow("xz .tar.xz") << "gnu" << "t.tar.xz" << QStringList{"xz", "-c"};
    QTest::newRow("xz .txz pax") << "pax" << "t.txz" << QStringList{"xz", "-c"};
    QTest::newRow("bzip2 .tar.bz2") << "gnu" << "t.tar.bz2" << QStringList{"bzip2", "-c"};
    QTest::newRow("bzip2 .tbz2 pax") << "pax" << "t.tbz2" << QStringList{"bzip2", "-c"};
    QTest::newRow("bzip2 .tbz") << "gnu" << "t.tbz" << QStringList{"bzip2", "-c"};
    QTest::newRow("zstd .tar.zst") << "gnu" << "t.tar.zst" << QStringList{"zstd", "-q", "-c"};
    QTest::newRow("zstd .tzst pax") << "pax" << "t.tzst" << QStringList{"zstd", "-q", "-c"};
    QTest::newRow("lzip .tar.lz") << "gnu" << "t.tar.lz" << QStringList{"lzip", "-c"};
    QTest::newRow("lzip .tlz pax") << "pax" << "t.tlz" << QStringList{"lzip", "-c"};
    QTest::newRow("lzma .tar.lzma") << "gnu" << "t.tar.lzma" << QStringList{"xz", "--format=lzma", "-c"};
    // A name that says nothing: the first bytes tell the compression.
    QTest::newRow("xz named .bin") << "gnu" << "t.bin" << QStringList{"xz", "-c"};
    QTest::newRow("zstd named .bin") << "pax" << "t.bin" << QStringList{"zstd", "-q", "-c"};
    // Two gzip members one after the other decode as one stream, as gzip -d reads them.
    QTest::newRow("gzip two members") << "gnu" << "t.tar.gz" << QStringList{"two members"};
    // Zero bytes after the last member (a tape's or a download's padding) are not data.
    QTest::newRow("gzip zero padding") << "pax" << "t.tgz" << QStringList{"zero padding"};
}

void TestCompressedTarReader::sameAsPlainTar()
{
    QFETCH(QString, format);
    QFETCH(QString, name);
    QFETCH(QStringList, command);
    const QString plain = m_dir.filePath(format + ".tar");
    const QByteArray tar = format == "gnu" ? m_gnu : m_pax;
    QByteArray bytes;
    if (command.first() == "two members") {
        const qsizetype half = tar.size() / 2 / 512 * 512;
        WriteFile(m_dir.filePath("first"), tar.left(half));
        WriteFile(m_dir.filePath("second"), tar.mid(half));
        bytes = Filter("gzip", {"-c"}, m_dir.filePath("first"))
                + Filter("gzip", {"-c"}, m_dir.filePath("second"));
    } else if (command.first() == "zero padding") {
        bytes = Filter("gzip", {"-c"}, plain) + QByteArray(10240, '\0');
    } else {
        bytes = Filter(command.first(), command.mid(1), plain);
    }
    QVERIFY(bytes.size() > (1 << 20));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Listed l;
    ListBytes(dir.path(), name, bytes, l);
    const Listed &golden = format == "gnu" ? m_gnuListed : m_paxListed;
    QVERIFY2(l.sink.messages.isEmpty(), qPrintable(l.sink.messages.value(0).text));
    QCOMPARE(RowsAndTotals(l.sink), RowsAndTotals(golden.sink));
    QVERIFY(l.sink.crVisible);
    QCOMPARE(l.state.Entries.size(), golden.state.Entries.size());
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindTar));
    for (int i = 1; i < l.state.Entries.size(); ++i) {
        const ArchiveEntry &got = l.state.Entries[i];
        const ArchiveEntry &want = golden.state.Entries[i];
        QCOMPARE(got.StoredName, want.StoredName);
        QCOMPARE(got.Name(), want.Name());
        QCOMPARE(got.Path(), want.Path());
        QCOMPARE(got.PackedSize, want.PackedSize);
        QCOMPARE(got.Crc, want.Crc);
    }
}

void TestCompressedTarReader::notCompressedTar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content"); // "gzip": the gzip of the TAR archive; else the bytes
    QTest::addColumn<QString>("method");

    // Only the name says TAR: a plain .gz or .xz of a TAR archive is one compressed file.
    QTest::newRow("gzip named .gz") << "t.gz" << "gzip" << "GZIP";
    QTest::newRow("xz named .xz") << "t.xz" << "xz" << "xz";
    QTest::newRow("bzip2 named .bz2") << "t.bz2" << "bzip2" << "bzip2";
    // A name that promises a compressed TAR over bytes that are neither gzip nor compress
    // data is listed as the GZIP family lists any file.
    QTest::newRow("text named .tgz") << "notes.tgz" << "just some text\n" << "Unknown";
    QTest::newRow("pack named .tar.z") << "t.tar.z" << QString::fromLatin1("\x1f\x1e\0\0\0\x05xx", 8)
                                       << "Packed";
}

void TestCompressedTarReader::notCompressedTar()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QString, method);
    const bool compressor = content == "gzip" || content == "xz" || content == "bzip2";
    const QByteArray bytes = compressor ? Filter(content, {"-c"}, m_dir.filePath("gnu.tar")) : content.toLatin1();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Listed l;
    ListBytes(dir.path(), name, bytes, l);
    QCOMPARE(l.sink.rows.size(), 1);
    QVERIFY2(l.sink.rows[0].contains(method), qPrintable(l.sink.rows[0]));
    QVERIFY(!l.sink.crVisible);
    QVERIFY(l.sink.messages.isEmpty());
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 1"));
}

// A .tar.xz whose decoded bytes are no TAR archive (here a cpio archive) is listed by
// libarchive as any archive is, not as a damaged TAR archive.
void TestCompressedTarReader::otherArchiveInside()
{
    REQUIRE_TOOL("bsdtar");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("c.tar.xz");
    QCOMPARE(RunTool("bsdtar", {"--format", "newc", "-cJf", path, "."}, m_dir.filePath("tree/many")), 0);
    Listed l;
    ListFile(path, l.sink, l.state);
    QVERIFY2(l.sink.messages.isEmpty(), qPrintable(l.sink.messages.value(0).text));
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindLibarchive));
    QVERIFY(l.sink.rows.size() >= 1000);
    QVERIFY2(l.state.Entries[1].MethodText().startsWith("xz/cpio"), qPrintable(l.state.Entries[1].MethodText()));
}

void TestCompressedTarReader::debianPackage_data()
{
    QTest::addColumn<QString>("compression"); // dpkg-deb -Z, or "bzip2": a data.tar.bz2 put in by ar
    QTest::addColumn<QString>("name");
    QTest::newRow("xz") << "xz" << "p.deb";
    QTest::newRow("gzip") << "gzip" << "p.deb";
    QTest::newRow("zstd") << "zstd" << "p.deb";
    QTest::newRow("uncompressed") << "none" << "p.deb";
    QTest::newRow("bzip2") << "bzip2" << "p.deb";
    QTest::newRow("named .bin") << "xz" << "p.bin";
}

// The rows are the control files with data (below DEBIAN/, as dpkg-deb -R lays them out),
// then the data member's files with data, as dpkg-deb hands out their TAR archives.
void TestCompressedTarReader::debianPackage()
{
    REQUIRE_TOOL("dpkg-deb");
    REQUIRE_TOOL("ar");
    QFETCH(QString, compression);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath("root");
    WriteFile(root + "/DEBIAN/control", "Package: sample\nVersion: 1.0\nArchitecture: all\n"
                                        "Maintainer: A <a@example.org>\nDescription: sample\n");
    WriteFile(root + "/DEBIAN/conffiles", "/etc/sample.conf\n");
    WriteFile(root + "/etc/sample.conf", "conf\n");
    WriteFile(root + "/usr/share/sample/a.txt", QByteArray(3000, 'a'));
    WriteFile(root + "/usr/share/sample/empty", QByteArray());
    const QString package = dir.filePath(name);
    const QString z = compression == "bzip2" ? QString("gzip") : compression;
    QCOMPARE(RunTool("dpkg-deb", {"--root-owner-group", "-Z" + z, "--build", root, package}, dir.path()), 0);
    if (compression == "bzip2") {
        // dpkg-deb builds no bzip2 member any more, but reads one.
        const QString parts = dir.filePath("parts");
        QVERIFY(QDir().mkpath(parts));
        QCOMPARE(RunTool("ar", {"x", package}, parts), 0);
        QCOMPARE(RunTool("gzip", {"-d", "data.tar.gz"}, parts), 0);
        WriteFile(parts + "/data.tar.bz2", Filter("bzip2", {"-c"}, parts + "/data.tar"));
        QVERIFY(QFile::remove(package));
        QCOMPARE(RunTool("ar", {"rc", package, "debian-binary", "control.tar.gz", "data.tar.bz2"}, parts), 0);
    }

    // What the package's two TAR archives hold, by the real tar.
    QStringList expected;
    for (const char *which : {"--ctrl-tarfile", "--fsys-tarfile"}) {
        QProcess dpkg;
        dpkg.start("dpkg-deb", {which, package});
        QVERIFY(dpkg.waitForFinished(60000));
        const QString tarFile = dir.filePath(QString(which).mid(2));
        WriteFile(tarFile, dpkg.readAllStandardOutput());
        Listed part;
        ListFile(tarFile, part.sink, part.state);
        for (int i = 1; i < part.state.Entries.size(); ++i) {
            QByteArray stored = part.state.Entries[i].StoredName;
            if (QByteArray(which) == "--ctrl-tarfile")
                stored = "DEBIAN/" + stored.mid(stored.startsWith("./") ? 2 : 0);
            expected << QString::fromUtf8(stored) + ' ' + QString::number(part.state.Entries[i].PackedSize);
        }
    }
    QCOMPARE(expected.size(), 4);

    Listed l;
    ListFile(package, l.sink, l.state);
    QVERIFY2(l.sink.messages.isEmpty(), qPrintable(l.sink.messages.value(0).text));
    QCOMPARE(l.state.Entries[0].Kind, qint16(KindDeb));
    QStringList listed;
    for (int i = 1; i < l.state.Entries.size(); ++i)
        listed << QString::fromUtf8(l.state.Entries[i].StoredName) + ' ' + QString::number(l.state.Entries[i].PackedSize);
    QCOMPARE(listed, expected);
    QVERIFY2(l.sink.rows[1].startsWith("control\t\t") && l.sink.rows[1].endsWith("None DEBIAN\\"),
             qPrintable(l.sink.rows[1]));
    QCOMPARE(l.sink.labels[1], QStringLiteral("# of Files: 4"));
    quint64 total = 0;
    for (const QString &file : expected)
        total += file.section(' ', -1).toULongLong();
    QCOMPARE(l.sink.labels[3], "Unpacked Size: " + GroupedNumber(total) + " Bytes");
}

void TestCompressedTarReader::damaged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("compressor");
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("message");

    QTest::newRow("gzip cut in half") << "t.tgz" << "gzip" << int(Change::CutHalf) << "cut short";
    // The members all decode; the trailer's CRC-32 finds the damage.
    QTest::newRow("gzip CRC altered") << "t.tar.gz" << "gzip" << int(Change::CrcAltered)
                                      << "incorrect data check";
    QTest::newRow("gzip trailer cut") << "t.tar.gz" << "gzip" << int(Change::CutNearEnd)
                                      << "cut short";
    // compress keeps no check value: the TAR walk finds that its members end early.
    QTest::newRow("compress cut in half") << "t.taz" << "compress" << int(Change::CutHalf)
                                          << "The TAR archive is cut short";
    QTest::newRow("xz cut in half") << "t.tar.xz" << "xz" << int(Change::CutHalf)
                                    << "The compressed TAR archive is damaged or cut short";
    QTest::newRow("zstd cut in half") << "t.tar.zst" << "zstd" << int(Change::CutHalf)
                                      << "The compressed TAR archive is damaged or cut short";
}

void TestCompressedTarReader::damaged()
{
    QFETCH(QString, name);
    QFETCH(QString, compressor);
    QFETCH(int, change);
    QFETCH(QString, message);
    QByteArray bytes = Filter(compressor, {"-f", "-c"}, m_dir.filePath("gnu.tar"));
    QVERIFY(!bytes.isEmpty());
    switch (Change(change)) {
    case Change::CutHalf:
        bytes.truncate(bytes.size() / 2);
        break;
    case Change::CrcAltered:
        bytes[bytes.size() - 8] = char(bytes[bytes.size() - 8] ^ 0x5A);
        break;
    case Change::CutNearEnd:
        bytes.chop(5);
        break;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Listed l;
    ListBytes(dir.path(), name, bytes, l);
    QCOMPARE(l.sink.messages.size(), 1);
    QVERIFY2(l.sink.messages[0].text.contains(message), qPrintable(l.sink.messages[0].text));
    QCOMPARE(l.sink.messages[0].title, ViewerTitle);

    // The rows read before the damage stay: the first rows of the whole listing, with
    // their own totals.
    const QStringList &all = m_gnuListed.sink.rows;
    const int rows = int(l.sink.rows.size());
    QVERIFY(rows > 0);
    QVERIFY(Change(change) == Change::CutHalf ? rows < all.size() : rows == all.size());
    QCOMPARE(l.sink.rows, all.mid(0, rows));
    QCOMPARE(l.sink.labels[1], "# of Files: " + GroupedNumber(quint64(rows)));
}

QTEST_GUILESS_MAIN(TestCompressedTarReader)
#include "tst_compressedtarreader.moc"
