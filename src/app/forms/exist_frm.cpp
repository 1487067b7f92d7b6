/*
 * Builds the file-creation question from twip sizes turned into pixels, with four answer buttons
 * and a hidden name box. Renaming takes two steps: the first Rename press shows the name box and
 * recaptions the button "&OK", and the second press, or Enter in the box, records the answer.
 * Every way of closing stores ExistAnswer and the name box text in TargetFile. Cancel, Esc and the
 * close button end with ExistAnswer 3 and a rejected dialog.
 */
#include "app/forms/exist_frm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {
constexpr int kTwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height)
{
    // Integer division truncates: the 6330 x 1860 twip dialog becomes 422 x 124 pixels.
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
}
// The Rename button's caption equals this only once the name box is showing.
const QString kOk = QStringLiteral("&OK");
} // namespace

Exist_Frm::Exist_Frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Exist_Frm"));
    setWindowTitle(QStringLiteral("File Creation Error"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setFixedSize(Twips(0, 0, 6330, 1860).size());

    Image1 = new QLabel(this);
    Image1->setGeometry(Twips(150, 150, 615, 600));
    Image1->setFrameShape(QFrame::Box);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignCenter);
    Lbl_Cap = new QLabel(this);
    Lbl_Cap->setGeometry(Twips(840, 240, 4815, 495));
    Lbl_Cap->setAlignment(Qt::AlignCenter);
    Lbl_Cap->setFrameShape(QFrame::Box);
    Lbl_Cap->setWordWrap(true);
    QFont regular = font();
    regular.setBold(false);
    Lbl_Cap->setFont(regular);
    const char *captions[4] = {"&Yes", "Yes to &All", "&Rename", "&Cancel"};
    for (int i = 0; i < 4; ++i) {
        Cmd_Decide[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        Cmd_Decide[i]->setObjectName(QStringLiteral("Cmd_Decide%1").arg(i));
        // Buttons step 1320 twips apart, so Cancel (i = 3) starts at 4680 twips, 312 pixels.
        Cmd_Decide[i]->setGeometry(Twips(720 + 1320 * i, 840, 1095, 375));
        Cmd_Decide[i]->setAutoDefault(false);
        connect(Cmd_Decide[i], &QPushButton::clicked, this, [this, i] { Cmd_Decide_Click(i); });
    }
    Lbl_Name = new QLabel(QStringLiteral("Enter New Name:"), this);
    Lbl_Name->setGeometry(Twips(480, 1440, 1575, 255));
    Lbl_Name->hide();
    Txt_Name = new QLineEdit(this);
    Txt_Name->setObjectName(QStringLiteral("Txt_Name"));
    Txt_Name->setGeometry(Twips(2040, 1440, 3975, 285));
    Txt_Name->hide();
    // The filter turns Enter in the name box into a press of Rename.
    Txt_Name->installEventFilter(this);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void Exist_Frm::Cmd_Decide_Click(int index)
{
    // The first Rename press only reveals the name box and returns without closing.
    if (index == 2 && Cmd_Decide[2]->text() != kOk) {
        Lbl_Name->show();
        Txt_Name->show();
        Txt_Name->setCursorPosition(Txt_Name->text().size());
        Txt_Name->setFocus();
        Cmd_Decide[2]->setText(kOk);
        return;
    }
    ExistAnswer = index;
    TargetFile = Txt_Name->text();
    // Cancel closes through done, not reject(), so its answer 3 is already stored here.
    done(index == 3 ? QDialog::Rejected : QDialog::Accepted);
}

void Exist_Frm::reject()
{
    // Esc and the close button answer Cancel.
    ExistAnswer = 3;
    // The name box text is kept even on Cancel.
    TargetFile = Txt_Name->text();
    QDialog::reject();
}

bool Exist_Frm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Txt_Name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The box is visible only after Rename's caption became "&OK", so Enter here confirms
            // answer 2.
            Cmd_Decide_Click(2);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
