/*
 * Builds, fills and shows the about box. The constructor places the child widgets at twip
 * positions converted to pixels and draws both faces of the picture button once; LoadForm then
 * fills the version, date, processor and memory texts, centres the box and emits Shown. The
 * picture button, OK, Enter, Escape and a left click released on the box all lead to UnloadForm,
 * and WA_DeleteOnClose makes its close delete the box.
 */
#include "about/frmabout.h"
#include "about/sysinfo.h"
#include "about/picturebutton.h"
#include "platform/pathutils.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {
// Layout numbers are twips; integer division by 15 turns them into pixels, so the 4755 by 4125
// window is 317 by 275 pixels.
constexpr int kTwipsPerPixel = 15;
constexpr int kWidth = 4755;
constexpr int kHeight = 4125;
// The inner panel lies this far inside the window's edge, and the blue lines this far inside
// the panel; the version ends where they do.
constexpr int kPanelInset = 12;

// Each twip value is converted by truncating division (420 becomes 28). A width of zero or less
// only moves the control and keeps its own size.
void Place(QWidget *control, int left, int top, int width = 0, int height = 0)
{
    if (width > 0)
        control->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                             height / kTwipsPerPixel);
    else
        control->move(left / kTwipsPerPixel, top / kTwipsPerPixel);
}

// A 120 by 60 pixel face whose edge shading is swapped when pressed, with the caption moved 2
// pixels right and down so it looks pushed in.
QPixmap ButtonPicture(bool pressed)
{
    QPixmap picture(1800 / kTwipsPerPixel, 900 / kTwipsPerPixel);
    QPainter painter(&picture);
    const QRect r = picture.rect();
    painter.fillRect(r, QColor(0x00, 0x00, 0x80));
    painter.setPen(pressed ? QColor(0x40, 0x40, 0x40) : Qt::white);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(pressed ? Qt::white : QColor(0x40, 0x40, 0x40));
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    QFont font(QStringLiteral("Sans Serif"), 16, QFont::Bold, true);
    painter.setFont(font);
    painter.setPen(QColor(0xFF, 0xFF, 0x80));
    painter.drawText(r.translated(pressed ? 2 : 0, pressed ? 2 : 0), Qt::AlignCenter, QStringLiteral("Zarvel"));
    return picture;
}

// Filled with transparency first because a new pixmap's contents are undefined; the panel's grey
// then shows around the name.
QPixmap LogoPicture()
{
    QPixmap picture(1500 / kTwipsPerPixel, 450 / kTwipsPerPixel);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Sans Serif"), 11, QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(0x80, 0x00, 0x00));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Corvane"));
    return picture;
}
} // namespace

frmAbout::frmAbout(QWidget *parent) : QWidget(parent)
{
    // A fixed border with its title and no buttons of the window system: the box closes
    // with its OK button, a click, Enter or Escape.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    // UnloadForm's close therefore also deletes the box, so nothing may keep using the object
    // after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Zarvel32"));
    setFixedSize(kWidth / kTwipsPerPixel, kHeight / kTwipsPerPixel);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(7.5);
    setFont(font);

    Image1_up = ButtonPicture(false);
    Image1_dw = ButtonPicture(true);
    auto *button = new PictureButton(this);
    Image1 = button;
    // At 28,22 pixels and 120 by 60, the size of its pictures, so the label's scaling leaves them
    // as drawn.
    Place(Image1, 420, 330, 1800, 900);
    connect(button, &PictureButton::MouseDown, this, &frmAbout::Image1_MouseDown);
    connect(button, &PictureButton::MouseUp, this, &frmAbout::Image1_MouseUp);
    connect(button, &PictureButton::Click, this, &frmAbout::Image1_Click);

    Image4 = new QLabel(this);
    Place(Image4, 2595, 480, 1500, 450);
    Image4->setPixmap(LogoPicture());

    Label4 = new QLabel(QStringLiteral("Version: "), this);
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Starts at the left edge and is 317 - 1 - 24 = 292 pixels wide, so the right-aligned version
    // ends at column 291, where paintEvent ends the blue lines (315 - 12 - 12); its top is 1140 /
    // 15 = 76 and its height a fixed 16 pixels.
    Label4->setGeometry(0, 1140 / kTwipsPerPixel, kWidth / kTwipsPerPixel - 1 - 2 * kPanelInset, 16);
    {
        QPalette palette = Label4->palette();
        palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
        Label4->setPalette(palette);
    }
    Label9 = new QLabel(this);
    Place(Label9, 420, 1545, 3000, 240);

    static const char *const kContact[] = {"Corvane Software", "Archive tools for DOS, Mac and today",
                                           "Zarvel32 - the ARJ archive shell"};
    int top = 1785;
    for (const char *line : kContact) {
        auto *label = new QLabel(QString::fromLatin1(line), this);
        Place(label, 420, top, 3900, 225);
        top += 240;
    }

    lblinfo = new QLabel(this);
    Place(lblinfo, 390, 2655, 3900, 225);
    Label2 = new QLabel(QStringLiteral("Physical Memory: "), this);
    Place(Label2, 390, 2850, 1545, 225);
    lblMemoryInfo = new QLabel(this);
    Place(lblMemoryInfo, 1935, 2850, 2400, 225);

    Cmd_OK = new QPushButton(QStringLiteral("OK"), this);
    Cmd_OK->setObjectName(QStringLiteral("Cmd_OK"));
    Place(Cmd_OK, (kWidth - 1050) / 2, 3345, 1050, 375);
    Cmd_OK->setDefault(true);
    connect(Cmd_OK, &QPushButton::clicked, this, &frmAbout::UnloadForm);
    setFocusProxy(Cmd_OK);
}

void frmAbout::LoadForm()
{
    Image1->ShowPicture(Image1_up);
    // Centred across the primary screen, and vertically on 0.85 of its height: on a 1080-pixel
    // screen that centre is 459, so the 275-pixel box gets its top at 459 - 137 = 322. Without a
    // primary screen the box stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + int(area.height() * 0.85 / 2) - height() / 2);
    }
    const qint64 memory = TotalMemoryKb();
    // A negative count means the total could not be read; the label is then left empty.
    lblMemoryInfo->setText(memory >= 0 ? MemoryText(memory) : QString());
    // The version is found by scanning the running program's own file; when none is found only the
    // caption shows.
    Label4->setText(QStringLiteral("Version: ") + FileVersionText(QCoreApplication::applicationFilePath()));
    Label9->setText(QStringLiteral("January 1999"));
    lblinfo->setText(QStringLiteral("Your Processor:   ") + QString::number(ProcessorTypeNumber()));
    // Stays above the main window, without taking the focus from it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QCoreApplication::processEvents();
    show();
    Q_EMIT Shown();
}

void frmAbout::UnloadForm()
{
    close();
}

void frmAbout::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        UnloadForm();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAbout::mousePressEvent(QMouseEvent *event)
{
    // Records whether the press that starts this mouse action was a left one; mouseReleaseEvent
    // closes the box only after such a press.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void frmAbout::mouseReleaseEvent(QMouseEvent *event)
{
    // A click on the box itself (its picture button and OK click for themselves).
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click) {
        UnloadForm();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void frmAbout::Image1_MouseDown()
{
    Image1->ShowPicture(Image1_dw);
}

void frmAbout::Image1_MouseUp()
{
    Image1->ShowPicture(Image1_up);
}

void frmAbout::Image1_Click()
{
    // PictureButton emits MouseUp before Click, so the raised face is already set; repaint draws
    // it at once, before the box closes.
    Image1->repaint();
    UnloadForm();
}

void frmAbout::paintEvent(QPaintEvent *)
{
    // A raised frame around the window and an inner panel, with two blue separators.
    QPainter painter(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
    painter.setPen(Qt::white);
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(outer.topRight(), outer.bottomRight());
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    // The panel lies 12 pixels inside the frame and is drawn sunken, dark on the top and left and
    // light on the right and bottom, the reverse of the raised frame.
    const QRect inner = outer.adjusted(kPanelInset, kPanelInset, -kPanelInset, -kPanelInset);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(Qt::white);
    painter.drawLine(inner.topRight(), inner.bottomRight());
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.setPen(QPen(QColor(0x00, 0x00, 0x80), 2));
    // Two 2-pixel navy lines at 1440 / 15 = 96 and 2550 / 15 = 170, from 24 to 291, another 12
    // pixels inside the panel on each side.
    painter.drawLine(inner.left() + kPanelInset, 1440 / kTwipsPerPixel, inner.right() - kPanelInset, 1440 / kTwipsPerPixel);
    painter.drawLine(inner.left() + kPanelInset, 2550 / kTwipsPerPixel, inner.right() - kPanelInset, 2550 / kTwipsPerPixel);
}
