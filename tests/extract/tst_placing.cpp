// Placing what an archiver wrote into the work folder: stored links judged where they stand
// in the destination, over more than one extraction into one folder; folders moved whole
// only into an empty place; the modes a normal user's archiver gives on every road; what a
// clash of a file and a folder is called. Archives are made at test time with the real
// tools (bsdtar, zip, arj) from trees built on the disk, and extracted by the real job.

#include "extract/extractjob.h"
#include "extractfixture.h"
#include "testjobhost.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Builds `entries` below `dir`: "name/" a folder, "name=-> target" a link, "name=text" a
// file, each optionally followed by "@mode" (octal).
void BuildTree(const QString &dir, const QStringList &entries)
{
    for (const QString &entry : entries) {
        QString spec = entry;
        int mode = -1;
        if (const int at = spec.lastIndexOf(QLatin1Char('@')); at > 0) {
            mode = spec.mid(at + 1).toInt(nullptr, 8);
            spec.truncate(at);
        }
        const QString name = spec.section(QLatin1Char('='), 0, 0);
        const QString content = spec.section(QLatin1Char('='), 1);
        const QString path = dir + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (content.startsWith(QLatin1String("-> ")))
                QVERIFY(::symlink(QFile::encodeName(content.mid(3)).constData(), QFile::encodeName(path).constData()) == 0);
            else
                WriteFile(path, content.toUtf8());
        }
        if (mode >= 0)
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    }
}

mode_t ModeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Sets the process umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};
} // namespace

class PlacingTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work{QDir::tempPath() + QStringLiteral("/zarvel-placing-XXXXXX")};
    ExtractFixture fixture;
    TestJobHost host{fixture.ArjDir()};
    int made = 0;

    // Packs the tree `entries` with the road's tool ("tar": bsdtar, unpacked in the program;
    // "zip": zip, unpacked by unzip; "arj": arj). The archive's path.
    QString Pack(const QString &road, const QStringList &entries)
    {
        const QString src = work.path() + QStringLiteral("/src%1").arg(++made);
        BuildTree(src, entries);
        if (QTest::currentTestFailed())
            return QString();
        const QString archive = work.path() + QStringLiteral("/archive%1.").arg(made) + road;
        QStringList arguments;
        QString tool = road;
        if (road == QLatin1String("tar")) {
            tool = QStringLiteral("bsdtar");
            arguments = {QStringLiteral("-cf"), archive, QStringLiteral(".")};
        } else if (road == QLatin1String("zip")) {
            arguments = {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"), archive, QStringLiteral(".")};
        } else {
            arguments = {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"), archive, QStringLiteral("*")};
        }
        QByteArray output;
        if (RunTool(tool, arguments, src, &output) != 0) {
            qWarning() << output;
            return QString();
        }
        return archive;
    }

    // Extracts the whole archive with its folders into `dest` (ending in "/").
    ExtractOutcome Extract(const QString &archive, const QString &dest)
    {
        HostScript::Clear();
        ExtractOptions options;
        options.listing = ExtractFixture::List(archive);
        options.archivePath = archive;
        options.wholeArchive = true;
        options.rowCount = options.listing->EntryCount;
        options.includePath = true;
        options.destination = dest;
        return ExtractJob(options, host.Context());
    }

    // A new destination folder with a file beside it that must stay as it is.
    QString Destination(const QString &name)
    {
        const QString parent = work.path() + QLatin1Char('/') + name;
        WriteFile(parent + QStringLiteral("/beside.txt"), "beside");
        QDir().mkpath(parent + QStringLiteral("/dest"));
        return parent + QStringLiteral("/dest/");
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("bsdtar");
        REQUIRE_TOOL("zip");
        REQUIRE_TOOL("unzip");
        REQUIRE_TOOL("arj");
        QVERIFY(work.isValid());
    }

    // Two extractions into one folder: the links of the second are judged against what the
    // first left there, and a link the first placed cannot be turned into a way out.
    void linksOverTwoExtractions_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("arrived"); // a file or link of the second archive that must come out
        const QStringList climbLink{QStringLiteral("x=-> .")};
        const QStringList climbFolder{QStringLiteral("x/"), QStringLiteral("x/in.txt=in"), QStringLiteral("d/f.txt=f"),
                                      QStringLiteral("d/up=-> ../x/..")};
        const QStringList underLink{QStringLiteral("x/y=-> ."), QStringLiteral("up=-> x/y/.."),
                                    QStringLiteral("ok.txt=ok")};
        const QStringList replacement{QStringLiteral("x/y=-> .."), QStringLiteral("x/new.txt=new")};
        // Leads nowhere while a file stands on its way, and inside once a link replaces it.
        const QStringList file{QStringLiteral("a=file")};
        const QStringList throughFile{QStringLiteral("l=-> a/x"), QStringLiteral("ok.txt=ok")};
        for (const char *road : {"tar", "zip"}) {
            QTest::addRow("%s: a link through a file", road)
                << QString::fromLatin1(road) << file << throughFile << QStringLiteral("l");
            QTest::addRow("%s: a folder's link climbs through a link left before", road)
                << QString::fromLatin1(road) << climbLink << climbFolder << QStringLiteral("d/f.txt");
            QTest::addRow("%s: a link replaced under one that climbs through it", road)
                << QString::fromLatin1(road) << underLink << replacement << QStringLiteral("x/new.txt");
        }
    }
    void linksOverTwoExtractions()
    {
        QFETCH(QString, road);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, arrived);
        const QString firstArchive = Pack(road, first);
        const QString secondArchive = Pack(road, second);
        QVERIFY(!firstArchive.isEmpty() && !secondArchive.isEmpty());
        const QString dest = Destination(QStringLiteral("links-") + QString::number(made));
        const QString parent = QFileInfo(dest.chopped(1)).absolutePath();

        Extract(firstArchive, dest);
        QCOMPARE(LinksLeadingOut(dest.chopped(1)), QStringList());
        Extract(secondArchive, dest);
        QCOMPARE(LinksLeadingOut(dest.chopped(1)), QStringList());
        QVERIFY(QFileInfo(dest + arrived).isFile() || QFileInfo(dest + arrived).isSymLink());
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("beside.txt"), QStringLiteral("dest")}));
    }

    // A folder the destination holds already (here an empty one of the user's, with modes of
    // its own) is never replaced by the archive's: what it holds is placed into it.
    void folderMovesWholeOnlyIntoNothing_data()
    {
        QTest::addColumn<QString>("road");
        for (const char *road : {"tar", "zip", "arj"})
            QTest::newRow(road) << QString::fromLatin1(road);
    }
    void folderMovesWholeOnlyIntoNothing()
    {
        QFETCH(QString, road);
        const QString archive = Pack(road, {QStringLiteral("d/f.txt=f"), QStringLiteral("d/sub/g.txt=g")});
        QVERIFY(!archive.isEmpty());
        const QString dest = Destination(QStringLiteral("whole-") + road);
        QVERIFY(QDir().mkdir(dest + QStringLiteral("d")));
        QVERIFY(::chmod(QFile::encodeName(dest + QStringLiteral("d")).constData(), 0710) == 0);
        struct stat before {};
        QVERIFY(::lstat(QFile::encodeName(dest + QStringLiteral("d")).constData(), &before) == 0);

        const ExtractOutcome outcome = Extract(archive, dest);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        struct stat after {};
        QVERIFY(::lstat(QFile::encodeName(dest + QStringLiteral("d")).constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & 07777, mode_t(0710));
        QCOMPARE(ExtractFixture::Tree(dest + QStringLiteral("d")),
                 (QMap<QString, QByteArray>{{QStringLiteral("f.txt"), "f"}, {QStringLiteral("sub/g.txt"), "g"}}));
    }

    // Set-id and sticky bits never come out, and the umask is applied, to files and folders,
    // whether a folder moves whole or is made and filled one entry at a time (a link in it).
    void modes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("umask");
        QTest::addColumn<bool>("withLink");
        for (const int mask : {022, 077}) {
            for (const char *road : {"tar", "zip", "arj"}) {
                for (const bool withLink : {false, true}) {
                    if (withLink && road == QByteArray("arj"))
                        continue; // arj stores no links
                    QTest::addRow("%s, umask %03o%s", road, mask, withLink ? ", a link in the folder" : "")
                        << QString::fromLatin1(road) << mask << withLink;
                }
            }
        }
    }
    void modes()
    {
        QFETCH(QString, road);
        QFETCH(int, umask);
        QFETCH(bool, withLink);
        QStringList tree{QStringLiteral("s.sh=#!/bin/sh@6755"), QStringLiteral("dir/t.sh=#!/bin/sh@4755"),
                         QStringLiteral("dir/g.sh=#!/bin/sh@2755"), QStringLiteral("dir/plain.txt=plain@666"),
                         QStringLiteral("dir/@1777")};
        if (withLink)
            tree.insert(4, QStringLiteral("dir/ln=-> plain.txt"));
        const QString archive = Pack(road, tree);
        QVERIFY(!archive.isEmpty());
        const QString dest = Destination(QStringLiteral("modes-") + QString::number(made));
        {
            const Umask set(mode_t(umask & 0777));
            const ExtractOutcome outcome = Extract(archive, dest);
            QVERIFY2(outcome.success, qPrintable(outcome.message));
        }
        const mode_t mask = mode_t(umask);
        QCOMPARE(ModeOf(dest + QStringLiteral("s.sh")), mode_t(0755 & ~mask));
        QCOMPARE(ModeOf(dest + QStringLiteral("dir/t.sh")), mode_t(0755 & ~mask));
        QCOMPARE(ModeOf(dest + QStringLiteral("dir/g.sh")), mode_t(0755 & ~mask));
        QCOMPARE(ModeOf(dest + QStringLiteral("dir/plain.txt")), mode_t(0666 & ~mask));
        // The owner keeps full rights to a folder (arj stores no folder modes at all).
        QCOMPARE(ModeOf(dest + QStringLiteral("dir")), mode_t(0777 & ~mask));
        if (withLink)
            QVERIFY(QFileInfo(dest + QStringLiteral("dir/ln")).isSymLink());
    }

    // A folder the archive holds files in but stores no entry for is made as an archiver
    // makes it: full rights less the umask, not the work folder's owner-only rights.
    void folderNotStored_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("umask");
        for (const int mask : {022, 077}) {
            for (const char *road : {"tar", "tar.gz", "zip"})
                QTest::addRow("%s, umask %03o", road, mask) << QString::fromLatin1(road) << mask;
        }
    }
    void folderNotStored()
    {
        QFETCH(QString, road);
        QFETCH(int, umask);
        const QString src = work.path() + QStringLiteral("/src%1").arg(++made);
        BuildTree(src, {QStringLiteral("dir/sub/f.txt=f")});
        const QString archive = work.path() + QStringLiteral("/archive%1.").arg(made) + road;
        const QStringList arguments = road == QLatin1String("zip")
                                          ? QStringList{QStringLiteral("-q"), QStringLiteral("-D"), archive,
                                                        QStringLiteral("dir/sub/f.txt")}
                                          : QStringList{road == QLatin1String("tar") ? QStringLiteral("-cf")
                                                                                     : QStringLiteral("-czf"),
                                                        archive, QStringLiteral("dir/sub/f.txt")};
        QCOMPARE(RunTool(road == QLatin1String("zip") ? QStringLiteral("zip") : QStringLiteral("bsdtar"), arguments, src), 0);
        const QString dest = Destination(QStringLiteral("unstored-") + QString::number(made));
        {
            const Umask set(mode_t(umask & 0777));
            const ExtractOutcome outcome = Extract(archive, dest);
            QVERIFY2(outcome.success, qPrintable(outcome.message));
        }
        QCOMPARE(ModeOf(dest + QStringLiteral("dir")), mode_t(0777 & ~umask));
        QCOMPARE(ModeOf(dest + QStringLiteral("dir/sub")), mode_t(0777 & ~umask));
        QCOMPARE(ModeOf(dest + QStringLiteral("dir/sub/f.txt")), mode_t(0644 & ~umask));
    }

    // A file of the archive where the destination holds a folder, and the reverse: named for
    // what they are, never as paths that lead outside; what stood there stays. A name with
    // control bytes is shown with their numbers, never as a line of its own.
    void typeClash_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("folderStands");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString forged = QStringLiteral("a\x1b[2J\nThe selected Files have been extracted.");
        const QString forgedShown = QStringLiteral("a\\x1b[2J\\x0aThe selected Files have been extracted.");
        for (const char *road : {"tar", "zip", "arj"}) {
            const QString tool = QString::fromLatin1(road);
            QTest::addRow("%s: a folder where a file goes", road)
                << tool << true << QStringLiteral("a") << QStringLiteral("a folder stands where the file goes: a");
            QTest::addRow("%s: a file where a folder goes", road)
                << tool << false << QStringLiteral("a") << QStringLiteral("a file stands where a folder goes: a");
            // unzip drops control bytes from the names it writes; arj's road has rules of its
            // own for names with line breaks.
            if (tool != QLatin1String("tar"))
                continue;
            QTest::addRow("%s: a folder where a file goes, control bytes in its name", road)
                << tool << true << forged << QStringLiteral("a folder stands where the file goes: ") + forgedShown;
            QTest::addRow("%s: a file where a folder goes, control bytes in its name", road)
                << tool << false << forged << QStringLiteral("a file stands where a folder goes: ") + forgedShown;
        }
    }
    void typeClash()
    {
        QFETCH(QString, road);
        QFETCH(bool, folderStands);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString archive = Pack(road, {folderStands ? name + QStringLiteral("=file") : name + QStringLiteral("/f.txt=f"),
                                            QStringLiteral("b.txt=b")});
        QVERIFY(!archive.isEmpty());
        const QString dest = Destination(QStringLiteral("clash-") + QString::number(made));
        WriteFile(dest + name + (folderStands ? QStringLiteral("/mine.txt") : QString()), "mine");
        const QMap<QString, QByteArray> before = ExtractFixture::Tree(dest.chopped(1));

        const ExtractOutcome outcome = Extract(archive, dest);
        QVERIFY(!outcome.success);
        QVERIFY2(outcome.message.contains(expected), qPrintable(outcome.message));
        for (const ShownBox &box : HostScript::Shown())
            QVERIFY2(!box.text.contains(QLatin1String("outside")), qPrintable(box.text));
        QMap<QString, QByteArray> after = ExtractFixture::Tree(dest.chopped(1));
        QCOMPARE(after.take(QStringLiteral("b.txt")), QByteArray("b"));
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(PlacingTest)
#include "tst_placing.moc"
