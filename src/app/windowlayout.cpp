// The window's layout when it grows: the controls above the listing area keep their
// designed places, and the listing area below them (its background, the hint and status
// lines, the archive name, the column heads, the list and the totals) takes the extra
// width and height. The column heads are where the list draws its columns: each head
// spans its column, and the numbers' heads are right-aligned like the numbers under them.

#include "app/frmzarvel.h"

#include <QListView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int kMargin = 75 / kTwipsPerPixel;
// The listing area's background begins under the buttons; the hint and status lines
// begin at its top.
constexpr int kAreaTop = 3930 / kTwipsPerPixel;
constexpr int kStripTop = 3960 / kTwipsPerPixel;
constexpr int kHintWidth = 5400 / kTwipsPerPixel;

// Column widths in characters of the list's fixed-pitch font: the sizes are 10
// characters, dates and times 8, the method texts up to 10.
constexpr int kSizeChars = 10;
constexpr int kDateChars = 8;
constexpr int kTimeChars = 8;
constexpr int kMethodChars = 10;
// The name column never gets less than an 8.3 name.
constexpr int kMinNameChars = 12;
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

void frmZarvel::LayoutListingArea()
{
    if (!Lst_Files)
        return;
    const int w = width();
    const int h = height();
    Image10->setGeometry(0, kAreaTop, w, h - kAreaTop);

    // Two hint lines fit above the heads: a two-line hint covers nothing.
    const int hintLine = Label7->fontMetrics().lineSpacing();
    const int hintStrip = 2 * hintLine + 4;
    Label13->setGeometry(kMargin, kStripTop, kHintWidth, hintLine + 4);
    Label7->move(kMargin, kStripTop);
    Label7->resize(kHintWidth, Label7->height());
    picStage[0]->move(kMargin + kHintWidth + 3, kStripTop - 1);

    // Right of the hint line: the archive name, and under it the line-end choice.
    const int nameHeight = Lbl_ArcName[0]->fontMetrics().height() + 2;
    Lbl_ArcName[0]->setGeometry(Lbl_ArcName[0]->x(), kStripTop, Lbl_ArcName[0]->width(), nameHeight);
    PlaceArchiveNameLabel();
    const QSize crSize = Chk_CR->sizeHint();
    Chk_CR->setGeometry(w - kMargin - crSize.width(), kStripTop + nameHeight, crSize.width(), crSize.height());

    const int capsTop = qMax(kStripTop + hintStrip, Chk_CR->geometry().bottom() + 1) + 1;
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
    // One character of the list's fixed-pitch font, rounded up.
    const QFontMetricsF rowMetrics(Lst_Files->font());
    const int cw = int(std::ceil(rowMetrics.horizontalAdvance(QStringLiteral("0000000000")) / 10));
    const int frame = Lst_Files->frameWidth();
    const int scrollBar = Lst_Files->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Lst_Files);
    const int textLeft = Lst_Files->x() + frame + 4;
    const int textRight = Lst_Files->geometry().right() - frame - scrollBar - 2;
    const int fixed = cw * (2 * kSizeChars + kDateChars + kTimeChars + kMethodChars) + 6 * cw;
    const int rest = qMax(2 * kMinNameChars * cw, textRight - textLeft - fixed);
    const int nameWidth = qMax(kMinNameChars * cw, rest / 2);
    const int pathWidth = qMax(kMinNameChars * cw, rest - nameWidth);
    const int widths[7] = {nameWidth, kSizeChars * cw, kSizeChars * cw, kDateChars * cw,
                           kTimeChars * cw, kMethodChars * cw, pathWidth};
    int x = textLeft;
    for (int i = 0; i < 7; ++i) {
        Lbl_Cap[i]->setGeometry(x, capsTop, widths[i], capsHeight);
        x += widths[i] + cw;
    }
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
    label->setGeometry(right - shown, kStripTop, shown, label->height());
}
