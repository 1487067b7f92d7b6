// The hint line and help topic of every control, the help key, the busy animation and
// the logo button of the main window.

#include "about/frmabout.h"
#include "app/frmzarvel.h"
#include "app/helpwindow.h"
#include "app/messages.h"
#include "resources/strings.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListView>
#include <QMessageBox>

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

void frmZarvel::ControlHint(QWidget *control)
{
    SessionState &session = Session();
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (w == Command2)
            return ShowHint(0, ResString(324));
        if (w == Command3 || w == Command3a)
            return ShowHint(0, ResString(325));
        if (w == Command4)
            return ShowHint(0, ResString(327));
        if (w == Command1)
            return ShowHint(23, ResString(336));
        if (w == Cmd_View)
            return ShowHint(17, ResString(323));
        if (w == Command5)
            return ShowHint(6, ResString(328, {QStringLiteral("|1"), CrLf}));
        if (w == Image3)
            return ShowHint(0, ResString(330, {QStringLiteral("|1"), CrLf}));
        if (w == SourceDir)
            return ShowHint(14, ResString(333));
        if (w == SourceFile)
            return ShowHint(14, ResString(334));
        if (w == DestDir)
            return ShowHint(15, ResString(329));
        if (w == Check1)
            return ShowHint(0, ResString(Check1->Value() == 0 ? 317 : 318));
        if (w == Check2)
            return ShowHint(0, ResString(Check2->Value() == 0 ? 319 : 320));
        if (w == Check3)
            return ShowHint(0, ResString(Check3->Value() == 0 ? 321 : 322));
        if (w == MultiVolum) {
            if (MultiVolum->Value() != 1)
                return ShowHint(5, ResString(335));
            QString sizeNote;
            if (bicOption[13]->Value())
                sizeNote = session.SfxPresent ? ResString(331) + CrLf
                                              : ResString(331) + QStringLiteral(" 360k") + CrLf;
            return ShowHint(5, ResString(326, {QStringLiteral("|1"), sizeNote}));
        }
        for (int i = 0; i < int(bicOption.size()); ++i) {
            if (w != bicOption[i])
                continue;
            switch (i) {
            case 0:
                return ShowHint(4, ResString(300));
            case 1:
                // The archive the source box names, quoted, after the text.
                return ShowHint(2, ResString(302) + QLatin1Char('"') + SourceSpec->Text() + QLatin1Char('"'));
            case 2:
                return ShowHint(3, ResString(304));
            case 3:
                return ShowHint(4, ResString(305));
            case 4:
                return ShowHint(12, ResString(306));
            case 5:
                return ShowHint(12, ResString(307));
            case 6:
                return ShowHint(13, ResString(308));
            case 7:
                return ShowHint(11, ResString(309));
            case 8:
                return ShowHint(11, ResString(310));
            case 9:
                return ShowHint(5, ResString(311, {QStringLiteral("|1"), QStringLiteral(" 360 k ")}));
            case 10:
                return ShowHint(5, ResString(311, {QStringLiteral("|1"), QStringLiteral(" 720 k ")}));
            case 11:
                return ShowHint(5, ResString(311, {QStringLiteral("|1"), QStringLiteral(" 1.2 m ")}));
            case 12:
                return ShowHint(5, ResString(311, {QStringLiteral("|1"), QStringLiteral(" 1.44 m ")}));
            case 13:
                return ShowHint(7, ResString(315, {QStringLiteral("|1"), CrLf}));
            case 14:
                return ShowHint(5, ResString(316, {QStringLiteral("|1"), bicOption[14]->text()}));
            }
        }
        if (w == Frame1 || w == Frame2 || w == Frame3 || w == Frame4) {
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
    if (type != QEvent::Enter && type != QEvent::MouseMove && type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QWidget::eventFilter(watched, event);
    // The viewport of a list stands for the list.
    if (widget->parentWidget() && qobject_cast<QAbstractScrollArea *>(widget->parentWidget()))
        widget = widget->parentWidget();

    if (type == QEvent::KeyPress) {
        // The window sees every key first: the topic of the control last pointed at
        // becomes the window's, and F1 opens the help there.
        if (Session().HelpContext > 0)
            WindowHelpTopic = Session().HelpContext;
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
            ShowHelp(WindowHelpTopic);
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
        About = new frmAbout();
    About->LoadForm();
    About->raise();
    Session().Updating = false;
}
