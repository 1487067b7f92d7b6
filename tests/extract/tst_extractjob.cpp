// The extraction job with the real arj and unzip: selected rows and whole archives, the
// folder options, passwords, volumes, selections larger than one arj run or one unzip name
// list should take, ZIP names that unzip would read as wildcards, hostile archives and Cancel.

#include "extract/entrypaths.h"
#include "extract/extractjob.h"
#include "extractfixture.h"
#include "testjobhost.h"
#include "jobs/jobfolder.h"
#include "jobs/jobrunner.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QElapsedTimer>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <QRandomGenerator>

namespace {
// The same size and seed always give the same bytes. arjVolumeSets depends on this: it rebuilds
// its originals on every row but makes the volume set only once.
QByteArray Noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// QDir::tempPath follows TMPDIR, which the test object points at ownTemp. The names looked at are
// this test's own, hidden ones and folders included.
QStringList TempJobFiles()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("~CV*"), QStringLiteral("~zvjob*")},
                                            QDir::Files | QDir::Dirs | QDir::Hidden);
}

// A ZIP of (name, content) pairs; a content starting with "-> " makes a symbolic link.
QString LinkZip(const QString &path, const QList<QPair<QString, QString>> &entries)
{
    // Each name and content is put between double quotes in the Python text without escaping.
    // Entries must not hold a double quote or a backslash.
    QString script = QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n");
    for (const auto &[name, content] : entries) {
        // "-> x" makes a Unix link to x: create_system 3 marks a Unix entry, and the mode 0o120777
        // in the top 16 bits of external_attr is a link's. The link target is written as the
        // entry's data.
        if (content.startsWith(QLatin1String("-> ")))
            script += QStringLiteral("i=zipfile.ZipInfo(%1);i.create_system=3;i.external_attr=(0o120777<<16);z.writestr(i,%2)\n")
                          .arg(QLatin1Char('"') + name + QLatin1Char('"'), QLatin1Char('"') + content.mid(3) + QLatin1Char('"'));
        else
            script += QStringLiteral("z.writestr(%1,%2)\n").arg(QLatin1Char('"') + name + QLatin1Char('"'),
                                                                 QLatin1Char('"') + content + QLatin1Char('"'));
    }
    script += QStringLiteral("z.close()\n");
    // An empty string means python3 failed. Callers check for that before using the archive.
    return RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, path}, QDir::tempPath()) == 0 ? path
                                                                                                     : QString();
}


using Tree = QMap<QString, QByteArray>;
} // namespace

class ExtractJobTest : public QObject {
    Q_OBJECT
private:
    // A temporary folder of this test's own: what is left there is this test's doing alone.
    QTemporaryDir ownTemp{QDir::tempPath() + QStringLiteral("/zarvel-extract-XXXXXX")};
    // Members are built in the order they are declared. TMPDIR therefore points at ownTemp before
    // fixture, host and work are made, and work, made with no template, lands inside ownTemp too.
    bool tempSet = qputenv("TMPDIR", ownTemp.path().toLocal8Bit());
    ExtractFixture fixture;
    // host is declared after fixture, which it needs for its arj folder.
    // onlyTheRoadsThatNeedThemAskForArjOrPkunzip builds a second host with a folder that cannot be
    // made.
    TestJobHost host{fixture.ArjDir()};
    // This is kept across slots. Every slot that sets it clears it right after its Run, or later
    // slots would send that password to archives that have none.
    QString password;     // the password the jobs get
    QTemporaryDir work;
    QString arjArchive;   // a.txt, sub/b.txt, sub/deep/c.txt
    QString zipArchive;   // names unzip reads as wildcards, blanks, folders
    // Kept after each Run so a slot can check how the listing was read, e.g. ZipListed on the ZIP
    // road.
    std::shared_ptr<const Listing> listed; // the listing of the last Run

    // The folder is emptied and made again, and returned with a trailing slash. Dest("pw") gives
    // work/out-pw/. Callers add names to it directly and pass chopped(1) to Tree.
    QString Dest(const QString &name)
    {
        const QString dir = work.path() + QStringLiteral("/out-") + name;
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        return dir + QLatin1Char('/');
    }

    // The archive is listed again on every call. With `whole` set, the rows stay empty; otherwise
    // they are the listing's rows for the given stored names.
    ExtractOutcome Run(const QString &archive, const QStringList &names, bool whole, const QString &dest,
                       bool includePath = false, bool recurse = false)
    {
        listed = ExtractFixture::List(archive);
        ExtractOptions options;
        options.archivePath = archive;
        options.listing = listed;
        options.wholeArchive = whole;
        options.rows = whole ? QList<int>() : ExtractFixture::RowsOf(*listed, names);
        options.rowCount = listed->EntryCount;
        options.includePath = includePath;
        options.recurse = recurse;
        options.destination = dest;
        options.password = password.toUtf8();
        return ExtractJob(options, host.Context());
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("arj");
        REQUIRE_TOOL("unzip");
        REQUIRE_TOOL("zip");
        const QString src = work.path() + QStringLiteral("/src");
        WriteFile(src + QStringLiteral("/a.txt"), "alpha\n");
        WriteFile(src + QStringLiteral("/sub/b.txt"), "bravo\n");
        WriteFile(src + QStringLiteral("/sub/deep/c.txt"), Noise(5000, 3));
        arjArchive = work.path() + QStringLiteral("/tree.arj");
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                 QStringLiteral("-+"), arjArchive, QStringLiteral("*")},
                         src),
                 0);

        const QString zsrc = work.path() + QStringLiteral("/zsrc");
        // Names unzip would read as patterns (brackets, star, question mark), a long name with
        // blanks, the same name in two folders, and a larger binary file two levels down.
        WriteFile(zsrc + QStringLiteral("/A rather long file name with blanks.text"), "long\n");
        WriteFile(zsrc + QStringLiteral("/x[1].txt"), "bracket\n");
        // x1.txt is what x[1].txt matches as a pattern. If that name were passed as a pattern,
        // both files would come out.
        WriteFile(zsrc + QStringLiteral("/x1.txt"), "plain\n");
        WriteFile(zsrc + QStringLiteral("/a*b.txt"), "star\n");
        WriteFile(zsrc + QStringLiteral("/q?.txt"), "question\n");
        WriteFile(zsrc + QStringLiteral("/d1/same.txt"), "first\n");
        WriteFile(zsrc + QStringLiteral("/d2/same.txt"), "second\n");
        WriteFile(zsrc + QStringLiteral("/d2/sub/deep.bin"), Noise(70000, 7));
        zipArchive = work.path() + QStringLiteral("/names.zip");
        // Zipping "." from zsrc stores every name relative to zsrc.
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), zipArchive,
                                                 QStringLiteral(".")},
                         zsrc),
                 0);
    }

    void init() { HostScript::Clear(); }

    void cleanupTestCase()
    {
        // The folders hold names in an old code page, which QTemporaryDir cannot remove: the
        // tree goes byte by byte, and none of it may stay.
        work.setAutoRemove(false);
        ownTemp.setAutoRemove(false);
        QVERIFY(RemoveTree(ownTemp.path()));
        QVERIFY(!QFileInfo::exists(ownTemp.path()));
    }

    void arjRoad_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("includePath");
        QTest::addColumn<bool>("recurse");
        QTest::addColumn<QStringList>("expected");
        const QStringList two{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")};
        QTest::newRow("selected rows, flat") << two << false << false << false
                                             << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
        QTest::newRow("selected rows, Include Path")
            << two << false << true << false << QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")};
        // Taken whole and flat, the three files of the tree all land at the top of the
        // destination.
        QTest::newRow("whole archive, flat") << QStringList() << true << false << false
                                             << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                                            QStringLiteral("c.txt")};
        QTest::newRow("whole archive, Recurse Subs")
            << QStringList() << true << false << true
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt"), QStringLiteral("sub/deep/c.txt")};
    }

    void arjRoad()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, whole);
        QFETCH(bool, includePath);
        QFETCH(bool, recurse);
        QFETCH(QStringList, expected);
        // The destination is named by the row, with blanks turned to underscores: "selected rows,
        // flat" gives out-selected_rows,_flat/.
        const QString dest = Dest(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        const ExtractOutcome outcome = Run(arjArchive, names, whole, dest, includePath, recurse);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        // A successful run reports string 144 and nothing else.
        QCOMPARE(outcome.message, ResString(144));
        const Tree tree = ExtractFixture::Tree(dest.chopped(1));
        // The tree's keys come in sorted order, so each expected list is written sorted.
        QCOMPARE(QStringList(tree.keys()), expected);
        const QString src = work.path() + QStringLiteral("/src/");
        for (const QString &name : expected) {
            // A flat name is traced back to its source: b.txt to sub/b.txt, c.txt to
            // sub/deep/c.txt. A name that exists in src as it stands is used unchanged.
            const QString original = QFileInfo::exists(src + name) ? name
                                     : name == QLatin1String("b.txt") ? QStringLiteral("sub/b.txt")
                                                                      : QStringLiteral("sub/deep/c.txt");
            QFile file(src + original);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(tree.value(name), file.readAll());
        }
        // No entry named like the job's work folder, hidden or not, is left in the destination.
        QCOMPARE(QDir(dest).entryList({QStringLiteral("~zvtem*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());
    }

    // Two listings held at once, the ZIP one read last: each job goes by the listing it is
    // handed (its rows and its road), not by the one read last.
    void twoListingsAtOnce()
    {
        const std::shared_ptr<const Listing> arj = ExtractFixture::List(arjArchive);
        // The ZIP listing is read last. If the job used the last listing read instead of the one
        // it was given, the ARJ case would go wrong.
        const std::shared_ptr<const Listing> zip = ExtractFixture::List(zipArchive);
        const struct {
            QString archive;
            std::shared_ptr<const Listing> listing;
            QString name;
            QByteArray bytes;
        } cases[] = {{arjArchive, arj, QStringLiteral("sub/b.txt"), "bravo\n"},
                     {zipArchive, zip, QStringLiteral("d1/same.txt"), "first\n"}};
        for (const auto &c : cases) {
            ExtractOptions options;
            options.archivePath = c.archive;
            options.listing = c.listing;
            options.rows = ExtractFixture::RowsOf(*c.listing, {c.name});
            // Each stored name has to match exactly one row of its own listing.
            QCOMPARE(options.rows.size(), 1);
            options.rowCount = c.listing->EntryCount;
            options.includePath = true;
            options.destination = Dest(QStringLiteral("two-") + QFileInfo(c.archive).suffix());
            const ExtractOutcome outcome = ExtractJob(options, host.Context());
            QVERIFY2(outcome.success, qPrintable(outcome.message));
            // Include Path is on, so the one entry lands under its folder, and nothing else comes
            // out.
            QCOMPARE(ExtractFixture::Tree(options.destination.chopped(1)), (Tree{{c.name, c.bytes}}));
        }
    }

    void arjPassword()
    {
        const QString src = work.path() + QStringLiteral("/src");
        const QString archive = work.path() + QStringLiteral("/secret.arj");
        // A one-file archive whose password has a blank in it, so the password has to reach arj as
        // one argument.
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"),
                                                 QStringLiteral("-gtwo words"), archive, QStringLiteral("a.txt")},
                         src),
                 0);
        password = QStringLiteral("two words");
        QString dest = Dest(QStringLiteral("pw"));
        ExtractOutcome outcome = Run(archive, {}, true, dest);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)).value(QStringLiteral("a.txt")), QByteArray("alpha\n"));

        password = QStringLiteral("wrong");
        dest = Dest(QStringLiteral("pw-wrong"));
        outcome = Run(archive, {}, true, dest);
        // Cleared before any check can return, so later slots run with no password.
        password.clear();
        QVERIFY(!outcome.success);
        // The message holds string 117 and arj's own "CRC" text.
        QVERIFY(outcome.message.contains(ResString(117)));
        QVERIFY(outcome.message.contains(QStringLiteral("CRC")));
        // Nothing is placed from a run that failed on the password.
        QVERIFY(ExtractFixture::Tree(dest.chopped(1)).isEmpty());
    }

    // A wrong password for an archive of several garbled files: arj refuses it for the first
    // file (after a pause it makes for each file), and the run stops there instead of going
    // through every file; the message says the password is wrong and names the file.
    void arjWrongPasswordStopsAtTheFirstFile()
    {
        const QString archive = work.path() + QStringLiteral("/secrets.arj");
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"),
                                                 QStringLiteral("-gtwo words"), archive, QStringLiteral("a.txt"),
                                                 QStringLiteral("sub/b.txt"), QStringLiteral("sub/deep/c.txt")},
                         work.path() + QStringLiteral("/src")),
                 0);
        password = QStringLiteral("wrong");
        const QString dest = Dest(QStringLiteral("pw-stop"));
        // The whole archive is taken with paths and Recurse Subs, so the three files are reached
        // in a single arj run.
        const ExtractOutcome outcome = Run(archive, {}, true, dest, true, true);
        password.clear();
        QVERIFY(!outcome.success);
        QVERIFY2(outcome.message.contains(QStringLiteral("Header/File 'CRC' error or Archive is Password protected")),
                 qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(QStringLiteral("the password entered is wrong; \"a.txt\"")),
                 qPrintable(outcome.message));
        // Stopped while arj pauses on the second file: the third is never reached.
        QVERIFY2(!JobOutputTail().contains(QStringLiteral("c.txt")), qPrintable(JobOutputTail()));
        QVERIFY(ExtractFixture::Tree(dest.chopped(1)).isEmpty());
    }

    void arjVolumes()
    {
        const QString src = work.path() + QStringLiteral("/vol");
        const QByteArray big = Noise(150000, 11);
        WriteFile(src + QStringLiteral("/big.bin"), big);
        const QString archive = work.path() + QStringLiteral("/multi.arj");
        // 150000 noise bytes hardly compress, so -v50k splits them over several volumes. The check
        // only needs the first follower, multi.a01.
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-v50k"), QStringLiteral("-y"),
                                                 QStringLiteral("-+"), archive, QStringLiteral("big.bin")},
                         src),
                 0);
        QVERIFY(QFileInfo::exists(work.path() + QStringLiteral("/multi.a01")));
        ExtractOptions options;
        options.listing = ExtractFixture::List(archive);
        options.archivePath = archive;
        options.wholeArchive = true;
        // The window's box for several volumes is ticked, and the whole archive is taken.
        options.multiple = true;
        options.destination = Dest(QStringLiteral("multi"));
        const ExtractOutcome outcome = ExtractJob(options, host.Context());
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(ExtractFixture::Tree(options.destination.chopped(1)).value(QStringLiteral("big.bin")), big);
    }

    // Selections of more entries than one arj run or one unzip name list should take: the
    // whole archive is unpacked in one run and only the chosen entries are placed, with
    // their folders or flattened (a dot name too, which arj loops on flattening itself);
    // the entry left out stays out and the counts are true.
    void largeSelection_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::addColumn<bool>("includePath");
        for (const bool zip : {false, true}) {
            QTest::addRow("%s, with folders", zip ? "ZIP" : "ARJ") << zip << true;
            QTest::addRow("%s, flat", zip ? "ZIP" : "ARJ") << zip << false;
        }
    }
    void largeSelection()
    {
        QFETCH(bool, zip);
        QFETCH(bool, includePath);
        const QString src = work.path() + QStringLiteral("/many");
        const QString archive = work.path() + (zip ? QStringLiteral("/many.zip") : QStringLiteral("/many.arj"));
        if (!QFileInfo::exists(src)) {
            // 1002 files spread over d0, d1 and d2 by i % 3, with four-digit names: i = 5 gives
            // d2/f0005.txt, holding "5".
            for (int i = 0; i < 1002; ++i)
                WriteFile(src + QStringLiteral("/d%1/f%2.txt").arg(i % 3).arg(i, 4, 10, QLatin1Char('0')),
                          QByteArray::number(i));
            // With the dot file there are 1003 files. It is flattened along with the rest, which
            // arj alone would loop on.
            WriteFile(src + QStringLiteral("/d1/.dot"), "dot\n");
        }
        // Four rows share the source and the two archives, so each is made only on its first use.
        if (!QFileInfo::exists(archive)) {
            const int code = zip ? RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive,
                                                                   QStringLiteral(".")},
                                           src)
                                 : RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"),
                                                                   QStringLiteral("-y"), QStringLiteral("-+"), archive,
                                                                   QStringLiteral("*")},
                                           src);
            QCOMPARE(code, 0);
        }
        const auto listing = ExtractFixture::List(archive);
        const QString left = QStringLiteral("d0/f0000.txt");
        ExtractOptions options;
        options.archivePath = archive;
        options.listing = listing;
        for (int k = 0; k < listing->EntryCount; ++k) {
            // Row k stands for listing entry k + 1. Every row is selected except the one stored as
            // d0/f0000.txt.
            if (QString::fromUtf8(listing->Entries.at(k + 1).StoredName) != left)
                options.rows << k;
        }
        QCOMPARE(options.rows.size(), listing->EntryCount - 1);
        options.rowCount = listing->EntryCount;
        options.includePath = includePath;
        options.destination = Dest(QStringLiteral("large"));
        // The statuses are cleared so the count below covers this job's arj runs only.
        host.statuses.clear();
        const ExtractOutcome outcome = ExtractJob(options, host.Context());
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        // 1003 files less the one left out gives 1002 asked for and 1002 written.
        QCOMPARE(outcome.expected, 1002);
        QCOMPARE(outcome.written, 1002);
        Tree expected = ExtractFixture::Tree(src);
        expected.remove(left);
        if (!includePath) {
            Tree flat;
            for (auto it = expected.begin(); it != expected.end(); ++it)
                flat.insert(FileNamePart(it.key()), it.value());
            expected = flat;
        }
        QCOMPARE(ExtractFixture::Tree(options.destination.chopped(1)), expected);
        if (!zip)
            QCOMPARE(host.statuses.count(QStringLiteral("  Extracting from  \" many.arj \" ")), 1);
        QCOMPARE(QDir(options.destination).entryList({QStringLiteral("~zvtem*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    void zipRoad_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("includePath");
        QTest::addColumn<QStringList>("expected");
        // The three names are taken literally: x1.txt, which x[1].txt matches as a pattern, must
        // not come out with them.
        QTest::newRow("wildcard characters taken literally")
            << QStringList{QStringLiteral("x[1].txt"), QStringLiteral("a*b.txt"), QStringLiteral("q?.txt")} << false
            << QStringList{QStringLiteral("a*b.txt"), QStringLiteral("q?.txt"), QStringLiteral("x[1].txt")};
        QTest::newRow("long name with blanks")
            << QStringList{QStringLiteral("A rather long file name with blanks.text")} << false
            << QStringList{QStringLiteral("A rather long file name with blanks.text")};
        // With Include Path, the two same.txt files keep their folders and neither replaces the
        // other.
        QTest::newRow("same name in two folders, Include Path")
            << QStringList{QStringLiteral("d1/same.txt"), QStringLiteral("d2/same.txt"), QStringLiteral("d2/sub/deep.bin")}
            << true
            << QStringList{QStringLiteral("d1/same.txt"), QStringLiteral("d2/same.txt"), QStringLiteral("d2/sub/deep.bin")};
        // Flattened, the file from d2/sub lands at the top as deep.bin.
        QTest::newRow("folder entry flat") << QStringList{QStringLiteral("d2/sub/deep.bin")} << false
                                           << QStringList{QStringLiteral("deep.bin")};
    }

    void zipRoad()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, includePath);
        QFETCH(QStringList, expected);
        // The destination is named by the first letter of the row's tag, which differs for each
        // row.
        const QString dest = Dest(QStringLiteral("zip%1").arg(QTest::currentDataTag()[0]));
        const ExtractOutcome outcome = Run(zipArchive, names, false, dest, includePath);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        // The road is checked too: the listing has to have been read as a ZIP.
        QCOMPARE(listed->ZipListed, true);
        const Tree tree = ExtractFixture::Tree(dest.chopped(1));
        QCOMPARE(QStringList(tree.keys()), expected);
        const QString src = work.path() + QStringLiteral("/zsrc/");
        for (int i = 0; i < expected.size(); ++i) {
            QFile file(src + names.at(names.size() == expected.size() ? i : 0));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Each expected file is found under its stored name, or under the file name alone when
            // flat, and must equal its source file in zsrc.
            const QString key = includePath ? names.at(i) : FileNamePart(names.at(i));
            QCOMPARE(tree.value(key), file.readAll());
        }
        QCOMPARE(QDir(dest).entryList({QStringLiteral("~zvtem*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());
    }

    // A selected row is its one entry on the ZIP road, whatever its stored name holds:
    // rows named "*" and "*.*" take only themselves, never the whole archive.
    void zipRowNamedLikeEverything_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("star") << QStringList{QStringLiteral("*")};
        QTest::newRow("star dot star") << QStringList{QStringLiteral("*.*")};
        QTest::newRow("both with a plain one")
            << QStringList{QStringLiteral("*"), QStringLiteral("*.*"), QStringLiteral("b.txt")};
    }
    void zipRowNamedLikeEverything()
    {
        QFETCH(QStringList, names);
        const QString archive = work.path() + QStringLiteral("/stars.zip");
        // The archive is written with Python's zipfile, so the stored names "*" and "*.*" are
        // exactly as given. Each entry holds "data of " followed by its name.
        if (!QFileInfo::exists(archive)) {
            QCOMPARE(RunTool(QStringLiteral("python3"),
                             {QStringLiteral("-c"), QStringLiteral("import zipfile,sys\n"
                                                                   "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                                                   "for n in ['*','*.*','a.txt','b.txt']:\n"
                                                                   "    z.writestr(n,'data of '+n)\n"
                                                                   "z.close()\n"),
                              archive},
                             work.path()),
                     0);
        }
        const QString dest = Dest(QStringLiteral("stars-%1").arg(QTest::currentDataTag()));
        // The user's own a.txt stands in the destination. If a row named "*" were taken as a
        // pattern, the archive's a.txt would come out over it.
        WriteFile(dest + QStringLiteral("a.txt"), "the user's own");
        const ExtractOutcome outcome = Run(archive, names, false, dest);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(listed->ZipListed, true);
        // The expected tree is the user's a.txt left unchanged, plus exactly the selected rows.
        Tree expected{{QStringLiteral("a.txt"), "the user's own"}};
        for (const QString &name : names)
            expected.insert(name, "data of " + name.toUtf8());
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)), expected);
    }

    // Without arj and pkunzip (their folder could not be made) only the roads that need
    // them refuse, and say which program and which folder; the others extract.
    void onlyTheRoadsThatNeedThemAskForArjOrPkunzip_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("missing"); // empty: the archive extracts
        QTest::newRow("ARJ") << "tree.arj" << "arj";
        QTest::newRow("ZIP") << "names.zip" << "pkunzip";
        // A TAR needs neither arj nor pkunzip, so its row must extract.
        QTest::newRow("TAR") << "tree.tar" << "";
    }
    void onlyTheRoadsThatNeedThemAskForArjOrPkunzip()
    {
        QFETCH(QString, archive);
        QFETCH(QString, missing);
        const QString tar = work.path() + QStringLiteral("/tree.tar");
        // The TAR is made once, holding only a.txt.
        if (!QFileInfo::exists(tar))
            QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("-cf"), tar, QStringLiteral("a.txt")},
                             work.path() + QStringLiteral("/src")),
                     0);
        // A plain file at blocker, so the folder asked for below it can never be made.
        WriteFile(work.path() + QStringLiteral("/blocker"), "a plain file");
        const QString folder = work.path() + QStringLiteral("/blocker/share/");
        // This host is given that folder, so arj and pkunzip cannot be placed for this job.
        TestJobHost without{folder};
        const QString dest = Dest(QStringLiteral("without-") + QTest::currentDataTag());
        ExtractOptions options;
        options.listing = ExtractFixture::List(work.path() + QLatin1Char('/') + archive);
        options.archivePath = work.path() + QLatin1Char('/') + archive;
        options.wholeArchive = true;
        options.listedNow = true;
        options.listedClean = true;
        options.rowCount = options.listing->EntryCount;
        options.destination = dest;
        const ExtractOutcome outcome = ExtractJob(options, without.Context());
        if (missing.isEmpty()) {
            QVERIFY2(outcome.success, qPrintable(outcome.message));
            QCOMPARE(ExtractFixture::Tree(dest.chopped(1)).value(QStringLiteral("a.txt")), QByteArray("alpha\n"));
        } else {
            QVERIFY(!outcome.success);
            // The message names both the folder and the missing program.
            QVERIFY2(outcome.message.contains(folder) && outcome.message.contains(missing), qPrintable(outcome.message));
            // A refused road places nothing at all.
            QCOMPARE(ExtractFixture::Tree(dest.chopped(1)), Tree());
        }
    }

    void zipWholeArchive()
    {
        const QString dest = Dest(QStringLiteral("zipwhole"));
        const ExtractOutcome outcome = Run(zipArchive, {}, true, dest, true);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        // 8 is the number of files written into zsrc. Taken whole with paths, every one of them
        // comes out.
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)).size(), 8);
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)).value(QStringLiteral("d2/same.txt")), QByteArray("second\n"));
    }

    // What the result says is what happened: a file that could not be placed is counted
    // and named, and the line says how many of those asked for were written.
    void resultCountsWhatWasPlaced_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("includePath");
        QTest::addColumn<QString>("blocker");  // a folder made where a file goes; empty: none
        QTest::addColumn<QStringList>("said");
        // A folder at x1.txt (made by writing kept.txt inside it) blocks that one file, so only
        // q?.txt can be placed. The message has to give the count, name x1.txt and say " (1)".
        QTest::newRow("a folder stands where a file goes")
            << QStringList{QStringLiteral("x1.txt"), QStringLiteral("q?.txt")} << false << QStringLiteral("x1.txt")
            << QStringList{QStringLiteral(" Only 1 of 2 files were written. "), QStringLiteral("x1.txt"),
                           QStringLiteral(" (1)")};
    }
    void resultCountsWhatWasPlaced()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, includePath);
        QFETCH(QString, blocker);
        QFETCH(QStringList, said);
        // The destination is named by the first letter of the row's tag.
        const QString dest = Dest(QStringLiteral("count%1").arg(QTest::currentDataTag()[0]));
        if (!blocker.isEmpty())
            WriteFile(dest + blocker + QStringLiteral("/kept.txt"), "kept");
        const ExtractOutcome outcome = Run(zipArchive, names, false, dest, includePath);
        QVERIFY(!outcome.success);
        for (const QString &text : said)
            QVERIFY2(outcome.message.contains(text), qPrintable(outcome.message));
        if (!blocker.isEmpty())
            QCOMPARE(ExtractFixture::Tree(dest.chopped(1)).value(blocker + QStringLiteral("/kept.txt")), QByteArray("kept"));
    }

    // Stored absolute paths, ".." and a link that points out: nothing lands outside. A ZIP
    // goes by its listing; a compressed TAR taken whole is read once, by the unpacking, which
    // must name what the listing would have named.
    void hostileArchive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("script");
        // The entries are one good file, one name that climbs with "..", one absolute name, a link
        // to the outside folder (passed to the script as its second argument), and a file stored
        // below that link.
        QTest::newRow("zip") << "zip"
                             << "import zipfile,sys\n"
                                "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                "z.writestr('good.txt','good')\n"
                                "z.writestr('../evil.txt','evil')\n"
                                "i=zipfile.ZipInfo('/tmp/zarvel-abs-evil.txt');z.writestr(i,'evil')\n"
                                "l=zipfile.ZipInfo('lnk');l.create_system=3;l.external_attr=(0o120777<<16);z.writestr(l,sys.argv[2])\n"
                                "z.writestr('lnk/through.txt','evil')\n"
                                "z.close()\n";
        // The same set as a gzipped TAR in GNU format, so the program's own unpacking meets it
        // instead of unzip.
        QTest::newRow("tar.gz") << "tar.gz"
                                << "import tarfile,io,sys\n"
                                   "t=tarfile.open(sys.argv[1],'w:gz',format=tarfile.GNU_FORMAT)\n"
                                   "def add(n,d):\n"
                                   "  i=tarfile.TarInfo(n);i.size=len(d);t.addfile(i,io.BytesIO(d))\n"
                                   "add('good.txt',b'good')\n"
                                   "add('../evil.txt',b'evil')\n"
                                   "add('/tmp/zarvel-abs-evil.txt',b'evil')\n"
                                   "l=tarfile.TarInfo('lnk');l.type=tarfile.SYMTYPE;l.linkname=sys.argv[2];t.addfile(l)\n"
                                   "add('lnk/through.txt',b'evil')\n"
                                   "t.close()\n";
    }
    void hostileArchive()
    {
        QFETCH(QString, kind);
        QFETCH(QString, script);
        REQUIRE_TOOL("python3");
        const QString outside = work.path() + QStringLiteral("/outside-") + kind;
        QDir().mkpath(outside);
        const QString archive = work.path() + QStringLiteral("/hostile.") + kind;
        // The script gets the archive path and the outside folder, which the link entry points at.
        QCOMPARE(RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive, outside}, work.path()), 0);

        const QString dest = Dest(QStringLiteral("hostile-") + kind);
        const ExtractOutcome outcome = Run(archive, {}, true, dest, true);
        // The job reports failure because some entries were refused, even though good.txt is
        // placed.
        QVERIFY(!outcome.success);
        // The outside folder is still empty, so nothing was written through lnk.
        QVERIFY(QDir(outside).isEmpty());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/zarvel-abs-evil.txt")));
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/evil.txt")));
        QVERIFY(!QFileInfo::exists(dest.chopped(1) + QStringLiteral("/../evil.txt")));
        bool named = false;
        bool noted = false;
        // Some box has to name the climbing entry, and some box has to say that a name began with
        // "/" and give that name.
        for (const ShownBox &box : HostScript::Shown()) {
            named = named || box.text.contains(QStringLiteral("../evil.txt"));
            noted = noted || (box.text.contains(QStringLiteral("began with \"/\""))
                              && box.text.contains(QStringLiteral("/tmp/zarvel-abs-evil.txt")));
        }
        QVERIFY(named);
        QVERIFY(noted);
        const Tree tree = ExtractFixture::Tree(dest.chopped(1));
        QCOMPARE(tree.value(QStringLiteral("good.txt")), QByteArray("good"));
        // The absolute name lands below the destination.
        QCOMPARE(tree.value(QStringLiteral("tmp/zarvel-abs-evil.txt")), QByteArray("evil"));
        for (auto it = tree.begin(); it != tree.end(); ++it)
            QVERIFY2(!it.value().startsWith("-> "), qPrintable(it.key()));
    }

    // A link in the destination that leads out is never written through.
    void linkInDestination()
    {
        const QString outside = work.path() + QStringLiteral("/outside2");
        QDir().mkpath(outside);
        const QString dest = Dest(QStringLiteral("linked"));
        // d1 in the destination is a link to a folder outside. Extracting d1/same.txt with its
        // path would write through it.
        QVERIFY(QFile::link(outside, dest + QStringLiteral("d1")));
        const ExtractOutcome outcome = Run(zipArchive, {QStringLiteral("d1/same.txt")}, false, dest, true);
        QVERIFY(!outcome.success);
        QVERIFY(QDir(outside).isEmpty());
        // The refusal's message mentions the link.
        QVERIFY(outcome.message.contains(QStringLiteral("link")));
    }

    void unsafePaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "a/b.txt" << true;
        // ".." counts only as a whole path part. Names that merely hold two dots are accepted.
        QTest::newRow("dots in a name") << "a/..b/c..txt" << true;
        // Written below the destination without the slash, as unzip and bsdtar do.
        QTest::newRow("absolute") << "/etc/passwd" << true;
        QTest::newRow("backslash absolute") << "\\etc\\passwd" << true;
        // A drive letter is refused outright rather than placed below the destination.
        QTest::newRow("drive letter") << "C:\\autoexec.bat" << false;
        // a/../../b goes down into a, back up, and then one level above the start, so it is
        // refused.
        QTest::newRow("climbs") << "a/../../b" << false;
        QTest::newRow("climbs with backslashes") << "a\\..\\..\\b" << false;
    }

    void unsafePaths()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        // An empty reason means the name is accepted.
        QCOMPARE(UnsafePathReason(name).isEmpty(), safe);
    }

    // Stored links judged by what they lead to on the disk once the links before them stand:
    // chains, "..", absolute targets, a missing level climbed out of. Into a fresh destination
    // (folders move whole) and into one that holds the folder already (entry by entry).
    void storedLinkChains_data()
    {
        QTest::addColumn<QStringList>("entries"); // name=content pairs, "-> x" a link
        QTest::addColumn<bool>("premade");
        // Once d/l stands it leads to dest (d's parent). d/m, taken as l/.., then leads to dest's
        // parent, so d/m/evil.txt would land beside keep.txt.
        const QStringList chain{QStringLiteral("d/l=-> .."), QStringLiteral("d/m=-> l/.."),
                                QStringLiteral("d/m/evil.txt=evil"), QStringLiteral("d/ok.txt=ok")};
        // d/a leads to /tmp, so d/a/evil.txt would be /tmp/evil.txt, which the test checks for.
        const QStringList absolute{QStringLiteral("d/a=-> /tmp"), QStringLiteral("d/a/evil.txt=evil"),
                                   QStringLiteral("d/ok.txt=ok")};
        // Before d/b stands, a's target names a level that is missing. Once b (".", meaning d)
        // stands, d/a leads to dest, and d/a/../evil.txt to dest's parent.
        const QStringList missingLevel{QStringLiteral("d/a=-> b/.."), QStringLiteral("d/b=-> ."),
                                       QStringLiteral("d/a/../evil.txt=evil"), QStringLiteral("d/ok.txt=ok")};
        // A link made by the archive at the work folder's old name, leading to dest's parent, as
        // in the chain rows.
        const QStringList planted{QStringLiteral("d/l=-> .."), QStringLiteral("d/~zvtem=-> l/.."),
                                  QStringLiteral("d/ok.txt=ok")};
        for (const bool premade : {false, true}) {
            const char *how = premade ? "existing folder" : "fresh folder";
            QTest::addRow("chain, %s", how) << chain << premade;
            QTest::addRow("absolute, %s", how) << absolute << premade;
            QTest::addRow("missing level, %s", how) << missingLevel << premade;
            QTest::addRow("planted work name, %s", how) << planted << premade;
        }
    }
    void storedLinkChains()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, premade);
        REQUIRE_TOOL("python3");
        QList<QPair<QString, QString>> pairs;
        for (const QString &entry : entries)
            pairs << qMakePair(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        const QString archive = LinkZip(work.path() + QStringLiteral("/chain.zip"), pairs);
        QVERIFY(!archive.isEmpty());
        // The destination sits in a folder of its own with a file beside it that must stay.
        const QString parent = work.path() + QStringLiteral("/chainparent");
        QDir(parent).removeRecursively();
        const QString dest = parent + QStringLiteral("/dest/");
        // With premade set, d already exists, so the job takes the entries one by one; otherwise
        // the folder is fresh.
        QDir().mkpath(dest + (premade ? QStringLiteral("d") : QString()));
        // keep.txt lies beside the destination, and the snapshot of the whole parent shows any
        // write outside dest.
        WriteFile(parent + QStringLiteral("/keep.txt"), "keep");
        const Tree before = ExtractFixture::Tree(parent);

        // The outcome is not checked: the job may succeed or fail, as long as nothing lands
        // outside.
        Run(archive, {}, true, dest, true);
        QCOMPARE(LinksLeadingOut(dest), QStringList());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil.txt")));
        QCOMPARE(ExtractFixture::Tree(dest + QStringLiteral("d")).value(QStringLiteral("ok.txt")), QByteArray("ok"));
        // A second, ordinary extraction into the folder the first one filled.
        const ExtractOutcome again = Run(arjArchive, {}, true, dest + QStringLiteral("d/"), true);
        QVERIFY2(again.success, qPrintable(again.message));
        Tree after = ExtractFixture::Tree(parent);
        // Everything under dest/ is dropped, so what remains has to match the snapshot exactly.
        for (auto it = after.begin(); it != after.end();) {
            if (it.key().startsWith(QLatin1String("dest/")))
                it = after.erase(it);
            else
                ++it;
        }
        QCOMPARE(after, before);
        QCOMPARE(LinksLeadingOut(dest), QStringList());
    }

    // Whatever stands at the work folder's old fixed name (a link out, the user's own folder,
    // a file) is neither used, emptied nor removed, on both roads.
    void destinationHazards_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::addColumn<QString>("kind");
        for (const bool zip : {false, true}) {
            for (const char *kind : {"link", "folder", "file"})
                QTest::addRow("%s, %s at ~zvtem", zip ? "ZIP" : "ARJ", kind) << zip << QString::fromLatin1(kind);
        }
    }
    void destinationHazards()
    {
        QFETCH(bool, zip);
        QFETCH(QString, kind);
        const QString outside = work.path() + QStringLiteral("/hazard-outside");
        QDir(outside).removeRecursively();
        WriteFile(outside + QStringLiteral("/precious.txt"), "precious");
        const QString dest = Dest(QStringLiteral("hazard"));
        // ~zvtem is the work folder's old fixed name. Each row puts a link, a folder or a file
        // there before the job runs.
        const QString fixed = dest + QStringLiteral("~zvtem");
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(outside, fixed));
        else if (kind == QLatin1String("folder"))
            WriteFile(fixed + QStringLiteral("/mine.txt"), "mine");
        else
            WriteFile(fixed, "a file");
        const ExtractOutcome outcome = Run(zip ? zipArchive : arjArchive, {}, true, dest, true);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        // The folder the link leads to is unchanged, whatever the row.
        QCOMPARE(ExtractFixture::Tree(outside), (Tree{{QStringLiteral("precious.txt"), "precious"}}));
        if (kind == QLatin1String("folder"))
            QCOMPARE(ExtractFixture::Tree(fixed), (Tree{{QStringLiteral("mine.txt"), "mine"}}));
        else if (kind == QLatin1String("file"))
            QVERIFY(QFileInfo(fixed).isFile());
        else
            QVERIFY(QFileInfo(fixed).isSymLink());
        // The job's own work folder went.
        QCOMPARE(QDir(dest).entryList({QStringLiteral("~zvtem?*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // A failed run (an archive cut short) never replaces a file that stood in the destination:
    // not what arj wrote, nor what the program's own unpacking wrote before the cut.
    void failedRunKeepsFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("kept"); // the user's file the archive also holds
        QTest::newRow("ARJ cut short") << "arj" << "sub/deep/c.txt";
        QTest::newRow("TAR cut in its second member") << "tar" << "a.txt";
    }
    void failedRunKeepsFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, kept);
        QString cut = work.path() + QStringLiteral("/cut.arj");
        if (kind == QLatin1String("arj")) {
            QFile full(arjArchive);
            QVERIFY(full.open(QIODevice::ReadOnly));
            const QByteArray bytes = full.readAll();
            // The ARJ archive with its last 2000 bytes cut off, so arj fails partway through.
            WriteFile(cut, bytes.left(bytes.size() - 2000));
        } else {
            const QString src = work.path() + QStringLiteral("/tarcutsrc");
            WriteFile(src + QStringLiteral("/a.txt"), "the archive's a.txt\n");
            WriteFile(src + QStringLiteral("/b.bin"), Noise(100000, 5));
            cut = work.path() + QStringLiteral("/cut.tar");
            QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("-cf"), cut, QStringLiteral("a.txt"), QStringLiteral("b.bin")},
                             src),
                     0);
            // a.txt: a header and a data block; b.bin's header, then the cut inside its data.
            QVERIFY(QFile::resize(cut, 3 * 512 + 50000));
        }
        const QString dest = Dest(QStringLiteral("cut") + kind);
        // The user's file stands at the name the archive also holds.
        WriteFile(dest + kept, "good old file");
        const ExtractOutcome outcome = Run(cut, {}, true, dest, true);
        QVERIFY(!outcome.success);
        // The user's bytes are unchanged after the failed run.
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)).value(kept), QByteArray("good old file"));
    }

    // A dot name that arj would loop on without its folders is refused and named; the rest comes out.
    void dotNameFlat()
    {
        const QString src = work.path() + QStringLiteral("/dotsrc");
        WriteFile(src + QStringLiteral("/d/.hidden"), "hidden\n");
        WriteFile(src + QStringLiteral("/plain.txt"), "plain\n");
        const QString archive = work.path() + QStringLiteral("/dots.arj");
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                 QStringLiteral("-+"), archive, QStringLiteral("*")},
                         src),
                 0);
        const QString dest = Dest(QStringLiteral("dots"));
        QElapsedTimer clock;
        clock.start();
        const ExtractOutcome outcome = Run(archive, {}, true, dest);
        // The run has to end within a minute, which a run looping on the dot name would not.
        QVERIFY(clock.elapsed() < 60000);
        QVERIFY(!outcome.success);
        // Flat, only plain.txt comes out; .hidden is refused.
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)), (Tree{{QStringLiteral("plain.txt"), "plain\n"}}));
        bool named = false;
        // Some box has to name the refused entry by its stored path.
        for (const ShownBox &box : HostScript::Shown())
            named = named || box.text.contains(QStringLiteral("d/.hidden"));
        QVERIFY(named);
        // With its path it comes out whole.
        const QString withPath = Dest(QStringLiteral("dotspath"));
        QVERIFY(Run(archive, {}, true, withPath, true).success);
        QCOMPARE(ExtractFixture::Tree(withPath.chopped(1)).value(QStringLiteral("d/.hidden")), QByteArray("hidden\n"));
    }

    // An encrypted ZIP with the job's password: never on a command line, never asked for
    // on a terminal; a wrong one places nothing.
    void encryptedZip()
    {
        // A fresh random password in base 36 with a blank added, so it is one argument with a
        // space in it.
        const QString secret = QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(" x");
        const QString src = work.path() + QStringLiteral("/encsrc");
        WriteFile(src + QStringLiteral("/secret.txt"), "secret bytes\n");
        const QString archive = work.path() + QStringLiteral("/enc.zip");
        QFile::remove(archive);
        // The password appears on the command line of the zip that makes the archive, which is the
        // test's own run, not the job's.
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), secret, archive,
                                                 QStringLiteral("secret.txt")},
                         src),
                 0);
        password = secret + QStringLiteral("wrong");
        const QString wrong = Dest(QStringLiteral("encwrong"));
        // The wrong password fails and places nothing.
        QVERIFY(!Run(archive, {}, true, wrong).success);
        QCOMPARE(ExtractFixture::Tree(wrong.chopped(1)), Tree());
        password = secret;
        const QString right = Dest(QStringLiteral("encright"));
        // The right password with a selected row instead of the whole archive, so both ways of
        // taking entries get the password.
        const ExtractOutcome outcome = Run(archive, {QStringLiteral("secret.txt")}, false, right);
        password.clear();
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(ExtractFixture::Tree(right.chopped(1)), (Tree{{QStringLiteral("secret.txt"), "secret bytes\n"}}));
    }

    // An encrypted RAR with the job's password: unar alone decrypts it and takes the
    // password only on its command line, which the job says in a box of its own.
    void unarPasswordIsTold()
    {
        REQUIRE_TOOL("unar");
        password = QStringLiteral("rar password");
        const QString dest = Dest(QStringLiteral("rarpassword"));
        // The outcome is not checked; only the boxes the job shows are.
        Run(QStringLiteral(ZARVEL_TEST_DATA "/libarchive/rar4-encrypted.rar"), {}, true, dest);
        password.clear();
        QStringList told;
        for (const ShownBox &box : HostScript::Shown()) {
            if (box.text.contains(QStringLiteral("command line")))
                told << box.text;
        }
        // Exactly one box says that the password goes on unar's command line, and it names the
        // archive.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("rar4-encrypted.rar is decrypted by unar")), qPrintable(told.first()));
    }

    // A job that fails (a wrong password) removes the folders it made, which nothing fills;
    // the empty folder the user had stays.
    void failedJobLeavesNoFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("encrypted ZIP") << "zip";
        QTest::newRow("garbled ARJ") << "arj";
    }
    void failedJobLeavesNoFolders()
    {
        QFETCH(QString, kind);
        const QString src = work.path() + QStringLiteral("/lockedsrc");
        // The archive holds notes/ and docs/sub/, so a failed run could leave both folders behind.
        WriteFile(src + QStringLiteral("/notes/a.txt"), "alpha\n");
        WriteFile(src + QStringLiteral("/docs/sub/b.txt"), Noise(3000, 9));
        const QString archive = work.path() + QStringLiteral("/locked.") + kind;
        QFile::remove(archive);
        if (kind == QLatin1String("zip"))
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-P"),
                                                     QStringLiteral("right"), archive, QStringLiteral("notes"), QStringLiteral("docs")},
                             src),
                     0);
        else
            QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                     QStringLiteral("-gright"), archive, QStringLiteral("*")},
                             src),
                     0);
        const QString dest = Dest(QStringLiteral("locked") + kind);
        // The user's empty notes folder exists before the job and must still be there after it.
        QVERIFY(QDir().mkpath(dest + QStringLiteral("notes")));
        password = QStringLiteral("wrong");
        const ExtractOutcome outcome = Run(archive, {}, true, dest, true);
        password.clear();
        QVERIFY(!outcome.success);
        QStringList left;
        // Hidden and system entries are walked too, so no leftover escapes the listing.
        QDirIterator it(dest, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            left << QDir(dest).relativeFilePath(it.next());
        // Only notes is left: docs and docs/sub, which the job made and could not fill, are gone.
        QCOMPARE(left, QStringList{QStringLiteral("notes")});
    }

    // Names that once went missing: an entry stored under the old work folder's name, and
    // names in code page 437, taken whole and one by one.
    void namesThatWereLost_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole archive") << true;
        QTest::newRow("selected") << false;
    }
    void namesThatWereLost()
    {
        QFETCH(bool, whole);
        REQUIRE_TOOL("python3");
        const QString archive = work.path() + QStringLiteral("/lost.zip");
        // The first entry lies under the old work folder name. In the second, create_system 0
        // marks a DOS entry, and every "cafX" in the file's bytes (local and central header) is
        // then replaced, so the stored name is not ASCII.
        const QString script = QStringLiteral(
            "import zipfile,sys\n"
            "z=zipfile.ZipFile(sys.argv[1],'w')\n"
            "z.writestr('~zvtem/kept.txt','kept')\n"
            "i=zipfile.ZipInfo('cafX.txt');i.create_system=0\n"
            "z.writestr(i,'dos')\n"
            "z.close()\n"
            "b=open(sys.argv[1],'rb').read().replace(b'cafX',b'caf\\x82')\n"
            "open(sys.argv[1],'wb').write(b)\n");
        QCOMPARE(RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive}, work.path()), 0);
        const auto listing = ExtractFixture::List(archive);
        QCOMPARE(listing->EntryCount, 2);
        // Both rows, for the selected case.
        QList<int> rows{0, 1};
        const QString dest = Dest(whole ? QStringLiteral("lostwhole") : QStringLiteral("lostsel"));
        ExtractOptions options;
        options.archivePath = archive;
        options.listing = listing;
        options.wholeArchive = whole;
        options.rows = whole ? QList<int>() : rows;
        options.rowCount = 2;
        options.includePath = true;
        options.destination = dest;
        const ExtractOutcome outcome = ExtractJob(options, host.Context());
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        // Both entries are counted as written.
        QCOMPARE(outcome.written, 2);
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)).value(QStringLiteral("~zvtem/kept.txt")), QByteArray("kept"));
        // The code page 437 name is on the disk (under whatever bytes the tool chose), and
        // nothing else: no work folder stays.
        // Counted as bytes: a name that is not UTF-8 would be dropped from a QDir listing.
        int names = 0;
        // The names are read as raw bytes, so a name in another code page is counted as well.
        if (DIR *dir = ::opendir(QFile::encodeName(dest).constData())) {
            while (const dirent *entry = ::readdir(dir))
                names += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
            ::closedir(dir);
        }
        // Two names: the ~zvtem folder and the code page 437 file. Any third entry would be a
        // leftover work folder.
        QCOMPARE(names, 2);
    }

    // The in-program road goes by the listing: a single compressed file restores its one
    // file whatever it holds; what the listing showed must all come out; what cannot be
    // made (a fifo) is named.
    void unpackRoadKeepsToTheListing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("told"); // in the message when the job fails
        QTest::newRow("a TAR in gzip, listed as one file") << "tar in gzip" << true << QString();
        QTest::newRow("two TARs one after the other, both listed") << "concatenated" << false << "second.txt";
        QTest::newRow("a TAR holding a fifo") << "fifo" << false << "pipe";
    }

    void unpackRoadKeepsToTheListing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, success);
        QFETCH(QString, told);
        // Each kind gets its own folder, so the victim.txt and second.txt of one row never serve
        // another.
        const QString folder = work.path() + QStringLiteral("/listed-") + QString::number(qHash(kind));
        QDir(folder).removeRecursively();
        WriteFile(folder + QStringLiteral("/victim.txt"), "from the archive\n");
        WriteFile(folder + QStringLiteral("/second.txt"), "second\n");
        const auto tar = [&](const QString &name, const QStringList &members) {
            QCOMPARE(RunTool(QStringLiteral("tar"), QStringList{QStringLiteral("-cf"), folder + name} + members, folder), 0);
        };
        const QString dest = Dest(QStringLiteral("listed"));
        QString archive;
        QByteArray single;
        if (kind == QLatin1String("tar in gzip")) {
            // A TAR holding victim.txt, under the name notes.txt.
            tar(QStringLiteral("/notes.txt"), {QStringLiteral("victim.txt")});
            QFile notes(folder + QStringLiteral("/notes.txt"));
            QVERIFY(notes.open(QIODevice::ReadOnly));
            // The TAR's bytes are what the restored notes.txt must hold: the single file comes out
            // as it is, not unpacked.
            single = notes.readAll();
            // gzip keeps the name in the header; the listing shows it.
            QCOMPARE(RunTool(QStringLiteral("gzip"), {QStringLiteral("notes.txt")}, folder), 0);
            archive = folder + QStringLiteral("/notes.txt.gz");
            // The user's victim.txt is in the destination. Unpacking the inner TAR would replace
            // it.
            WriteFile(dest + QStringLiteral("victim.txt"), "mine\n");
        } else if (kind == QLatin1String("concatenated")) {
            tar(QStringLiteral("/1.tar"), {QStringLiteral("victim.txt")});
            tar(QStringLiteral("/2.tar"), {QStringLiteral("second.txt")});
            QFile one(folder + QStringLiteral("/1.tar"));
            QFile two(folder + QStringLiteral("/2.tar"));
            QVERIFY(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
            archive = folder + QStringLiteral("/both.tar");
            // Two TARs back to back. The listing shows both members, and the job is expected to
            // fail naming second.txt, which it did not place.
            WriteFile(archive, one.readAll() + two.readAll());
        } else {
            // A fifo in the folder, which tar then stores as an entry of its own.
            QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
            archive = folder + QStringLiteral("/fifo.tar");
            tar(QStringLiteral("/fifo.tar"), {QStringLiteral("victim.txt"), QStringLiteral("pipe")});
        }
        const ExtractOutcome outcome = Run(archive, {}, true, dest);
        QVERIFY2(outcome.success == success, qPrintable(outcome.message));
        if (!success)
            QVERIFY2(outcome.message.contains(told), qPrintable(outcome.message));
        const Tree tree = ExtractFixture::Tree(dest.chopped(1));
        if (!single.isEmpty()) {
            QCOMPARE(tree.value(QStringLiteral("notes.txt")), single);
            QCOMPARE(tree.value(QStringLiteral("victim.txt")), QByteArray("mine\n"));
        } else {
            // What the archive held whole is placed; the fifo is never made.
            QCOMPARE(tree.value(QStringLiteral("victim.txt")), QByteArray("from the archive\n"));
            QVERIFY(!QFileInfo::exists(dest + QStringLiteral("pipe")));
        }
    }

    void cancelLeavesNothing()
    {
        const QStringList before = TempJobFiles();
        const QString dest = Dest(QStringLiteral("cancel"));
        // The host requests Cancel at its first event, so each job is cancelled as soon as it
        // reports anything.
        host.onEvents = [this] { host.cancelRequested = true; };
        const ExtractOutcome arj = Run(arjArchive, {}, true, dest);
        // Both roads are cancelled into the same destination, so the check below covers both.
        const ExtractOutcome zip = Run(zipArchive, {}, true, dest);
        host.onEvents = nullptr;
        QVERIFY(arj.cancelled);
        QVERIFY(zip.cancelled);
        // Nothing placed, no work folder, no job folder left.
        QVERIFY(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(TempJobFiles(), before);
        // The request flag is expected to be clear after the jobs, so a later job on this host
        // does not start cancelled.
        QVERIFY(!host.cancelRequested);
    }

    void commandFile()
    {
        QCOMPARE(ExtractCommandPart(true, false, false, false, false, false, QString()), QStringLiteral(" e -y "));
        QCOMPARE(ExtractCommandPart(false, true, true, true, false, false, QString()), QStringLiteral(" x -# -r -y "));
        // The folder "/tmp/" gives -w/tmp with its trailing slash dropped, next to -jf1.
        QCOMPARE(ExtractCommandPart(false, false, false, true, true, true, QStringLiteral("/tmp/")),
                 QStringLiteral(" e -# -jf1 -vv -w/tmp -y "));
        // Flipping only the third flag takes away -jf1 and the -w part, while -vv stays.
        QCOMPARE(ExtractCommandPart(false, false, false, false, true, true, QStringLiteral("/tmp/")),
                 QStringLiteral(" e -# -vv -y "));
        // The file holds the command part and -@, then the archive path on a line of its own
        // (blank included), the row numbers one per line, -jycovy, the password after -g, and a
        // closing -@.
        QCOMPARE(ExtractCommandFile(QStringLiteral(" e -# -y "), QStringLiteral("/a b/T.ARJ"), {2, 5}, false,
                                    QByteArray("p w")),
                 QByteArray(" e -# -y -@\n/a b/T.ARJ\n2\n5\n-jycovy\n-gp w\n-@\n"));
        // Eight characters of name and three of extension: LONGFILENAME.HTML becomes LONGFILE.HTM.
        QCOMPARE(ShortForm83(QStringLiteral("LONGFILENAME.HTML")), QStringLiteral("LONGFILE.HTM"));
        QCOMPARE(ShortForm83(QStringLiteral("ABCDEFGHIJ")), QStringLiteral("ABCDEFGH"));
        // The road is chosen by name: a numbered volume and an EXE go to arj, the last extension
        // ZIP wins over TAR, and LZH has no road here.
        QCOMPARE(RoadOfArchiveName(QStringLiteral("DATA.001")), ExtractRoad::Arj);
        QCOMPARE(RoadOfArchiveName(QStringLiteral("SETUP.EXE")), ExtractRoad::Arj);
        QCOMPARE(RoadOfArchiveName(QStringLiteral("x.tar.zip")), ExtractRoad::Zip);
        QCOMPARE(RoadOfArchiveName(QStringLiteral("TEST.LZH")), ExtractRoad::None);
    }

    // ZIP methods unzip cannot decode come out through the program, as bsdtar takes them out;
    // bytes before the archive (a self-extractor's code) are only a warning of unzip's, and
    // a run that wrote every chosen file is a success.
    void zipMethodsUnzipLacks_data()
    {
        QTest::addColumn<QString>("method"); // 7-Zip's -mm; "Deflate": made by zip
        QTest::addColumn<bool>("leadingBytes");
        QTest::addColumn<QStringList>("names"); // rows selected; empty: the whole archive
        const QStringList one{QStringLiteral("sub/c.txt")};
        QTest::newRow("LZMA") << "LZMA" << false << QStringList();
        QTest::newRow("PPMd") << "PPMd" << false << QStringList();
        QTest::newRow("XZ") << "XZ" << false << QStringList();
        QTest::newRow("Zstandard") << "Zstandard" << false << QStringList();
        QTest::newRow("LZMA, one row selected") << "LZMA" << false << one;
        QTest::newRow("LZMA behind 100 leading bytes") << "LZMA" << true << QStringList();
        QTest::newRow("Deflate behind 100 leading bytes") << "Deflate" << true << QStringList();
        QTest::newRow("Deflate behind 100 leading bytes, one row selected") << "Deflate" << true << one;
    }

    void zipMethodsUnzipLacks()
    {
        REQUIRE_TOOL("7zz");
        REQUIRE_TOOL("bsdtar");
        QFETCH(QString, method);
        QFETCH(bool, leadingBytes);
        QFETCH(QStringList, names);
        // Each row gets a folder named by a hash of its tag, so the sources and archives of rows
        // never mix.
        const QString folder = work.path() + QStringLiteral("/methods-%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag())));
        const QString src = folder + QStringLiteral("/src");
        WriteFile(src + QStringLiteral("/a.txt"), QByteArray("the first text of the archive\n").repeated(300));
        WriteFile(src + QStringLiteral("/sub/c.txt"), QByteArray("another text, in a folder\n").repeated(200));
        WriteFile(src + QStringLiteral("/sub/noise.bin"), Noise(6000, 17));
        const QString plain = folder + QStringLiteral("/plain.zip");
        if (method == QLatin1String("Deflate")) {
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), plain, QStringLiteral(".")}, src), 0);
        } else if (method == QLatin1String("Zstandard")) {
            // No tool here writes it: local headers, central directory and end record by
            // hand around what zstd makes of each file (method 93).
            REQUIRE_TOOL("zstd");
            // Each file's local header is written followed by zstd's output. Its central record
            // stores len(local) as taken before the header is appended, which is where that header
            // begins.
            const QString script = QStringLiteral(R"(
import struct, subprocess, sys, zlib
local = b''; central = b''
for name in sys.argv[2:]:
    data = open(name, 'rb').read()
    packed = subprocess.run(['zstd', '-c', '-q'], input=data, capture_output=True, check=True).stdout
    fields = (63, 0, 93, 0, 0x21, zlib.crc32(data), len(packed), len(data), len(name), 0)
    central += struct.pack('<IH', 0x02014b50, 63) + struct.pack('<HHHHHIIIHH', *fields) + struct.pack('<HHHII', 0, 0, 0, 0, len(local)) + name.encode()
    local += struct.pack('<I', 0x04034b50) + struct.pack('<HHHHHIIIHH', *fields) + name.encode() + packed
count = len(sys.argv) - 2
open(sys.argv[1], 'wb').write(local + central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(central), len(local), 0))
)");
            QCOMPARE(RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, plain, QStringLiteral("a.txt"),
                                                         QStringLiteral("sub/c.txt"), QStringLiteral("sub/noise.bin")},
                             src),
                     0);
        } else {
            QCOMPARE(RunTool(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=") + method,
                                                     plain, QStringLiteral("a.txt"), QStringLiteral("sub")},
                             src),
                     0);
        }
        QFile made(plain);
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QString archive = folder + QStringLiteral("/test.zip");
        // The leading rows put 100 noise bytes in front of the archive, as a self-extractor's code
        // would be.
        WriteFile(archive, (leadingBytes ? Noise(100, 23) : QByteArray()) + made.readAll());

        const QString reference = folder + QStringLiteral("/reference");
        QDir().mkpath(reference);
        // bsdtar unpacks the same file, restricted to the selected names, into a reference folder
        // that the job's tree has to match.
        QCOMPARE(RunTool(QStringLiteral("bsdtar"), QStringList{QStringLiteral("-xf"), archive, QStringLiteral("-C"), reference} + names,
                         folder),
                 0);
        const QString dest = Dest(QStringLiteral("methods"));
        const ExtractOutcome outcome = Run(archive, names, names.isEmpty(), dest, true);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        const Tree expected = ExtractFixture::Tree(reference);
        // Whole, three files are expected; with one row selected, only sub/c.txt.
        QCOMPARE(expected.size(), names.isEmpty() ? 3 : 1);
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)), expected);
    }

    // A volume set is found from the listing whether the window's "multiple" box is ticked
    // or not: arj goes on into the next volumes, and a file that begins on an earlier volume
    // is named rather than passed over. The set: set.arj holds the start of random.bin,
    // set.a01 its end and the start of text.txt, set.a02 the end of text.txt.
    void arjVolumeSets_data()
    {
        QTest::addColumn<QString>("volume");      // the file the job is given
        QTest::addColumn<QStringList>("names");   // rows selected; empty: the whole archive
        QTest::addColumn<bool>("multiple");       // the window's check box
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("written"); // placed, each whole
        QTest::addColumn<QString>("told");        // in the message when the job fails
        const QStringList both{QStringLiteral("random.bin"), QStringLiteral("text.txt")};
        const QStringList text{QStringLiteral("text.txt")};
        QTest::newRow("first volume, box not ticked") << "set.arj" << QStringList() << false << true << both << QString();
        QTest::newRow("first volume, box ticked") << "set.arj" << QStringList() << true << true << both << QString();
        // Every row of the volume: arj goes on into the next, where text.txt begins.
        QTest::newRow("first volume, its one row selected") << "set.arj" << QStringList{QStringLiteral("random.bin")}
                                                            << false << true << QStringList{QStringLiteral("random.bin")}
                                                            << QString();
        QTest::newRow("middle volume, the file going on selected") << "set.a01" << text << false << true << text << QString();
        QTest::newRow("middle volume whole") << "set.a01" << QStringList() << false << false << text << "random.bin";
        QTest::newRow("last volume alone") << "set.a02" << QStringList() << false << false << QStringList() << "text.txt";
        QTest::newRow("next volume missing") << "alone/set.arj" << QStringList() << false << false << QStringList()
                                             << "could not be read";
    }

    void arjVolumeSets()
    {
        QFETCH(QString, volume);
        QFETCH(QStringList, names);
        QFETCH(bool, multiple);
        QFETCH(bool, success);
        QFETCH(QStringList, written);
        QFETCH(QString, told);
        const QString folder = work.path() + QStringLiteral("/volset/");
        // Noise is the same for the same seed, so these match the files from which the set was
        // made on the first row.
        const QMap<QString, QByteArray> originals{{QStringLiteral("random.bin"), Noise(30000, 29)},
                                                  {QStringLiteral("text.txt"), Noise(12000, 31).toHex()}};
        if (!QFileInfo::exists(folder + QStringLiteral("set.a02"))) {
            for (auto it = originals.begin(); it != originals.end(); ++it)
                WriteFile(folder + QStringLiteral("src/") + it.key(), it.value());
            // With -v20k, 30000 noise bytes cannot fit in one volume, so random.bin runs on into
            // set.a01, as the row comments describe.
            QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-v20k"), QStringLiteral("-y"),
                                                     folder + QStringLiteral("set.arj"), QStringLiteral("random.bin"),
                                                     QStringLiteral("text.txt")},
                             folder + QStringLiteral("src")),
                     0);
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("set.a02")));
            // Exactly three volumes, the layout the rows rely on.
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("set.a03")));
            QDir().mkpath(folder + QStringLiteral("alone"));
            // A copy of the first volume alone, whose followers are missing.
            QVERIFY(QFile::copy(folder + QStringLiteral("set.arj"), folder + QStringLiteral("alone/set.arj")));
        }
        const QString archive = folder + volume;
        ExtractOptions options;
        options.listing = ExtractFixture::List(archive);
        options.archivePath = archive;
        options.wholeArchive = names.isEmpty();
        options.rows = ExtractFixture::RowsOf(*options.listing, names);
        options.rowCount = options.listing->EntryCount;
        options.multiple = multiple;
        options.destination = Dest(QStringLiteral("volumes"));
        const ExtractOutcome outcome = ExtractJob(options, host.Context());
        QVERIFY2(outcome.success == success, qPrintable(outcome.message));
        if (!success)
            QVERIFY2(outcome.message.contains(told), qPrintable(outcome.message));
        // Only a volume that is missing is told as one that could not be read.
        const QString unread = QStringLiteral("could not be read");
        // "could not be read" appears only in the missing-volume row. Any other failure must be
        // told in other words.
        QVERIFY2(told == unread || !outcome.message.contains(unread), qPrintable(outcome.message));
        Tree expected;
        for (const QString &name : written)
            expected.insert(name, originals.value(name));
        QCOMPARE(ExtractFixture::Tree(options.destination.chopped(1)), expected);
    }

    // A compressed single file restores the name its header stores, else its own name
    // without the last extension: the file gzip or uncompress restores from it.
    void singleFileNames_data()
    {
        QTest::addColumn<QString>("compressor");
        QTest::addColumn<QStringList>("options"); // the compressor writes to standard output
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("restorer"); // the reference, run on a copy of the archive
        // uncompress restores notes.txt from notes.txt.Z by dropping the .Z.
        QTest::newRow("compress, notes.txt.Z") << "compress" << QStringList{QStringLiteral("-c")} << "notes.txt.Z"
                                               << QStringList{QStringLiteral("uncompress")};
        // With -n no name is stored, so gzip -d restores README.TXT by dropping .gz.
        QTest::newRow("gzip without a stored name") << "gzip" << QStringList{QStringLiteral("-n"), QStringLiteral("-c")}
                                                    << "README.TXT.gz" << QStringList{QStringLiteral("gzip"), QStringLiteral("-d")};
        // With -N the name notes.txt is stored, and gzip -dN restores it even though the archive
        // is named renamed.gz.
        QTest::newRow("gzip with a stored name, renamed") << "gzip" << QStringList{QStringLiteral("-N"), QStringLiteral("-c")}
                                                          << "renamed.gz" << QStringList{QStringLiteral("gzip"), QStringLiteral("-dN")};
    }

    void singleFileNames()
    {
        QFETCH(QString, compressor);
        QFETCH(QStringList, options);
        QFETCH(QString, archive);
        QFETCH(QStringList, restorer);
        REQUIRE_TOOL("compress");
        REQUIRE_TOOL("uncompress");
        REQUIRE_TOOL("gzip");
        const QString folder = work.path() + QStringLiteral("/single-") + archive;
        const QByteArray content = QByteArray("a note worth keeping\n").repeated(100);
        WriteFile(folder + QStringLiteral("/src/notes.txt"), content);
        QByteArray packed;
        // The compressor writes to standard output, which RunTool hands back in packed.
        QCOMPARE(RunTool(compressor, options + QStringList{QStringLiteral("notes.txt")}, folder + QStringLiteral("/src"), &packed), 0);
        WriteFile(folder + QLatin1Char('/') + archive, packed);
        // The restorer runs on a copy in its own folder, where it replaces the compressed file
        // with the restored one, so the folder ends up holding one file.
        WriteFile(folder + QStringLiteral("/reference/") + archive, packed);
        QCOMPARE(RunTool(restorer.first(), restorer.mid(1) + QStringList{archive}, folder + QStringLiteral("/reference")), 0);
        const Tree reference = ExtractFixture::Tree(folder + QStringLiteral("/reference"));
        QCOMPARE(reference.size(), 1);
        QCOMPARE(reference.first(), content);

        const QString dest = Dest(QStringLiteral("single"));
        const ExtractOutcome outcome = Run(folder + QLatin1Char('/') + archive, {}, true, dest);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        // The job's one file must match the restorer's in both name and bytes.
        QCOMPARE(ExtractFixture::Tree(dest.chopped(1)), reference);
    }
};

QTEST_MAIN(ExtractJobTest)
#include "tst_extractjob.moc"
