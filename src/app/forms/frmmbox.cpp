#include "app/forms/frmmbox.h"

#include "resources/strings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
QRect Twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// The designed widths in pixels: the dialog, Label1, List1, and Label2, Label3 and Command1.
struct DesignedWidths {
    int dialog, label, list, wide;
};
const DesignedWidths kDesigned{3465 / 15, 3240 / 15, 3255 / 15, 3270 / 15};
constexpr QChar kEllipsis(0x2026);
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
    FitTexts();
}

void frmMBox::showEvent(QShowEvent *event)
{
    // The caller has set the destination by now; its tooltip keeps it whole.
    if (!Label3->text().contains(kEllipsis))
        Label3->setToolTip(Label3->text());
    FitTexts();
    QDialog::showEvent(event);
}

void frmMBox::FitTexts()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // The designed width, or as wide as the widest text needs in this font, but never
    // wider than the screen; a longer destination is shortened in the middle.
    const QString destination = Label3->toolTip().isEmpty() ? Label3->text() : Label3->toolTip();
    // What a label needs besides its text: its frame and indent.
    const int chrome = Label3->sizeHint().width() - Label3->fontMetrics().horizontalAdvance(Label3->text());
    const int grow = qBound(0,
                            std::max({Label1->sizeHint().width() - kDesigned.label,
                                  Label2->sizeHint().width() - kDesigned.wide,
                                  Label3->fontMetrics().horizontalAdvance(destination) + chrome - kDesigned.wide}),
                            qMax(0, area.width() - 40 - kDesigned.dialog));
    Label1->resize(kDesigned.label + grow, Label1->height());
    List1->resize(kDesigned.list + grow, List1->height());
    for (QWidget *control : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(Label3),
                             static_cast<QWidget *>(Command1)})
        control->resize(kDesigned.wide + grow, control->height());
    const int room = Label3->width() - chrome;
    Label3->setText(Label3->fontMetrics().horizontalAdvance(destination) <= room
                        ? destination
                        : Label3->fontMetrics().elidedText(destination, Qt::ElideMiddle, room));
    setFixedSize(kDesigned.dialog + grow, height());
    // Centred on the screen.
    move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
}
