// "Archive Files" through the real window, offscreen, with the real arj and scripted
// answers: both routes, the folder options, passwords, volumes, self-extractors, the
// archive-exists choice, Cancel, a too-small removable disk and an unwritable destination.

#include "../app/appfixture.h"
#include "tools.h"

#include "jobs/tempfiles.h"
#include "jobs/archivejob.h"
#include "app/forms/arjmsg.h"
#include "jobs/jobrunner.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

namespace K = SettingsKeys;

namespace {
// A removable disk with little room, holding every path.
class SmallFloppy : public DriveSystem {
public:
    // Public and non-const so a test can raise it between two runs, as smallRemovableDisk does
    // before its second job.
    qint64 free = 1000;
    // Every path counts as a removable drive, whatever folder the job asks about.
    int TypeOf(const QString &) const override { return DriveRemovable; }
    qint64 FreeSpace(const QString &) const override { return free; }
};

// Random bytes cannot be packed smaller, so the archive's size, and with it the number of volumes,
// follows the size asked for.
QByteArray RandomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Four bytes are filled per step. For size 10 the steps start at 0, 4 and 8, and the last one
    // copies only min(4, 2) = 2 bytes, so nothing is written past the end.
    for (int i = 0; i < size; i += 4) {
        const quint32 value = QRandomGenerator::global()->generate();
        memcpy(bytes.data() + i, &value, qMin(4, size - i));
    }
    return bytes;
}

// The stored paths of an archive, from `arj v`.
QStringList Stored(const QString &archive, const QString &password = QString())
{
    // The listing runs in the archive's own folder and is collected as raw bytes.
    QByteArray output;
    QStringList arguments{QStringLiteral("v"), archive};
    // An empty password adds no -g switch at all, so an archive made without a password can be
    // listed too.
    if (!password.isEmpty())
        arguments << QStringLiteral("-g") + password;
    RunTool(QStringLiteral("arj"), arguments, QFileInfo(archive).absolutePath(), &output);
    QStringList names;
    // Rows of the listing that start with at least three digits and ") " hold a stored path; the
    // capture is the rest of the line. The expression is static, so it is compiled only once
    // across all calls.
    static const QRegularExpression row(QStringLiteral("^\\d{3,}\\) (.*)$"));
    for (const QByteArray &line : output.split('\n')) {
        const QRegularExpressionMatch match = row.match(QString::fromLocal8Bit(line));
        if (match.hasMatch())
            names.append(match.captured(1));
    }
    // Sorted, so the tests can compare against a fixed list whatever order arj lists the entries
    // in.
    names.sort();
    return names;
}

int TempFilesLeft()
{
    // Counts the job's temporary files, named ~CV*.tmp, in the folder TempDir() reports;
    // ExpectNothingLeft and initTestCase expect zero.
    return QDir(TempDir()).entryList({QStringLiteral("~CV*.tmp")}, QDir::Files).size();
}

} // namespace

class TestArchiveWindow : public QObject {
    Q_OBJECT
    // A temporary folder of this test's own: "no temporary file left" is then this test's
    // finding alone, whatever other tests run beside it.
    QTemporaryDir ownTemp{QDir::tempPath() + QStringLiteral("/zarvel-jobs-XXXXXX")};
    // Members are initialised in declaration order, so ownTemp already exists when TMPDIR is set
    // to it, and fixture and every later member are built after the variable is in place. The bool
    // itself only carries this step into construction.
    bool tempSet = qputenv("TMPDIR", ownTemp.path().toLocal8Bit());
    // The batch and its result file of this test's jobs, apart from other tests' jobs.
    QTemporaryDir arjDir;
    // Its constructor points the settings store at a temporary folder and turns on scripted
    // message boxes before any window is made.
    AppFixture fixture;
    // Holds the source folder "My Files" and the destination "dest" that every test function
    // shares.
    QTemporaryDir places;
    QString src;
    QString dest;

    // Each test function starts from here, so all of them begin with the same settings, session
    // and controls.
    std::unique_ptr<frmZarvel> Start()
    {
        // Settings and scripted answers are wiped first, then source and destination are stored,
        // so the new window opens on these two folders.
        fixture.Reset();
        ArjMsgScript::Clear();
        fixture.Store(K::SourceD, src);
        fixture.Store(K::DestD, dest);
        auto w = fixture.Start();
        // Runs after the window is created, so the session's archiver folder is this test's own
        // arjDir for the whole job.
        UseOwnArjDir();
        Session().SfxPresent = true;
        Session().Password.clear();
        // Option 3, then option 0, the same pair cancelDuringLongJob clicks by hand, so each test
        // begins from the same option state.
        Click(w->bicOption[3]);
        Click(w->bicOption[0]);
        SetCheck(w->Check1, false);
        SetCheck(w->Check2, false);
        SetCheck(w->Check3, false);
        w->DestSpec->SetText(dest);
        w->ArchiveName->SetText(QStringLiteral("out"));
        // Boxes shown while the window was being set up are forgotten, so MessageScript::Shown()
        // reports only what the test itself caused.
        MessageScript::Clear();
        return w;
    }
    void UseOwnArjDir()
    {
        const QString arj = arjDir.filePath(QStringLiteral("arj"));
        // The link to the installed arj is made only once and then reused by every later Start.
        if (!QFileInfo::exists(arj))
            QFile::link(QStandardPaths::findExecutable(QStringLiteral("arj")), arj);
        // WithBackslash adds the trailing separator, so ArjDir + kJobBatchName in
        // ExpectNothingLeft is a path inside this folder.
        Session().ArjDir = WithBackslash(arjDir.path());
    }
    static void Click(QAbstractButton *button)
    {
        // A disabled control fails the check with its own text as the message, rather than letting
        // the click silently do nothing.
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void SetCheck(CheckBox *box, bool on)
    {
        // Value() of 1 means checked. The box is clicked only when its state differs, so calling
        // SetCheck with the state it already has changes nothing.
        if ((box->Value() == 1) != on)
            Click(box);
    }
    // Continue with the archive name `name` (option clicks compose a name of their own).
    static void Continue(frmZarvel &w, const QString &name = QStringLiteral("out"))
    {
        // The name is set again just before Command2 is clicked, because option clicks compose a
        // name of their own.
        w.ArchiveName->SetText(name);
        Click(w.Command2);
    }
    static void Select(frmZarvel &w, const QStringList &names)
    {
        // Option 5 comes first; then an item is selected only when its text matches a name
        // exactly. An empty list leaves nothing selected, which noFilesSelected relies on.
        Click(w.bicOption[5]);
        w.SourceFile->clearSelection();
        for (int i = 0; i < w.SourceFile->count(); ++i)
            w.SourceFile->item(i)->setSelected(names.contains(w.SourceFile->item(i)->text()));
    }
    static void ByExtension(frmZarvel &w, const QString &spec)
    {
        // Option 4 first, then the pattern, such as "*.txt", goes into SourceSpec.
        Click(w.bicOption[4]);
        w.SourceSpec->SetText(spec);
    }
    // The completion summary was the last box, and no error came before it.
    static void ExpectSummary(const QString &archive)
    {
        const QList<ShownBox> shown = MessageScript::Shown();
        QVERIFY(!shown.isEmpty());
        // The summary has " is  " with two blanks. Checking the last box only works because Start
        // cleared the script, so an earlier error box would have to come last to pass.
        QVERIFY2(shown.last().text.contains(QStringLiteral(" is  ")), qPrintable(shown.last().text));
        QVERIFY2(shown.last().text.contains(archive), qPrintable(shown.last().text));
        QCOMPARE(shown.last().style, StyleInformation);
    }
    void ExpectNothingLeft()
    {
        // Each of these stays behind only if a job did not clean up: the temporary files, the
        // batch and result files in the archiver folder, and the arjtemp.$* work files in the
        // destination.
        QCOMPARE(TempFilesLeft(), 0);
        QVERIFY(!QFileInfo::exists(Session().ArjDir + kJobBatchName));
        QVERIFY(!QFileInfo::exists(Session().ArjDir + kJobResultName));
        QVERIFY(QDir(dest).entryList({QStringLiteral("arjtemp.$*")}, QDir::Files).isEmpty());
        // A cancel request still set would carry over and stop the next job.
        QVERIFY(!Session().CancelRequested);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without arj on the path the whole test case cannot run.
        REQUIRE_TOOL("arj");
        // The blank in "My Files" makes every job quote or escape paths that contain blanks.
        src = places.filePath(QStringLiteral("My Files"));
        dest = places.filePath(QStringLiteral("dest"));
        WriteFile(src + QStringLiteral("/a.txt"), "alpha\n");
        WriteFile(src + QStringLiteral("/b c.txt"), "bravo charlie\n");
        WriteFile(src + QStringLiteral("/notes.doc"), "notes\n");
        // d.txt in a subfolder is reached only when Recurse Subs is on, as folderOptions shows.
        WriteFile(src + QStringLiteral("/sub/d.txt"), "delta\n");
        QDir().mkpath(dest);
        // The starting point: no temporary files exist yet, so any found later were made by these
        // jobs.
        QCOMPARE(TempFilesLeft(), 0);
    }
    // Runs before each test function and each data row, so every job writes into an empty
    // destination.
    void init() { QDir(dest).removeRecursively(); QDir().mkpath(dest); }

    void routes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("stored");
        // The pattern route: only the two .txt files in the top folder match.
        QTest::addRow("by extension") << "*.txt" << QStringList{"a.txt", "b c.txt"};
        QTest::addRow("by selection, names with blanks") << "b c.txt;notes.doc" << QStringList{"b c.txt", "notes.doc"};
        // When every row is selected, the stored list also has "sub", so the whole folder was
        // archived rather than the three names one by one.
        QTest::addRow("all selected: every file") << "a.txt;b c.txt;notes.doc"
                                                 << QStringList{"a.txt", "b c.txt", "notes.doc", "sub"};
    }
    void routes()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, stored);
        auto w = Start();
        // A leading '*' picks the pattern route; any other row text is a ';'-separated list of
        // names to select.
        if (how.startsWith(QLatin1Char('*')))
            ByExtension(*w, how);
        else
            Select(*w, how.split(QLatin1Char(';')));
        Click(w->Command2);
        const QString archive = dest + QStringLiteral("/out.arj");
        ExpectSummary(archive);
        QCOMPARE(Stored(archive), stored);
        ExpectNothingLeft();
        // Label13, the busy display, is hidden again once the job ends.
        QVERIFY(!w->Label13->isVisible());
    }

    void folderOptions_data()
    {
        QTest::addColumn<int>("recurse");
        QTest::addColumn<int>("includeDir");
        QTest::addColumn<int>("includePath");
        QTest::addColumn<QStringList>("stored");
        // The absolute source path without its leading "/", plus "/": for "/tmp/x/My Files" this
        // is "tmp/x/My Files/", the form Include Path stores.
        const QString below = QDir(src).absolutePath().mid(1) + QLatin1Char('/');
        QTest::addRow("Recurse Subs") << 1 << 0 << 0 << QStringList{"a.txt", "b c.txt", "sub/d.txt"};
        QTest::addRow("Include Dir") << 0 << 1 << 0 << QStringList{"My Files/a.txt", "My Files/b c.txt"};
        QTest::addRow("Include Path") << 0 << 0 << 1 << QStringList{below + "a.txt", below + "b c.txt"};
        QTest::addRow("Recurse with Include Dir")
            << 1 << 1 << 0 << QStringList{"My Files/a.txt", "My Files/b c.txt", "My Files/sub/d.txt"};
    }
    void folderOptions()
    {
        QFETCH(int, recurse);
        QFETCH(int, includeDir);
        QFETCH(int, includePath);
        QFETCH(QStringList, stored);
        auto w = Start();
        // Check1 is Recurse Subs, Check2 Include Path and Check3 Include Dir; the ints from the
        // data rows convert to bool.
        SetCheck(w->Check1, recurse);
        SetCheck(w->Check2, includePath);
        SetCheck(w->Check3, includeDir);
        ByExtension(*w, QStringLiteral("*.txt"));
        Click(w->Command2);
        QCOMPARE(Stored(dest + QStringLiteral("/out.arj")), stored);
        // The boxes are turned off again after the job.
        SetCheck(w->Check1, false);
        SetCheck(w->Check2, false);
        SetCheck(w->Check3, false);
    }

    // The password stands only in the owner-only command file, which goes with the job.
    void password()
    {
        auto w = Start();
        // A new archive's password is typed twice.
        MessageScript::QueueInput(QStringLiteral("open sesame"));
        MessageScript::QueueInput(QStringLiteral("open sesame"));
        Click(w->Command1);
        QCOMPARE(Session().Password, QStringLiteral("open sesame"));
        ByExtension(*w, QStringLiteral("*.txt"));
        QByteArray batch;
        bool sawCommandLine = false;
        bool statusSaysPassword = false;
        QTimer watch;
        // Polls every millisecond during the job. It copies whatever batch a job folder holds and
        // looks for a running process whose command line names the password.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (w->Label13->isVisible() && w->Label13->text().contains(QStringLiteral(" with password")))
                statusSaysPassword = true;
            // The batch stands in the job's own folder, never in the archiver's.
            const QDir temp(QDir::tempPath());
            // Job folders start with "~zvjob"; QDir::Hidden is passed so entryList also sees them
            // when they count as hidden entries.
            for (const QString &job : temp.entryList({QStringLiteral("~zvjob*")}, QDir::Dirs | QDir::Hidden)) {
                QFile file(temp.filePath(job) + QLatin1Char('/') + kJobBatchName);
                if (file.open(QIODevice::ReadOnly))
                    batch = file.readAll();
            }
            // A batch found in the archiver's folder would mean the job wrote its commands outside
            // its own folder.
            QVERIFY(!QFileInfo::exists(Session().ArjDir + kJobBatchName));
            if (ProcessesNaming("sesame") > 0)
                sawCommandLine = true;
        });
        watch.start(1);
        // Click returns only after the job has ended, as the checks after it assume; the timer
        // fires while it runs.
        Click(w->Command2);
        watch.stop();
        QVERIFY(!batch.isEmpty());
        // The batch was seen, but it holds no trace of the password.
        QVERIFY(!batch.contains("sesame"));
        QVERIFY(!sawCommandLine);
        QVERIFY(statusSaysPassword);
        ExpectNothingLeft();
        const QString archive = dest + QStringLiteral("/out.arj");
        QTemporaryDir wrong, right;
        // A wrong password makes arj fail, and a.txt is either missing or not its 6 bytes
        // ("alpha\n").
        QVERIFY(RunTool(QStringLiteral("arj"), {"e", archive, "-gwrong", "-y"}, wrong.path()) != 0);
        QVERIFY(!QFileInfo::exists(wrong.filePath(QStringLiteral("a.txt")))
                || QFileInfo(wrong.filePath(QStringLiteral("a.txt"))).size() != 6);
        // "-gopen sesame" is one argument, so the blank stays part of the password.
        QCOMPARE(RunTool(QStringLiteral("arj"), {"e", archive, "-gopen sesame", "-y"}, right.path()), 0);
        QFile a(right.filePath(QStringLiteral("a.txt")));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("alpha\n"));
        // The password is cleared here so it does not leak into the next test function.
        Session().Password.clear();
    }

    // A password stays set for the next jobs: the button says so until it is cleared, and a
    // new archive's password that was typed two ways is refused.
    void passwordIsShownUntilCleared()
    {
        auto w = Start();
        QCOMPARE(w->Command1->text(), QStringLiteral("Enter Password"));
        MessageScript::QueueInput(QStringLiteral("open sesame"));
        // The two entries differ in one letter, so the password is refused and stays empty.
        MessageScript::QueueInput(QStringLiteral("open sesane"));
        Click(w->Command1);
        QCOMPARE(Session().Password, QString());
        QCOMPARE(w->Command1->text(), QStringLiteral("Enter Password"));
        QVERIFY(MessageScript::Shown().last().text.contains(QStringLiteral("differ")));

        MessageScript::QueueInput(QStringLiteral("open sesame"));
        MessageScript::QueueInput(QStringLiteral("open sesame"));
        Click(w->Command1);
        QCOMPARE(Session().Password, QStringLiteral("open sesame"));
        QCOMPARE(w->Command1->text(), QStringLiteral("Password SET"));
        // Once a password is set, the hint becomes text 338 with "|1" replaced by a line break.
        QCOMPARE(w->HintOf(w->Command1)->second, ResString(338, {QStringLiteral("|1"), CrLf}));
        QCOMPARE(w->HintOf(w->Command1)->first, 23);

        // For an extraction the box asks once; Cancel clears the password.
        Click(w->bicOption[6]);
        MessageScript::Clear();
        Click(w->Command1);
        // One box only: the password is not asked for a second time.
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(Session().Password, QString());
        QCOMPARE(w->Command1->text(), QStringLiteral("Enter Password"));
        QCOMPARE(w->HintOf(w->Command1)->second, ResString(336));
    }

    void multiVolume()
    {
        const QString big = src + QStringLiteral("/big.bin");
        // 330 KB of random data, so it cannot shrink into fewer volumes.
        WriteFile(big, RandomBytes(330 * 1024));
        auto w = Start();
        Click(w->MultiVolum);
        Click(w->bicOption[14]);
        // Worked: with 100 KB volumes, 330 KB needs four parts: out.arj, then out.a01 to out.a03.
        w->mvScroll->setValue(10); // 100 KB volumes
        Select(*w, {QStringLiteral("big.bin")});
        Continue(*w);
        // The big file is removed so later tests' source lists do not contain it.
        QFile::remove(big);
        QStringList files = QDir(dest).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, (QStringList{"out.a01", "out.a02", "out.a03", "out.arj"}));
        const QString summary = MessageScript::Shown().last().text;
        QVERIFY2(summary.contains(QStringLiteral(" You will need  \" 4 \"  ")), qPrintable(summary));
        // No free-space line, since the destination is not a removable drive.
        QVERIFY(!summary.contains(QStringLiteral("FREE")));
        QTemporaryDir out;
        // "-v" lets arj read across all the volumes while extracting.
        QCOMPARE(RunTool(QStringLiteral("arj"), {"x", "-v", dest + "/out.arj", "-y"}, out.path()), 0);
        QCOMPARE(QFileInfo(out.filePath(QStringLiteral("big.bin"))).size(), qint64(330 * 1024));
        // A second click turns multiple volumes off again for the next tests.
        Click(w->MultiVolum);
    }

    // Both self-extractors really extract when run.
    void selfExtracting()
    {
        auto w = Start();
        // Option 13 switches the name to .exe, which the check below sees.
        Click(w->bicOption[13]);
        QCOMPARE(w->ArchiveName->Text(), QStringLiteral("out.exe"));
        ByExtension(*w, QStringLiteral("*.txt"));
        Click(w->Command2);
        const QString made = dest + QStringLiteral("/out.exe");
        QVERIFY(QFileInfo(made).isExecutable());
        QTemporaryDir run;
        // The self-extractor is run in an empty folder with -y and must unpack the files there.
        QCOMPARE(RunTool(made, {QStringLiteral("-y")}, run.path()), 0);
        QVERIFY(QFileInfo::exists(run.filePath(QStringLiteral("b c.txt"))));
        Click(w->bicOption[0]);

        // "Self Ext" on an archive of the source list: BACKUP.exe beside BACKUP.arj.
        const QString archive = src + QStringLiteral("/conv.arj");
        QCOMPARE(RunTool(QStringLiteral("arj"), {"a", archive, "a.txt", "-y"}, src), 0);
        // The archive's bytes are kept to prove that the conversion leaves the source archive
        // unchanged.
        const QByteArray before = [&] { QFile f(archive); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // The source list is refreshed so the new conv.arj appears in it.
        w->SourceFile->Refresh();
        w->SourceSpec->SetText(QStringLiteral("conv.arj"));
        MessageScript::Clear();
        // Command5 is the "Self Ext" conversion; its message contains text 119.
        Click(w->Command5);
        const QString converted = src + QStringLiteral("/conv.exe");
        QVERIFY(QFileInfo(converted).isExecutable());
        QVERIFY(MessageScript::Shown().last().text.contains(ResString(119)));
        QFile same(archive);
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), before);
        QTemporaryDir run2;
        QCOMPARE(RunTool(converted, {QStringLiteral("-y")}, run2.path()), 0);
        QVERIFY(QFileInfo::exists(run2.filePath(QStringLiteral("a.txt"))));
        // The conversion gives the control back once it has finished.
        QVERIFY(w->Command5->isEnabled());

        // Not an ARJ archive, and an archive arj cannot convert: no half-made target.
        w->SourceSpec->SetText(QStringLiteral("notes.doc"));
        MessageScript::Clear();
        Click(w->Command5);
        QCOMPARE(MessageScript::Shown().last().text, ResString(146));
        // A file with an .arj name but no archive inside it: arj fails, no .exe is left behind,
        // and the box uses the error title.
        WriteFile(src + QStringLiteral("/broken.arj"), "not an archive");
        w->SourceSpec->SetText(QStringLiteral("broken.arj"));
        MessageScript::Clear();
        Click(w->Command5);
        QVERIFY(!QFileInfo::exists(src + QStringLiteral("/broken.exe")));
        QCOMPARE(MessageScript::Shown().last().title, ResString(TitleError));
        // The files made here are removed so the source folder is as initTestCase left it.
        for (const char *name : {"/conv.arj", "/conv.exe", "/broken.arj"})
            QFile::remove(src + QLatin1String(name));
    }

    void overwriteKeepsBackups()
    {
        WriteFile(dest + QStringLiteral("/out.arj"), "first");
        // Worked: when out.arj is overwritten, "first" moves to out.1ar and the older out.1ar
        // ("older") moves to out.2ar, as checked below.
        WriteFile(dest + QStringLiteral("/out.1ar"), "older");
        auto w = Start();
        ByExtension(*w, QStringLiteral("*.txt"));
        ArjMsgScript::QueueChoice(ExistsChoice::OverWrite);
        Click(w->Command2);
        // The archive-exists box was asked exactly once, with the full path of the archive.
        QCOMPARE(ArjMsgScript::Asked(), QStringList{dest + QStringLiteral("/out.arj")});
        QFile one(dest + QStringLiteral("/out.1ar")), two(dest + QStringLiteral("/out.2ar"));
        QVERIFY(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
        QCOMPARE(one.readAll(), QByteArray("first"));
        QCOMPARE(two.readAll(), QByteArray("older"));
        QCOMPARE(Stored(dest + QStringLiteral("/out.arj")), (QStringList{"a.txt", "b c.txt"}));

        // Re-Name stops before anything is made.
        ArjMsgScript::QueueChoice(ExistsChoice::ReName);
        MessageScript::Clear();
        Click(w->Command2);
        // Re-Name ends the job quietly: no box at all, and no new backup out.3ar.
        QVERIFY(MessageScript::Shown().isEmpty());
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/out.3ar")));
        ExpectNothingLeft();
    }

    void multiVolumeOverwriteSparesOtherFiles()
    {
        // The first three are the old archive and its volumes. BACKUP.avi also has an extension
        // starting with "a", but it is no volume and must survive the overwrite.
        for (const char *name : {"/BACKUP.arj", "/BACKUP.a01", "/BACKUP.a02", "/BACKUP.avi"})
            WriteFile(dest + QLatin1String(name), "old");
        auto w = Start();
        w->ArchiveName->SetText(QStringLiteral("BACKUP.arj"));
        Click(w->MultiVolum);
        Click(w->bicOption[9]);
        ByExtension(*w, QStringLiteral("*.txt"));
        ArjMsgScript::QueueChoice(ExistsChoice::OverWrite);
        Continue(*w, QStringLiteral("BACKUP.arj"));
        Click(w->MultiVolum);
        // The small .txt files fit one volume, so only BACKUP.arj is left beside the untouched
        // .avi.
        QCOMPARE(QDir(dest).entryList(QDir::Files, QDir::Name), (QStringList{"BACKUP.arj", "BACKUP.avi"}));
        QFile avi(dest + QStringLiteral("/BACKUP.avi"));
        QVERIFY(avi.open(QIODevice::ReadOnly));
        QCOMPARE(avi.readAll(), QByteArray("old"));
        QCOMPARE(Stored(dest + QStringLiteral("/BACKUP.arj")), (QStringList{"a.txt", "b c.txt"}));
    }

    // Cancel during a long job: no arj left, no temporary or work file, the cancel told.
    void cancelDuringLongJob()
    {
        // Six random files of 24 MB each keep arj busy long enough to press Cancel while it is
        // adding them.
        const QString bigDir = places.filePath(QStringLiteral("big"));
        for (int i = 0; i < 6; ++i)
            WriteFile(bigDir + QStringLiteral("/part%1.bin").arg(i), RandomBytes(24 * 1024 * 1024));
        fixture.Store(K::SourceD, bigDir);
        fixture.Reset();
        fixture.Store(K::SourceD, bigDir);
        // Start's steps are repeated here by hand, so the window opens on the big folder as its
        // source.
        fixture.Store(K::DestD, dest);
        auto w = fixture.Start();
        UseOwnArjDir();
        Click(w->bicOption[3]);
        Click(w->bicOption[0]);
        SetCheck(w->Check1, false);
        SetCheck(w->Check2, false);
        SetCheck(w->Check3, false);
        w->DestSpec->SetText(dest);
        w->ArchiveName->SetText(QStringLiteral("long"));
        ByExtension(*w, QStringLiteral("*.bin"));
        MessageScript::Clear();
        bool wasRunning = false;
        QString caption;
        // Cancel once arj is adding its first file.
        QTimer poll;
        // Waits until a job is running and the status names a part file, then stops the timer, so
        // Cancel is clicked only once.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!JobRunning() || !w->Label13->text().contains(QStringLiteral("part")))
                return;
            poll.stop();
            wasRunning = true;
            caption = w->Label13->text();
            QTest::mouseClick(w->Command4, Qt::LeftButton);
        });
        poll.start(20);
        Click(w->Command2);
        poll.stop();
        QVERIFY(wasRunning);
        QVERIFY2(caption.contains(QStringLiteral("Adding:  part")), qPrintable(caption));
        QVERIFY(!JobRunning());
        // A process killed a moment ago may still be on its way out.
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesNaming(ownTemp.path().toLocal8Bit()), 0, 5000);
        // Exactly one box: the cancel message, text 149, and no error or summary.
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text, ResString(149));
        ExpectNothingLeft();
        // No half-made archive is left in the destination.
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/long.arj")));
        QVERIFY(!w->Label13->isVisible());
        QDir(bigDir).removeRecursively();
    }

    // While a job runs, every control that would change it is off, Cancel and Exit stay on,
    // and the lock changes nothing the options and settings read: multi volumes stay chosen
    // (the settings' store would otherwise clear the box it finds disabled). After the job
    // each control is as it was.
    void controlsOffDuringAJob()
    {
        const QString big = src + QStringLiteral("/big.bin");
        WriteFile(big, RandomBytes(12 * 1024 * 1024));
        auto w = Start();
        Click(w->MultiVolum);
        Click(w->bicOption[14]);
        w->mvScroll->setValue(100); // 1000 KB volumes
        Select(*w, {QStringLiteral("big.bin")});
        // The controls that must be off while the job runs and back on after it.
        QWidget *const locked[] = {w->Command2, w->Cmd_View, w->Command5, w->SourceDrive, w->SourceDir,
                                   w->SourceFile, w->SourceSpec, w->DestDrive, w->DestDir, w->DestSpec,
                                   w->ArchiveName, w->Check1, w->Check2, w->Check3, w->MultiVolum,
                                   w->mvScroll, w->Command1, w->bicOption[6], w->bicOption[2],
                                   w->bicOption[3], w->bicOption[5], w->bicOption[0], w->bicOption[14]};
        QList<QWidget *> all(std::begin(locked), std::end(locked));
        // Every option button is added to the state list too, which may list some of them twice.
        for (OptionButton *option : w->bicOption)
            all << option;
        // OptionEnabled gives each control's enabled state as the options and settings read it,
        // which is compared before, during and after the job.
        const auto states = [&] {
            QList<bool> enabled;
            for (QWidget *control : std::as_const(all))
                enabled << w->OptionEnabled(control);
            return enabled;
        };
        // The states before the job, which the states during and after must equal.
        const QList<bool> before = states();
        for (QWidget *control : locked)
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        // The option values are copied, to prove the lock leaves them as they were.
        const auto optionsBefore = Session().OptionValue;

        QStringList stillOn;
        bool seen = false;
        QList<bool> during;
        int multiVolumeDuring = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // Only the first tick of a running job is examined.
            if (!JobRunning() || seen)
                return;
            seen = true;
            for (QWidget *control : locked) {
                if (control->isEnabled())
                    stillOn << control->objectName();
            }
            during = states();
            // What the option clicks and the close store, taken during the job.
            w->StoreOptions();
            multiVolumeDuring = w->MultiVolum->Value();
            // Command4 (Cancel) and Command3a (Exit) stay usable during the job.
            QVERIFY(w->Command4->isEnabled());
            QVERIFY(w->Command3a->isEnabled());
        });
        // Polls every 5 ms so the job cannot finish before a tick sees it running.
        poll.start(5);
        Continue(*w);
        poll.stop();
        QVERIFY(seen);
        QVERIFY2(stillOn.isEmpty(), qPrintable(stillOn.join(QLatin1Char(' '))));
        // Multiple volumes stayed chosen, both in the box and in the session.
        QCOMPARE(multiVolumeDuring, 1);
        QCOMPARE(Session().MultiVolume, qint16(1));
        QCOMPARE(during, before);
        QVERIFY(Session().OptionValue == optionsBefore);
        // Only a part of the name is checked, because the box is matched with contains.
        ExpectSummary(QStringLiteral("out.arj"));
        QCOMPARE(states(), before);
        for (QWidget *control : locked)
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        // Worked: 12 MB in 1000 KB volumes needs more than one volume, so out.a01 must exist.
        QVERIFY(QFileInfo::exists(dest + QStringLiteral("/out.a01")));
        QFile::remove(big);
        // A second click turns multiple volumes off again.
        Click(w->MultiVolum);
    }

    // Cancel with no job: the cancel is told and the busy display reset.
    void cancelWithoutJob()
    {
        auto w = Start();
        // Label13 is shown first so the test can see that Cancel hides it.
        w->Label13->show();
        // Cancel with no job running.
        Click(w->Command4);
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text, ResString(149));
        QVERIFY(!w->Label13->isVisible());
        QVERIFY(!Session().CancelRequested);
    }

    // A removable destination with too little room: the offer to empty it; Cancel stops.
    void smallRemovableDisk()
    {
        // Starts with 1000 bytes of free room, too little for any archive.
        SmallFloppy floppy;
        auto w = Start();
        // The drive system is set after Start; it points at the local floppy, so it is reset to
        // nullptr before that object goes away.
        SetDriveSystem(&floppy);
        Click(w->MultiVolum);
        // Option 12 chooses a volume size.
        Click(w->bicOption[12]);
        ByExtension(*w, QStringLiteral("*.txt"));
        // A file in the destination, so it is not empty and the offer to empty it is made.
        WriteFile(dest + QStringLiteral("/keep.me"), "x");
        MessageScript::QueueAnswer(AnswerCancel);
        Continue(*w);
        SetDriveSystem(nullptr);
        Click(w->MultiVolum);
        const QList<ShownBox> shown = MessageScript::Shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.endsWith(ResString(133)));
        // Worked: 49 is StyleOkCancel (1) plus StyleExclamation (48).
        QCOMPARE(shown[0].style, 49);
        // Cancel stops the job: the file stays and no archive is made.
        QVERIFY(QFileInfo::exists(dest + QStringLiteral("/keep.me")));
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/out.arj")));
        ExpectNothingLeft();

        // Enough room: the job runs with a work folder and the summary has a free line.
        floppy.free = 50LL * 1024 * 1024 * 1024;
        SetDriveSystem(&floppy);
        MessageScript::Clear();
        Continue(*w);
        SetDriveSystem(nullptr);
        const QString summary = MessageScript::Shown().last().text;
        // On a removable destination the summary adds a line with the free room left.
        QVERIFY2(summary.contains(QStringLiteral("k FREE Disk-Space.")), qPrintable(summary));
        QCOMPARE(Stored(dest + QStringLiteral("/out.arj")), (QStringList{"a.txt", "b c.txt"}));
        ExpectNothingLeft();
    }

    // A destination arj cannot write to: the ladder's line, nothing made, nothing left.
    void unwritableDestination()
    {
        auto w = Start();
        // /proc/ takes no new files, so arj cannot create the archive there.
        w->DestSpec->SetText(QStringLiteral("/proc/"));
        ByExtension(*w, QStringLiteral("*.txt"));
        Click(w->Command2);
        const QList<ShownBox> shown = MessageScript::Shown();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().title, QStringLiteral("Zarvel32"));
        QVERIFY(!shown.last().text.contains(QStringLiteral("No Errors")));
        // The ladder's line, then the folder and the system's reason on lines of their own.
        QCOMPARE(shown.last().text, QStringLiteral("Can not open File or Archive!! Excess denied ") + CrLf
                                        + QStringLiteral(" The archive cannot be written into /proc/") + CrLf
                                        + QStringLiteral(" No such file or directory "));
        // Even this failed job leaves no temporary file and no result file behind.
        QCOMPARE(TempFilesLeft(), 0);
        QVERIFY(!QFileInfo::exists(Session().ArjDir + kJobResultName));
    }

    void noFilesSelected()
    {
        auto w = Start();
        // Nothing selected: the job stops with text 151 as its only box.
        Select(*w, {});
        Click(w->Command2);
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text, ResString(151));
        ExpectNothingLeft();
    }

    // 1,001 selected names take two runs into the same archive.
    void runsOfAThousand()
    {
        const QString many = places.filePath(QStringLiteral("many"));
        // 1002 files named f0000 to f1001; the four-digit, zero-padded number makes name order
        // equal number order.
        for (int i = 0; i < 1002; ++i)
            WriteFile(many + QStringLiteral("/f%1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArray::number(i));
        UseOwnArjDir();
        ArchiveJobRequest request;
        request.destination = dest + QLatin1Char('/');
        request.sourcePath = many;
        request.listEntries = QDir(many).entryList(QDir::Files, QDir::Name);
        // Rows 0 to 1000 are 1001 names, one past a thousand.
        for (int i = 0; i < 1001; ++i)
            request.selectedRows.append(i);
        request.archiveName = QStringLiteral("many.arj");
        request.archiveExt = QStringLiteral(".arj");
        MessageScript::Clear();
        // The job runs straight through RunArchiveJob, without the window.
        ConsoleJobHost host;
        bool cancelRequested = false;
        const ArchiveJobOutcome outcome =
            RunArchiveJob(request, JobContext{host, Session().ArjDir, QString(), cancelRequested});
        QCOMPARE(outcome.result, ArchiveJobResult::Done);
        const QStringList stored = Stored(dest + QStringLiteral("/many.arj"));
        QCOMPARE(stored.size(), 1001);
        // Sorted, the last of the stored names f0000 to f1000 is f1000.txt.
        QCOMPARE(stored.last(), QStringLiteral("f1000.txt"));
        // Each selected name adds one ".txt" to the list of names, so 1001 of them show that every
        // name was passed.
        QCOMPARE(outcome.selectedNames.value_or(QString()).count(QStringLiteral(".txt")), 1001);
        QDir(many).removeRecursively();
    }
};

// QTEST_MAIN builds the application object and runs every private slot above in order.
QTEST_MAIN(TestArchiveWindow)
#include "tst_archivewindow.moc"
