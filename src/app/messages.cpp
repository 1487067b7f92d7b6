#include "app/messages.h"
#include "app/frmzarvel.h"
#include "app/session.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QShortcut>

namespace {
int gPointer = PointerDefault;

struct Script {
    bool scripted = false;
    QQueue<int> answers;
    QQueue<QString> inputs;
    QList<ShownBox> shown;
};

Script &TheScript()
{
    static Script script;
    return script;
}

QMessageBox::Icon IconOf(int style)
{
    switch (style & 0x70) {
    case StyleQuestion:
        return QMessageBox::Question;
    case StyleExclamation:
        return QMessageBox::Warning;
    case StyleInformation:
        return QMessageBox::Information;
    case StyleCritical:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

// The window a box stands over: a dialog that is up (the box must not hide behind it),
// else the main window. The window that was active is no guide: right after a dialog
// closes there is none, and a box without a parent would stand in the middle of the
// screen, wherever the main window is.
QWidget *BoxParent()
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (frmZarvel *window = MainWindow(); window && window->isVisible())
        return window;
    QWidget *active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

// The box is made as wide as its title needs, so that the window system's title bar, with
// its buttons beside the title, shows the whole title (a short text makes a narrow box).
void RoomForTitle(QMessageBox &box, const QString &title)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont font = box.font();
    font.setBold(true);
    // Room for the window menu, minimise, maximise and close buttons of a title bar.
    constexpr int kTitleBarButtons = 4 * 32;
    const int needed = QFontMetrics(font).horizontalAdvance(title) + kTitleBarButtons;
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int AskUser(const QString &text, int style, const QString &title, QWidget *over)
{
    QMessageBox box(IconOf(style), title, text, QMessageBox::NoButton, over);
    RoomForTitle(box, title);
    // Ctrl+C copies the title and the text, so that a message (a path, a file's name) can be
    // pasted into a note or a report.
    auto *copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box, [&box] {
        QApplication::clipboard()->setText(box.windowTitle() + QStringLiteral("\n\n") + box.text());
    });
    QList<QPushButton *> buttons;
    switch (style & 0x0F) {
    case StyleOkCancel:
        buttons << box.addButton(QMessageBox::Ok) << box.addButton(QMessageBox::Cancel);
        break;
    case StyleAbortRetryIgnore:
        buttons << box.addButton(QMessageBox::Abort) << box.addButton(QMessageBox::Retry)
                << box.addButton(QMessageBox::Ignore);
        break;
    case StyleYesNoCancel:
        buttons << box.addButton(QMessageBox::Yes) << box.addButton(QMessageBox::No)
                << box.addButton(QMessageBox::Cancel);
        break;
    case StyleYesNo:
        buttons << box.addButton(QMessageBox::Yes) << box.addButton(QMessageBox::No);
        break;
    case StyleRetryCancel:
        buttons << box.addButton(QMessageBox::Retry) << box.addButton(QMessageBox::Cancel);
        break;
    default:
        buttons << box.addButton(QMessageBox::Ok);
        break;
    }
    int defaultIndex = 0;
    if ((style & StyleThirdDefault) && buttons.size() > 2)
        defaultIndex = 2;
    else if ((style & StyleSecondDefault) && buttons.size() > 1)
        defaultIndex = 1;
    box.setDefaultButton(buttons.at(defaultIndex));
    // Escape answers with the last button: Cancel, No or Ignore.
    box.setEscapeButton(static_cast<QAbstractButton *>(buttons.size() > 1 ? buttons.last() : buttons.first()));
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Cancel:
        return AnswerCancel;
    case QMessageBox::Retry:
        return AnswerRetry;
    case QMessageBox::Ok:
        return AnswerOk;
    case QMessageBox::Abort:
        return AnswerAbort;
    case QMessageBox::Ignore:
        return AnswerIgnore;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    default:
        // Closed by the window system: the escape button's answer.
        switch (style & 0x0F) {
        case StyleAbortRetryIgnore:
            return AnswerIgnore;
        case StyleYesNo:
            return AnswerNo;
        case StyleOk:
            return AnswerOk;
        default:
            return AnswerCancel;
        }
    }
}
} // namespace

int MousePointer()
{
    return gPointer;
}

void SetMousePointer(int code)
{
    if (code == gPointer)
        return;
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    gPointer = code;
    if (code == PointerHourglass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (code != PointerDefault)
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

void SetBusy(int code)
{
    SessionState &session = Session();
    if (code == PointerHourglass) {
        ++session.BusyCount;
    } else if (code == PointerDefault) {
        session.BusyCount = qMax(0, session.BusyCount - 1);
    } else {
        SetMousePointer(code);
        return;
    }
    SetMousePointer(session.BusyCount > 0 ? PointerHourglass : PointerDefault);
}

int ShowMessage(const QString &text, int style, const QString &title)
{
    return ShowMessage(text, style, title, BoxParent());
}

int ShowMessage(const QString &text, int style, const QString &title, QWidget *over)
{
    const int pointer = MousePointer();
    SetMousePointer(PointerDefault);
    Script &script = TheScript();
    script.shown.append({text, style, title, false, false, over});
    int answer;
    if (script.scripted)
        answer = script.answers.isEmpty() ? AnswerOk : script.answers.dequeue();
    else
        answer = AskUser(text, style, title, over);
    SetMousePointer(pointer);
    return answer;
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                 bool *cancelled)
{
    const int pointer = MousePointer();
    SetMousePointer(PointerDefault);
    Script &script = TheScript();
    script.shown.append({prompt, 0, title, true, hidden});
    QString text;
    bool ok = false;
    if (script.scripted) {
        ok = !script.inputs.isEmpty();
        text = ok ? script.inputs.dequeue() : QString();
    } else {
        text = QInputDialog::getText(BoxParent(), title, prompt,
                                     hidden ? QLineEdit::Password : QLineEdit::Normal, defaultText, &ok);
        if (!ok)
            text.clear();
    }
    if (cancelled)
        *cancelled = !ok;
    SetMousePointer(pointer);
    return text;
}

namespace MessageScript {
void SetScripted(bool scripted)
{
    TheScript().scripted = scripted;
}

bool Scripted()
{
    return TheScript().scripted;
}

void QueueAnswer(int answer)
{
    TheScript().answers.enqueue(answer);
}

void QueueInput(const QString &text)
{
    TheScript().inputs.enqueue(text);
}

QList<ShownBox> Shown()
{
    return TheScript().shown;
}

void Clear()
{
    Script &script = TheScript();
    script.answers.clear();
    script.inputs.clear();
    script.shown.clear();
}
} // namespace MessageScript
