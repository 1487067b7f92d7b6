// Names made to turn a job against its user, tried through the headless commands with the
// real arj, unzip and mscompress: a line break in a name never becomes an arj switch, an
// archive's name is never a pattern, a password's bytes reach arj as they were given, a
// link planted at a restored name is never followed, and a wrong archive makes no folder.

#include "tools.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every name below `dir`, folders included, "/" between the levels.
QStringList Names(const QString &dir)
{
    QStringList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(dir).relativeFilePath(it.next());
    names.sort();
    return names;
}

bool IsLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}
} // namespace

class TestCraftedNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFileInfo(ZARVEL_BIN_DIR "/zarvel32").isExecutable());
        REQUIRE_TOOL("arj");
        REQUIRE_TOOL("zip");
        REQUIRE_TOOL("mscompress");
    }

    // A source file named "x<LF>-d" would be the name "x" and then the switch "-d", which
    // makes arj delete what it added; one named "a*" would be a pattern that takes a.txt
    // too: refused, named, and nothing is archived or deleted.
    void addToRefusesLineBreaks_data()
    {
        QTest::addColumn<QString>("crafted");
        QTest::addColumn<QByteArray>("said");
        const QByteArray control("control character");
        QTest::newRow("line break and a switch") << QStringLiteral("x\n-d") << control;
        QTest::newRow("carriage return") << QStringLiteral("y\r-d") << control;
        QTest::newRow("escape byte") << QStringLiteral("z\x1b[2J") << control;
        QTest::newRow("star") << QStringLiteral("a*") << QByteArray("pattern");
        QTest::newRow("question mark") << QStringLiteral("?.txt") << QByteArray("pattern");
    }
    void addToRefusesLineBreaks()
    {
        QFETCH(QString, crafted);
        QFETCH(QByteArray, said);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        // Some files of the folder, not all: arj gets their names, not a pattern.
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), crafted})
            WriteFile(src + QLatin1Char('/') + name, name.toUtf8());
        const QString archive = dir.filePath(QStringLiteral("out.arj"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--add-to"), archive, src + QStringLiteral("/a.txt"),
                                src + QStringLiteral("/b.txt"), src + QLatin1Char('/') + crafted});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(said), run.err.constData());
        QVERIFY(!QFileInfo::exists(archive));
        QStringList all{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), crafted};
        all.sort();
        QCOMPARE(Names(src), all);
    }

    // The archive's path is a line of arj's command file: "base.arj<LF>-ht..<LF>keep.arj"
    // would make arj work on "base.arj" with its target folder moved up and out. arj reads
    // "*" and "?" in an archive's name as a pattern: "a*.arj" would take "ab.arj" too.
    void extractToRefusesArjPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("line breaks and a switch") << QStringLiteral("base.arj\n-ht..\nkeep.arj")
                                                  << QByteArray("control character");
        QTest::newRow("star") << QStringLiteral("a*.arj") << QByteArray("pattern");
        QTest::newRow("question mark") << QStringLiteral("a?.arj") << QByteArray("pattern");
    }
    void extractToRefusesArjPaths()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, said);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("in/readme.txt")), "inside\n");
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("../base.arj"),
                                                 QStringLiteral("readme.txt")},
                         dir.filePath(QStringLiteral("in"))),
                 0);
        for (const QString &copy : {QStringLiteral("keep.arj"), QStringLiteral("ab.arj"), name})
            QVERIFY(QFile::copy(dir.filePath(QStringLiteral("base.arj")), dir.filePath(copy)));
        const QString out = dir.filePath(QStringLiteral("out/inner"));
        QVERIFY(QDir().mkpath(out));
        const QStringList before = Names(dir.path());
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), out, dir.filePath(name)});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(said), run.err.constData());
        QCOMPARE(Names(dir.path()), before);
    }

    // unzip reads wildcards in an archive's name and tries ".zip" after it: "a*.zip" would
    // also unpack "ab.zip" beside it.
    void extractToZipNameIsNoPattern_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("star") << QStringLiteral("a*.zip");
        QTest::newRow("brackets") << QStringLiteral("[a]b.zip");
        QTest::newRow("backslash") << QStringLiteral("a\\b.zip");
    }
    void extractToZipNameIsNoPattern()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("one.txt")), "one\n");
        WriteFile(dir.filePath(QStringLiteral("other.txt")), "other\n");
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), name, QStringLiteral("one.txt")}, dir.path()), 0);
        // What the name would also match, or become with "\" read as a folder.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")));
        for (const QString &decoy : {QStringLiteral("ab.zip"), QStringLiteral("a/b.zip")})
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), decoy, QStringLiteral("other.txt")},
                             dir.path()),
                     0);
        const QString out = dir.filePath(QStringLiteral("out"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), out, dir.filePath(name)});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(Names(out), QStringList{QStringLiteral("one.txt")});
    }

    // An ENTRY is one stored name whatever characters it holds: "*" and "*.*" stored as
    // names (which pkunzip reads as "every entry" on its command line) and names unzip
    // would read as patterns each take that one entry, on the ZIP road and the ARJ road,
    // and the user's own a.txt stays.
    void extractToEntryIsOneName_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("entry");
        QTest::newRow("ZIP, star") << "w.zip" << QStringLiteral("*");
        QTest::newRow("ZIP, star dot star") << "w.zip" << QStringLiteral("*.*");
        QTest::newRow("ZIP, brackets") << "w.zip" << QStringLiteral("[ab].txt");
        QTest::newRow("ZIP, question mark") << "w.zip" << QStringLiteral("q?.txt");
        QTest::newRow("ARJ, star") << "w.arj" << QStringLiteral("*");
        QTest::newRow("ARJ, star dot star") << "w.arj" << QStringLiteral("*.*");
    }
    void extractToEntryIsOneName()
    {
        QFETCH(QString, archive);
        QFETCH(QString, entry);
        QTemporaryDir dir;
        const QString path = dir.filePath(archive);
        if (archive.endsWith(QLatin1String(".zip"))) {
            QCOMPARE(RunTool(QStringLiteral("python3"),
                             {QStringLiteral("-c"), QStringLiteral("import zipfile,sys\n"
                                                                   "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                                                   "for n in ['*','*.*','a.txt','[ab].txt','q?.txt',\n"
                                                                   "          'b.txt','qx.txt','-x.txt']:\n"
                                                                   "    z.writestr(n,'data of '+n)\n"
                                                                   "z.close()\n"),
                              path},
                             dir.path()),
                     0);
        } else {
            // arj reads "*" as a pattern when adding: X and Y.Y are stored, then renamed in
            // their headers (the header's CRC made anew).
            for (const char *name : {"X", "Y.Y", "a.txt", "b.txt"}) {
                const QString stored = QString::fromLatin1(name) == QLatin1String("X") ? QStringLiteral("*")
                                       : QString::fromLatin1(name) == QLatin1String("Y.Y") ? QStringLiteral("*.*")
                                                                                          : QString::fromLatin1(name);
                WriteFile(dir.filePath(QStringLiteral("src/") + QLatin1String(name)), "data of " + stored.toUtf8());
            }
            QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"), path,
                                                     QStringLiteral("X"), QStringLiteral("Y.Y"), QStringLiteral("a.txt"),
                                                     QStringLiteral("b.txt")},
                             dir.filePath(QStringLiteral("src"))),
                     0);
            QCOMPARE(RunTool(QStringLiteral("python3"),
                             {QStringLiteral("-c"),
                              QStringLiteral("import struct,sys,zlib\n"
                                             "d=bytearray(open(sys.argv[1],'rb').read())\n"
                                             "p,main=0,True\n"
                                             "while struct.unpack_from('<H',d,p+2)[0]:\n"
                                             "    size=struct.unpack_from('<H',d,p+2)[0]\n"
                                             "    h=p+4\n"
                                             "    at=h+d[h]\n"
                                             "    end=d.index(0,at)\n"
                                             "    new={b'X':b'*',b'Y.Y':b'*.*'}.get(bytes(d[at:end]))\n"
                                             "    if new and not main: d[at:end]=new\n"
                                             "    struct.pack_into('<I',d,h+size,zlib.crc32(bytes(d[h:h+size])))\n"
                                             "    packed=0 if main else struct.unpack_from('<I',d,h+12)[0]\n"
                                             "    p,main=h+size+6+packed,False\n"
                                             "open(sys.argv[1],'wb').write(d)\n"),
                              path},
                             dir.path()),
                     0);
        }
        const QString out = dir.filePath(QStringLiteral("o"));
        WriteFile(out + QStringLiteral("/a.txt"), "the user's own");
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), out, path, entry});
        QVERIFY2(run.status == 0, run.err.constData());
        QStringList expected{QStringLiteral("a.txt"), entry};
        expected.sort();
        QCOMPARE(Names(out), expected);
        QCOMPARE(Read(out + QLatin1Char('/') + entry), QByteArray("data of ") + entry.toUtf8());
        QCOMPARE(Read(out + QStringLiteral("/a.txt")), QByteArray("the user's own"));
    }

    // A stored name holding a line break cannot be one line of unzip's name list (it would
    // select "x" and "y.txt"): the entry is taken out in the program, by its whole name.
    void zipEntryWithLineBreak()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("names.zip"));
        QCOMPARE(RunTool(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QStringLiteral("import zipfile,sys\n"
                                                               "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                                               "z.writestr('x\\ny.txt','crafted')\n"
                                                               "z.writestr('y.txt','other')\n"
                                                               "z.writestr('x','x')\n"
                                                               "z.close()\n"),
                          archive},
                         dir.path()),
                 0);
        const QString out = dir.filePath(QStringLiteral("out"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), out, archive, QStringLiteral("x\ny.txt")});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(Names(out), QStringList{QStringLiteral("x\ny.txt")});
        QCOMPARE(Read(out + QStringLiteral("/x\ny.txt")), QByteArray("crafted"));
    }

    // The password's bytes as given reach arj unchanged, also bytes that are no UTF-8.
    void passwordBytesReachArj()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("src/secret.txt")), "secret\n");
        const QString archive = dir.filePath(QStringLiteral("locked.arj"));
        const QByteArray password = "p\xe9ss w\xf6rd";
        ZarvelRun run = RunZarvelHeadless({QStringLiteral("--add-to"), archive, QStringLiteral("--password-stdin"),
                          dir.filePath(QStringLiteral("src/secret.txt"))},
                         password + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        // arj itself, given the same bytes, opens it.
        const QString check = QStringLiteral("cd \"$1\" && arj t locked.arj \"-g$(printf 'p\\351ss w\\366rd')\"");
        QCOMPARE(RunTool(QStringLiteral("sh"), {QStringLiteral("-c"), check, QStringLiteral("sh"), dir.path()}, dir.path()),
                 0);
        const QString out = dir.filePath(QStringLiteral("out"));
        run = RunZarvelHeadless({QStringLiteral("--extract-to"), out, archive, QStringLiteral("--password-stdin")}, password + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(Read(out + QStringLiteral("/secret.txt")), QByteArray("secret\n"));
        run = RunZarvelHeadless({QStringLiteral("--extract-to"), dir.filePath(QStringLiteral("wrong")), archive,
                      QStringLiteral("--password-stdin")},
                     "p\xc3\xa9ss w\xc3\xb6rd\n");
        QCOMPARE(run.status, 1);
        QCOMPARE(Read(dir.filePath(QStringLiteral("wrong/secret.txt"))), QByteArray());

        // An encrypted ZIP, taken out in the program, gets the same bytes.
        const QString zip = QStringLiteral("cd \"$1\"/src && zip -q -P \"$(printf 'p\\351ss w\\366rd')\" ../locked.zip secret.txt");
        QCOMPARE(RunTool(QStringLiteral("sh"), {QStringLiteral("-c"), zip, QStringLiteral("sh"), dir.path()}, dir.path()), 0);
        run = RunZarvelHeadless({QStringLiteral("--extract-to"), dir.filePath(QStringLiteral("zout")),
                      dir.filePath(QStringLiteral("locked.zip")), QStringLiteral("--password-stdin")},
                     password + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(Read(dir.filePath(QStringLiteral("zout/secret.txt"))), QByteArray("secret\n"));
    }

    // A dangling link planted at the restored name of an expand-format file: neither the
    // check that the name can be made nor the writing follows it.
    void expandNeverFollowsAPlantedLink()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("notes.txt")), QByteArray("restored text\n").repeated(50));
        QCOMPARE(RunTool(QStringLiteral("mscompress"), {QStringLiteral("notes.txt")}, dir.path()), 0);
        // "notes.tx_" with the missing letter in its header (offset 9) is restored as "notes.txt".
        QByteArray bytes = Read(dir.filePath(QStringLiteral("notes.txt_")));
        QVERIFY(bytes.startsWith("SZDD"));
        bytes[9] = 't';
        const QString packed = dir.filePath(QStringLiteral("notes.tx_"));
        WriteFile(packed, bytes);
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString outside = dir.filePath(QStringLiteral("outside.txt"));
        QVERIFY(QFile::link(outside, out + QStringLiteral("/notes.txt")));
        RunZarvelHeadless({QStringLiteral("--extract-to"), out, packed});
        QVERIFY(!QFileInfo::exists(outside));
        // The link is left alone or replaced by the restored file, never written through.
        const QString target = out + QStringLiteral("/notes.txt");
        QVERIFY(IsLink(target) || Read(target) == Read(dir.filePath(QStringLiteral("notes.txt"))));
    }

    // The destination is made only for an archive that can be read.
    void noDestinationForAMissingArchive_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::newRow("missing ZIP") << QStringLiteral("missing.zip");
        QTest::newRow("missing expand file") << QStringLiteral("missing.tx_");
        QTest::newRow("not an archive") << QStringLiteral("plain.zip");
    }
    void noDestinationForAMissingArchive()
    {
        QFETCH(QString, archive);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("plain.zip")), "no archive at all\n");
        const QString out = dir.filePath(QStringLiteral("new/out"));
        const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--extract-to"), out, dir.filePath(archive)});
        QCOMPARE(run.status, 1);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
    }
};

QTEST_GUILESS_MAIN(TestCraftedNames)
#include "tst_craftednames.moc"
