// The window's layout when it grows. At the designed size every control stands where it
// was designed. A larger window shares its extra room: the source and destination
// columns take the extra width between them and the option frames and buttons move to
// the right edge; half the extra height goes to the folder and file lists (the controls
// under them move down, the frames and buttons spread), the other half to the listing
// area below, whose background, hint and status lines, archive name, column heads, list
// and totals follow. The column heads are where the list draws its columns: each head
// spans its column, and the numbers' heads are right-aligned like the numbers under them.

#include "app/frmzarvel.h"

#include <QListView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <cmath>
#include <limits>

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int kMargin = 75 / kTwipsPerPixel;
// The listing area's background begins under the buttons; the hint and status lines
// begin at its top (both at the designed size).
constexpr int kAreaTop = 3930 / kTwipsPerPixel;
constexpr int kStripTop = 3960 / kTwipsPerPixel;
constexpr int kHintWidth = 5400 / kTwipsPerPixel;

// Column widths in characters of the list's fixed-pitch font: dates and times 8, the
// method texts up to 10. The sizes are as wide as the widest size shown whole.
const QString kWidestSize = QStringLiteral("999,999,999,999");
constexpr int kDateChars = 8;
constexpr int kTimeChars = 8;
constexpr int kMethodChars = 10;
// The name column never gets less than an 8.3 name; the path shortens further.
constexpr int kMinNameChars = 12;
constexpr int kMinPathChars = 8;

// How far a control of the upper part moves and grows, as a share of the extra room.
enum class Share {
    None,
    SourceWidth,      // the source column's part of the extra width
    DestWidth,        // the destination column's part
    Width,            // all of it
    SourceDirHeight,  // the source folder list's part of the upper part's extra height
    SourceFileHeight, // the source file list's part
    Height,           // all of the upper part's extra height
    HeightThird,      // a third and two thirds: the option frames spread
    HeightTwoThirds,
};

struct Growth {
    int width = 0;  // extra width of the window
    int height = 0; // extra height of the upper part
};

int Amount(Share share, const Growth &g)
{
    switch (share) {
    case Share::None:
        return 0;
    case Share::SourceWidth:
        return g.width / 2;
    case Share::DestWidth:
        return g.width - g.width / 2;
    case Share::Width:
        return g.width;
    case Share::SourceDirHeight:
        return g.height / 2;
    case Share::SourceFileHeight:
        return g.height - g.height / 2;
    case Share::Height:
        return g.height;
    case Share::HeightThird:
        return g.height / 3;
    case Share::HeightTwoThirds:
        return g.height * 2 / 3;
    }
    return 0;
}

struct Anchor {
    Share moveX, growWidth, moveY, growHeight;
};
} // namespace

QSize frmZarvel::DesignedSize()
{
    return QSize(8880 / kTwipsPerPixel, 6360 / kTwipsPerPixel);
}

void frmZarvel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutListingArea();
}

int frmZarvel::UpperGrowth() const
{
    // Half of the extra height; the listing area takes the rest.
    return qMax(0, height() - DesignedSize().height()) / 2;
}

void frmZarvel::LayoutUpperPart()
{
    using S = Share;
    const std::pair<QWidget *, Anchor> anchors[] = {
        {Label1, {S::None, S::SourceWidth, S::None, S::None}},
        {SourceDrive, {S::None, S::SourceWidth, S::None, S::None}},
        {SourceDir, {S::None, S::SourceWidth, S::None, S::SourceDirHeight}},
        {SourceFile, {S::None, S::SourceWidth, S::SourceDirHeight, S::SourceFileHeight}},
        {SourceSpec, {S::None, S::SourceWidth, S::Height, S::None}},
        {Label2, {S::SourceWidth, S::DestWidth, S::None, S::None}},
        {DestDrive, {S::SourceWidth, S::DestWidth, S::None, S::None}},
        {DestDir, {S::SourceWidth, S::DestWidth, S::None, S::Height}},
        {Label3, {S::SourceWidth, S::DestWidth, S::Height, S::None}},
        {DestSpec, {S::SourceWidth, S::DestWidth, S::Height, S::None}},
        {Label5, {S::SourceWidth, S::DestWidth, S::Height, S::None}},
        {ArchiveName, {S::SourceWidth, S::DestWidth, S::Height, S::None}},
        {Check1, {S::SourceWidth, S::None, S::Height, S::None}},
        {Check2, {S::SourceWidth, S::None, S::Height, S::None}},
        {Check3, {S::SourceWidth, S::None, S::Height, S::None}},
        {Frame1, {S::Width, S::None, S::None, S::None}},
        {Frame3, {S::Width, S::None, S::HeightThird, S::None}},
        {Frame2, {S::Width, S::None, S::HeightTwoThirds, S::None}},
        {Frame4, {S::Width, S::None, S::HeightTwoThirds, S::None}},
        {Command2, {S::Width, S::None, S::Height, S::None}},
        {Command5, {S::Width, S::None, S::Height, S::None}},
        {Command4, {S::Width, S::None, S::Height, S::None}},
        {Help, {S::Width, S::None, S::Height, S::None}},
        {Cmd_View, {S::Width, S::None, S::Height, S::None}},
        {Command3a, {S::Width, S::None, S::Height, S::None}},
        {Command3, {S::Width, S::None, S::Height, S::None}},
    };
    // The designed places, as the controls were made.
    if (m_designedPlaces.isEmpty()) {
        for (const auto &[control, anchor] : anchors)
            m_designedPlaces.insert(control, control->geometry());
    }
    const Growth growth{qMax(0, width() - DesignedSize().width()), UpperGrowth()};
    for (const auto &[control, anchor] : anchors) {
        const QRect designed = m_designedPlaces.value(control);
        control->setGeometry(designed.x() + Amount(anchor.moveX, growth), designed.y() + Amount(anchor.moveY, growth),
                             designed.width() + Amount(anchor.growWidth, growth),
                             designed.height() + Amount(anchor.growHeight, growth));
    }
}

void frmZarvel::LayoutListingArea()
{
    if (!Lst_Files)
        return;
    LayoutUpperPart();
    const int w = width();
    const int h = height();
    const int areaTop = kAreaTop + UpperGrowth();
    const int stripTop = kStripTop + UpperGrowth();
    Image10->setGeometry(0, areaTop, w, h - areaTop);

    // Two hint lines fit above the heads: a two-line hint covers nothing.
    const int hintLine = Label7->fontMetrics().lineSpacing();
    const int hintStrip = 2 * hintLine + 4;
    Label13->setGeometry(kMargin, stripTop, kHintWidth, hintLine + 4);
    Label7->move(kMargin, stripTop);
    Label7->resize(kHintWidth, Label7->height());
    picStage[0]->move(kMargin + kHintWidth + 3, stripTop - 1);

    // Right of the hint line: the archive name, and under it the line-end choice.
    const int nameHeight = Lbl_ArcName[0]->fontMetrics().height() + 2;
    Lbl_ArcName[0]->setGeometry(Lbl_ArcName[0]->x(), stripTop, Lbl_ArcName[0]->width(), nameHeight);
    PlaceArchiveNameLabel();
    const QSize crSize = Chk_CR->sizeHint();
    Chk_CR->setGeometry(w - kMargin - crSize.width(), stripTop + nameHeight, crSize.width(), crSize.height());

    const int capsTop = qMax(stripTop + hintStrip, Chk_CR->geometry().bottom() + 1) + 1;
    const int capsHeight = Lbl_Cap[0]->fontMetrics().height() + 2;

    // The bottom line: the totals and the logo button.
    const int totalsHeight = Lbl_ArcName[1]->fontMetrics().height() + 2;
    const int logoHeight = 270 / kTwipsPerPixel;
    const int bottomTop = h - 3 - qMax(logoHeight, totalsHeight);
    Image3->setGeometry(w - kMargin - 1005 / kTwipsPerPixel, bottomTop, 1005 / kTwipsPerPixel, logoHeight);
    for (int i = 1; i < 4; ++i) {
        QLabel *total = Lbl_ArcName[i];
        total->setGeometry(total->x(), bottomTop + (logoHeight - totalsHeight) / 2, total->width(), totalsHeight);
    }

    const int listTop = capsTop + capsHeight;
    Lst_Files->setGeometry(kMargin, listTop, w - 2 * kMargin, bottomTop - 3 - listTop);

    // The columns, from the list's text area: fixed widths for the sizes, date, time and
    // method; the name and the path share the rest.
    const QFontMetrics rowMetrics(Lst_Files->font());
    // One character of the list's fixed-pitch font.
    const double cw = QFontMetricsF(Lst_Files->font()).horizontalAdvance(QStringLiteral("0000000000")) / 10;
    auto chars = [cw](int count) { return int(std::ceil(count * cw)); };
    const int frame = Lst_Files->frameWidth();
    const int scrollBar = Lst_Files->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Lst_Files);
    const int textLeft = Lst_Files->x() + frame + 4;
    const int textRight = Lst_Files->geometry().right() - frame - scrollBar - 2;
    const int room = textRight - textLeft;
    // The list draws with whole-pixel metrics: the widest size must fit them.
    const int sizeWidth = rowMetrics.horizontalAdvance(kWidestSize) + 1;
    const int fixed = 2 * sizeWidth + chars(kDateChars) + chars(kTimeChars) + chars(kMethodChars);
    const int least = chars(kMinNameChars) + chars(kMinPathChars);
    // A character between columns, less when a wide font leaves no room for it.
    const int gap = qBound(2, (room - fixed - least) / 6, chars(1));
    const int rest = qMax(least, room - fixed - 6 * gap);
    const int nameWidth = qMax(chars(kMinNameChars), rest / 2);
    const int pathWidth = qMax(chars(kMinPathChars), rest - nameWidth);
    const int widths[7] = {nameWidth, sizeWidth, sizeWidth, chars(kDateChars),
                           chars(kTimeChars), chars(kMethodChars), pathWidth};
    int x = textLeft;
    for (int i = 0; i < 7; ++i) {
        Lbl_Cap[i]->setGeometry(x, capsTop, widths[i], capsHeight);
        x += widths[i] + gap;
    }
}

QPoint frmZarvel::PlaceOnScreen(const QRect &frame, const QList<QRect> &screens)
{
    // A window stays where it was when its top edge lies on a screen with enough of it
    // there to take it by its title.
    constexpr int kGrip = 120;
    constexpr int kTitle = 30;
    for (const QRect &screen : screens) {
        const int shown = qMin(frame.right(), screen.right()) - qMax(frame.left(), screen.left()) + 1;
        if (frame.top() >= screen.top() && frame.top() <= screen.bottom() - kTitle
            && shown >= qMin(kGrip, frame.width()))
            return frame.topLeft();
    }
    if (screens.isEmpty())
        return frame.topLeft();
    // Otherwise onto the screen it covers most, or the nearest one, as far in as its size
    // lets it.
    const QRect *best = &screens.first();
    qint64 bestCover = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        const QRect cover = screen.intersected(frame);
        const qint64 area = cover.isEmpty() ? 0 : qint64(cover.width()) * cover.height();
        const QPoint apart = screen.center() - frame.center();
        const qint64 distance = qint64(apart.x()) * apart.x() + qint64(apart.y()) * apart.y();
        if (area > bestCover || (area == bestCover && distance < bestDistance)) {
            best = &screen;
            bestCover = area;
            bestDistance = distance;
        }
    }
    const int x = qMax(best->left(), qMin(frame.left(), best->right() + 1 - frame.width()));
    const int y = qMax(best->top(), qMin(frame.top(), best->bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

void frmZarvel::PlaceArchiveNameLabel()
{
    // Sized to its text and ending at the right margin, clear of the hint line and the
    // busy picture; a longer path is shortened in the middle.
    QLabel *label = Lbl_ArcName[0];
    const int right = width() - kMargin;
    const int left = picStage[0]->geometry().right() + 4;
    const int wanted = label->fontMetrics().horizontalAdvance(label->text()) + 4;
    const int shown = qMin(wanted, right - left);
    label->setGeometry(right - shown, kStripTop + UpperGrowth(), shown, label->height());
}
