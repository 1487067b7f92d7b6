// The expand format: files restored under their expanded names, the overwrite question,
// the file-creation question when a name cannot be made, a file not in the format copied.

#include "extract/expandjob.h"
#include "extractfixture.h"
#include "testjobhost.h"
#include "resources/strings.h"

#include <sys/stat.h>

// Each slot calls ExpandJob directly with a TestJobHost of its own. The source folder that
// initTestCase fills is shared by every slot, so a slot that changes src must add files under new
// names. Destinations are folders named per slot, so one slot's output never meets another's.
class ExpandJobTest : public QObject {
    Q_OBJECT
private:
    ExtractFixture fixture;
    // Every path in this test lies below this folder: src/ holds the packed inputs, and each
    // destination is a sibling of src named by the slot.
    QTemporaryDir work;

    // `name` compressed with mscompress into the source folder as `packed`, with the
    // name's last letter put into the header.
    void Pack(const QString &name, const QByteArray &bytes, const QString &packed)
    {
        // Pack runs against src, so `name` is a plain file name there; a name with a folder part
        // would be packed below src.
        const QString src = work.path() + QStringLiteral("/src/");
        WriteFile(src + name, bytes);
        // RunTool runs in src. The compressed copy is then looked for as the name with "_"
        // appended (SETUP.INF gives SETUP.INF_).
        QCOMPARE(RunTool(QStringLiteral("mscompress"), {name}, src), 0);
        QFile file(src + name + QLatin1Char('_'));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Byte 9 is where namesAsExpandToolsWriteThem also writes the stored letter. For
        // "SETUP.INF" the letter written is 'F', so the job can restore the full extension from
        // SETUP.IN_.
        file.seek(9);
        file.write(name.right(1).toLatin1());
        file.close();
        // The uncompressed original goes, so the job has to restore SETUP.INF from the packed file
        // and cannot find it already in src.
        QFile::remove(src + name);
        // Example: SETUP.INF_ becomes SETUP.IN_, the short name the expand format gives the file.
        QVERIFY(QFile::rename(src + name + QLatin1Char('_'), src + packed));
    }

    // The selected names are taken relative to src, and `dest` is one folder name below work.
    // Options({"SETUP.IN_"}, "out") sets the destination to work/out, with no trailing slash.
    ExpandOptions Options(const QStringList &files, const QString &dest)
    {
        ExpandOptions options;
        options.sourceDir = work.path() + QStringLiteral("/src");
        options.selectedFiles = files;
        options.destination = work.path() + QLatin1Char('/') + dest;
        return options;
    }

    // The job returns only when it is over, so each slot checks the outcome and the host's record
    // right after this call.
    static ExpandOutcome Expand(TestJobHost &host, const ExpandOptions &options)
    {
        return ExpandJob(options, host.Context());
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("mscompress");
        // Two files in the format and one that is not. PLAIN.DA_ ends in "_" but holds plain
        // bytes, so restoresUnderExpandedNames expects it copied under its own name and unchanged.
        Pack(QStringLiteral("SETUP.INF"), "[setup]\r\nname=first file\r\n", QStringLiteral("SETUP.IN_"));
        Pack(QStringLiteral("README.TXT"), "read me, this is the second file\r\n", QStringLiteral("README.TX_"));
        WriteFile(work.path() + QStringLiteral("/src/PLAIN.DA_"), "not compressed at all");
    }

    // A link planted at the name the restored bytes once went to first is neither followed
    // nor removed: the bytes go into a file made afresh beside the target.
    void plantedPartLink()
    {
        // The outside file sits next to the destination folder, not inside it, so a write through
        // the link would change bytes the test can read back.
        const QString outside = work.path() + QStringLiteral("/outside.txt");
        WriteFile(outside, "outside stays");
        const QString dest = work.path() + QStringLiteral("/planted/");
        QDir().mkpath(dest);
        // The link is placed at the restored name plus ".~part" and points at outside.txt. If the
        // job followed it, "outside stays" would be overwritten.
        QVERIFY(QFile::link(outside, dest + QStringLiteral("SETUP.INF.~part")));
        TestJobHost ui;
        const ExpandOutcome outcome = Expand(ui, Options({QStringLiteral("SETUP.IN_")}, QStringLiteral("planted")));
        // The file is still restored even though a link blocks the ".~part" name.
        QCOMPARE(outcome.restored.size(), 1);
        QFile restored(dest + QStringLiteral("SETUP.INF"));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QVERIFY(restored.readAll().endsWith("name=first file\r\n"));
        QFile kept(outside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("outside stays"));
        // The planted link must still be there and still be a link: removing it would be just as
        // wrong as writing through it.
        QVERIFY(QFileInfo(dest + QStringLiteral("SETUP.INF.~part")).isSymLink());
        // The count is 1, so only the planted link matches. No other part file is left beside
        // SETUP.INF once the job is over. QDir::System is needed so that links are listed too.
        QCOMPARE(QDir(dest).entryList({QStringLiteral("*.~part*")}, QDir::AllEntries | QDir::System).size(), 1);
    }

    // A dangling link planted at the restored name itself: neither the check that the name
    // can be made nor the writing goes through it, from the listing or from the file list.
    void plantedLinkAtTheName_data()
    {
        QTest::addColumn<bool>("listingShown");
        QTest::newRow("selected in the file list") << false;
        QTest::newRow("listing shown") << true;
    }
    void plantedLinkAtTheName()
    {
        QFETCH(bool, listingShown);
        // Each row gets its own outside name and its own folder, so the link planted by the first
        // row cannot affect the second.
        const QString outside = work.path() + QStringLiteral("/outside-%1.txt").arg(listingShown);
        const QString dest = work.path() + QStringLiteral("/dangling%1/").arg(listingShown);
        QDir().mkpath(dest);
        // The outside file is never made, so the link dangles. A job that checks the name with an
        // existence test would see nothing there.
        QVERIFY(QFile::link(outside, dest + QStringLiteral("SETUP.INF")));
        TestJobHost ui;
        // Only one answer is queued, and it is Cancel. If the job asks whether the name can be
        // made, it stops instead of going on.
        ui.creationAnswers = {{FileCreation::Cancel, QString()}};
        // Options puts the destination below work. It is then replaced by dest itself, trailing
        // slash included, which is the form the listing road passes.
        ExpandOptions options = Options({QStringLiteral("SETUP.IN_")}, QFileInfo(dest).fileName());
        options.destination = dest;
        options.listingShown = listingShown;
        // With listingShown set, the archive name tells the job which file of the listing is in
        // use, apart from the selection.
        options.archiveName = QStringLiteral("SETUP.IN_");
        Expand(ui, options);
        // Had the check or the write gone through the dangling link, outside-N.txt would now
        // exist.
        QVERIFY(!QFileInfo::exists(outside));
        // Left as it was, or replaced by the restored file itself.
        const QFileInfo target(dest + QStringLiteral("SETUP.INF"));
        // Either result passes: the link is left as it was (the job stopped at the question), or a
        // regular file with the restored bytes now stands there. chopped(1) drops the trailing
        // slash before the tree is read.
        QVERIFY(target.isSymLink() || ExtractFixture::Tree(dest.chopped(1)).value(QStringLiteral("SETUP.INF")).endsWith("first file\r\n"));
    }

    // The shown boxes and the queued answers are cleared before each slot. Shown() then holds only
    // this slot's boxes, and an answer left over from an earlier slot cannot answer this slot's
    // question.
    void init() { HostScript::Clear(); }

    void restoresUnderExpandedNames()
    {
        TestJobHost ui;
        const ExpandOutcome outcome = Expand(ui, Options(
            {QStringLiteral("SETUP.IN_"), QStringLiteral("README.TX_"), QStringLiteral("PLAIN.DA_")}, QStringLiteral("out")));
        // The names follow the order of the selection. The two packed files come back with their
        // last letter; PLAIN.DA_ is copied under the name it had.
        QCOMPARE(outcome.restored, (QStringList{QStringLiteral("SETUP.INF"), QStringLiteral("README.TXT"),
                                                QStringLiteral("PLAIN.DA_")}));
        QCOMPARE(ui.restored, outcome.restored);
        // The host is expected to be told the folder in lower case and with a trailing slash, e.g.
        // work/out/ in lower case.
        QCOMPARE(ui.restoredTo, (work.path() + QStringLiteral("/out/")).toLower());
        const auto tree = ExtractFixture::Tree(work.path() + QStringLiteral("/out"));
        QCOMPARE(tree.value(QStringLiteral("SETUP.INF")), QByteArray("[setup]\r\nname=first file\r\n"));
        QCOMPARE(tree.value(QStringLiteral("README.TXT")), QByteArray("read me, this is the second file\r\n"));
        QCOMPARE(tree.value(QStringLiteral("PLAIN.DA_")), QByteArray("not compressed at all"));
    }

    // A restored file gets the rights a new file gets (all but what the umask takes), as
    // the decoder and the copy make them: never more.
    void restoredFilesHonourTheUmask_data()
    {
        // Two masks: 022 takes write from group and others, 077 takes every right from group and
        // others.
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
    }
    void restoredFilesHonourTheUmask()
    {
        QFETCH(int, mask);
        // The umask belongs to the whole process. It is set just before the job and put back right
        // after, before any QCOMPARE can return early and leave it set for later slots.
        const mode_t before = ::umask(mode_t(mask));
        TestJobHost ui;
        // The folder name is the mask in octal: 022 gives "mask22", 077 gives "mask77".
        const QString dest = QStringLiteral("mask%1").arg(mask, 0, 8);
        const ExpandOutcome outcome = Expand(ui, Options({QStringLiteral("SETUP.IN_"), QStringLiteral("PLAIN.DA_")}, dest));
        ::umask(before);
        QCOMPARE(outcome.restored, (QStringList{QStringLiteral("SETUP.INF"), QStringLiteral("PLAIN.DA_")}));
        // Both roads are checked: SETUP.INF is restored by the decoder, PLAIN.DA_ is made by the
        // copy.
        for (const QString &name : outcome.restored) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(work.path() + QLatin1Char('/') + dest + QLatin1Char('/') + name).constData(), &st), 0);
            // Only the permission bits are compared. With umask 022 the expected mode is 0666 &
            // ~022 = 0644; with 077 it is 0600. No execute bit is ever expected.
            QCOMPARE(int(st.st_mode & 07777), 0666 & ~mask);
        }
    }

    void overwriteCancelKeepsTheFile()
    {
        TestJobHost ui;
        // A file of the user's already stands at the restored name, so the job has to ask before
        // replacing it.
        WriteFile(work.path() + QStringLiteral("/keep/SETUP.INF"), "mine");
        // The one queued answer is Cancel, and it goes to the overwrite question.
        HostScript::QueueAnswer(AnswerCancel);
        const ExpandOutcome outcome = Expand(ui, Options({QStringLiteral("SETUP.IN_")}, QStringLiteral("keep")));
        QVERIFY(outcome.restored.isEmpty());
        QVERIFY(ui.restored.isEmpty());
        // Exactly one box was shown, and it was the overwrite question, which holds string 235.
        // Cancel must not lead to a second box.
        QCOMPARE(HostScript::Shown().size(), 1);
        QVERIFY(HostScript::Shown().first().text.contains(ResString(235)));
        // The user's bytes are still "mine": the cancelled file was never written over them.
        QCOMPARE(ExtractFixture::Tree(work.path() + QStringLiteral("/keep")).value(QStringLiteral("SETUP.INF")),
                 QByteArray("mine"));
    }

    // A folder stands where the file goes: Exist_Frm; Rename restores it under the new
    // name, Cancel stops before the next file.
    void fileCreationQuestion()
    {
        TestJobHost ui;
        // Folders stand at both restored names, so neither SETUP.INF nor README.TXT can be made as
        // a file.
        QDir().mkpath(work.path() + QStringLiteral("/blocked/SETUP.INF"));
        QDir().mkpath(work.path() + QStringLiteral("/blocked/README.TXT"));
        // The first question is answered Rename with a name that climbs out of the destination,
        // and the second is answered Cancel.
        ui.creationAnswers = {{FileCreation::Rename, QStringLiteral("../SETUP.NEW")}, {FileCreation::Cancel, QString()}};
        const ExpandOutcome outcome = Expand(ui, Options(
            {QStringLiteral("SETUP.IN_"), QStringLiteral("README.TX_"), QStringLiteral("PLAIN.DA_")},
            QStringLiteral("blocked")));
        // Two questions were asked, one for SETUP.INF and one for README.TXT. The Cancel keeps
        // PLAIN.DA_ from being reached at all.
        QCOMPARE(ui.creationAsked.size(), 2);
        // The new name stays inside the destination.
        QCOMPARE(outcome.restored, QStringList{QStringLiteral("SETUP.NEW")});
        QVERIFY(QFileInfo::exists(work.path() + QStringLiteral("/blocked/SETUP.NEW")));
        // The "../" of the answer was not followed, so no SETUP.NEW stands in work itself.
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/SETUP.NEW")));
        // PLAIN.DA_ would have been copied without a question. Its absence shows the Cancel ended
        // the whole job and not just README.TXT.
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/blocked/PLAIN.DA_")));
    }

    void damagedFileIsNotRestored()
    {
        TestJobHost ui;
        QFile packed(work.path() + QStringLiteral("/src/README.TX_"));
        QVERIFY(packed.open(QIODevice::ReadOnly));
        // A packed file cut after its first 14 bytes: it starts like the format but holds almost
        // nothing after that.
        WriteFile(work.path() + QStringLiteral("/src/CUT.TX_"), packed.read(14));
        const ExpandOutcome outcome = Expand(ui, Options({QStringLiteral("CUT.TX_")}, QStringLiteral("cut")));
        QVERIFY(outcome.restored.isEmpty());
        // The failure is told in at least one box; the exact text is not checked.
        QVERIFY(!HostScript::Shown().isEmpty());
        // Nothing is placed, not even a partly written file.
        QVERIFY(ExtractFixture::Tree(work.path() + QStringLiteral("/cut")).isEmpty());
    }

    // The restored name is the one 7-Zip writes: the stored letter in place of the "_", or,
    // where the compressor kept none, the name without its "_" (msexpand agrees there).
    void namesAsExpandToolsWriteThem_data()
    {
        QTest::addColumn<QString>("packed");
        QTest::addColumn<char>("letter"); // the last letter the header keeps; 0: none
        QTest::newRow("letter stored") << QStringLiteral("DRIVER.SY_") << 'S';
        QTest::newRow("no letter stored") << QStringLiteral("DRIVER.DL_") << '\0';
        // A name with no extension and no stored letter.
        QTest::newRow("no letter stored, no extension") << QStringLiteral("TOOL_") << '\0';
    }
    void namesAsExpandToolsWriteThem()
    {
        REQUIRE_TOOL("7zz");
        REQUIRE_TOOL("msexpand");
        QFETCH(QString, packed);
        QFETCH(char, letter);
        // QString::number takes the char as a number, so the folders are e.g. names-83DRIVER.SY_
        // for 'S' and names-0TOOL_ for none. This keeps each row's files apart.
        const QString folder = work.path() + QStringLiteral("/names-") + QString::number(letter) + packed;
        const QString src = folder + QStringLiteral("/src/");
        // The content is repeated 50 times so that mscompress gets a file long enough to pack
        // whole.
        const QByteArray content = QByteArray("a driver of sorts\r\n").repeated(50);
        WriteFile(src + QStringLiteral("original"), content);
        QCOMPARE(RunTool(QStringLiteral("mscompress"), {QStringLiteral("original")}, src), 0);
        QFile file(src + QStringLiteral("original_"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(9));
        // A zero byte here means the header keeps no letter, which is the case the second and
        // third rows test.
        QCOMPARE(file.write(&letter, 1), qint64(1));
        file.close();
        QVERIFY(QFile::remove(src + QStringLiteral("original")));
        QVERIFY(QFile::rename(src + QStringLiteral("original_"), src + packed));
        QDir().mkpath(folder + QStringLiteral("/7z"));
        // 7-Zip unpacks into a folder of its own. The one name it writes there is the reference
        // both for the job's name and for its bytes.
        QCOMPARE(RunTool(QStringLiteral("7zz"), {QStringLiteral("e"), QStringLiteral("-y"), src + packed},
                         folder + QStringLiteral("/7z")),
                 0);
        const auto reference = ExtractFixture::Tree(folder + QStringLiteral("/7z"));
        QCOMPARE(reference.size(), 1);
        QCOMPARE(reference.first(), content);
        // msexpand is asked only where no letter is stored, as the comment above says; only there
        // is it expected to agree.
        if (letter == 0) {
            QDir().mkpath(folder + QStringLiteral("/ms"));
            // msexpand works on a copy inside ms/. The packed copy is removed afterwards, so the
            // tree of ms/ holds only what msexpand wrote and can equal the reference.
            QVERIFY(QFile::copy(src + packed, folder + QStringLiteral("/ms/") + packed));
            QCOMPARE(RunTool(QStringLiteral("msexpand"), {packed}, folder + QStringLiteral("/ms")), 0);
            QVERIFY(QFile::remove(folder + QStringLiteral("/ms/") + packed));
            QCOMPARE(ExtractFixture::Tree(folder + QStringLiteral("/ms")), reference);
        }

        TestJobHost ui;
        ExpandOptions options;
        options.sourceDir = folder + QStringLiteral("/src");
        options.selectedFiles = {packed};
        options.destination = folder + QStringLiteral("/out");
        const ExpandOutcome outcome = Expand(ui, options);
        // The outcome is expected to list the reference's name in upper case. The file on the disk
        // must carry the reference's name exactly, as the tree compare on the next line checks.
        QCOMPARE(outcome.restored, QStringList{reference.firstKey().toUpper()});
        QCOMPARE(ExtractFixture::Tree(folder + QStringLiteral("/out")), reference);
    }
};

QTEST_MAIN(ExpandJobTest)
#include "tst_expandjob.moc"
