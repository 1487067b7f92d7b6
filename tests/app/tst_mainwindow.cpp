// The main window's start and shutdown with the settings they read and write.

#include "appfixture.h"
#include "tools.h"

#include "about/frmabout.h"
#include "app/helpwindow.h"
#include "app/listview.h"
#include "app/responsive.h"
#include "listing/entries.h"
#include "platform/drives.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QListView>
#include <QScrollBar>
#include <QTextBrowser>

namespace K = SettingsKeys;

// Each test function starts from init's fixture.Reset(), which QtTest calls before every test
// function. The tests then store settings, start a window with fixture.Start(), and check what it
// shows or what fixture.Close() writes back.
class TestMainWindow : public QObject {
    Q_OBJECT
    AppFixture fixture;

    // Stores the option arrays the way a finished run leaves them.
    void StoreOptions(const QList<int> &enabled, const QList<int> &selected)
    {
        // Writes all 15 state/value pairs, 0 to 14, as "-1" for a listed index and "0" otherwise.
        // For example, StoreOptions({2, 3, 6}, {6}) enables options 2, 3 and 6 and selects only 6.
        for (int i = 0; i <= 14; ++i) {
            fixture.Store(K::OptionStateSection + QLatin1Char('/') + QString::number(i),
                          enabled.contains(i) ? QStringLiteral("-1") : QStringLiteral("0"));
            fixture.Store(K::OptionValueSection + QLatin1Char('/') + QString::number(i),
                          selected.contains(i) ? QStringLiteral("-1") : QStringLiteral("0"));
        }
    }

private Q_SLOTS:
    void init() { fixture.Reset(); }

    // Nothing has been stored since the Reset, so every value checked here is the one the window
    // sets up for itself.
    void firstStartShowsTheDefaults()
    {
        auto w = fixture.Start();
        QCOMPARE(w->windowTitle(), QStringLiteral("Zarvel32"));
        QVERIFY(w->bicOption[3]->Value()); // Archive Files
        QVERIFY(w->bicOption[4]->Value()); // sel Extension
        QVERIFY(w->bicOption[0]->Value()); // Archive
        // Option 6 is "List Archive" in the hint table; it starts off.
        QVERIFY(!w->bicOption[6]->Value());
        // Options 7 to 12, the disk and size choices, start disabled.
        for (int i : {7, 8, 9, 10, 11, 12})
            QVERIFY2(!w->bicOption[i]->isEnabled(), qPrintable(QString::number(i)));
        // Option 1, "Extract Files", stays disabled until a listed row is pressed (see
        // clickingAnArchiveInListModeListsIt).
        QVERIFY(!w->bicOption[1]->isEnabled());
        QCOMPARE(w->SourceSpec->Text(), QStringLiteral("*.*"));
        QVERIFY(w->MultiVolum->isEnabled());
        QCOMPARE(w->MultiVolum->Value(), 0);
        QCOMPARE(w->ArchiveName->Text(), QStringLiteral("Temp.arj"));
        // The designed archive pattern, and the formats it left out that are listed too.
        QVERIFY(Session().ArchivePattern.startsWith(QStringLiteral("*.??_;*.ex?;*.ar?;*.1??;*.2??;*.3;*.4??;")));
        // The archive pattern is one ';'-separated string, so both the designed start and the
        // added extensions can be matched as substrings.
        QVERIFY(Session().ArchivePattern.contains(QStringLiteral("*.lz?;*.arc;*.tar;*.tgz;*.taz;*.gz;*.z;*.sit;*.pak")));
        // The kinds listed through libarchive and the self-extracting programs are shown too.
        for (const char *kind : {"*.7z", "*.rar", "*.iso", "*.xz", "*.deb", "*.com", "*.pma"})
            QVERIFY2(Session().ArchivePattern.split(QLatin1Char(';')).contains(QLatin1String(kind)), kind);
        // Check1 ("Recurse Subs"), Check2 and Check3 ("Include Dir") are usable at first start
        // because List Archive is not selected. storedListArchiveLeavesTheCheckBoxesUnread shows
        // the opposite case.
        QVERIFY(w->Check1->isEnabled() && w->Check2->isEnabled() && w->Check3->isEnabled());
        QCOMPARE(w->Check3->Value(), 1); // "BaseDir" defaults to 1

        // View and the short Exit are offered, the wide Exit never; no listing yet.
        QVERIFY(w->Command3->isHidden());
        // Timer1 drives the busy animation, so it must not run, and the status line Label13 must
        // stay hidden, while no work is going on.
        QVERIFY(!w->Cmd_View->isHidden() && !w->Command3a->isHidden());
        QVERIFY(w->Lst_Files->isHidden());
        QVERIFY(w->Label13->isHidden());
        QVERIFY(!w->Timer1->isActive());
        QVERIFY(!Session().Updating);
        // QTRY_VERIFY keeps handling events and retrying until the splash is gone or the time
        // limit ends, so the splash may close on its own timer.
        QTRY_VERIFY(!w->About); // the splash is gone

        // The help file and the archiver are in the program directory.
        const QString programDir = frmZarvel::ProgramDir();
        QCOMPARE(Session().HelpDir, programDir);
        QCOMPARE(w->HelpFile, programDir + QStringLiteral("Zarvel32.hlp"));
        QVERIFY(QFileInfo(w->HelpFile).isFile());
        QCOMPARE(Session().ArjDir, programDir);
        // The arj checks run only where an arj executable is on the PATH. In that case one must
        // also be found in the program directory, and the self-extracting modules count as
        // present.
        if (!QStandardPaths::findExecutable(QStringLiteral("arj")).isEmpty()) {
            QVERIFY(QFileInfo(programDir + QStringLiteral("arj")).isExecutable());
            QVERIFY(Session().SfxPresent);
        }
        // value_or turns a missing item into an empty string, so the compare fails instead of
        // dereferencing an empty optional. Both items are already written during start, before any
        // close.
        QCOMPARE(fixture.Stored(K::HelpDir).value_or(QString()), programDir);
        QCOMPARE(fixture.Stored(K::ArjDir32).value_or(QString()), programDir);
        QVERIFY(MessageScript::Shown().isEmpty());
    }

    // One window changes its controls and closes. The stored items are then checked, and a second
    // window started from them must show the same values.
    void closingStoresEverySectionAndTheNextStartReadsIt()
    {
        QTemporaryDir source;
        QTemporaryDir dest;
        auto w = fixture.Start();
        w->SourceDir->SetPath(source.path());
        w->Check1->SetValue(1);
        w->ArchiveName->SetText(QStringLiteral("backup.arj"));
        w->DestSpec->SetText(dest.path());
        // The window position is stored as fifteen times the pixel value: 150 becomes Left 2250
        // and 120 becomes Top 1800, as checked below.
        w->move(150, 120);
        fixture.Close(w);

        // Each of these keys must be written on close, whether or not its control was touched.
        for (const QString &key : {K::SourceD, K::DestD, K::ArchiveName, K::ArjDir32, K::HelpDir, K::MvLabel,
                                   K::MvLabel2, K::MultiVolum, K::MultiVal, K::SubDir, K::FullPath, K::BaseDir,
                                   K::WinState, K::Top, K::Left})
            QVERIFY2(fixture.Stored(key).has_value(), qPrintable(key));
        for (int i = 0; i <= 14; ++i) {
            QVERIFY(fixture.Stored(K::OptionStateSection + QLatin1Char('/') + QString::number(i)));
            QVERIFY(fixture.Stored(K::OptionValueSection + QLatin1Char('/') + QString::number(i)));
        }
        QCOMPARE(*fixture.Stored(K::SourceD), source.path());
        QCOMPARE(*fixture.Stored(K::DestD), dest.path());
        // Check1 was set to 1 above, so SubDir holds "1".
        QCOMPARE(*fixture.Stored(K::SubDir), QStringLiteral("1"));
        // WinState is "0" for a normal window; closedWhileMinimizedKeepsThePlace checks "1" for a
        // minimized one.
        QCOMPARE(*fixture.Stored(K::WinState), QStringLiteral("0"));
        QCOMPARE(*fixture.Stored(K::Top), QStringLiteral("1800"));
        QCOMPARE(*fixture.Stored(K::Left), QStringLiteral("2250"));
        // MultiVolum is stored as the word "True", which SettingToInt reads back as -1.
        QCOMPARE(*fixture.Stored(K::MultiVolum), QStringLiteral("True"));
        // Option 3 ("Archive Files") is selected by default, so its stored value is "-1".
        QCOMPARE(*fixture.Stored(K::OptionValueSection + QStringLiteral("/3")), QStringLiteral("-1"));

        // The stored states now stand instead of the defaults.
        fixture.Store(K::OptionStateSection + QStringLiteral("/7"), QStringLiteral("-1"));
        // Option state 7 was enabled by hand after the close, so this start shows a stored value
        // winning over the default.
        auto again = fixture.Start();
        QVERIFY(again->bicOption[7]->isEnabled());
        QCOMPARE(again->Check1->Value(), 1);
        QCOMPARE(again->ArchiveName->Text(), QStringLiteral("backup.arj"));
        QCOMPARE(again->SourceDir->Path(), source.path());
        QCOMPARE(again->DestSpec->Text(), dest.path());
        // Top 1800 and Left 2250 are divided by fifteen again, giving the position 150, 120.
        QCOMPARE(again->pos(), QPoint(150, 120));
    }

    void optionDefaultsWithoutKeyOne()
    {
        // Key "1" is missing: the other keys do not count.
        fixture.Store(K::OptionStateSection + QStringLiteral("/6"), QStringLiteral("-1"));
        // The option arrays are read only when key "1" exists, so these stored items are ignored
        // and the defaults stay.
        fixture.Store(K::OptionValueSection + QStringLiteral("/6"), QStringLiteral("-1"));
        fixture.Store(K::OptionStateSection + QStringLiteral("/9"), QStringLiteral("-1"));
        auto w = fixture.Start();
        // The defaults win: option 3 stays selected, option 6 stays off although its value is
        // stored as "-1", and option 9 stays disabled although its state is "-1".
        QVERIFY(w->bicOption[3]->Value());
        QVERIFY(!w->bicOption[6]->Value());
        QVERIFY(!w->bicOption[9]->isEnabled());
    }

    // With List Archive (6) stored as selected, the window neither reads nor offers the check
    // boxes, and the file list shows archives only.
    void storedListArchiveLeavesTheCheckBoxesUnread()
    {
        StoreOptions({2, 3, 6}, {6});
        fixture.Store(K::SubDir, QStringLiteral("1"));
        fixture.Store(K::FullPath, QStringLiteral("1"));
        auto w = fixture.Start();
        QVERIFY(w->bicOption[6]->Value());
        // SubDir and FullPath are stored as "1", yet both boxes show 0 because they were not read.
        QCOMPARE(w->Check1->Value(), 0);
        QCOMPARE(w->Check2->Value(), 0);
        QVERIFY(!w->Check1->isEnabled());
        // In list mode the source file list is filtered by the whole archive pattern.
        QCOMPARE(w->SourceFile->Pattern(), Session().ArchivePattern);

        // A disabled check box keeps its stored item at exit.
        fixture.Close(w);
        // Closing writes the items back unchanged rather than the disabled boxes' 0.
        QCOMPARE(*fixture.Stored(K::SubDir), QStringLiteral("1"));
        QCOMPARE(*fixture.Stored(K::FullPath), QStringLiteral("1"));
    }

    // Options 0 ("Archive") and 13 ("SelfExt Arch.") are both stored as selected. At start, 13 is
    // cleared in the session as well as in its button, and 0 stays selected.
    void archiveAndSelfExtBothStoredComeBackAsArchive()
    {
        StoreOptions({0, 2, 3, 4, 5, 6, 13}, {0, 3, 4, 13});
        auto w = fixture.Start();
        QCOMPARE(Session().OptionValue[13], qint16(0));
        QVERIFY(w->bicOption[0]->Value());
        QVERIFY(!w->bicOption[13]->Value());
    }

    void unconvertibleItemEndsTheReading()
    {
        // "mvLabel" holds text: what comes after it keeps its start values, what came
        // before it was read.
        fixture.Store(K::ArchiveName, QStringLiteral("kept.arj"));
        // "fifty" does not convert (see the "text" row of settingConversions), so reading stops at
        // this item.
        fixture.Store(K::MvLabel, QStringLiteral("fifty"));
        // This item comes after mvLabel, so its 300 is never applied.
        fixture.Store(K::MvLabel2, QStringLiteral("300"));
        StoreOptions({2, 3, 6}, {6});
        auto w = fixture.Start();
        QCOMPARE(w->ArchiveName->Text(), QStringLiteral("kept.arj"));
        // Reading stopped before the stored 300, so SizeRange keeps 29.
        QCOMPARE(Session().SizeRange, qint16(29));
        QVERIFY(!w->bicOption[6]->Value()); // the options were never read
        QVERIFY(!w->bicOption[4]->isEnabled());
        // A setting that will not convert stops the reading without showing a message box.
        QVERIFY(MessageScript::Shown().isEmpty());
    }

    // Rows pair a stored text with the number SettingToInt must give. The row name tells what the
    // case shows.
    void settingConversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number"); // -99999: does not convert
        QTest::newRow("plain") << "50" << 50;
        QTest::newRow("blanks") << " 7 " << 7;
        // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        QTest::newRow("half to even down") << "2.5" << 2;
        QTest::newRow("half to even up") << "3.5" << 4;
        // The words True and False give -1 and 0, the numbers stored for the option arrays.
        QTest::newRow("true") << "True" << -1;
        QTest::newRow("false") << "False" << 0;
        QTest::newRow("text") << "fifty" << -99999;
        QTest::newRow("empty") << "" << -99999;
        // 40000 is larger than 32767, the largest signed 16-bit value, so it does not convert
        // rather than wrap around.
        QTest::newRow("too large for 16 bits") << "40000" << -99999;
    }

    void settingConversions()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        const auto value = SettingToInt(text);
        // has_value() must match whether the row expects a number, so the -99999 rows check that
        // nothing comes back.
        QCOMPARE(value.has_value(), number != -99999);
        if (value)
            QCOMPARE(int(*value), number);
    }

    // Stored ArjDir32 and HelpDir paths are replaced by the program directory during start, and
    // again on close.
    void arjDirAlwaysBecomesTheProgramDirectory()
    {
        fixture.Store(K::ArjDir32, QStringLiteral("/no/such/place"));
        fixture.Store(K::HelpDir, QStringLiteral("/no/such/help"));
        auto w = fixture.Start();
        QCOMPARE(Session().ArjDir, frmZarvel::ProgramDir());
        QCOMPARE(*fixture.Stored(K::ArjDir32), frmZarvel::ProgramDir());
        QCOMPARE(*fixture.Stored(K::HelpDir), frmZarvel::ProgramDir());
        fixture.Close(w);
        QCOMPARE(*fixture.Stored(K::ArjDir32), frmZarvel::ProgramDir());
    }

    // The stored Top 1500 and Left 3000 place the window at 200, 100, which is 3000 / 15 and 1500
    // / 15.
    void closedWhileMinimizedKeepsThePlace()
    {
        fixture.Store(K::Top, QStringLiteral("1500"));
        fixture.Store(K::Left, QStringLiteral("3000"));
        auto w = fixture.Start();
        QCOMPARE(w->pos(), QPoint(200, 100));
        w->setWindowState(Qt::WindowMinimized);
        fixture.Close(w);
        // A minimized window stores WinState "1".
        QCOMPARE(*fixture.Stored(K::WinState), QStringLiteral("1"));
        // Top and Left keep the values read at start instead of taking the minimized window's
        // position.
        QCOMPARE(*fixture.Stored(K::Top), QStringLiteral("1500"));
        QCOMPARE(*fixture.Stored(K::Left), QStringLiteral("3000"));

        auto again = fixture.Start();
        // The next start reads WinState "1" and opens minimized.
        QVERIFY(again->windowState() & Qt::WindowMinimized);
    }

    // The stored DestD is shown in the destination folder list. On close, that list's folder is
    // stored when the typed destination names no existing folder.
    void missingDestinationFallsBackToTheDestinationList()
    {
        QTemporaryDir dest;
        fixture.Store(K::DestD, dest.path());
        auto w = fixture.Start();
        QCOMPARE(w->DestDir->Path(), dest.path());
        w->DestSpec->SetText(QStringLiteral("/no/such/folder"));
        fixture.Close(w);
        // The typed text is no path: the destination list's folder is stored.
        QCOMPARE(*fixture.Stored(K::DestD), dest.path());
    }

    // "%1" in a row is replaced by the temporary folder, giving a full path. The row without a
    // folder relies on the current directory instead.
    void commandLine_data()
    {
        QTest::addColumn<bool>("withArchive");
        QTest::addColumn<QString>("commandLine");
        // The blanks around the text show that it is trimmed before being taken as no archive.
        QTest::newRow("App.Path counts as none") << false << " App.Path ";
        QTest::newRow("an archive") << true << "%1/two.zip";
        QTest::newRow("an archive without a folder") << true << "two.zip";
    }

    void commandLine()
    {
        REQUIRE_TOOL("zip");
        QFETCH(bool, withArchive);
        QFETCH(QString, commandLine);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("a.txt")), "alpha\n");
        WriteFile(dir.filePath(QStringLiteral("b.txt")), "beta\n");
        // two.zip holds exactly two entries, a.txt and b.txt, which the listing below must count.
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("two.zip"),
                                                 QStringLiteral("a.txt"), QStringLiteral("b.txt")}, dir.path()),
                 0);
        // A name without a folder is found where the program was started.
        const QString started = QDir::currentPath();
        // The current directory is changed only around Start, so a bare name on the command line
        // is resolved in the temporary folder.
        QDir::setCurrent(dir.path());
        auto w = fixture.Start(commandLine.contains(QLatin1String("%1")) ? commandLine.arg(dir.path()) : commandLine);
        // The directory is restored right away, before any check can end the test early and leave
        // it changed for later tests.
        QDir::setCurrent(started);
        // Without an archive the window keeps its defaults and lists nothing.
        if (!withArchive) {
            QVERIFY(w->Lst_Files->isHidden());
            QCOMPARE(w->SourceSpec->Text(), QStringLiteral("*.*"));
            QVERIFY(w->bicOption[3]->Value());
            return;
        }
        // An archive on the command line selects List Archive, puts its folder and name into the
        // source controls, and lists it at once.
        QVERIFY(w->bicOption[6]->Value());
        QCOMPARE(w->SourceDir->Path(), dir.path());
        QCOMPARE(w->SourceSpec->Text(), QStringLiteral("two.zip"));
        QVERIFY(!w->Lst_Files->isHidden());
        QCOMPARE(w->ListCount(), 2);
        // The second archive label counts the listed entries.
        QCOMPARE(w->Lbl_ArcName[1]->text(), QStringLiteral("# of Files: 2"));
        QVERIFY(MessageScript::Shown().isEmpty());
    }

    void clickingAnArchiveInListModeListsIt()
    {
        REQUIRE_TOOL("arj");
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("one.txt")), "one\n");
        WriteFile(dir.filePath(QStringLiteral("two.txt")), "two two\n");
        WriteFile(dir.filePath(QStringLiteral("three.txt")), "three three three\n");
        // SET.ARJ holds one.txt, two.txt and three.txt.
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("SET.ARJ"),
                                                 QStringLiteral("*.txt")}, dir.path()),
                 0);
        // two.txt is deleted from the folder after packing, so three listed rows can only come
        // from the archive.
        QFile::remove(dir.filePath(QStringLiteral("two.txt")));
        StoreOptions({2, 3, 6}, {6});
        fixture.Store(K::SourceD, dir.path());
        auto w = fixture.Start();
        QVERIFY(w->bicOption[6]->Value());
        // The list shows the archive (any case of the extension), not the text files.
        QCOMPARE(w->SourceFile->count(), 1);
        QListWidgetItem *item = w->SourceFile->item(0);
        QCOMPARE(item->text(), QStringLiteral("SET.ARJ"));
        // The click goes to the centre of the item's cell, in viewport coordinates.
        const QRect cell = w->SourceFile->visualItemRect(item);
        QTest::mouseClick(w->SourceFile->viewport(), Qt::LeftButton, {}, cell.center());

        // Clicking an archive copies its name into SourceSpec and lists it; no other call is
        // needed.
        QCOMPARE(w->SourceSpec->Text(), QStringLiteral("SET.ARJ"));
        QVERIFY(!w->Lst_Files->isHidden());
        QCOMPARE(w->ListCount(), 3);
        for (QLabel *label : w->Lbl_Cap)
            QVERIFY(!label->isHidden());
        // The tooltip is the fixed text, with two blanks, followed by the archive's full path.
        QCOMPARE(w->Lbl_ArcName[0]->toolTip(), QStringLiteral("Archive Name:  ") + dir.filePath(QStringLiteral("SET.ARJ")));
        QCOMPARE(w->Lbl_ArcName[1]->text(), QStringLiteral("# of Files: 3"));
        // The wide Exit stays hidden while a listing is shown.
        QVERIFY(w->Command3->isHidden());
        QVERIFY(!w->bicOption[1]->isEnabled());
        // After listing, the pointer is back to the default and not left as the hourglass.
        QCOMPARE(MousePointer(), int(PointerDefault));

        // Pressing a row makes "Extract Files" available.
        const QModelIndex first = w->ListModel->index(0, 0);
        // A press alone, with no release, is enough to enable Extract Files.
        QTest::mousePress(w->Lst_Files->viewport(), Qt::LeftButton, {}, w->Lst_Files->visualRect(first).center());
        QVERIFY(w->bicOption[1]->isEnabled());
        // The session's enabled flag for option 1 changes with the button, as the value True16.
        QCOMPARE(Session().OptionEnabled[1], True16);
        QCOMPARE(w->ListCurrentText(), w->ListModel->Row(0));
        QVERIFY(w->ListCurrentText().contains(QStringLiteral(".txt")));

        // HideListing empties the list, hides the archive labels, disables Extract Files and
        // clears the ZipListed flag.
        w->HideListing();
        QVERIFY(w->Lst_Files->isHidden());
        QCOMPARE(w->ListCount(), 0);
        for (QLabel *label : w->Lbl_ArcName)
            QVERIFY(label->isHidden());
        QVERIFY(!w->bicOption[1]->isEnabled());
        QVERIFY(!w->Listed().ZipListed);
    }

    void anExpandFormatListingTakesExtractFilesAway()
    {
        REQUIRE_TOOL("arj");
        REQUIRE_TOOL("mscompress");
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("one.txt")), "one\n");
        WriteFile(dir.filePath(QStringLiteral("notes.txt")), "hello hello hello\n");
        // The ARJ archive is listed first so that Extract Files is enabled before the expand file
        // is listed.
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("SET.ARJ"),
                                                 QStringLiteral("one.txt")}, dir.path()),
                 0);
        // mscompress writes notes.txt_ next to notes.txt.
        QCOMPARE(RunTool(QStringLiteral("mscompress"), {QStringLiteral("notes.txt")}, dir.path()), 0);
        // The DOS name of the compressed file: the last letter of the extension becomes "_".
        QVERIFY(QFile::rename(dir.filePath(QStringLiteral("notes.txt_")), dir.filePath(QStringLiteral("notes.tx_"))));
        StoreOptions({2, 3, 6}, {6});
        fixture.Store(K::SourceD, dir.path());
        auto w = fixture.Start();
        w->SourceSpec->SetText(QStringLiteral("SET.ARJ"));
        // Command2_Click is the Continue button; in list mode it lists the name in SourceSpec.
        w->Command2_Click();
        QCOMPARE(w->ListCount(), 1);
        const QModelIndex first = w->ListModel->index(0, 0);
        QTest::mousePress(w->Lst_Files->viewport(), Qt::LeftButton, {}, w->Lst_Files->visualRect(first).center());
        QVERIFY(w->bicOption[1]->isEnabled());

        // The expand format is unpacked as a whole file, never entry by entry.
        w->SourceSpec->SetText(QStringLiteral("notes.tx_"));
        w->Command2_Click();
        QVERIFY(!w->Lst_Files->isHidden());
        QCOMPARE(w->ListCount(), 1);
        // The expand file lists as a single row under its own name.
        QVERIFY(w->ListModel->Row(0).startsWith(QStringLiteral("notes.tx")));
        // Extract Files was enabled by the press above; listing the expand file disables it again.
        QVERIFY(!w->bicOption[1]->isEnabled());
    }

    void aDamagedArchiveShowsItsMessage()
    {
        QTemporaryDir dir;
        // The file has a .zip name, and its 44 bytes are only the four given bytes followed by 40
        // bytes of 0xFF, so listing it must fail.
        WriteFile(dir.filePath(QStringLiteral("bad.zip")), QByteArray("PK\x03\x04", 4) + QByteArray(40, '\xff'));
        StoreOptions({2, 3, 6}, {6});
        fixture.Store(K::SourceD, dir.path());
        auto w = fixture.Start();
        w->SourceSpec->SetText(QStringLiteral("bad.zip"));
        w->Command2_Click();
        // The failure is reported in a message box, recorded by MessageScript.
        QVERIFY(!MessageScript::Shown().isEmpty());
        // The pointer returns to the default after the failed listing as well.
        QCOMPARE(MousePointer(), int(PointerDefault));
    }

    void aLongListingFillsInBatches()
    {
        auto w = fixture.Start();
        // The listing must be shown before AddRow is called.
        w->ShowListing();
        int inserts = 0;
        // Counts the model's rowsInserted signals, one for each batch of rows that reaches the
        // view.
        connect(w->ListModel, &QAbstractItemModel::rowsInserted, this, [&inserts] { ++inserts; });
        for (int i = 0; i < 100000; ++i)
            w->AddRow(QStringLiteral("FILE%1.TXT\t\t         1         1 01-01-99\t00:00:00  Stored\t").arg(i));
        // All 100000 rows arrive; none are dropped by the batching.
        QCOMPARE(w->ListCount(), 100000);
        // Fewer than 100 signals for 100000 rows means each batch holds more than 1000 rows on
        // average, rather than one signal per row.
        QVERIFY2(inserts < 100, qPrintable(QString::number(inserts)));
        // With uniform item sizes the view measures one row instead of all 100000.
        QVERIFY(w->Lst_Files->uniformItemSizes());
    }

    void f1OpensTheHelpAtTheTopicOfTheLastControl()
    {
        auto w = fixture.Start();
        // Hinting SourceDir sets the help context to 14.
        w->ControlHint(w->SourceDir);
        QCOMPARE(Session().HelpContext, qint16(14));
        // F1 is sent to SourceSpec, whose own topic is 16 in the hint table. The help still opens
        // at 14, the topic of the last hinted control.
        QTest::keyClick(w->SourceSpec, Qt::Key_F1);
        QVERIFY(w->HelpViewer);
        QVERIFY(w->HelpViewer->isVisible());
        QCOMPARE(w->HelpViewer->Topic(), 14);
        QCOMPARE(w->HelpViewer->File(), w->HelpFile);
        QVERIFY(w->HelpViewer->Browser->toPlainText().contains(QStringLiteral("Source drive, directory and files")));
        // Escape in the help text closes the help window.
        QTest::keyClick(w->HelpViewer->Browser, Qt::Key_Escape);
        // The help window may be deleted or only hidden, so either state passes; QTRY_VERIFY waits
        // for it.
        QTRY_VERIFY(!w->HelpViewer || !w->HelpViewer->isVisible());
        // After Escape, F1 opens the help again.
        QTest::keyClick(w->SourceSpec, Qt::Key_F1);
        QVERIFY(w->HelpViewer && w->HelpViewer->isVisible());

        // The "?" button is the same key; the button itself keeps the topic.
        w->ControlHint(w->Cmd_View);
        w->ControlHint(w->Help);
        // Hinting the "?" button keeps 17, the topic set by Cmd_View before it.
        QCOMPARE(Session().HelpContext, qint16(17));
        QTest::mouseClick(w->Help, Qt::LeftButton);
        QCOMPARE(w->HelpViewer->Topic(), 17);
    }

    void theHelpFileHasATopicForEveryContext()
    {
        // The help file is read from the resource path ":/help/Zarvel32.hlp".
        QFile file(QStringLiteral(":/help/Zarvel32.hlp"));
        auto w = fixture.Start(); // makes the resources available
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray html = file.readAll();
        // Each topic is an anchor of the form name="topicN" in the help HTML.
        for (int topic : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 17, 23})
            QVERIFY2(html.contains("name=\"topic" + QByteArray::number(topic) + '"'), qPrintable(QString::number(topic)));
    }

    void treeSearchFindsAFileBelowTheRootOrSaysSo()
    {
        // The volume's root is a folder of the test's own.
        struct FolderDrive : DriveSystem {
            QString root;
            QString RootOf(const QString &) const override { return root; }
        } drive;
        QTemporaryDir tree;
        // The trailing slash marks a root.
        drive.root = tree.path() + QLatin1Char('/');
        WriteFile(tree.filePath(QStringLiteral("a/b/c/wanted.bin")), "x");
        // The empty branch a/z gives the search a side folder without the wanted file.
        QDir().mkpath(tree.filePath(QStringLiteral("a/z")));
        auto w = fixture.Start();
        // The test drive system is installed only after Start.
        SetDriveSystem(&drive);
        const QString found = w->FindFileInTree(tree.path(), QStringLiteral("wanted.bin"));
        const QString missing = w->FindFileInTree(tree.path(), QStringLiteral("absent.bin"));
        // It is removed before any check, because a failing check returns, and the drive object is
        // a local of this function.
        SetDriveSystem(nullptr);
        QCOMPARE(found, tree.filePath(QStringLiteral("a/b/c/wanted.bin")));
        // A file that is not found gives an empty string.
        QCOMPARE(missing, QString());
        const QList<ShownBox> shown = MessageScript::Shown();
        // Only the missing file shows a message; finding a file shows none.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, QStringLiteral(" Can not find one File absent.bin\r\n"));
        QCOMPARE(shown.at(0).style, 48);
        QCOMPARE(shown.at(0).title, QStringLiteral(" Zarvel Archiver Message! "));
    }

    void longWorkLeavesTheWindowAnswering()
    {
        // The work waits for an event of this thread: it ends only if events are handled
        // while it runs.
        std::atomic<bool> handled{false};
        // A zero-time single shot fires only when this thread handles its events.
        QTimer::singleShot(0, [&handled] { handled = true; });
        // RunWhileResponsive runs the work and returns its string. The work can end with
        // "answered" only if events are handled while it runs.
        const QString result = RunWhileResponsive([&handled](const std::atomic<bool> &) {
            QElapsedTimer clock;
            clock.start();
            // The 5-second limit lets a blocked run end with "blocked" instead of hanging the
            // test.
            while (!handled && clock.elapsed() < 5000)
                QThread::msleep(5);
            return handled ? QStringLiteral("answered") : QStringLiteral("blocked");
        });
        QCOMPARE(result, QStringLiteral("answered"));

        // A window closed meanwhile stops the work.
        QElapsedTimer clock;
        clock.start();
        // The second callable reports the window closed once 100 ms have passed. The work's stop
        // flag must then become true, or the loop below never ends.
        const QString stopped = RunWhileResponsive(
            [](const std::atomic<bool> &stop) {
                while (!stop)
                    QThread::msleep(5);
                return QStringLiteral("stopped");
            },
            [&clock] { return clock.elapsed() > 100; });
        QCOMPARE(stopped, QStringLiteral("stopped"));
        // The work stopped soon after the close was reported, well within 5 seconds.
        QVERIFY(clock.elapsed() < 5000);
    }

    void exitButtonsCloseAndStore()
    {
        auto w = fixture.Start();
        // The short Exit closes the window like the window's own close.
        QTest::mouseClick(w->Command3a, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        // The stored WinState shows that the settings were written on this exit.
        QVERIFY(fixture.Stored(K::WinState).has_value());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
