/*
 * Builds the fixed-size modal dialog of restored files: a label of resource text, a list for the
 * names, a blue caption, a destination label and a bold OK button that accepts. All are placed
 * from twip coordinates, and the dialog is centred on the primary screen.
 */
#include "extract/forms/frmmbox.h"

#include "resources/strings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace {
QRect Twips(int left, int top, int width, int height)
{
    // Fifteen twips to a pixel, by integer division: a width of 3465 gives 231 pixels.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}
} // namespace

frmMBox::frmMBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMBox"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(Twips(0, 0, 3465, 3510).size());
    Label1 = new QLabel(ResString(144), this);
    Label1->setGeometry(Twips(100, 105, 3240, 270));
    Label1->setFrameShape(QFrame::Box);
    List1 = new QListWidget(this);
    List1->setGeometry(Twips(100, 435, 3255, 1815));
    Label2 = new QLabel(ResString(109), this);
    Label2->setGeometry(Twips(100, 2385, 3270, 255));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFrameShape(QFrame::Box);
    Label2->setStyleSheet(QStringLiteral("color: blue"));
    Label3 = new QLabel(this);
    Label3->setGeometry(Twips(100, 2700, 3270, 255));
    Label3->setFrameShape(QFrame::Box);
    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    Command1->setGeometry(Twips(100, 3030, 3270, 390));
    QFont bold = Command1->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    Command1->setFont(bold);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    // Without a primary screen the dialog keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen origin is added so that a screen not at 0,0 also centres.
        move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
    }
}
