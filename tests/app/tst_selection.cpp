// Operation selection: what each option button does to the rest of the window, the
// archive name it composes, and the checks Continue makes before a job.

#include "appfixture.h"
#include "tools.h"

#include "app/listview.h"
#include "listing/entries.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QListView>
#include <QSet>

namespace K = SettingsKeys;

namespace {
// The volume holding every destination answers only after `failures` questions.
class SlowDrives : public DriveSystem {
public:
    // Counts down once per IsReady call and is mutable because IsReady is const. While it is
    // positive each call answers not ready; at zero the base DriveSystem answers. For example,
    // failures = 2 gives false, false, then the real result.
    mutable int failures = 0;
    bool IsReady(const QString &root) const override
    {
        if (failures > 0) {
            --failures;
            return false;
        }
        return DriveSystem::IsReady(root);
    }
};

// Takes the list by value and sorts that copy, so data rows may list enabled buttons in any order
// and still match EnabledButtons, which scans indices upward.
QList<int> Sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

// Every test builds its own window through Start after init has reset the fixture. The REPORTS
// folder and data.zip are made once in initTestCase and shared by all tests.
class TestSelection : public QObject {
    Q_OBJECT
    AppFixture fixture;
    // Root of REPORTS and out. It lives as long as the test object, so data.zip stays on disk for
    // every test.
    QTemporaryDir places;
    QString reports; // the source folder, .../REPORTS, holding data.zip
    // An existing, empty folder stored as the destination. continueWaitsForTheDestinationDrive
    // checks that no REPORTS.arj appears in it.
    QString dest;

    // Both folders are stored before fixture.Start so the window reads them as it starts.
    // SfxPresent is set after the start, so each test begins with the self-extractor present
    // unless it clears the flag itself.
    std::unique_ptr<frmZarvel> Start()
    {
        fixture.Store(K::SourceD, reports);
        fixture.Store(K::DestD, dest);
        auto w = fixture.Start();
        Session().SfxPresent = true;
        return w;
    }

    // Scans buttons 0 through 14 in order, so the result is ascending and compares directly with
    // the selected column of the data rows.
    static QList<int> SelectedButtons(const frmZarvel &w)
    {
        QList<int> list;
        for (int i = 0; i <= 14; ++i)
            if (w.bicOption[i]->Value())
                list.append(i);
        return list;
    }

    static QList<int> EnabledButtons(const frmZarvel &w)
    {
        QList<int> list;
        for (int i = 0; i <= 14; ++i)
            if (w.bicOption[i]->isEnabled())
                list.append(i);
        return list;
    }

    // QVERIFY2 records a failure for a disabled button, where a plain click would do nothing and
    // go unnoticed. The failure returns only from this helper, so callers check
    // QTest::currentTestFailed when they must stop.
    static void Click(QAbstractButton *button)
    {
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A row of the listing pressed: "Extract Files" becomes available.
    static void PressFirstRow(frmZarvel &w)
    {
        // The press is sent to the viewport at the centre of row 0's visual rectangle, where a
        // user would press it.
        const QModelIndex first = w.ListModel->index(0, 0);
        QTest::mousePress(w.Lst_Files->viewport(), Qt::LeftButton, {}, w.Lst_Files->visualRect(first).center());
    }

    // Moves the window to an operation the way a user gets there.
    void GoTo(frmZarvel &w, int operation)
    {
        // Case 1 builds on case 6: it lists data.zip, presses a row, then clicks Extract Files.
        // Case 6 names a file in SourceSpec before clicking List Archive, because with an empty or
        // all-files spec that button changes nothing else. Any other value clicks nothing.
        switch (operation) {
        case 6:
            w.SourceSpec->SetText(QStringLiteral("data.zip"));
            Click(w.bicOption[6]);
            // Two entries: the a.txt and b.txt zipped in initTestCase.
            QCOMPARE(w.ListCount(), 2);
            break;
        case 1:
            GoTo(w, 6);
            PressFirstRow(w);
            Click(w.bicOption[1]);
            break;
        case 2:
            Click(w.bicOption[2]);
            break;
        default: // 3, where a first start begins
            QVERIFY(w.bicOption[3]->Value());
            break;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // data.zip is built by running zip, so the tool must be present before anything else here.
        REQUIRE_TOOL("zip");
        reports = places.filePath(QStringLiteral("REPORTS"));
        dest = places.filePath(QStringLiteral("out"));
        QDir().mkpath(dest);
        WriteFile(reports + QStringLiteral("/a.txt"), "alpha\n");
        WriteFile(reports + QStringLiteral("/b.txt"), "beta\n");
        // zip runs with reports as its working directory, so the archive holds the bare names
        // a.txt and b.txt. Exit code 0 is required.
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("data.zip"), QStringLiteral("a.txt"),
                                                 QStringLiteral("b.txt")}, reports),
                 0);
    }

    void init() { fixture.Reset(); }
    // Clears any drive system a test installed, so a local SlowDrives is not left in use after it
    // is destroyed.
    void cleanup() { SetDriveSystem(nullptr); }

    void selecting_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("select"); // -1: the Multi Volum box is checked
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("enabled");
        QTest::addColumn<QString>("label3");
        QTest::addColumn<bool>("volumesFrame"); // Frame2 shown, Frame4 hidden
        QTest::addColumn<QString>("checks");    // Check1..3: E/D enabled, then 1/0 value
        QTest::addColumn<bool>("multiVolumEnabled");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("archiveName");

        // The enabled set shared by rows that end in archive mode with Multi Volum unchecked.
        const QList<int> archiveEnabled{0, 2, 3, 4, 5, 6, 13};
        QTest::newRow("Archive Files -> List Archive")
            << 3 << 6 << QList<int>{6} << QList<int>{2, 3, 6} << "List Archive " << true << "D0 D0 D0" << false << true
            << "data.zip";
        QTest::newRow("Archive Files -> Extract Archive")
            << 3 << 2 << QList<int>{0, 2, 8} << QList<int>{0, 2, 3, 6, 7, 8, 13} << "Extract Archive to: " << false
            << "E0 E0 D0" << true << false << "*.*";
        // Button 1 is disabled here, because it is missing from archiveEnabled, so selecting takes
        // its SetValue path, as the program would.
        QTest::newRow("Archive Files -> Extract Files before a listing")
            << 3 << 1 << QList<int>{0, 1, 4} << archiveEnabled << " Extract Files or Archive to:" << true << "E0 E0 E1"
            << true << false << "Temp.arj";
        QTest::newRow("Archive Files -> SelfExt Arch.")
            << 3 << 13 << QList<int>{3, 4, 13} << archiveEnabled << " Extract Files or Archive to:" << true
            << "E0 E0 E1" << true << false << "Temp.exe";
        QTest::newRow("Archive Files -> selected Files")
            << 3 << 5 << QList<int>{0, 3, 5} << archiveEnabled << " Extract Files or Archive to:" << true
            << "E0 E0 E1" << true << false << "Temp.arj";
        // Checking Multi Volum adds 9 to 12 and 14 to the enabled set and selects 12 next to 0, 3
        // and 4.
        QTest::newRow("Archive Files -> Multi Volum checked")
            << 3 << -1 << QList<int>{0, 3, 4, 12} << QList<int>{0, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14}
            << " Extract Files or Archive to:" << true << "E0 E0 E1" << true << false << "REPORTS.arj";
        // The start composed REPORTS.arj from the source folder before it showed the
        // stored name; coming back to "Archive Files" shows the composed one.
        QTest::newRow("List Archive -> Archive Files")
            << 6 << 3 << QList<int>{0, 3, 4} << archiveEnabled << "Install Archive To: " << true << "E0 E0 E1" << true
            << false << "REPORTS.arj";
        QTest::newRow("List Archive -> Extract Archive")
            << 6 << 2 << QList<int>{2, 8} << QList<int>{2, 3, 6, 7, 8} << "Extract Archive to: " << false << "E0 E0 D0"
            << false << true << "data.zip";
        QTest::newRow("List Archive -> Extract Files after a row was pressed")
            << 6 << 1 << QList<int>{1} << QList<int>{1, 2, 3, 6} << "Extract Files to: " << true << "E0 E0 D0" << false
            << true << "data.zip";
        QTest::newRow("Extract Archive -> Archive Files")
            << 2 << 3 << QList<int>{0, 3, 4, 8} << QList<int>{0, 2, 3, 4, 5, 6, 7, 8, 13} << "Install Archive To: "
            << true << "E0 E0 E1" << true << false << "REPORTS.arj";
        QTest::newRow("Extract Files -> Extract Archive")
            << 1 << 2 << QList<int>{2, 8} << QList<int>{1, 2, 3, 6, 7, 8} << "Extract Archive to: " << false
            << "E0 E0 D0" << false << true << "data.zip";
    }

    // Each row starts a window, reaches `from` as a user would, selects `select`, then checks
    // every part of the window the selection touches.
    void selecting()
    {
        QFETCH(int, from);
        QFETCH(int, select);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, enabled);
        QFETCH(QString, label3);
        QFETCH(bool, volumesFrame);
        QFETCH(QString, checks);
        QFETCH(bool, multiVolumEnabled);
        QFETCH(bool, listed);
        QFETCH(QString, archiveName);

        auto w = Start();
        GoTo(*w, from);
        // A failed QCOMPARE inside GoTo returns only from GoTo, so this test must stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
        // List Archive needs a file name in the spec, or it changes only the button.
        if (select == 6)
            w->SourceSpec->SetText(QStringLiteral("data.zip"));
        // Extract Files is enabled from List Archive only after a row is pressed. In the row
        // starting from 3 it stays disabled, so that row takes the SetValue path.
        if (select == 1 && from == 6)
            PressFirstRow(*w);
        if (select < 0)
            Click(w->MultiVolum);
        else if (w->bicOption[select]->isEnabled())
            Click(w->bicOption[select]);
        else
            w->bicOption[select]->SetValue(true); // the program selects a disabled button

        QCOMPARE(SelectedButtons(*w), selected);
        QCOMPARE(EnabledButtons(*w), Sorted(enabled));
        QCOMPARE(w->Label3->text(), label3);
        QCOMPARE(!w->Frame2->isHidden(), volumesFrame);
        QCOMPARE(!w->Frame4->isHidden(), !volumesFrame);
        // Each box becomes enabled letter plus value. For example, an enabled, checked Check3
        // gives "E1", so "E0 E0 E1" means all three are enabled and only Check3 is checked.
        QStringList shown;
        for (CheckBox *box : {w->Check1, w->Check2, w->Check3})
            shown << QStringLiteral("%1%2").arg(box->isEnabled() ? 'E' : 'D').arg(box->Value());
        QCOMPARE(shown.join(QLatin1Char(' ')), checks);
        QCOMPARE(w->MultiVolum->isEnabled(), multiVolumEnabled);
        QCOMPARE(!w->Lst_Files->isHidden(), listed);
        QCOMPARE(w->ArchiveName->Text(), archiveName);
        // Volume sizes are offered exactly while Multi Volum is checked.
        for (int i : {9, 10, 11, 12, 14})
            QCOMPARE(w->bicOption[i]->isEnabled(), w->MultiVolum->Value() == 1);
        // The scroll control follows the same rule as the volume-size buttons.
        QCOMPARE(w->mvScroll->isEnabled(), w->MultiVolum->Value() == 1);
        // The guard must be back at zero once the selection has been handled.
        QCOMPARE(w->SelectionGuard, qint16(0));
        // No row may raise a message box.
        QVERIFY(MessageScript::Shown().isEmpty());
    }

    void sessionStateFollowsTheButtons()
    {
        // The size buttons are enabled only while Multi Volum is checked, so it is clicked first.
        auto w = Start();
        Click(w->MultiVolum);
        const struct {
            int button;
            const char *volumeSwitch;
        } sizes[] = {{9, " -v360 -y -vv"}, {10, " -v720 -y -vv"}, {11, " -v1200 -y -vv"}, {12, " -v1440 -y -vv"}};
        for (const auto &size : sizes) {
            Click(w->bicOption[size.button]);
            QCOMPARE(Session().VolumeSwitch, QLatin1String(size.volumeSwitch));
        }
        // Selecting 13 replaces the volume switch with " -je1", and selecting 0 afterwards leaves
        // it empty.
        Click(w->bicOption[13]);
        QCOMPARE(Session().VolumeSwitch, QStringLiteral(" -je1"));
        Click(w->bicOption[0]);
        QCOMPARE(Session().VolumeSwitch, QString());

        // Buttons 7 and 8 are enabled only once Extract Archive is selected, as the Archive Files
        // -> Extract Archive row shows.
        Click(w->bicOption[2]);
        Click(w->bicOption[7]);
        QCOMPARE(Session().JobWindowStyle, qint16(2));
        Click(w->bicOption[8]);
        QCOMPARE(Session().JobWindowStyle, qint16(1));
    }

    void listArchiveWithoutAFileNameChangesOnlyTheButton_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::newRow("empty") << "";
        QTest::newRow("all files") << "*.*";
    }

    // With an empty or all-files spec, List Archive selects 0, 4 and 6 but leaves the enabled set,
    // Multi Volum, the checks and the hidden listing as they were.
    void listArchiveWithoutAFileNameChangesOnlyTheButton()
    {
        QFETCH(QString, spec);
        auto w = Start();
        w->SourceSpec->SetText(spec);
        const QList<int> enabled = EnabledButtons(*w);
        Click(w->bicOption[6]);
        QCOMPARE(SelectedButtons(*w), (QList<int>{0, 4, 6}));
        QCOMPARE(EnabledButtons(*w), enabled);
        QVERIFY(w->MultiVolum->isEnabled());
        QVERIFY(w->Check1->isEnabled());
        QVERIFY(w->Lst_Files->isHidden());
    }

    void withoutTheSelfExtractorSelfExtractingVolumesAre360k()
    {
        // Without the self-extractor, checking Multi Volum selects 12, and choosing 13 then moves
        // the size to 9 with the 360 switch.
        auto w = Start();
        Session().SfxPresent = false;
        Click(w->MultiVolum);
        QVERIFY(w->bicOption[12]->Value());
        Click(w->bicOption[13]);
        QVERIFY(w->bicOption[9]->Value());
        QCOMPARE(Session().VolumeSwitch, QStringLiteral(" -v360 -y -vv"));

        // With the self-extractor the size stays as chosen.
        Session().SfxPresent = true;
        // Selecting 0 first makes the later click on 13 a fresh selection, not a press on a button
        // already selected.
        Click(w->bicOption[0]);
        Click(w->bicOption[11]);
        Click(w->bicOption[13]);
        QVERIFY(w->bicOption[11]->Value());
    }

    void composingTheArchiveName_data()
    {
        QTest::addColumn<QString>("typed");   // typed into the archive-name box first
        QTest::addColumn<int>("select");      // then this button is selected
        QTest::addColumn<QString>("expected");
        QTest::newRow("SelfExt Arch. renames backup.arj") << "backup.arj" << 13 << "backup.exe";
        QTest::newRow("Archive renames backup.exe") << "backup.exe" << 0 << "backup.arj";
        QTest::newRow("inner dots stay") << "my.photos.arj" << 13 << "my.photos.exe";
        QTest::newRow("empty name takes the source folder") << "" << 13 << "REPORTS.exe";
    }

    // ArchiveNameText is cleared so the name comes only from what is typed. Only the last
    // extension is replaced, so my.photos.arj keeps its inner dot. An empty name takes the source
    // folder's name, REPORTS.
    void composingTheArchiveName()
    {
        QFETCH(QString, typed);
        QFETCH(int, select);
        QFETCH(QString, expected);
        auto w = Start();
        // Switching to Archive is a change only when 13 was selected before, so 13 is clicked
        // first.
        if (select == 0)
            Click(w->bicOption[13]);
        Session().ArchiveNameText.clear();
        w->ArchiveName->SetText(typed);
        Click(w->bicOption[select]);
        QCOMPARE(w->ArchiveName->Text(), expected);
    }

    void continueFixesTheExtension_data()
    {
        QTest::addColumn<int>("kind"); // 0 Archive, 13 SelfExt Arch.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << 0 << "data" << "data.arj";
        QTest::newRow("no extension, self-extracting") << 13 << "data" << "data.exe";
        QTest::newRow("another extension") << 0 << "data.zip" << "data.arj";
        QTest::newRow("inner dots stay") << 0 << "my.photos.zip" << "my.photos.arj";
        QTest::newRow("the extension's case is fixed") << 0 << "DATA.ARJ" << "DATA.arj";
        QTest::newRow("right already") << 13 << "set.exe" << "set.exe";
    }

    // Continue (Command2) sets the extension for the selected kind: it adds a missing one,
    // replaces the last one, and fixes its case.
    void continueFixesTheExtension()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        auto w = Start();
        Click(w->bicOption[kind]);
        w->ArchiveName->SetText(typed);
        Click(w->Command2);
        QCOMPARE(w->ArchiveName->Text(), expected);
        // The archive job runs (its own tests say how it ends).
        for (const ShownBox &box : MessageScript::Shown())
            QVERIFY(!box.text.contains(QStringLiteral("not built")));
    }

    // Continue with an empty name shows exactly one box, text 150, and nothing else.
    void continueWithoutAnArchiveName()
    {
        auto w = Start();
        // A name that is only an extension is emptied while it is typed.
        w->ArchiveName->SetText(QStringLiteral(".arj"));
        QCOMPARE(w->ArchiveName->Text(), QString());
        Click(w->Command2);
        const QList<ShownBox> shown = MessageScript::Shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, ResString(150) + CrLf);
        QCOMPARE(shown[0].style, 48);
        QCOMPARE(shown[0].title, ResString(TitleMessage));
    }

    void continueAsksAbout360kWithoutTheSelfExtractor_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK makes a plain archive") << int(AnswerOk);
        QTest::newRow("Cancel stops") << int(AnswerCancel);
    }

    void continueAsksAbout360kWithoutTheSelfExtractor()
    {
        QFETCH(int, answer);
        // An empty folder stands as ArjDir. The test then requires SfxPresent to be false after
        // Continue.
        QTemporaryDir noArchiver;
        auto w = Start();
        // Multi Volum, then 13, then 10, so a self-extracting volume size other than 9 is pending
        // when Continue asks.
        Click(w->MultiVolum);
        Click(w->bicOption[13]);
        Click(w->bicOption[10]);
        w->ArchiveName->SetText(QStringLiteral("set"));
        Session().ArjDir = WithBackslash(noArchiver.path());
        MessageScript::QueueAnswer(answer);
        Click(w->Command2);
        QVERIFY(!Session().SfxPresent);
        const QList<ShownBox> shown = MessageScript::Shown();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown[0].text, ResString(145, {QStringLiteral("|1"), CrLf2}));
        QCOMPARE(shown[0].style, 65);
        QCOMPARE(shown[0].title, ResString(TitleArchiverMessage));
        // Cancel leaves 13 selected after the single box. OK switches to 0, gives set.arj, and
        // lets the job show more boxes.
        if (answer == AnswerCancel) {
            QCOMPARE(shown.size(), 1);
            QVERIFY(w->bicOption[13]->Value());
        } else {
            QVERIFY(w->bicOption[0]->Value());
            QCOMPARE(w->ArchiveName->Text(), QStringLiteral("set.arj"));
            QVERIFY(shown.size() >= 2); // then the job's own messages
        }
    }

    void continueWaitsForTheDestinationDrive()
    {
        SlowDrives drives;
        auto w = Start();
        SetDriveSystem(&drives);
        // 1000 failures keep the drive not ready through every box. Answers are taken in the order
        // boxes appear, error boxes included: error (Retry), prompt (Retry), error (Retry), prompt
        // (Cancel), which gives four boxes.
        drives.failures = 1000;
        MessageScript::QueueAnswer(AnswerRetry);
        MessageScript::QueueAnswer(AnswerRetry);
        MessageScript::QueueAnswer(AnswerRetry);
        MessageScript::QueueAnswer(AnswerCancel);
        Click(w->Command2);
        // Each failed check tells why (text 401), then Continue asks to retry (text 402).
        const QList<ShownBox> shown = MessageScript::Shown();
        QCOMPARE(shown.size(), 4);
        for (int i = 0; i < shown.size(); ++i) {
            const ShownBox &box = shown[i];
            if (i % 2 == 0) {
                QVERIFY(box.text.contains(ResString(401)));
                QCOMPARE(box.title, ResString(TitleError));
                continue;
            }
            QCOMPARE(box.text, CrLf + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf}));
            QCOMPARE(box.style, 53);
            QCOMPARE(box.title, ResString(TitleDiskError));
        }
        // The mouse pointer must be back to default after Cancel.
        QCOMPARE(MousePointer(), int(PointerDefault));

        drives.failures = 0;

        // A drive that answers after Retry ends the loop without starting the job.
        MessageScript::Clear();
        // Two failures, with Ok for each error box and Retry for each prompt. The check only
        // requires every box to be an error or a disk-error box, and that no REPORTS.arj is made.
        drives.failures = 2;
        MessageScript::QueueAnswer(AnswerOk);
        MessageScript::QueueAnswer(AnswerRetry);
        MessageScript::QueueAnswer(AnswerOk);
        MessageScript::QueueAnswer(AnswerRetry);
        Click(w->Command2);
        for (const ShownBox &box : MessageScript::Shown())
            QVERIFY(box.text.contains(ResString(401)) || box.title == ResString(TitleDiskError));
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/REPORTS.arj")));
    }

    void extractingAZipNeedsPkunzip()
    {
        QTemporaryDir noTools;
        auto w = Start();
        // GoTo 1 lists data.zip, so ZipListed must be set before Continue.
        GoTo(*w, 1);
        QVERIFY(w->Listed().ZipListed);
        // ArjDir points at an empty folder, so Continue must stop with the single text-146 box.
        Session().ArjDir = WithBackslash(noTools.path());
        Click(w->Command2);
        const QList<ShownBox> shown = MessageScript::Shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, CrLf + ResString(146) + CrLf);
        QCOMPARE(shown[0].style, 48);
        QCOMPARE(shown[0].title, ResString(TitleArchiverMessage));
        // The job window style must be 2 after the refusal.
        QCOMPARE(Session().JobWindowStyle, qint16(2));
    }

    void continueInListModeLists()
    {
        auto w = Start();
        GoTo(*w, 6);
        // The listing is hidden first, so the two entries counted below must come from Continue
        // listing again.
        w->HideListing();
        w->SourceSpec->SetText(QStringLiteral("data.zip"));
        Click(w->Command2);
        QCOMPARE(w->ListCount(), 2);
        QCOMPARE(Session().SourceSpecText, QStringLiteral("data.zip"));
        // SourcePath must equal the source folder exactly, with no trailing separator.
        QCOMPARE(Session().SourcePath, reports);
        QCOMPARE(MousePointer(), int(PointerDefault));
    }

    void label3NamesTheDestination()
    {
        auto w = Start();
        QTest::mouseClick(w->Label3, Qt::LeftButton);
        QCOMPARE(w->Label3->text(), QStringLiteral("Install Archive To: "));
        // After switching to Extract Archive with OptionValue[3] set, a click on Label3 shows the
        // other text and resets that value to False16.
        Click(w->bicOption[2]);
        Session().OptionValue[3] = True16;
        QTest::mouseClick(w->Label3, Qt::LeftButton);
        QCOMPARE(w->Label3->text(), QStringLiteral("Extract Files or Archive to: "));
        QCOMPARE(Session().OptionValue[3], False16);
    }

    // Check3 starts checked. Checking Check2 clears Check3 and checking Check3 clears Check2,
    // while Check1 changes neither.
    void includePathAndIncludeDirExcludeEachOther()
    {
        auto w = Start();
        QCOMPARE(w->Check3->Value(), 1);
        QTest::mouseClick(w->Check2, Qt::LeftButton);
        QCOMPARE(w->Check2->Value(), 1);
        QCOMPARE(w->Check3->Value(), 0);
        QTest::mouseClick(w->Check3, Qt::LeftButton);
        QCOMPARE(w->Check3->Value(), 1);
        QCOMPARE(w->Check2->Value(), 0);
        // Recurse Subs is left alone.
        QTest::mouseClick(w->Check1, Qt::LeftButton);
        QCOMPARE(w->Check1->Value(), 1);
        QCOMPARE(w->Check3->Value(), 1);
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
