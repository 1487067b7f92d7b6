// The hint line and help topic of every control, the help key, the busy animation and
// the logo button of the main window.

#include "about/frmabout.h"
#include "app/frmzarvel.h"
#include "app/helpwindow.h"
#include "app/messages.h"
#include "resources/strings.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>

#include <algorithm>

void frmZarvel::ShowHint(int context, const QString &text)
{
    Session().HelpContext = qint16(context);
    if (Label13->isHidden())
        Label7->show();
    // In hint texts "&&" stands for one "&"; the label shows text as it is.
    QString shown = text;
    shown.replace(QLatin1String("&&"), QLatin1String("&"));
    Label7->setText(shown);
    // A hint of two lines lies over the column heads for as long as it is shown.
    const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
    Label7->resize(Label7->width(), Label7->fontMetrics().lineSpacing() * lines + 4);
    Label7->raise();
}

namespace {
// What a hint's text is made of: a string alone, or loaded with "|1" standing for a line
// break, a fixed text or the control's own caption; the check boxes show the next string
// when they are checked; "Extract Files" quotes the archive the source box names.
enum class HintArg { None, LineBreak, Text, Caption, CheckedNext, QuotedSource };

struct Hint {
    int context;  // help topic
    int id;       // string id
    HintArg arg;
    const char *text = nullptr;
};

// Help topics of the controls beyond the operations: the main window with its buttons,
// the archive options, the file name box, the archive name and the line-end choice.
enum HelpTopic : int {
    TopicWindow = 1,
    TopicArchiveFiles = 4,
    TopicVolumes = 5,
    TopicArchiveName = 8,
    TopicLineEnds = 9,
    TopicListArchive = 13,
    TopicSource = 14,
    TopicDestination = 15,
    TopicFileNames = 16,
    TopicPassword = 23,
};

// The option buttons' hints, by button number.
const Hint kOptionHints[15] = {
    {4, 300, HintArg::None},           {2, 302, HintArg::QuotedSource},   {3, 304, HintArg::None},
    {4, 305, HintArg::None},           {12, 306, HintArg::None},          {12, 307, HintArg::None},
    {13, 308, HintArg::None},          {11, 309, HintArg::None},          {11, 310, HintArg::None},
    {5, 311, HintArg::Text, " 360 k "}, {5, 311, HintArg::Text, " 720 k "}, {5, 311, HintArg::Text, " 1.2 m "},
    {5, 311, HintArg::Text, " 1.44 m "}, {7, 315, HintArg::LineBreak},    {5, 316, HintArg::Caption},
};

// "Enter Password" while a password is set.
const Hint kPasswordSetHint{TopicPassword, 338, HintArg::LineBreak};
} // namespace

std::optional<std::pair<int, QString>> frmZarvel::HintOf(QWidget *control) const
{
    const std::pair<QWidget *, Hint> table[] = {
        {Command2, {TopicWindow, 324, HintArg::None}},     {Command3, {TopicWindow, 325, HintArg::None}},
        {Command3a, {TopicWindow, 325, HintArg::None}},    {Command4, {TopicWindow, 327, HintArg::None}},
        {Command1, {TopicPassword, 336, HintArg::None}},   {Cmd_View, {17, 323, HintArg::None}},
        {Command5, {6, 328, HintArg::LineBreak}},          {Image3, {TopicWindow, 330, HintArg::LineBreak}},
        {SourceDrive, {TopicSource, 340, HintArg::None}},
        {SourceDir, {TopicSource, 333, HintArg::None}},    {SourceFile, {TopicSource, 334, HintArg::None}},
        {SourceSpec, {TopicFileNames, 339, HintArg::LineBreak}},
        {DestDrive, {TopicDestination, 341, HintArg::None}}, {DestDir, {TopicDestination, 329, HintArg::None}},
        {Label3, {TopicDestination, 329, HintArg::None}},  {DestSpec, {TopicDestination, 342, HintArg::None}},
        {ArchiveName, {TopicArchiveName, 343, HintArg::None}},
        {Check1, {TopicArchiveFiles, 317, HintArg::CheckedNext}},
        {Check2, {TopicArchiveFiles, 319, HintArg::CheckedNext}},
        {Check3, {TopicArchiveFiles, 321, HintArg::CheckedNext}},
        {Lst_Files, {TopicListArchive, 345, HintArg::LineBreak}},
        {Chk_CR, {TopicLineEnds, 337, HintArg::LineBreak}},
        // The scale sets the custom size: it speaks as that size's button.
        {mvScroll, kOptionHints[14]},
    };
    const Hint *hint = nullptr;
    for (const auto &[listed, row] : table) {
        if (listed == control)
            hint = &row;
    }
    if (control == Command1 && !Session().Password.isEmpty())
        hint = &kPasswordSetHint;
    for (int i = 0; i < int(bicOption.size()); ++i) {
        if (bicOption[i] == control)
            hint = &kOptionHints[i];
    }
    // "?" opens the topic of the control before it: its hint leaves that topic alone.
    if (control == Help)
        return std::make_pair(int(Session().HelpContext), ResString(344));
    if (control == MultiVolum) {
        if (MultiVolum->Value() != 1)
            return std::make_pair(int(TopicVolumes), ResString(335));
        // The size note of a self-extracting archive.
        QString sizeNote;
        if (bicOption[13]->Value())
            sizeNote = ResString(331) + (Session().SfxPresent ? QString() : QStringLiteral(" 360k")) + CrLf;
        return std::make_pair(int(TopicVolumes), ResString(326, {QStringLiteral("|1"), sizeNote}));
    }
    if (!hint)
        return std::nullopt;
    const QString one = QStringLiteral("|1");
    switch (hint->arg) {
    case HintArg::None:
        return std::make_pair(hint->context, ResString(hint->id));
    case HintArg::LineBreak:
        return std::make_pair(hint->context, ResString(hint->id, {one, CrLf}));
    case HintArg::Text:
        return std::make_pair(hint->context, ResString(hint->id, {one, QString::fromLatin1(hint->text)}));
    case HintArg::Caption:
        // The custom size's caption, also for its scale.
        return std::make_pair(hint->context, ResString(hint->id, {one, bicOption[14]->text()}));
    case HintArg::CheckedNext:
        return std::make_pair(hint->context,
                              ResString(hint->id + (static_cast<CheckBox *>(control)->Value() == 0 ? 0 : 1)));
    case HintArg::QuotedSource:
        // The archive the source box names stands in the place of the mark.
        return std::make_pair(hint->context,
                              ResString(hint->id, {one, QLatin1Char('"') + SourceSpec->Text() + QLatin1Char('"')}));
    }
    return std::nullopt;
}

void frmZarvel::ShowPasswordState()
{
    // The button says whether a password is set: it stays for the following jobs until it
    // is cleared, and nothing else would show it.
    Command1->setText(Session().Password.isEmpty() ? QStringLiteral("Enter Password")
                                                   : QStringLiteral("Password SET"));
    if (Command1->underMouse())
        ControlHint(Command1);
}

void frmZarvel::ControlHint(QWidget *control)
{
    SessionState &session = Session();
    const std::array<QWidget *, 4> frames = {Frame1, Frame2, Frame3, Frame4};
    for (QWidget *w = control; w; w = w->parentWidget()) {
        // A disabled control has nothing to offer: the frame or window it lies on speaks.
        if (!OptionEnabled(w) && w != this) {
            while (w->parentWidget() && w != this && std::find(frames.begin(), frames.end(), w) == frames.end())
                w = w->parentWidget();
        }
        if (const auto hint = HintOf(w))
            return ShowHint(hint->first, hint->second);
        if (std::find(frames.begin(), frames.end(), w) != frames.end()) {
            Label7->hide();
            session.HelpContext = 0;
            return;
        }
        if (w == Label13 || w == Label7) {
            Label7->hide();
            return;
        }
        if (w == this) {
            Label7->hide();
            session.HelpContext = 1;
            return;
        }
        // A control without a hint keeps the last one; only the parts inside a control
        // (a list's viewport, a scroll bar) stand for the control they belong to.
        QWidget *parent = w->parentWidget();
        if (parent == this || qobject_cast<QGroupBox *>(parent))
            return;
    }
}

void frmZarvel::ShowHelp(int topic)
{
    if (!HelpViewer)
        HelpViewer = new HelpWindow();
    HelpViewer->show();
    HelpViewer->raise();
    if (!HelpViewer->ShowTopic(HelpFile, topic)) {
        HelpViewer->close();
        ::ShowMessage(ResString(108) + HelpFile + CrLf, StyleExclamation + StyleOk, ResString(TitleMessage));
    }
}

void frmZarvel::Help_Click()
{
    // The same F1 as a key press anywhere in the window.
    QWidget *target = focusWidget() ? focusWidget() : this;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

bool frmZarvel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::MouseMove && type != QEvent::KeyPress && type != QEvent::FocusIn)
        return QWidget::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::FocusIn) {
        // A control the user moves into with the keyboard or the mouse becomes the control
        // of F1 and of the hint, as the pointer passing over it does; the program's own
        // focus changes (the start, a job's end) leave both alone.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason) {
            if (const auto hint = HintOf(widget))
                ShowHint(hint->first, hint->second);
        }
        return QWidget::eventFilter(watched, event);
    }
    // An option button or a check box follows the pointer but leaves the move to the frame or
    // window under it, which would take the button's hint away again: only the control
    // under the pointer speaks.
    if (type == QEvent::MouseMove && widget->childAt(static_cast<QMouseEvent *>(event)->position().toPoint()))
        return QWidget::eventFilter(watched, event);
    // The viewport of a list stands for the list.
    if (widget->parentWidget() && qobject_cast<QAbstractScrollArea *>(widget->parentWidget()))
        widget = widget->parentWidget();

    if (type == QEvent::KeyPress) {
        // The window sees every key first: the topic of the control last pointed at
        // becomes the window's, and F1 opens the help there.
        if (Session().HelpContext > 0)
            WindowHelpTopic = Session().HelpContext;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F1) {
            ShowHelp(WindowHelpTopic);
            return true;
        }
        // The about box stands over the window: Escape closes it wherever the focus is.
        if (key == Qt::Key_Escape && About && About->isVisible()) {
            About->UnloadForm();
            return true;
        }
        // Enter on a row of the listing views it, as a double-click does.
        if (widget == Lst_Files && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            Lst_Files_DblClick();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    ControlHint(widget);
    return QWidget::eventFilter(watched, event);
}

void frmZarvel::Timer1_Timer()
{
    QPalette palette = Label13->palette();
    const bool red = palette.color(QPalette::Window) == QColor(Qt::red);
    palette.setColor(QPalette::Window, red ? QColor(Qt::yellow) : QColor(Qt::red));
    palette.setColor(QPalette::WindowText, red ? QColor(Qt::black) : QColor(Qt::white));
    Label13->setPalette(palette);

    int &frame = Session().AnimationFrame;
    frame = frame < int(imgFrame.size()) - 1 ? frame + 1 : 0;
    picStage[0]->setPixmap(imgFrame[frame]);
    QCoreApplication::processEvents();
}

void frmZarvel::Image3_MouseDown()
{
    Image3->ShowPicture(Image3->DownPicture);
}

void frmZarvel::Image3_MouseUp()
{
    Image3->ShowPicture(Image3->UpPicture);
}

void frmZarvel::Image3_Click()
{
    Session().Updating = true;
    if (!About)
        CreateAbout();
    About->LoadForm();
    // Opened by the user, the box takes the keys (Enter and Escape close it).
    About->raise();
    About->activateWindow();
    Session().Updating = false;
}

void frmZarvel::CreateAbout()
{
    About = new frmAbout();
    // The box knows nothing of this window: it says when it is shown, and the window
    // shows itself with it (the splash comes before the window at start).
    connect(About, &frmAbout::Shown, this, [this] {
        if (!isVisible())
            show();
    });
}
