// Browsing: the drive and directory lists of both sides, the file name and archive name
// boxes, and the drive check with its Retry and Cancel.

#include "appfixture.h"
#include "tools.h"

#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QProcess>
#include <unistd.h>

namespace K = SettingsKeys;

namespace {
// The real volumes plus one more: a folder that stands for a removable disk or a share,
// which answers only after `failures` questions (never while it is negative).
class FakeDrives : public DriveSystem {
public:
    // The trailing separator makes the prefix test in RootOf match only paths inside the stick
    // folder, not a sibling whose name merely begins with "stick".
    QString stickRoot; // ends in "/"
    QString label = QStringLiteral("STICK");
    int type = DriveRemovable;
    // This is the countdown for IsReady, mutable because IsReady is const. A negative value keeps
    // the stick never ready. A value of n fails the first n questions and then answers ready: with
    // 1, the first IsReady gives false and drops the count to 0, and the second gives true.
    mutable int failures = 0;
    // This counts every IsReady call about the stick root, ready or not. init sets it back to
    // zero.
    mutable int questions = 0;

    // The stick is appended after the real volumes, so both drive lists offer it and findData can
    // find it by its root.
    QList<Volume> Volumes() const override
    {
        QList<Volume> volumes = DriveSystem::Volumes();
        volumes.append({stickRoot, label});
        return volumes;
    }
    // cleanPath drops a trailing separator and WithBackslash adds one back, so the stick root
    // itself matches as well as any path inside it. Every other path goes to the real drive
    // system.
    QString RootOf(const QString &path) const override
    {
        if (WithBackslash(QDir::cleanPath(path)).startsWith(stickRoot))
            return stickRoot;
        return DriveSystem::RootOf(path);
    }
    // Each data row sets the type, and the test uses it to choose which message text to expect.
    int TypeOf(const QString &root) const override
    {
        return root == stickRoot ? type : DriveSystem::TypeOf(root);
    }
    // Only the stick root counts questions and uses failures. Other roots get the real drive
    // system's answer.
    bool IsReady(const QString &root) const override
    {
        if (root != stickRoot)
            return DriveSystem::IsReady(root);
        ++questions;
        if (failures < 0)
            return false;
        if (failures > 0) {
            --failures;
            return false;
        }
        return true;
    }
    // This is the drive text the messages show for the stick: the root, then the label in
    // brackets. The test compares it upper-cased.
    QString DriveText() const { return stickRoot + QStringLiteral(" [") + label + QLatin1Char(']'); }
};
} // namespace

// One FakeDrives is installed for the whole run. init restores its fields before every test, so no
// row inherits another row's failures or type.
class TestBrowsing : public QObject {
    Q_OBJECT
    AppFixture fixture;
    // This temporary folder holds src, dest and stick, and it is deleted when the test object goes
    // away.
    QTemporaryDir places;
    QString source; // .../src with a.txt, b.TXT, page.html, notes.docx, and folders
    // This folder holds an Inbox folder for theDestinationFollowsItsList.
    QString dest;
    FakeDrives drives;

    // The source and destination folders are stored in the settings before start, so each window
    // opens on them. enterInTheFileNameBox stores its own source folder and calls fixture.Start
    // directly instead.
    std::unique_ptr<frmZarvel> Start()
    {
        fixture.Store(K::SourceD, source);
        fixture.Store(K::DestD, dest);
        return fixture.Start();
    }

    // A real mouse click on the item's centre runs the list's click handling the way a user's
    // click would, which setting the current row would not.
    static void ClickRow(QListWidget *list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

private Q_SLOTS:
    // The files are built once and shared by every test, so no test may change src or dest. The
    // stick gets a photos folder so there is a folder on it to open.
    void initTestCase()
    {
        source = places.filePath(QStringLiteral("src"));
        dest = places.filePath(QStringLiteral("dest"));
        for (const char *name : {"a.txt", "b.TXT", "page.html", "notes.docx"})
            WriteFile(source + QLatin1Char('/') + QLatin1String(name), "x\n");
        QDir().mkpath(source + QStringLiteral("/Sub Folder"));
        QDir().mkpath(dest + QStringLiteral("/Inbox"));
        QDir().mkpath(places.filePath(QStringLiteral("stick/photos")));
        // stickRoot is set only after the folder exists, and it ends in a separator to match what
        // RootOf compares.
        drives.stickRoot = WithBackslash(places.filePath(QStringLiteral("stick")));
        // The fake replaces the drive system for the whole program. cleanupTestCase removes it
        // again.
        SetDriveSystem(&drives);
    }

    void cleanupTestCase() { SetDriveSystem(nullptr); }

    // Rows change failures and type, so both go back to their defaults here, together with the
    // question count.
    void init()
    {
        fixture.Reset();
        drives.failures = 0;
        drives.questions = 0;
        drives.type = DriveRemovable;
    }

    // A failures value of -1 keeps the drive silent through all the answers. A value of 1 fails
    // once, so one Retry finds it ready. A value of 0 answers at once, so no box appears and
    // answers is empty. The test expects one box per queued answer.
    void aDriveThatDoesNotAnswer_data()
    {
        QTest::addColumn<bool>("destination"); // the destination side, else the source side
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("taken"); // the drive list stays on the new drive

        // Two boxes are expected here: the first is answered Retry and the second Cancel.
        const QList<int> retryCancel{AnswerRetry, AnswerCancel};
        QTest::newRow("source: Retry, then Cancel") << false << int(DriveRemovable) << -1 << retryCancel << false;
        QTest::newRow("source: Retry, and it answers") << false << int(DriveRemovable) << 1 << QList<int>{AnswerRetry}
                                                      << true;
        QTest::newRow("source: a share, Cancel") << false << int(DriveRemote) << -1 << QList<int>{AnswerCancel} << false;
        QTest::newRow("destination: Retry, then Cancel") << true << int(DriveRemovable) << -1 << retryCancel << false;
        QTest::newRow("destination: answers at once") << true << int(DriveRemovable) << 0 << QList<int>{} << true;
    }

    void aDriveThatDoesNotAnswer()
    {
        QFETCH(bool, destination);
        QFETCH(int, type);
        QFETCH(int, failures);
        QFETCH(QList<int>, answers);
        QFETCH(bool, taken);

        auto w = Start();
        DriveListBox *drive = destination ? w->DestDrive : w->SourceDrive;
        DirListBox *dir = destination ? w->DestDir : w->SourceDir;
        // The folder and drive are recorded before the pick, so a cancelled pick can be checked
        // against them.
        const QString before = dir->Path();
        const QString driveBefore = drive->DriveRoot();
        drives.type = type;
        drives.failures = failures;
        // Answers must be queued before the pick, because the box comes up while setCurrentIndex
        // runs.
        for (int answer : answers)
            MessageScript::QueueAnswer(answer);

        const int index = drive->findData(drives.stickRoot);
        QVERIFY(index >= 0);
        drive->setCurrentIndex(index); // as the user picks it

        // Each queued answer closes one box, so equal counts mean every box met exactly one
        // answer.
        const QList<ShownBox> shown = MessageScript::Shown();
        QCOMPARE(shown.size(), answers.size());
        const QString driveText = drives.DriveText().toUpper();
        // A remote drive expects one pair of resource strings and any other type expects the other
        // pair. Either way the drive text sits between them.
        const QString tail = type == DriveRemote
                                 ? ResString(449) + driveText + CrLf + ResString(450, {QStringLiteral("|1"), CrLf})
                                 : ResString(401) + driveText + CrLf
                                       + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf});
        for (const ShownBox &box : shown) {
            QVERIFY2(box.text.endsWith(CrLf + tail), qPrintable(box.text));
            // The system's description of the failure stands first.
            QVERIFY(box.text.size() > tail.size() + 2);
            QCOMPARE(box.style, 53);
            QCOMPARE(box.title, ResString(TitleDiskError));
        }
        // When the drive is taken, both the drive list and the directory list stand on the stick
        // root.
        if (taken) {
            QCOMPARE(drive->DriveRoot(), drives.stickRoot);
            QCOMPARE(WithBackslash(dir->Path()), drives.stickRoot);
        } else {
            // Back on the drive it came from, in that drive's current folder.
            QCOMPARE(drive->DriveRoot(), driveBefore);
            // On a cancel the directory list must lie on the old drive. Only the source side is
            // also held to its exact old folder.
            QCOMPARE(Drives().RootOf(dir->Path()), driveBefore);
            if (!destination)
                QCOMPARE(dir->Path(), before);
        }
        // Whether the pick is taken or cancelled, the busy count must come back to zero and the
        // pointer to its default.
        QCOMPARE(Session().BusyCount, 0);
        QCOMPARE(MousePointer(), int(PointerDefault));
    }

    // A folder on the stick, reached through the directory list, moves the drive list via RootOf.
    // The file list and the process's current folder follow it too.
    void aFolderOnAnotherVolumeMovesTheDriveList()
    {
        auto w = Start();
        const QString photos = drives.stickRoot + QStringLiteral("photos");
        QVERIFY(w->SourceDir->SetPath(photos));
        QCOMPARE(w->SourceDrive->DriveRoot(), drives.stickRoot);
        QCOMPARE(w->SourceDir->Path(), photos);
        QCOMPARE(w->SourceFile->Path(), photos);
        QCOMPARE(QDir::currentPath(), photos);
    }

    // The pattern keeps only the part after the last dot: "report.final.docx" becomes "*.docx".
    // Text with no dot leaves "*.*". Clicking option 5 instead ignores the typed text.
    void selectingExtensionsFiltersTheFileList_data()
    {
        QTest::addColumn<bool>("byExtension"); // "sel Extension", else "selected Files"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        // The list is sorted by name. b.TXT also matches "*.txt", so matching ignores case.
        const QStringList all{"a.txt", "b.TXT", "notes.docx", "page.html"};
        QTest::newRow(".txt") << true << ".txt" << "*.txt" << QStringList{"a.txt", "b.TXT"};
        QTest::newRow("*.c") << true << "*.c" << "*.c" << QStringList{};
        QTest::newRow("no dot leaves the pattern") << true << "readme" << "*.*" << all;
        QTest::newRow("long extension kept whole") << true << "*.html" << "*.html" << QStringList{"page.html"};
        QTest::newRow("the last dot counts") << true << "report.final.docx" << "*.docx" << QStringList{"notes.docx"};
        QTest::newRow("selected Files lists all") << false << ".txt" << "*.*" << all;
    }

    void selectingExtensionsFiltersTheFileList()
    {
        QFETCH(bool, byExtension);
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QFETCH(QStringList, files);
        auto w = Start();
        // Option 3 is on when the window opens; it is the mode the rows' comment calls "Archive
        // Files".
        QVERIFY(w->bicOption[3]->Value());
        QTest::mouseClick(w->bicOption[byExtension ? 4 : 5], Qt::LeftButton);
        // The box is cleared first, so keyClicks replaces its starting text instead of adding to
        // it.
        w->SourceSpec->clear();
        QTest::keyClicks(w->SourceSpec, typed);
        QCOMPARE(w->SourceFile->Pattern(), pattern);
        QStringList shown;
        for (int i = 0; i < w->SourceFile->count(); ++i)
            shown << w->SourceFile->item(i)->text();
        QCOMPARE(shown, files);
        // The session keeps both the pattern it derived and the raw text that was typed.
        QCOMPARE(Session().SourcePattern, pattern);
        QCOMPARE(Session().SourceSpecText, typed);
        // In "Archive Files" the archive name is not touched by the file name box.
        QCOMPARE(w->ArchiveName->Text(), QStringLiteral("Temp.arj"));
    }

    // The name is set before option 6 is clicked, so the box already holds a file name when the
    // mode changes. In this mode, typing afterwards rewrites the archive name.
    void typingInListModeNamesTheArchive()
    {
        auto w = Start();
        w->SourceSpec->SetText(QStringLiteral("a.txt"));
        QTest::mouseClick(w->bicOption[6], Qt::LeftButton);
        QVERIFY(w->bicOption[6]->Value());
        w->SourceSpec->clear();
        QTest::keyClicks(w->SourceSpec, QStringLiteral("Old.arj"));
        QCOMPARE(w->ArchiveName->Text(), QStringLiteral("Old.arj"));
    }

    // Enter in the file name box: a pattern chooses the files the list shows, a name is
    // listed in "List Archive" and becomes the list's current file otherwise.
    void enterInTheFileNameBox_data()
    {
        // The operation is an index into bicOption. The row names call 2 "Extract Archive" and 6
        // "List Archive".
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("files"); // shown by the file list; empty: not looked at
        QTest::addColumn<QString>("current");   // the file list's current file
        QTest::addColumn<bool>("listed");
        QTest::newRow("a pattern shows its files") << 2 << "*.txt" << QStringList{"a.txt"} << "" << false;
        // The masks are separated by ";", and each one adds its matching files. b.doc matches
        // neither.
        QTest::newRow("masks of a pattern") << 6 << "*.txt;*.tar" << QStringList{"a.txt", "pack.tar"} << "" << false;
        QTest::newRow("List Archive lists the name") << 6 << "pack.tar" << QStringList{} << "" << true;
        QTest::newRow("Extract Archive selects the name") << 2 << "pack.tar" << QStringList{} << "pack.tar" << false;
    }

    // pack.tar is made by the external tar run inside the own folder, so the archive holds a.txt
    // under its plain name. The test needs tar on the path.
    void enterInTheFileNameBox()
    {
        QFETCH(int, operation);
        QFETCH(QString, typed);
        QFETCH(QStringList, files);
        QFETCH(QString, current);
        QFETCH(bool, listed);
        QTemporaryDir own;
        WriteFile(own.filePath(QStringLiteral("a.txt")), "x\n");
        WriteFile(own.filePath(QStringLiteral("b.doc")), "x\n");
        QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("-cf"), QStringLiteral("pack.tar"), QStringLiteral("a.txt")},
                         own.path()),
                 0);
        // This stores the own folder in place of the shared source that Start would use.
        fixture.Store(K::SourceD, own.path());
        fixture.Store(K::DestD, dest);
        auto w = fixture.Start();
        QTest::mouseClick(w->bicOption[operation], Qt::LeftButton);
        QVERIFY(w->bicOption[operation]->Value());
        w->SourceSpec->clear();
        QTest::keyClicks(w->SourceSpec, typed);
        QTest::keyClick(w->SourceSpec, Qt::Key_Return);
        // An empty files list means this row does not check the file list at all.
        if (!files.isEmpty()) {
            QStringList shown;
            for (int i = 0; i < w->SourceFile->count(); ++i)
                shown << w->SourceFile->item(i)->text();
            QCOMPARE(shown, files);
        }
        if (!current.isEmpty())
            QCOMPARE(w->SourceFile->FileName(), current);
        QCOMPARE(w->ListVisible(), listed);
        if (listed)
            QVERIFY2(w->Lbl_ArcName[0]->text().endsWith(QStringLiteral("/pack.tar")), qPrintable(w->Lbl_ArcName[0]->text()));
        // No row should show a message box.
        QVERIFY(MessageScript::Shown().isEmpty());
    }

    // The archive name comes from the folder name: "Sub Folder" gives "Sub Folder.arj", or ".exe"
    // for kind 13. In Extract Archive the file spec and the archive name both end up empty.
    void changingTheSourceFolder_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("kind"); // 0 Archive, 13 SelfExt Arch.
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("archiveName");
        QTest::newRow("Archive Files, Archive") << 3 << 0 << "*.*" << "Sub Folder.arj";
        QTest::newRow("Archive Files, SelfExt Arch.") << 3 << 13 << "*.*" << "Sub Folder.exe";
        QTest::newRow("Extract Archive clears the file spec") << 2 << 0 << "" << "";
    }

    void changingTheSourceFolder()
    {
        QFETCH(int, operation);
        QFETCH(int, kind);
        QFETCH(QString, spec);
        QFETCH(QString, archiveName);
        auto w = Start();
        // The kind is clicked before the operation, as the rows expect.
        QTest::mouseClick(w->bicOption[kind], Qt::LeftButton);
        QTest::mouseClick(w->bicOption[operation], Qt::LeftButton);
        const QString sub = source + QStringLiteral("/Sub Folder");
        QVERIFY(w->SourceDir->SetPath(sub));
        QCOMPARE(w->SourceFile->Path(), sub);
        QCOMPARE(Session().SourcePath, sub);
        QCOMPARE(QDir::currentPath(), sub);
        QCOMPARE(w->SourceSpec->Text(), spec);
        QCOMPARE(w->ArchiveName->Text(), archiveName);
    }

    void clicksResetTheFileName()
    {
        auto w = Start();
        w->SourceSpec->SetText(QStringLiteral("*.txt"));
        // A click on a folder of the directory list.
        ClickRow(w->SourceDir, w->SourceDir->count() - 1);
        QCOMPARE(w->SourceSpec->Text(), QStringLiteral("*.*"));
        QCOMPARE(w->SourceDir->Path(), source);

        // A double click on a file.
        QTest::mouseClick(w->bicOption[5], Qt::LeftButton);
        QListWidgetItem *item = w->SourceFile->item(0);
        const QPoint at = w->SourceFile->visualItemRect(item).center();
        QTest::mouseClick(w->SourceFile->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->SourceSpec->Text(), item->text());
        QTest::mouseDClick(w->SourceFile->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->SourceSpec->Text(), QStringLiteral("*.*"));
    }

    void theDestinationFollowsItsList()
    {
        auto w = Start();
        QCOMPARE(w->DestDir->Path(), dest);
        QCOMPARE(w->DestSpec->Text(), dest);
        const QString inbox = dest + QStringLiteral("/Inbox");
        QVERIFY(w->DestDir->SetPath(inbox));
        QCOMPARE(w->DestSpec->Text(), inbox);
        QCOMPARE(Session().DestPath, inbox);
        QCOMPARE(QDir::currentPath(), inbox);

        // Focus on the destination text selects all of it for retyping.
        w->activateWindow();
        w->DestSpec->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(w->DestSpec->selectedText(), inbox);
    }

    void aFolderThatCannotBeReadIsLeft_data()
    {
        QTest::addColumn<bool>("destination");
        QTest::newRow("source") << false;
        QTest::newRow("destination") << true;
    }

    void aFolderThatCannotBeReadIsLeft()
    {
        QFETCH(bool, destination);
        // Folder permissions do not stop the superuser, so the test would pass no matter what. The
        // row therefore reruns as another user.
        if (::geteuid() == 0) {
            // Permissions do not stop the superuser: the case runs again as an ordinary user,
            // from a copy of this program that user may run.
            QTemporaryDir copy;
            QVERIFY(copy.isValid());
            // The program is copied into a folder that other users may read and enter, so the
            // other user can start it.
            const QString program = copy.filePath(QStringLiteral("tst_browsing"));
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
            QFile::setPermissions(copy.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                   | QFile::ExeOther);
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), QDir::tempPath());
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            // setpriv starts the copy under another user and group with no supplementary groups.
            // The "function:tag" argument selects only this test and row. HOME is pointed at the
            // temporary folder.
            child.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                         program,
                         QStringLiteral("aFolderThatCannotBeReadIsLeft:") + QString::fromLatin1(QTest::currentDataTag())});
            QVERIFY(child.waitForFinished(120000));
            // The child exits normally with code 0 only when its own run of the row passed.
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        const QString locked = places.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        // With write permission only, the owner can neither list nor enter the folder.
        QFile::setPermissions(locked, QFile::WriteOwner);
        auto w = Start();
        DirListBox *dir = destination ? w->DestDir : w->SourceDir;
        const QString before = dir->Path();
        dir->SetPath(locked);
        // Permissions are restored right after the attempt, before any check can fail and return,
        // so places can still be removed at the end.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The list stays where it was, and exactly one box names the folder.
        QCOMPARE(dir->Path(), before);
        const QList<ShownBox> shown = MessageScript::Shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(locked));
        QCOMPARE(shown[0].style, 48);
    }
};

// QTEST_MAIN supplies main, which also reads the "function:tag" argument that the superuser branch
// passes to its child.
QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
