// Numbered texts, message and input boxes, the hourglass, the hints and the busy animation.

#include "appfixture.h"

#include "about/frmabout.h"
#include "app/helpwindow.h"
#include "resources/strings.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// One window is shared by all test functions. It is started once in initTestCase, so each test
// restores the controls and session values it changes. init clears MessageScript's records before
// each function.
class TestMessages : public QObject {
    Q_OBJECT
    AppFixture fixture;
    // Deleted in cleanupTestCase.
    std::unique_ptr<frmZarvel> w;

private Q_SLOTS:
    void initTestCase()
    {
        fixture.Reset();
        w = fixture.Start();
    }
    // Deletes the window explicitly at the end of the run.
    void cleanupTestCase() { w.reset(); }
    void init() { MessageScript::Clear(); }

    // pairs holds marks and their replacements in turn; each "|n" mark in the numbered text is
    // replaced by the text after it.
    void resString_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("402 with two line breaks")
            << 402 << QStringList{"|1", CrLf, "|2", CrLf}
            << " Please verify the drive door is closed and \r\n that the disk is formatted and free of errors! \r\n";
        // Without pairs, the marks stay in the text as they are.
        QTest::newRow("402 keeps its marks without pairs")
            << 402 << QStringList{}
            << " Please verify the drive door is closed and |1 that the disk is formatted and free of errors! |2";
        QTest::newRow("311 with a size") << 311 << QStringList{"|1", " 720 k "} << " create Archive to fit  720 k ";
        QTest::newRow("a mark that occurs twice") << 141 << QStringList{"|1", "A:"} << " The Disk in Drive  \" A: \"  ";
        QTest::newRow("a title") << 3002 << QStringList{} << " Zarvel Archiver Message! ";
        // A number missing from the table gives an empty string, even when pairs are given.
        QTest::newRow("a number the table lacks") << 999 << QStringList{"|1", "x"} << "";
    }

    void resString()
    {
        QFETCH(int, number);
        QFETCH(QStringList, pairs);
        QFETCH(QString, expected);
        QCOMPARE(ResString(number, pairs), expected);
    }

    // SetBusy counts hourglass requests. The pointer returns to the default only when the count
    // comes back to 0.
    void setBusyNests()
    {
        Session().BusyCount = 0;
        SetMousePointer(PointerDefault);
        // Two hourglass requests raise the count to 2, and the first default request lowers it
        // only to 1.
        SetBusy(PointerHourglass);
        SetBusy(PointerHourglass);
        SetBusy(PointerDefault);
        QCOMPARE(MousePointer(), int(PointerHourglass));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The second default request brings the count to 0, which sets the default pointer and
        // removes Qt's override cursor.
        SetBusy(PointerDefault);
        QCOMPARE(MousePointer(), int(PointerDefault));
        QVERIFY(!QGuiApplication::overrideCursor());
        // A default request at count 0 leaves the count at 0, not negative.
        SetBusy(PointerDefault);
        QCOMPARE(Session().BusyCount, 0);
        QCOMPARE(MousePointer(), int(PointerDefault));
        // Another code sets that pointer and leaves the count alone.
        SetBusy(1);
        QCOMPARE(MousePointer(), 1);
        QCOMPARE(Session().BusyCount, 0);
        SetMousePointer(PointerDefault);
    }

    void messageBoxesAreRecordedAndRestoreThePointer()
    {
        // The pointer is the hourglass before the box, and the queued answer stands in for the
        // user's Retry.
        SetMousePointer(PointerHourglass);
        MessageScript::QueueAnswer(AnswerRetry);
        const int answer = ShowMessage(QStringLiteral(" text "), 53, ResString(TitleDiskError));
        QCOMPARE(answer, int(AnswerRetry));
        // The pointer shown before the box comes back after it.
        QCOMPARE(MousePointer(), int(PointerHourglass));
        SetMousePointer(PointerDefault);
        const QList<ShownBox> shown = MessageScript::Shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, QStringLiteral(" text "));
        QCOMPARE(shown.at(0).style, 53);
        QCOMPARE(shown.at(0).title, QStringLiteral(" Zarvel Disk Error! "));
    }

    // buttons is the number of buttons a real box of that style shows. answer is what pressing
    // Return, the default button, returns.
    void realMessageBoxHasTheButtonsOfItsStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer"); // of the default button
        QTest::newRow("48 OK") << 48 << 1 << int(AnswerOk);
        QTest::newRow("65 OK and Cancel") << 65 << 2 << int(AnswerOk);
        QTest::newRow("53 Retry and Cancel") << 53 << 2 << int(AnswerRetry);
        QTest::newRow("305 Cancel is the default") << 305 << 2 << int(AnswerCancel);
    }

    void realMessageBoxHasTheButtonsOfItsStyle()
    {
        QFETCH(int, style);
        QFETCH(int, buttons);
        QFETCH(int, answer);
        // Real boxes are shown here. The 50 ms timer fires inside the box's modal loop and presses
        // Return on it.
        MessageScript::SetScripted(false);
        int seenButtons = -1;
        QString seenTitle;
        QTimer::singleShot(50, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Without a modal box, seenButtons stays -1 and the compare below fails.
            if (!box)
                return;
            seenButtons = int(box->buttons().size());
            seenTitle = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const int result = ShowMessage(QStringLiteral("question"), style, QStringLiteral(" Zarvel Message! "));
        // Scripting is switched back on before the checks, since a failing QCOMPARE returns and
        // would leave later tests with real boxes.
        MessageScript::SetScripted(true);
        QCOMPARE(seenButtons, buttons);
        QCOMPARE(seenTitle, QStringLiteral(" Zarvel Message! "));
        QCOMPARE(result, answer);
    }

    // A box with a short text is still as wide as its whole title and the title bar's
    // buttons beside it: the window system would cut the title otherwise.
    void aBoxHasRoomForItsTitle()
    {
        MessageScript::SetScripted(false);
        const QString title = ResString(TitleArchiverMessage);
        int width = -1;
        int titleWidth = 0;
        QTimer::singleShot(50, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            width = box->width();
            QFont bold = box->font();
            // The title is measured in bold, the wider of the two weights.
            bold.setBold(true);
            titleWidth = QFontMetrics(bold).horizontalAdvance(title);
            QTest::keyClick(box, Qt::Key_Return);
        });
        ShowMessage(QStringLiteral(" OK "), StyleOk, title);
        MessageScript::SetScripted(true);
        // The box must be at least the title width plus 128 pixels (4 × 32) for the title bar
        // buttons. For example, a 200-pixel title needs a box at least 328 pixels wide.
        QVERIFY2(width >= titleWidth + 4 * 32, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(titleWidth)));
    }

    void passwordInputHidesTheTypedCharacters()
    {
        MessageScript::SetScripted(false);
        // Starts as Normal so that reading Password proves the dialog set it.
        QLineEdit::EchoMode mode = QLineEdit::Normal;
        QTimer::singleShot(50, this, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            mode = dialog->textEchoMode();
            dialog->setTextValue(QStringLiteral("secret"));
            dialog->accept();
        });
        // Starts as true so that reading false proves InputBox cleared it.
        bool cancelled = true;
        const QString text = InputBox(QStringLiteral("Password"), QStringLiteral("Zarvel"), QString(), true, &cancelled);
        // Scripting is on again before the checks, as in the message box tests.
        MessageScript::SetScripted(true);
        QCOMPARE(mode, QLineEdit::Password);
        QCOMPARE(text, QStringLiteral("secret"));
        QVERIFY(!cancelled);

        // Scripted: the next text, or a cancel when none is queued.
        MessageScript::QueueInput(QStringLiteral("abc"));
        // A queued text is returned as typed, without showing a dialog.
        QCOMPARE(InputBox(QStringLiteral("p"), QStringLiteral("t"), QString(), true, &cancelled), QStringLiteral("abc"));
        QVERIFY(!cancelled);
        // With nothing queued, the box counts as cancelled and returns an empty string.
        QCOMPARE(InputBox(QStringLiteral("p"), QStringLiteral("t"), QString(), true, &cancelled), QString());
        QVERIFY(cancelled);
        // The recorded box carries the hidden-input flag.
        QVERIFY(MessageScript::Shown().last().hidden);
    }

    // control is an object name found with findChild. context is the help topic entering it sets,
    // and hint is the text Label7 shows.
    void hints_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Continue") << "Command2" << 1 << ResString(324);
        QTest::newRow("wide Exit") << "Command3" << 1 << ResString(325);
        QTest::newRow("short Exit") << "Command3a" << 1 << ResString(325);
        QTest::newRow("Cancel") << "Command4" << 1 << ResString(327);
        QTest::newRow("Enter Password") << "Command1" << 23 << ResString(336);
        QTest::newRow("View") << "Cmd_View" << 17 << ResString(323);
        QTest::newRow("Self Ext") << "Command5" << 6 << ResString(328, {"|1", CrLf});
        QTest::newRow("logo, && shown as &") << "Image3" << 1 << " About & SYS Info. \r\n  & Version UpDate.";
        QTest::newRow("source directory") << "SourceDir" << 14 << ResString(333);
        QTest::newRow("source files") << "SourceFile" << 14 << ResString(334);
        QTest::newRow("destination") << "DestDir" << 15 << ResString(329);
        QTest::newRow("Recurse Subs unchecked") << "Check1" << 4 << ResString(317);
        QTest::newRow("Include Dir checked") << "Check3" << 4 << ResString(322);
        QTest::newRow("Archive") << "bicOption(0)" << 4 << ResString(300);
        // "old.arj", the SourceSpec text set in hints(), takes the place of the mark.
        QTest::newRow("Extract Files names the archive in the place of the mark")
            << "bicOption(1)" << 2 << " Extract Selected files from \"old.arj\"  Archive. ";
        QTest::newRow("Extract Archive") << "bicOption(2)" << 3 << ResString(304);
        QTest::newRow("Archive Files") << "bicOption(3)" << 4 << ResString(305);
        QTest::newRow("sel Extension") << "bicOption(4)" << 12 << ResString(306);
        QTest::newRow("selected Files") << "bicOption(5)" << 12 << ResString(307);
        QTest::newRow("List Archive") << "bicOption(6)" << 13 << ResString(308);
        QTest::newRow("single Disk") << "bicOption(7)" << 11 << ResString(309);
        QTest::newRow("multiple") << "bicOption(8)" << 11 << ResString(310);
        // The size buttons' hints are the 311 text with the size in place of its mark.
        QTest::newRow("360 k") << "bicOption(9)" << 5 << " create Archive to fit  360 k ";
        QTest::newRow("1.44 m") << "bicOption(12)" << 5 << " create Archive to fit  1.44 m ";
        QTest::newRow("SelfExt Arch.") << "bicOption(13)" << 7 << ResString(315, {"|1", CrLf});
        // The text " 500 k" is set on bicOption[14] in hints(). mvScroll below shows the same
        // text.
        QTest::newRow("custom size") << "bicOption(14)" << 5 << " create  500 k Archives ";
        // hints() sets MultiVolum to 0, so the unchecked text is expected.
        QTest::newRow("Multi Volum unchecked") << "MultiVolum" << 5 << ResString(335);
        // The controls beyond the designed table: each has its hint and its help topic.
        // "?" opens the help at the topic of the control before it, and keeps that topic.
        QTest::newRow("help button") << "Help" << 99 << ResString(344);
        QTest::newRow("source drive") << "SourceDrive" << 14 << ResString(340);
        QTest::newRow("file name box") << "SourceSpec" << 16 << ResString(339, {"|1", CrLf});
        QTest::newRow("destination drive") << "DestDrive" << 15 << ResString(341);
        QTest::newRow("destination path") << "DestSpec" << 15 << ResString(342);
        QTest::newRow("destination caption") << "Label3" << 15 << ResString(329);
        QTest::newRow("archive name") << "ArchiveName" << 8 << ResString(343);
        QTest::newRow("listing") << "Lst_Files" << 13 << ResString(345, {"|1", CrLf});
        QTest::newRow("line-end choice")
            << "Chk_CR" << 9
            << " Unix line ends <lf> become DOS line ends <cr><lf> \r\n  in the text files of a TAR archive; binary files stay as stored. ";
        QTest::newRow("custom size scale") << "mvScroll" << 5 << " create  500 k Archives ";
    }

    // The controls are set to one state so each row's hint is fixed. HelpContext starts at 99, so
    // a control that keeps the topic, such as the help button, leaves 99.
    void hints()
    {
        QFETCH(QString, control);
        QFETCH(int, context);
        QFETCH(QString, hint);
        w->SourceSpec->SetText(QStringLiteral("old.arj"));
        w->Check3->SetValue(1);
        w->MultiVolum->SetValue(0);
        w->bicOption[14]->setText(QStringLiteral(" 500 k"));
        w->Label13->hide();
        // Label7 is hidden first, so seeing it afterwards proves that entering the control showed
        // it.
        w->Label7->hide();
        Session().HelpContext = 99;
        QWidget *target = w->findChild<QWidget *>(control);
        QVERIFY(target);
        // Only a control that can be used has a hint (some are designed disabled).
        target->setEnabled(true);
        // The mouse entering the control, as the window system reports it.
        QEvent enter(QEvent::Enter);
        // sendEvent delivers the Enter event at once, so the hint is set when the checks run.
        QApplication::sendEvent(target, &enter);
        QCOMPARE(int(Session().HelpContext), context);
        QCOMPARE(w->Label7->text(), hint);
        QVERIFY(!w->Label7->isHidden());
    }

    // The 331 note is added to text 326 only for a self-extracting archive. Without the
    // self-extracting modules, " 360k" is added to the note.
    void multiVolumHintNamesTheSelfExtractingSize_data()
    {
        QTest::addColumn<bool>("selfExtracting");
        QTest::addColumn<bool>("sfxPresent");
        QTest::addColumn<QString>("note");
        QTest::newRow("plain archive") << false << true << "";
        QTest::newRow("self-extracting") << true << true << ResString(331) + CrLf;
        QTest::newRow("self-extracting without modules") << true << false << ResString(331) + " 360k" + CrLf;
    }

    void multiVolumHintNamesTheSelfExtractingSize()
    {
        QFETCH(bool, selfExtracting);
        QFETCH(bool, sfxPresent);
        QFETCH(QString, note);
        // The blockers keep the buttons' change handlers from running while this test sets
        // MultiVolum and options 0 and 13 directly.
        const QSignalBlocker blockMulti(w->MultiVolum);
        const QSignalBlocker block0(w->bicOption[0]);
        const QSignalBlocker block13(w->bicOption[13]);
        w->MultiVolum->setChecked(true);
        // Selects exactly one of Archive (0) and SelfExt Arch. (13).
        w->bicOption[selfExtracting ? 13 : 0]->setChecked(true);
        w->bicOption[selfExtracting ? 0 : 13]->setChecked(false);
        // SfxPresent is restored right after the hint is built, before any check can return.
        const bool saved = Session().SfxPresent;
        Session().SfxPresent = sfxPresent;
        w->ControlHint(w->MultiVolum);
        Session().SfxPresent = saved;
        // Unchecked again, still under the blocker, for the later tests that share the window.
        w->MultiVolum->setChecked(false);
        QCOMPARE(w->Label7->text(), ResString(326, {"|1", note}));
        QCOMPARE(int(Session().HelpContext), 5);
    }

    // context -1 means the topic stays at 13, the one ShowHint set. Frames set 0, and the window's
    // background sets 1.
    void framesBackgroundAndStatusLineHideTheHint_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("context"); // -1: unchanged
        QTest::newRow("Frame1") << "Frame1" << 0;
        QTest::newRow("Frame4") << "Frame4" << 0;
        QTest::newRow("background") << "" << 1;
        QTest::newRow("status line") << "Label13" << -1;
        QTest::newRow("hint line") << "Label7" << -1;
    }

    void framesBackgroundAndStatusLineHideTheHint()
    {
        QFETCH(QString, control);
        QFETCH(int, context);
        // Shows Label7 and sets topic 13, so the change made by each control can be seen.
        w->ShowHint(13, QStringLiteral("a hint"));
        QVERIFY(!w->Label7->isHidden());
        // An empty name stands for the window itself.
        QWidget *target = control.isEmpty() ? static_cast<QWidget *>(w.get()) : w->findChild<QWidget *>(control);
        QVERIFY(target);
        w->ControlHint(target);
        QVERIFY(w->Label7->isHidden());
        QCOMPARE(int(Session().HelpContext), context < 0 ? 13 : context);
    }

    void aDisabledControlShowsItsFramesHint_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("context");
        QTest::newRow("a size in Frame2") << "bicOption(9)" << 0;
        QTest::newRow("an option in Frame5, inside Frame2") << "bicOption(13)" << 0;
        QTest::newRow("a check box on the window") << "Check1" << 1;
        QTest::newRow("a button on the window") << "Command5" << 1;
    }

    // Entering a disabled control shows the hint of its frame, or of the window when it sits on
    // the window directly. That hides Label7 and sets the frame's topic.
    void aDisabledControlShowsItsFramesHint()
    {
        QFETCH(QString, control);
        QFETCH(int, context);
        QWidget *target = w->findChild<QWidget *>(control);
        QVERIFY(target);
        // The enabled state is restored right after the event, before the checks.
        const bool wasEnabled = target->isEnabled();
        w->ShowHint(13, QStringLiteral("a hint"));
        target->setEnabled(false);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(target, &enter);
        target->setEnabled(wasEnabled);
        QVERIFY(w->Label7->isHidden());
        QCOMPARE(int(Session().HelpContext), context);
    }

    // The pointer moving over a control (as it does: an entry, then moves) shows the control's
    // hint, and F1 opens the help at its topic. An option button or a check box leaves its
    // moves to the frame or window under it, which must not take the hint away again.
    void thePointerShowsTheHintAndF1TheTopic_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("topic");
        QTest::addColumn<int>("hint");
        QTest::newRow("List Archive") << "bicOption(6)" << 13 << 308;
        QTest::newRow("Extract Archive") << "bicOption(2)" << 3 << 304;
        QTest::newRow("Archive Files") << "bicOption(3)" << 4 << 305;
        QTest::newRow("sel Extension") << "bicOption(4)" << 12 << 306;
        QTest::newRow("Recurse Subs, on the window") << "Check1" << 4 << 317;
        QTest::newRow("Archive Name box") << "ArchiveName" << 8 << 343;
        QTest::newRow("View, a button") << "Cmd_View" << 17 << 323;
    }

    void thePointerShowsTheHintAndF1TheTopic()
    {
        QFETCH(QString, control);
        QFETCH(int, topic);
        QFETCH(int, hint);
        // Mouse moves reach the control only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *target = w->findChild<QWidget *>(control);
        QVERIFY(target && target->isEnabled() && target->isVisible());
        // Check1 unchecked gives its "Recurse Subs unchecked" text, 317.
        w->Check1->SetValue(0);
        // From the window's background, which has no hint and no topic.
        w->ControlHint(w.get());
        QVERIFY(w->Label7->isHidden());
        const QPoint centre = target->rect().center();
        // The first move enters the control. The next two are plain moves, which option buttons
        // and check boxes pass on to the frame or window under them.
        QTest::mouseMove(target, centre);
        QTest::mouseMove(target, centre + QPoint(1, 0));
        QTest::mouseMove(target, centre + QPoint(2, 1));
        QVERIFY(!w->Label7->isHidden());
        QCOMPARE(w->Label7->text(), ResString(hint));
        // A control of topic 0 leaves the window's topic as it was.
        if (topic == 0)
            return;
        QTest::keyClick(target, Qt::Key_F1);
        QVERIFY(w->HelpViewer && w->HelpViewer->isVisible());
        QCOMPARE(w->HelpViewer->Topic(), topic);
        // Closed so the next row starts without the help window.
        w->HelpViewer->close();
    }

    // A control reached with the keyboard (or clicked into) is the control of F1, as the
    // pointer passing over it makes it; the program's own focus changes leave the topic.
    void theFocusChoosesTheTopicOfF1()
    {
        // The window must be active for setFocus to move the keyboard focus.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->ShowHint(14, QStringLiteral("a hint"));
        // A focus change with OtherFocusReason is the program's own, so the topic stays 14 rather
        // than SourceSpec's 16.
        w->SourceSpec->setFocus(Qt::OtherFocusReason);
        QCOMPARE(int(Session().HelpContext), 14);
        // Tab focus counts as the user's choice and sets ArchiveName's topic 8 and its hint 343.
        w->ArchiveName->setFocus(Qt::TabFocusReason);
        QCOMPARE(int(Session().HelpContext), 8);
        QCOMPARE(w->Label7->text(), ResString(343));
        QTest::keyClick(w->ArchiveName, Qt::Key_F1);
        QVERIFY(w->HelpViewer && w->HelpViewer->isVisible());
        QCOMPARE(w->HelpViewer->Topic(), 8);
        w->HelpViewer->close();
    }

    // Every topic a control names stands in the help file.
    void everyTopicIsInTheHelpFile()
    {
        QFile help(w->HelpFile);
        QVERIFY2(help.open(QIODevice::ReadOnly), qPrintable(w->HelpFile));
        const QByteArray text = help.readAll();
        QSet<int> topics;
        // With the topic at 0, a control that keeps the current topic, such as the help button,
        // gives 0 and is skipped below.
        Session().HelpContext = 0;
        const QList<QWidget *> controls = w->findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (const auto hint = w->HintOf(control))
                topics.insert(hint->first);
        }
        // Topics 16 (SourceSpec) and 9 (Chk_CR) come from controls outside the designed table, so
        // the walk must have reached them.
        QVERIFY(topics.contains(16) && topics.contains(9));
        for (int topic : std::as_const(topics)) {
            if (topic > 0)
                QVERIFY2(text.contains("name=\"topic" + QByteArray::number(topic) + "\""), qPrintable(QString::number(topic)));
        }
    }

    void aControlWithoutAHintKeepsTheTopic()
    {
        // SourceFile sets topic 14; Label1 and Label5 have no hint and leave it.
        w->ControlHint(w->SourceFile);
        w->ControlHint(w->Label1);
        w->ControlHint(w->Label5);
        QCOMPARE(int(Session().HelpContext), 14);
    }

    void aVisibleStatusLineKeepsTheHintHidden()
    {
        // With the status line Label13 visible, a hint sets Label7's text and the topic but keeps
        // Label7 hidden.
        w->Label7->hide();
        w->Label13->show();
        w->ControlHint(w->Cmd_View);
        QVERIFY(w->Label7->isHidden());
        QCOMPARE(w->Label7->text(), ResString(323));
        QCOMPARE(int(Session().HelpContext), 17);
        // Hidden again for the later tests that share the window.
        w->Label13->hide();
    }

    void timerTicksTurnTheAnimation()
    {
        // Each tick comes after 400 ms.
        QCOMPARE(w->Timer1->interval(), 400);
        // Each tick moves the frame on by one and wraps after 3: 0 becomes 1, 2, 3, then 0. It
        // also swaps Label13's background between red and yellow.
        Session().AnimationFrame = 0;
        QPalette palette = w->Label13->palette();
        palette.setColor(QPalette::Window, Qt::red);
        w->Label13->setPalette(palette);
        const int expected[] = {1, 2, 3, 0};
        QColor colour = Qt::red;
        for (int frame : expected) {
            w->Timer1_Timer();
            // The background starts red and alternates with each tick.
            colour = colour == QColor(Qt::red) ? QColor(Qt::yellow) : QColor(Qt::red);
            QCOMPARE(w->Label13->palette().color(QPalette::Window), colour);
            QCOMPARE(Session().AnimationFrame, frame);
            // The first stage picture shows the frame the tick moved to.
            QCOMPARE(w->picStage[0]->pixmap().toImage(), w->imgFrame[frame].toImage());
        }
        // The frames must differ, or the picture comparison above would prove nothing.
        QVERIFY(w->imgFrame[0].toImage() != w->imgFrame[1].toImage());
    }

    void logoButtonShowsItsPressedPictureAndOpensTheAbout()
    {
        QTest::mousePress(w->Image3, Qt::LeftButton);
        // Pressing shows the down picture; releasing shows the up picture again and opens the
        // about box.
        QCOMPARE(w->Image3->pixmap().toImage(), w->Image3->DownPicture.toImage());
        QTest::mouseRelease(w->Image3, Qt::LeftButton);
        QCOMPARE(w->Image3->pixmap().toImage(), w->Image3->UpPicture.toImage());
        QVERIFY(w->About);
        QVERIFY(w->About->isVisible());
        QVERIFY(!Session().Updating);
        // Unloaded so later tests start without the about box.
        w->About->UnloadForm();
    }

    // The about box closes with Escape at once, also while the keys still go to the window
    // under it.
    void escapeClosesTheAboutBox()
    {
        QTest::mouseClick(w->Image3, Qt::LeftButton);
        QVERIFY(w->About && w->About->isVisible());
        // The QPointer becomes null once the about box is deleted.
        QPointer<frmAbout> about = w->About.data();
        // Escape goes to a control of the main window, not to the about box.
        QTest::keyClick(w->Command2, Qt::Key_Escape);
        // Waits, handling events, until the about box is deleted.
        QTRY_VERIFY(about.isNull());
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
