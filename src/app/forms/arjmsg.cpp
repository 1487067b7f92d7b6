/*
 * Builds the archive-exists dialog and answers its question through Ask, which either shows it
 * modally or, while MessageScript::Scripted() holds, answers from a queue without showing
 * anything. Shown, the dialog returns the option that Image1_Click records when OK is pressed. The
 * ArjMsgScript functions fill that queue and read the asked paths, both held in one function-local
 * static Script.
 */
#include "app/forms/arjmsg.h"
#include "app/messages.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QQueue>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The choices are taken first in, first out; asked keeps every scripted path until Clear.
struct Script {
    QQueue<ExistsChoice> choices;
    QStringList asked;
};
// A function-local static, so it is built on first use and shared by Ask and ArjMsgScript.
Script &TheScript()
{
    static Script script;
    return script;
}
// 5370 x 2055 twips at 15 twips a pixel.
constexpr int kWidth = 358;
constexpr int kHeight = 137;
} // namespace

ArjMsg::ArjMsg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Archive Message"));
    setFixedSize(kWidth, kHeight);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    Label1 = new QLabel(this);
    Label1->setGeometry(2, 2, kWidth - 4, 18);
    Label1->setFrameShape(QFrame::Box);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setAutoFillBackground(true);
    QPalette grey = Label1->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Label1->setPalette(grey);

    Frame1 = new QGroupBox(this);
    Frame1->setGeometry(4, 24, kWidth - 80, kHeight - 28);
    Label2 = new QLabel(QStringLiteral(" Archive already exists,  "), Frame1);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(9.75);
    arial.setBold(true);
    Label2->setFont(arial);
    QPalette blue = Label2->palette();
    blue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xC0));
    Label2->setPalette(blue);
    Option1 = new QRadioButton(QStringLiteral("OverWrite the Archive"), Frame1);
    Option2 = new QRadioButton(QStringLiteral("Add to the Archive"), Frame1);
    Option3 = new QRadioButton(QStringLiteral("Re-Name the Archive"), Frame1);
    auto *layout = new QVBoxLayout(Frame1);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(1);
    for (QWidget *widget : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(Option1),
                            static_cast<QWidget *>(Option2), static_cast<QWidget *>(Option3)})
        layout->addWidget(widget);
    // Add is preselected, so OK pressed without touching the options answers Add.
    Option2->setChecked(true);

    Image1 = new QPushButton(QStringLiteral("OK"), this);
    Image1->setGeometry(kWidth - 70, kHeight - 40, 64, 34);
    Image1->setDefault(true);
    connect(Image1, &QPushButton::clicked, this, &ArjMsg::Image1_Click);
    // Only a real click sets this; the preselected state alone does not count for Ask's close
    // rule.
    connect(Option2, &QRadioButton::clicked, this, [this] { m_addClicked = true; });

    // Centred at two thirds of the screen's width and height.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 x 1080 screen the left edge is 1280 - 179 = 1101 and the top is 720 - 68 =
        // 652.
        move(int(area.width() / 1.5) - kWidth / 2, int(area.height() / 1.5) - kHeight / 2);
    }
}

void ArjMsg::Image1_Click()
{
    // Add is tested first, then OverWrite; any other state answers ReName.
    if (Option2->isChecked())
        m_choice = ExistsChoice::Add;
    else if (Option1->isChecked())
        m_choice = ExistsChoice::OverWrite;
    else
        m_choice = ExistsChoice::ReName;
    accept();
}

ExistsChoice ArjMsg::Ask(const QString &path, QWidget *parent)
{
    Script &script = TheScript();
    if (MessageScript::Scripted()) {
        script.asked.append(path);
        // An empty queue answers Add, the same as the preselected option.
        return script.choices.isEmpty() ? ExistsChoice::Add : script.choices.dequeue();
    }
    ArjMsg dialog(parent);
    dialog.Label1->setText(path);
    dialog.raise();
    dialog.activateWindow();
    // Esc or the close button ends exec without Image1_Click, leaving m_choice at Closed.
    dialog.exec();
    // A click on "Add to the Archive" decides, even when the dialog is then closed.
    if (dialog.m_choice == ExistsChoice::Closed && dialog.m_addClicked)
        return ExistsChoice::Add;
    return dialog.m_choice;
}

namespace ArjMsgScript {
void QueueChoice(ExistsChoice choice)
{
    TheScript().choices.enqueue(choice);
}
QStringList Asked()
{
    return TheScript().asked;
}
void Clear()
{
    TheScript().choices.clear();
    TheScript().asked.clear();
}
} // namespace ArjMsgScript
