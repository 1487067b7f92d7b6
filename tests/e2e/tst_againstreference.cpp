// `zarvel32 --extract-to` against the tool that reads each kind best (bsdtar, lhasa, unar):
// the same files, folders and links come out, and the exit status says whether every member
// was written. One small fixture for each way an older archive used to be lost: LZH headers
// libarchive does not read (Amiga, x68k), a method only lhasa decodes, links to files of the
// same archive, a StuffIt archive inside MacBinary, a squeezed ARC entry, a middle ARJ
// volume, a TAR of empty members only, a TAR with one damaged header, and names that begin
// with "/"; and a Debian package, against dpkg-deb -R.

#include "tools.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kData = QStringLiteral(ZARVEL_TEST_DATA);

// Every entry below `dir`: "name/" for a folder, "name -> target" for a link, and
// "name = bytes" for a file. `lowerCase` puts the names in lower case (lhasa writes the
// upper-case names of DOS archivers in lower case).
QStringList Tree(const QString &dir, bool lowerCase = false)
{
    QStringList tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString name = QDir(dir).relativeFilePath(path);
        if (lowerCase)
            name = name.toLower();
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            tree << name + QStringLiteral(" -> ") + QString::fromUtf8(target, int(qMax<ssize_t>(length, 0)));
        } else if (S_ISDIR(info.st_mode)) {
            tree << name + QLatin1Char('/');
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            tree << name + QStringLiteral(" = ") + QString::fromLatin1(file.readAll().toHex().left(64));
        }
    }
    tree.sort();
    return tree;
}

// A TAR of three files whose second header's checksum no longer fits.
QString TarWithDamagedHeader(const QString &dir)
{
    const QString source = dir + QStringLiteral("/src");
    WriteFile(source + QStringLiteral("/a.txt"), "first\n");
    WriteFile(source + QStringLiteral("/b.txt"), "second\n");
    WriteFile(source + QStringLiteral("/c.txt"), "third\n");
    const QString archive = dir + QStringLiteral("/damaged.tar");
    RunTool(QStringLiteral("tar"), {QStringLiteral("--format=ustar"), QStringLiteral("-cf"), archive,
                                    QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")},
            source);
    QFile file(archive);
    file.open(QIODevice::ReadWrite);
    // a.txt takes a header and a data block; b.txt's header follows. Its checksum field
    // (offset 148) gets other digits.
    file.seek(1024 + 148);
    file.write("0000000", 7);
    return archive;
}

// A TAR of a folder, an empty file and a link: no member has data.
QString TarOfEmptyMembers(const QString &dir)
{
    const QString source = dir + QStringLiteral("/src");
    QDir().mkpath(source + QStringLiteral("/folder/inner"));
    WriteFile(source + QStringLiteral("/folder/empty.txt"), QByteArray());
    QFile::link(QStringLiteral("empty.txt"), source + QStringLiteral("/folder/link"));
    const QString archive = dir + QStringLiteral("/empty-members.tar");
    RunTool(QStringLiteral("tar"), {QStringLiteral("-cf"), archive, QStringLiteral("folder")}, source);
    return archive;
}

// A TAR whose member names begin with "/" (as `tar -P` writes them).
QString TarWithRootedNames(const QString &dir)
{
    const QString archive = dir + QStringLiteral("/rooted.tar");
    const QString script = QStringLiteral(
        "import io,sys,tarfile\n"
        "t=tarfile.open(sys.argv[1],'w',format=tarfile.USTAR_FORMAT)\n"
        "for name,data in (('/rooted/abs.txt',b'abs\\n'),('plain.txt',b'plain\\n')):\n"
        "    i=tarfile.TarInfo(name);i.size=len(data);t.addfile(i,io.BytesIO(data))\n"
        "t.close()\n");
    RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive}, dir);
    return archive;
}

// An ARJ volume set whose second volume holds only the middle of random.bin: text.txt
// begins in the third. Returns the second volume.
QString ArjVolumeOfOneMiddle(const QString &dir)
{
    const QString source = dir + QStringLiteral("/src");
    QByteArray noise(45000, '\0');
    quint32 seed = 5;
    for (char &c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    WriteFile(source + QStringLiteral("/random.bin"), noise);
    WriteFile(source + QStringLiteral("/text.txt"), noise.left(3000).toHex());
    RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-v20k"), QStringLiteral("-y"),
                                    dir + QStringLiteral("/set.arj"), QStringLiteral("random.bin"), QStringLiteral("text.txt")},
            source);
    return dir + QStringLiteral("/set.a01");
}

// An LZH (level 0, stored) whose first member is a ZIP: folder\nested.zip, then hello.txt.
QString LzhHoldingAZip(const QString &dir)
{
    const QString archive = dir + QStringLiteral("/holds-zip.lzh");
    const QString script = QStringLiteral(
        "import io,struct,sys,zipfile\n"
        "b=io.BytesIO();z=zipfile.ZipFile(b,'w');z.writestr('inner.txt','inner\\n');z.close()\n"
        "def crc16(d):\n"
        "    c=0\n"
        "    for x in d:\n"
        "        c^=x\n"
        "        for _ in range(8): c=(c>>1)^0xA001 if c&1 else c>>1\n"
        "    return c\n"
        "out=b''\n"
        "for name,data in ((b'folder\\\\nested.zip',b.getvalue()),(b'hello.txt',b'hello\\n')):\n"
        "    h=b'-lh0-'+struct.pack('<IIIBBB',len(data),len(data),0x5A210000,0x20,0,len(name))+name+struct.pack('<H',crc16(data))\n"
        "    out+=bytes([len(h),sum(h)&255])+h+data\n"
        "open(sys.argv[1],'wb').write(out+b'\\0')\n");
    RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive}, dir);
    return archive;
}

// A Debian package built by dpkg-deb: control files (one a script), a configuration
// file, a link, an empty file and an empty folder.
QString DebianPackage(const QString &dir)
{
    const QString root = dir + QStringLiteral("/root");
    WriteFile(root + QStringLiteral("/DEBIAN/control"), "Package: sample\nVersion: 1.0\nArchitecture: all\n"
                                                        "Maintainer: A <a@example.org>\nDescription: sample\n");
    WriteFile(root + QStringLiteral("/DEBIAN/postinst"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(root + QStringLiteral("/DEBIAN/postinst"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                         | QFile::ReadGroup | QFile::ExeGroup
                                                                         | QFile::ReadOther | QFile::ExeOther);
    WriteFile(root + QStringLiteral("/DEBIAN/conffiles"), "/etc/sample.conf\n");
    WriteFile(root + QStringLiteral("/etc/sample.conf"), "conf\n");
    WriteFile(root + QStringLiteral("/usr/share/sample/a.txt"), "alpha\n");
    WriteFile(root + QStringLiteral("/usr/share/sample/empty"), QByteArray());
    QDir().mkpath(root + QStringLiteral("/usr/lib/sample"));
    QDir().mkpath(root + QStringLiteral("/usr/bin"));
    QFile::link(QStringLiteral("../share/sample/a.txt"), root + QStringLiteral("/usr/bin/sample"));
    const QString package = dir + QStringLiteral("/sample.deb");
    RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("--build"), root, package}, dir);
    return package;
}

// The archive a row names: a file of tests/data, or one made here.
QString Fixture(const QString &name, const QString &dir)
{
    if (name == QLatin1String("empty zip")) {
        // The end record alone: no entry, no central directory.
        const QString archive = dir + QStringLiteral("/empty.zip");
        WriteFile(archive, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        return archive;
    }
    if (name == QLatin1String("debian package"))
        return DebianPackage(dir);
    if (name == QLatin1String("damaged tar"))
        return TarWithDamagedHeader(dir);
    if (name == QLatin1String("empty members tar"))
        return TarOfEmptyMembers(dir);
    if (name == QLatin1String("rooted tar"))
        return TarWithRootedNames(dir);
    if (name == QLatin1String("arj middle volume"))
        return ArjVolumeOfOneMiddle(dir);
    if (name == QLatin1String("lzh holding a zip"))
        return LzhHoldingAZip(dir);
    return kData + QLatin1Char('/') + name;
}

// What the reference tool writes into `out` for `archive`.
void Reference(const QString &tool, const QString &archive, const QString &out)
{
    if (tool == QLatin1String("lhasa"))
        RunTool(QStringLiteral("lhasa"), {QStringLiteral("-xqf"), archive}, out);
    else if (tool == QLatin1String("unar"))
        RunTool(QStringLiteral("unar"), {QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-o"), out, archive},
                out);
    else if (tool == QLatin1String("arj"))
        RunTool(QStringLiteral("arj"), {QStringLiteral("x"), QStringLiteral("-v"), QStringLiteral("-y"), archive}, out);
    else if (tool == QLatin1String("nomarch"))
        RunTool(QStringLiteral("nomarch"), {QStringLiteral("-U"), archive}, out);
    else if (tool == QLatin1String("unar, Mac names"))
        RunTool(QStringLiteral("unar"), {QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-e"),
                                         QStringLiteral("macintosh"), QStringLiteral("-o"), out, archive},
                out);
    else if (tool == QLatin1String("dpkg-deb"))
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-R"), archive, out}, out);
    else
        RunTool(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), archive}, out);
}
} // namespace

class TestAgainstReference : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(QFileInfo(ZARVEL_BIN_DIR "/zarvel32").isExecutable()); }

    void wholeArchive_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told"); // what the output names; empty: nothing asked
        // Headers libarchive does not take, though the listing reads them: unar takes them.
        QTest::newRow("amiga lzh") << "lzh/amiga-level1.lzh" << "lhasa" << 0 << QString();
        QTest::newRow("x68k lzh with folders") << "lzh/x68k-folders.lzh" << "lhasa" << 0 << QString();
        // LHA 2.01 for OS-9 leaves a level-2 header's last size word out of its total.
        QTest::newRow("os-9 level 2 headers") << "lzh/os9-level2.lzh" << "lhasa" << 0 << QString();
        // PMarc (.pma, -pm0-/-pm2-), alone and as a self-extracting program whose headers
        // keep no time: lhasa alone takes them out.
        QTest::newRow("pmarc") << "lzh/pmarc.pma" << "lhasa" << 0 << QString();
        QTest::newRow("pmarc self-extractor") << "lzh/pmarc-sfx.com" << "lhasa" << 0 << QString();
        // The first member is a stored ZIP, which libarchive would take for the archive.
        QTest::newRow("lzh holding a zip") << "lzh holding a zip" << "lhasa" << 0 << QString();
        // -lhx- is decoded by lhasa alone.
        QTest::newRow("lhx method") << "lzh/lhx-method.lzh" << "lhasa" << 0 << QString();
        // dir2/symlink2 -> ../file2: the link is judged once file2 stands beside it.
        QTest::newRow("links to files of the archive") << "lzh/links-to-siblings.lzh" << "lhasa" << 0 << QString();
        // Names in the Japanese code page: libarchive writes them in this system's characters
        // (as bsdtar does), where the listing keeps the stored bytes; the job still knows
        // every member came out.
        QTest::newRow("japanese names") << "lzh/cp932-names.lzh" << "bsdtar" << 0 << QString();
        QTest::newRow("stuffit inside macbinary") << "stuffit/macbinary.sit" << "unar" << 0 << QString();
        // "Café ƒ" in Macintosh Roman is written in UTF-8.
        QTest::newRow("stuffit 5 with mac names") << "stuffit/stuffit5-macbinary.sit" << "unar, Mac names" << 0 << QString();
        // A RAR 5 archive holding a ZIP is taken out as the RAR the listing read.
        QTest::newRow("zip inside rar 5") << "libarchive/zip-in-rar5.rar" << "unar" << 0 << QString();
        // One entry of each method arc writes; unar fails on the squeezed one.
        QTest::newRow("arc of every method") << "arc/arc-methods.arc" << "nomarch" << 0 << QString();
        // Given alone, a volume that holds only the middle of a file: arj goes on into the
        // later volumes and writes the file that begins there; the cut one is named.
        QTest::newRow("arj volume of one file's middle") << "arj middle volume" << "arj" << 1 << "random.bin";
        // A hard link's header holds no CRC of its own: the link comes out with its file.
        QTest::newRow("rar 5 hard link") << "libarchive/rar5-links.rar" << "bsdtar" << 0 << QString();
        QTest::newRow("tar of empty members") << "empty members tar" << "bsdtar" << 0 << QString();
        // The damaged header is skipped and the files after it come out; the job says what
        // was lost.
        QTest::newRow("tar with a damaged header") << "damaged tar" << "bsdtar" << 1 << "damaged header";
        QTest::newRow("names beginning with a slash") << "rooted tar" << "bsdtar" << 0 << "/rooted/abs.txt";
        // The files the package installs, and its control files below DEBIAN/.
        QTest::newRow("debian package") << "debian package" << "dpkg-deb" << 0 << QString();
        // A TAR member of no name cannot be written: the job fails and says which.
        QTest::newRow("tar member of no name") << "libarchive/tar-empty-name.tar" << "bsdtar" << 1 << "An entry of no name";
        // ZIP archives unzip refuses or warns on come out through the program's unpacking: names
        // from Unicode path fields, an end record cut short, folders marked by DOS attributes
        // alone, and an archive of no entries (a success, as an empty TAR is).
        QTest::newRow("zip with unicode path fields") << "libarchive/zip-unicode-path.zip" << "bsdtar" << 0 << QString();
        QTest::newRow("zip with padded extra fields") << "libarchive/zip-extra-padding.zip" << "bsdtar" << 0 << QString();
        QTest::newRow("zip with dos folders") << "libarchive/zip-dos-folders.zip" << "bsdtar" << 0 << QString();
        QTest::newRow("zip of no entries") << "empty zip" << "bsdtar" << 0 << "The selected Files have been extracted";
    }

    // Named entries of ZIP archives unzip refuses or writes otherwise: what unzip did not
    // write whole comes out through the program's unpacking, as bsdtar takes those entries out.
    void zipEntriesUnzipLeaves_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("no archive to unzip") << "libarchive/zip-extra-padding.zip" << QStringList{QStringLiteral("a")};
        // unzip writes "abc" and "def/foo" whole and the folder "jkl" as a file.
        QTest::newRow("a dos folder among files")
            << "libarchive/zip-dos-folders.zip" << QStringList{QStringLiteral("jkl"), QStringLiteral("def/foo"), QStringLiteral("abc")};
    }
    void zipEntriesUnzipLeaves()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, names);
        REQUIRE_TOOL("bsdtar");
        QTemporaryDir dir;
        const QString archive = kData + QLatin1Char('/') + fixture;
        const QString expected = dir.filePath(QStringLiteral("reference"));
        QDir().mkpath(expected);
        QCOMPARE(RunTool(QStringLiteral("bsdtar"), QStringList{QStringLiteral("-xf"), archive} + names, expected), 0);
        const QString written = dir.filePath(QStringLiteral("zarvel"));
        const ZarvelRun run = RunZarvelHeadless(QStringList{QStringLiteral("--extract-to"), written, QStringLiteral("--include-path"), archive} + names);
        QVERIFY2(run.status == 0, run.out + run.err);
        QCOMPARE(Tree(written), Tree(expected));
    }

    void wholeArchive()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, reference);
        QFETCH(int, status);
        QFETCH(QString, told);
        if (QStandardPaths::findExecutable(reference.section(QLatin1Char(','), 0, 0)).isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL(qPrintable(reference + " is missing; scripts/deps.sh installs it"));
            QSKIP(qPrintable(reference + " is not installed; scripts/deps.sh installs it"));
        }
        QTemporaryDir dir;
        const QString archive = Fixture(fixture, dir.path());
        QVERIFY(QFileInfo(archive).isFile());
        const QString expected = dir.filePath(QStringLiteral("reference"));
        const QString written = dir.filePath(QStringLiteral("zarvel"));
        QDir().mkpath(expected);
        Reference(reference, archive, expected);

        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, QStringLiteral("--include-path"), archive});
        QVERIFY2(run.status == status, run.out + run.err);
        if (!told.isEmpty())
            QVERIFY2((run.out + run.err).contains(told.toUtf8()), run.out + run.err);
        // A count of failed entries is shown only where there are some.
        QVERIFY2(!(run.out + run.err).contains(" (0)"), run.out + run.err);
        const bool lowerCase = reference == QLatin1String("lhasa");
        QCOMPARE(Tree(written, lowerCase), Tree(expected, lowerCase));
    }

    // The kinds libarchive reads for the listing come out as bsdtar takes them out; a
    // single compressed file as the tool that made it restores it.
    void newKinds_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"7z", "tar.xz", "tbz2", "tar.zst", "cpio", "iso", "cab", "rar5", "xz", "xar"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void newKinds()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src"));
        WriteFile(source + QStringLiteral("/a.txt"), "alpha\n");
        WriteFile(source + QStringLiteral("/sub/b.txt"), QByteArray(30000, 'b'));
        QString archive = dir.filePath(QStringLiteral("made.") + kind);
        int made = -1;
        if (kind == QLatin1String("7z"))
            made = RunTool(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-bso0"), archive,
                                                   QStringLiteral("a.txt"), QStringLiteral("sub")}, source);
        else if (kind == QLatin1String("cab"))
            made = RunTool(QStringLiteral("gcab"), {QStringLiteral("-c"), QStringLiteral("-z"), archive,
                                                    QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}, source);
        else if (kind == QLatin1String("rar5"))
            made = QFile::copy(kData + QStringLiteral("/libarchive/rar5.rar"), archive = dir.filePath(QStringLiteral("r.rar"))) ? 0 : 1;
        else if (kind == QLatin1String("xz"))
            made = RunTool(QStringLiteral("xz"), {QStringLiteral("-k"), QStringLiteral("sub/b.txt")}, source);
        else {
            const QStringList options = kind == QLatin1String("tar.xz") ? QStringList{QStringLiteral("-J")}
                                        : kind == QLatin1String("tbz2") ? QStringList{QStringLiteral("-j")}
                                        : kind == QLatin1String("tar.zst") ? QStringList{QStringLiteral("--zstd")}
                                        : kind == QLatin1String("cpio") ? QStringList{QStringLiteral("--format"), QStringLiteral("newc")}
                                        : kind == QLatin1String("xar") ? QStringList{QStringLiteral("--format"), QStringLiteral("xar")}
                                                                         : QStringList{QStringLiteral("--format"), QStringLiteral("iso9660")};
            made = RunTool(QStringLiteral("bsdtar"), QStringList{QStringLiteral("-cf"), archive} + options
                                                         + QStringList{QStringLiteral("a.txt"), QStringLiteral("sub")}, source);
        }
        if (kind == QLatin1String("xz"))
            archive = source + QStringLiteral("/sub/b.txt.xz");
        if (made != 0) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL("the archive could not be made; scripts/deps.sh installs the tools");
            QSKIP("the tool that makes this kind is not here");
        }
        const QString expected = dir.filePath(QStringLiteral("reference"));
        QDir().mkpath(expected);
        if (kind == QLatin1String("xz"))
            WriteFile(expected + QStringLiteral("/b.txt"), QByteArray(30000, 'b'));
        else
            Reference(QStringLiteral("bsdtar"), archive, expected);
        const QString written = dir.filePath(QStringLiteral("zarvel"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, QStringLiteral("--include-path"), archive});
        QVERIFY2(run.status == 0, run.out + run.err);
        QCOMPARE(Tree(written), Tree(expected));
    }

    // A 7z or compressed TAR taken whole is read once, by the unpacking: a copy cut short
    // still gives every file before the cut (as bsdtar writes them) and fails; a file of
    // no bytes under such a name is no archive, and a text is none either.
    void newKindsTakenWholeWhenDamaged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("keptBytes"); // -1: a file of no bytes; -2: a text
        QTest::newRow("tar.xz cut in the middle") << "tar.xz" << 60000;
        QTest::newRow("tar.zst cut in the middle") << "tar.zst" << 60000;
        QTest::newRow("tar.gz cut in the middle") << "tar.gz" << 60000;
        QTest::newRow("tar.Z cut in the middle") << "tar.Z" << 60000;
        QTest::newRow("7z of no bytes") << "7z" << -1;
        QTest::newRow("a text named tar.xz") << "tar.xz" << -2;
    }
    void newKindsTakenWholeWhenDamaged()
    {
        QFETCH(QString, kind);
        QFETCH(int, keptBytes);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("made.") + kind);
        if (keptBytes >= 0) {
            // Files that do not compress much, so that the cut falls among them.
            const QString source = dir.filePath(QStringLiteral("src"));
            quint32 seed = 7;
            for (int i = 0; i < 300; ++i) {
                QByteArray bytes;
                for (int j = 0; j < 600; ++j)
                    bytes += char('a' + ((seed = seed * 1103515245u + 12345u) >> 16) % 26);
                WriteFile(source + QStringLiteral("/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), bytes);
            }
            const QHash<QString, QString> options{{QStringLiteral("tar.xz"), QStringLiteral("-J")},
                                                  {QStringLiteral("tar.zst"), QStringLiteral("--zstd")},
                                                  {QStringLiteral("tar.gz"), QStringLiteral("-z")},
                                                  {QStringLiteral("tar.Z"), QStringLiteral("-Z")}};
            const QString option = options.value(kind);
            QCOMPARE(RunTool(QStringLiteral("bsdtar"), {QStringLiteral("-cf"), archive, option, QStringLiteral(".")}, source), 0);
            QVERIFY(QFile::resize(archive, keptBytes));
        } else {
            WriteFile(archive, keptBytes == -1 ? QByteArray() : QByteArray("just a text\n"));
        }
        const QString expected = dir.filePath(QStringLiteral("reference"));
        QDir().mkpath(expected);
        Reference(QStringLiteral("bsdtar"), archive, expected);
        const QString written = dir.filePath(QStringLiteral("zarvel"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, QStringLiteral("--include-path"), archive});
        QVERIFY2(run.status == 1, qPrintable(run.out + run.err));
        // bsdtar leaves the member the cut went through half written; Zarvel leaves it out.
        const QStringList got = Tree(written);
        const QStringList reference = Tree(expected);
        for (const QString &file : got)
            QVERIFY2(reference.contains(file), qPrintable(file));
        QVERIFY2(got.size() + 1 >= reference.size(), qPrintable(QStringLiteral("%1 of %2").arg(got.size()).arg(reference.size())));
        if (keptBytes >= 0)
            QVERIFY2(got.size() >= 10, qPrintable(got.join(QLatin1Char('\n'))));
    }

    // An encrypted ZIP and no password: the job says that a password is needed, and for
    // which file, not unzip's bare exit code.
    void encryptedZipWithoutPassword()
    {
        REQUIRE_TOOL("zip");
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("secret.txt")), "secret\n");
        const QString archive = dir.filePath(QStringLiteral("locked.zip"));
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pw"), archive,
                                                 QStringLiteral("secret.txt")},
                         dir.path()),
                 0);
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), dir.filePath(QStringLiteral("out")), archive});
        QCOMPARE(run.status, 1);
        const QByteArray said = run.out + run.err;
        QVERIFY2(said.contains("secret.txt is encrypted: a password is needed"), said);
        QVERIFY2(!said.contains("Error 5"), said);
    }

    // 7z and RAR members libarchive cannot decrypt: 7zz (7z) and unar (RAR) take them with
    // the password, also a 7z whose names are encrypted too and a ZIP's encrypted link; and
    // without it, with a wrong one, or where none can decrypt, the job says which and why.
    void encryptedNewKinds_data()
    {
        QTest::addColumn<QString>("fixture"); // "7z" made here, or a file of tests/data
        QTest::addColumn<QByteArray>("input"); // the password line; empty: no --password-stdin
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written");
        const QStringList both{QStringLiteral("plain.txt = 706c61696e0a"), QStringLiteral("secret.txt = 7365637265740a")};
        QTest::newRow("7z, the password") << "7z" << QByteArray("key\n") << 0 << QString() << both;
        QTest::newRow("7z, no password") << "7z" << QByteArray() << 1
                                         << "secret.txt is encrypted: a password is needed"
                                         << QStringList{QStringLiteral("plain.txt = 706c61696e0a")};
        QTest::newRow("7z, a wrong password") << "7z" << QByteArray("lock\n") << 1
                                              << "The password is wrong for secret.txt"
                                              << QStringList{QStringLiteral("plain.txt = 706c61696e0a")};
        QTest::newRow("7z, names encrypted, the password") << "7z names" << QByteArray("key\n") << 0 << QString() << both;
        QTest::newRow("7z, names encrypted, no password")
            << "7z names" << QByteArray() << 1 << "locked.7z is encrypted, its names too: a password is needed" << QStringList();
        QTest::newRow("ZIP, a stored link, the password")
            << "zip link" << QByteArray("key\n") << 0 << QString()
            << QStringList{QStringLiteral("lnk -> plain.txt"), QStringLiteral("plain.txt = 706c61696e0a")};
        QTest::newRow("ZIP, a stored link, no password")
            << "zip link" << QByteArray() << 1 << "is encrypted: a password is needed (Enter Password" << QStringList();
        QTest::newRow("RAR 5, not decryptable")
            << "libarchive/rar5-encrypted.rar" << QByteArray("key\n") << 1
            << "rar5-encrypted.rar: this archive's encryption is not supported (encrypted: b.txt, d.txt)"
            << QStringList{QStringLiteral("a.txt = 546869732069732066726f6d20612e747874"),
                           QStringLiteral("c.txt = 546869732069732066726f6d20632e747874")};
    }
    void encryptedNewKinds()
    {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QStringList, written);
        REQUIRE_TOOL("unar");
        QTemporaryDir dir;
        QString archive = kData + QLatin1Char('/') + fixture;
        if (fixture.startsWith(QLatin1String("7z")) || fixture == QLatin1String("zip link")) {
            REQUIRE_TOOL("7zz");
            REQUIRE_TOOL("zip");
            WriteFile(dir.filePath(QStringLiteral("plain.txt")), "plain\n");
            WriteFile(dir.filePath(QStringLiteral("secret.txt")), "secret\n");
            QVERIFY(QFile::link(QStringLiteral("plain.txt"), dir.filePath(QStringLiteral("lnk"))));
        }
        if (fixture == QLatin1String("7z")) {
            archive = dir.filePath(QStringLiteral("locked.7z"));
            QCOMPARE(RunTool(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-bso0"), archive, QStringLiteral("plain.txt")}, dir.path()), 0);
            QCOMPARE(RunTool(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-bso0"), QStringLiteral("-pkey"), archive,
                                                     QStringLiteral("secret.txt")}, dir.path()), 0);
        } else if (fixture == QLatin1String("7z names")) {
            archive = dir.filePath(QStringLiteral("locked.7z"));
            QCOMPARE(RunTool(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-bso0"), QStringLiteral("-pkey"), QStringLiteral("-mhe=on"),
                                                     archive, QStringLiteral("plain.txt"), QStringLiteral("secret.txt")}, dir.path()), 0);
        } else if (fixture == QLatin1String("zip link")) {
            archive = dir.filePath(QStringLiteral("locked.zip"));
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-qy"), QStringLiteral("-P"), QStringLiteral("key"), archive,
                                                     QStringLiteral("plain.txt"), QStringLiteral("lnk")}, dir.path()), 0);
        }
        QStringList arguments{QStringLiteral("--extract-to"), dir.filePath(QStringLiteral("out")), archive};
        if (!input.isEmpty())
            arguments << QStringLiteral("--password-stdin");
        const ZarvelRun run = RunZarvelHeadless(arguments, input);
        const QByteArray said = run.out + run.err;
        QVERIFY2(run.status == status, said);
        if (!message.isEmpty())
            QVERIFY2(said.contains(message.toUtf8()), said);
        QCOMPARE(Tree(dir.filePath(QStringLiteral("out"))), written);
    }

    // A RAR volume set comes out whole, as unar takes it out, whichever way its volumes
    // are named; without its last volume the file that goes on there fails, and says so.
    void rarVolumeSet_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("naming"); // "part": as stored; "r00": x.rar, x.r00 ...
        QTest::addColumn<bool>("whole");
        QTest::newRow("part1, part2 ...") << "rar4-set" << "part" << true;
        QTest::newRow(".rar, .r00 ...") << "rar4-set" << "r00" << true;
        QTest::newRow("the last volume missing") << "rar4-set" << "part" << false;
        // unar cannot read this one: libarchive alone takes it out, volume after volume.
        QTest::newRow("RAR 5, solid") << "rar5-solid-set" << "part" << true;
    }
    void rarVolumeSet()
    {
        QFETCH(QString, set);
        QFETCH(QString, naming);
        QFETCH(bool, whole);
        REQUIRE_TOOL("unar");
        QTemporaryDir dir;
        const QDir stored(kData + QStringLiteral("/libarchive/volumes"));
        const QStringList volumes = stored.entryList({set + QStringLiteral(".part*.rar")}, QDir::Files, QDir::Name);
        QVERIFY(volumes.size() > 3);
        QStringList names;
        for (int i = 0; i < volumes.size(); ++i) {
            names << (naming == QLatin1String("part") ? volumes.at(i)
                      : i == 0                        ? QStringLiteral("x.rar")
                                                      : QStringLiteral("x.r%1").arg(i - 1, 2, 10, QLatin1Char('0')));
            QVERIFY(QFile::copy(stored.filePath(volumes.at(i)), dir.filePath(names.last())));
        }
        const QString expected = dir.filePath(QStringLiteral("reference"));
        QDir().mkpath(expected);
        if (set == QLatin1String("rar4-set")) {
            Reference(QStringLiteral("unar"), dir.filePath(names.first()), expected);
            QCOMPARE(Tree(expected).size(), 2);
        } else {
            // The sizes libarchive's own test of this set expects.
            const QList<QPair<const char *, int>> files{{"cebula.txt", 814}, {"elf-Linux-ARMv7-ls", 90808}, {"test.bin", 1200},
                                                        {"test1.bin", 4096}, {"test2.bin", 4096}, {"test3.bin", 4096},
                                                        {"test4.bin", 4096}, {"test5.bin", 4096}, {"test6.bin", 4096}};
            const QString written = dir.filePath(QStringLiteral("zarvel"));
            const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, dir.filePath(names.first())});
            QVERIFY2(run.status == 0, run.out + run.err);
            QStringList sizes;
            QStringList wanted;
            for (const auto &file : files) {
                wanted << QStringLiteral("%1 %2").arg(QLatin1String(file.first)).arg(file.second);
                sizes << QStringLiteral("%1 %2").arg(QLatin1String(file.first)).arg(QFileInfo(written + QLatin1Char('/') + QLatin1String(file.first)).size());
            }
            QCOMPARE(sizes, wanted);
            return;
        }
        if (!whole)
            QVERIFY(QFile::remove(dir.filePath(names.last())));
        const QString written = dir.filePath(QStringLiteral("zarvel"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, dir.filePath(names.first())});
        if (whole) {
            QVERIFY2(run.status == 0, run.out + run.err);
            QCOMPARE(Tree(written), Tree(expected));
        } else {
            QCOMPARE(run.status, 1);
            QVERIFY2((run.out + run.err).contains("The volume set is incomplete"), run.out + run.err);
        }
    }

    // Data that do not come out whole are never placed, whichever tool wrote them and however
    // it ended: a file the archive is cut in, data whose CRC or checksum fails, and a TAR
    // whose compression libarchive refuses, which unar would write as one file.
    void damageNeverPlaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("arguments"); // after the archive
        QTest::addColumn<QString>("absent");        // what must not stand in the destination
        QTest::addColumn<QStringList>("told");      // in the message
        const QStringList paths{QStringLiteral("--include-path")};
        const QStringList cutTold{QStringLiteral("docs/sub/big.bin"), QStringLiteral("the archive ends before its data")};
        QTest::newRow("ARJ cut in a file's data") << "arj cut" << paths << "docs/sub/big.bin" << cutTold;
        QTest::newRow("ARJ cut, the file named without its folders")
            << "arj cut" << QStringList{QStringLiteral("docs/sub/big.bin")} << "big.bin" << cutTold;
        QTest::newRow("ZIP stored entry with a damaged byte")
            << "zip damaged" << paths << "docs/c.txt" << QStringList{QStringLiteral("docs/c.txt"), QStringLiteral("CRC")};
        QTest::newRow("RAR 4 stored member with a damaged byte")
            << "rar4 damaged" << paths << "a.txt" << QStringList{QStringLiteral("a.txt"), QStringLiteral("CRC")};
        QTest::newRow("CAB whose data fail their checksum")
            << "cab damaged" << paths << "f2.txt" << QStringList{QStringLiteral("f2.txt"), QStringLiteral("Checksum")};
        QTest::newRow("tar.xz whose index is damaged") << "tar.xz damaged" << paths << "made.tar" << QStringList();
        // libarchive does not check a GZIP trailer; gzip does, and so does the job.
        QTest::newRow("GZIP file whose CRC fails")
            << "gz damaged" << paths << "made.txt" << QStringList{QStringLiteral("made.txt"), QStringLiteral("CRC")};
        // libarchive refuses the whole archive; what unar then reads may not be all it held.
        QTest::newRow("xar whose table of contents fails its check")
            << "xar damaged" << paths << QString() << QStringList{QStringLiteral("cannot be told")};
    }
    void damageNeverPlaced()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QString, absent);
        QFETCH(QStringList, told);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src"));
        QByteArray noise(300000, '\0');
        quint32 seed = 11;
        for (char &c : noise)
            c = char((seed = seed * 1103515245u + 12345u) >> 24);
        QString archive;
        // Flips one bit of the byte at `at` (from the end when negative) of the archive.
        const auto flip = [&archive](qint64 at) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 where = at < 0 ? file.size() + at : at;
            QVERIFY(file.seek(where));
            char c = 0;
            QVERIFY(file.getChar(&c));
            QVERIFY(file.seek(where));
            QVERIFY(file.putChar(char(c ^ 0x20)));
        };
        if (kind == QLatin1String("arj cut")) {
            REQUIRE_TOOL("arj");
            WriteFile(source + QStringLiteral("/notes/a.txt"), "alpha\n");
            // Text, which arj packs: it writes what it decoded before the cut and leaves it.
            QByteArray text;
            for (int line = 0; line < 40000; ++line)
                text += QByteArray("line ") + QByteArray::number(line) + ' ' + QByteArray::number(quint32(noise.mid(line * 4, 4).toHex().toUInt(nullptr, 16)), 16) + '\n';
            WriteFile(source + QStringLiteral("/docs/sub/big.bin"), text);
            archive = dir.filePath(QStringLiteral("made.arj"));
            QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                     archive, QStringLiteral("*")},
                             source),
                     0);
            QVERIFY(QFile::resize(archive, QFileInfo(archive).size() / 2));
        } else if (kind == QLatin1String("zip damaged")) {
            REQUIRE_TOOL("zip");
            WriteFile(source + QStringLiteral("/docs/c.txt"), QByteArray(4000, 'c'));
            WriteFile(source + QStringLiteral("/z.txt"), "last\n");
            archive = dir.filePath(QStringLiteral("made.zip"));
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("-r"), archive,
                                                     QStringLiteral("docs"), QStringLiteral("z.txt")},
                             source),
                     0);
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadOnly));
            flip(file.readAll().indexOf(QByteArray(100, 'c')) + 50);
        } else if (kind == QLatin1String("rar4 damaged")) {
            // a.txt is stored: "This is from a.txt" from offset 0x3E.
            archive = dir.filePath(QStringLiteral("made.rar"));
            QVERIFY(QFile::copy(kData + QStringLiteral("/libarchive/rar4-encrypted.rar"), archive));
            QVERIFY(QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner));
            flip(0x40);
        } else if (kind == QLatin1String("cab damaged")) {
            REQUIRE_TOOL("gcab");
            WriteFile(source + QStringLiteral("/f1.txt"), QByteArray(3000, '1'));
            WriteFile(source + QStringLiteral("/f2.txt"), QByteArray(3000, '2'));
            archive = dir.filePath(QStringLiteral("made.cab"));
            QCOMPARE(RunTool(QStringLiteral("gcab"), {QStringLiteral("-c"), archive, QStringLiteral("f1.txt"),
                                                      QStringLiteral("f2.txt")},
                             source),
                     0);
            flip(-100);
        } else if (kind == QLatin1String("gz damaged")) {
            WriteFile(source + QStringLiteral("/made.txt"), noise.toHex());
            QCOMPARE(RunTool(QStringLiteral("gzip"), {QStringLiteral("-k"), QStringLiteral("made.txt")}, source), 0);
            archive = dir.filePath(QStringLiteral("made.txt.gz"));
            QVERIFY(QFile::rename(source + QStringLiteral("/made.txt.gz"), archive));
            // The trailer: the CRC-32 of the data, then their length.
            flip(-8);
        } else if (kind == QLatin1String("xar damaged")) {
            for (int i = 0; i < 6; ++i)
                WriteFile(source + QStringLiteral("/x/g%1.txt").arg(i), QByteArray::number(i));
            archive = dir.filePath(QStringLiteral("made.xar"));
            QCOMPARE(RunTool(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("xar"), QStringLiteral("-cf"),
                                                        archive, QStringLiteral("x")},
                             source),
                     0);
            // The header: its size (u16, big-endian) at 4, the packed table's size (u64) at 8.
            // The table's checksum opens the heap that follows the table.
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(16);
            const qint64 heap = qFromBigEndian<quint16>(head.constData() + 4) + qint64(qFromBigEndian<quint64>(head.constData() + 8));
            file.close();
            flip(heap + 3);
        } else {
            for (int i = 0; i < 4; ++i)
                WriteFile(source + QStringLiteral("/m/f%1.bin").arg(i), noise.mid(i * 3000, 3000));
            archive = dir.filePath(QStringLiteral("made.tar.xz"));
            QCOMPARE(RunTool(QStringLiteral("bsdtar"), {QStringLiteral("-cJf"), archive, QStringLiteral("m")}, source), 0);
            // The xz index stands just before the 12-byte stream footer.
            flip(-16);
        }
        const QString written = dir.filePath(QStringLiteral("out"));
        const ZarvelRun run =
            RunZarvelHeadless(QStringList{QStringLiteral("--extract-to"), written, archive} + arguments);
        const QByteArray said = run.out + run.err;
        QVERIFY2(run.status == 1, said);
        if (!absent.isEmpty())
            QVERIFY2(!QFileInfo::exists(written + QLatin1Char('/') + absent), qPrintable(Tree(written).join(QLatin1Char('\n'))));
        for (const QString &text : told)
            QVERIFY2(said.contains(text.toUtf8()), said);
    }

    // A name in a code page with an Info-ZIP Unicode path field is found and taken out by the
    // field's UTF-8 name, as unzip and bsdtar name the entry.
    void zipUnicodePathField()
    {
        REQUIRE_TOOL("python3");
        REQUIRE_TOOL("bsdtar");
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("cyrillic.zip"));
        const QString name = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt");
        // The name field in code page 866, the field with the name in UTF-8; made on DOS.
        const QString script = QStringLiteral(R"(
import struct, sys, zlib
plain = sys.argv[2].encode('cp866'); utf = sys.argv[2].encode(); data = b'hello\n'; crc = zlib.crc32(data)
extra = struct.pack('<HHBI', 0x7075, 5 + len(utf), 1, zlib.crc32(plain)) + utf
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0x21, crc, len(data), len(data), len(plain), len(extra)) + plain + extra + data
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0x21, crc, len(data), len(data), len(plain), len(extra), 0, 0, 0, 0, 0) + plain + extra
open(sys.argv[1], 'wb').write(local + central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local), 0))
)");
        QCOMPARE(RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive, name}, dir.path()), 0);
        const ZarvelRun found = RunZarvelHeadless({QStringLiteral("--find"), QStringLiteral("*"), archive});
        QVERIFY2(found.out.endsWith("\t" + name.toUtf8() + "\n"), found.out + found.err);
        const QString expected = dir.filePath(QStringLiteral("reference"));
        QDir().mkpath(expected);
        Reference(QStringLiteral("bsdtar"), archive, expected);
        const QString written = dir.filePath(QStringLiteral("zarvel"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, archive, name});
        QVERIFY2(run.status == 0, run.out + run.err);
        QCOMPARE(Tree(expected), QStringList{name + QStringLiteral(" = 68656c6c6f0a")});
        QCOMPARE(Tree(written), Tree(expected));
    }

    // An lzip file of two members whose first holds 64 KiB and ends a few bytes past a 64 KiB
    // read of the file: libarchive (3.6) gives its data a byte short. The job comes out whole
    // or fails; it never places the short file as done.
    void lzipMemberEndingPastARead()
    {
        REQUIRE_TOOL("lzip");
        REQUIRE_TOOL("python3");
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("two.lz"));
        const QString script = QStringLiteral(
            "import random,subprocess,sys\n"
            "random.seed(5)\n"
            "data=bytes(920)+bytes(random.getrandbits(8) for _ in range(65536))[920:]\n"
            "lz=lambda b: subprocess.run(['lzip','-c','-0'],input=b,capture_output=True,check=True).stdout\n"
            "first=lz(data)\n"
            "open(sys.argv[1],'wb').write(first+lz(b'x'))\n"
            "open(sys.argv[2],'wb').write(data+b'x')\n"
            "sys.exit(0 if len(first)==65562 else 3)\n");
        const int made = RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive, dir.filePath(QStringLiteral("plain"))}, dir.path());
        if (made == 3)
            QSKIP("this lzip packs the first member to another size: the case is not made");
        QCOMPARE(made, 0);
        const QString written = dir.filePath(QStringLiteral("out"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, archive});
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QFile out(written + QStringLiteral("/two"));
        if (run.status == 0) {
            QVERIFY2(out.open(QIODevice::ReadOnly), run.out + run.err);
            QVERIFY2(out.readAll() == plain.readAll(), qPrintable(QStringLiteral("%1 bytes written").arg(out.size())));
        } else {
            QCOMPARE(run.status, 1);
            QVERIFY2(!out.exists(), qPrintable(QStringLiteral("%1 bytes left").arg(out.size())));
            QVERIFY2((run.out + run.err).contains("65537"), run.out + run.err);
        }
    }

    // A solid 7z whose data are damaged in its last file: libarchive stops at the first file,
    // and nothing was listed before. The entries it never met are still taken out by 7zz, as
    // 7zz itself writes them; the damaged one is named and not placed, and the job fails.
    void entriesAfterDamageNotForgotten()
    {
        REQUIRE_TOOL("7zz");
        QTemporaryDir dir;
        const QString archive = kData + QStringLiteral("/unpack/7z-damaged-solid.7z");
        const QString expected = dir.filePath(QStringLiteral("reference"));
        RunTool(QStringLiteral("7zz"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + expected, archive}, dir.path());
        QStringList whole = Tree(expected);
        whole.removeIf([](const QString &line) { return line.startsWith(QLatin1String("setup.py")); });
        QCOMPARE(whole.size(), 3); // scripts/, scripts/py7zr and setup.cfg
        const QString written = dir.filePath(QStringLiteral("zarvel"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, QStringLiteral("--include-path"), archive});
        QCOMPARE(run.status, 1);
        QVERIFY2((run.out + run.err).contains("setup.py"), run.out + run.err);
        QCOMPARE(Tree(written), whole);
    }

    // unzip cuts a path longer than the system takes and warns (exit 1): the program's
    // unpacking writes it whole, one level at a time, as bsdtar does.
    void pathUnzipCuts()
    {
        REQUIRE_TOOL("python3");
        REQUIRE_TOOL("bsdtar");
        QTemporaryDir dir;
        // QTemporaryDir cannot remove so long a path; rm walks it, however the test ends.
        struct Remove {
            QString path;
            ~Remove() { RunTool(QStringLiteral("rm"), {QStringLiteral("-rf"), path}, QStringLiteral("/")); }
        } remove{dir.path()};
        const QString archive = dir.filePath(QStringLiteral("long.zip"));
        const QString script = QStringLiteral(
            "import sys,zipfile\n"
            "z=zipfile.ZipFile(sys.argv[1],'w')\n"
            "z.writestr('/'.join(['d'*200]*20)+'/'+'f'*200+'.txt','deep')\n"
            "z.writestr('a.txt','plain\\n')\n"
            "z.close()\n");
        QCOMPARE(RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive}, dir.path()), 0);
        const QString expected = dir.filePath(QStringLiteral("reference"));
        QDir().mkpath(expected);
        Reference(QStringLiteral("bsdtar"), archive, expected);
        const QString written = dir.filePath(QStringLiteral("out"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, QStringLiteral("--include-path"), archive});
        QVERIFY2(run.status == 0, run.out + run.err);
        // The path is longer than one call takes: find walks it level by level.
        const auto files = [](const QString &top) {
            QByteArray listed;
            RunTool(QStringLiteral("find"), {QStringLiteral("."), QStringLiteral("-type"), QStringLiteral("f"),
                                             QStringLiteral("-printf"), QStringLiteral("%d %f %s\n")},
                    top, &listed);
            QList<QByteArray> lines = listed.split('\n');
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        QCOMPARE(files(expected).size(), 3); // both files, and the empty end of the last line
        QCOMPARE(files(written), files(expected));
    }

    // Naming every row of a TAR writes those rows only: its empty members have no row.
    void everyRowNamed()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src"));
        WriteFile(source + QStringLiteral("/data.txt"), "data\n");
        WriteFile(source + QStringLiteral("/empty.txt"), QByteArray());
        const QString archive = dir.filePath(QStringLiteral("two.tar"));
        QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("-cf"), archive, QStringLiteral("data.txt"),
                                                 QStringLiteral("empty.txt")},
                         source),
                 0);
        const QString written = dir.filePath(QStringLiteral("out"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), written, archive, QStringLiteral("data.txt")});
        QVERIFY2(run.status == 0, run.out + run.err);
        QCOMPARE(Tree(written), QStringList{QStringLiteral("data.txt = 646174610a")});
    }
};

QTEST_GUILESS_MAIN(TestAgainstReference)
#include "tst_againstreference.moc"
