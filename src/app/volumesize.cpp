// The Multi Volum box and the custom volume size. The scroll bar counts 1 to 499 in one of
// three ranges: tens of kilobytes (10 k to 2,900 k), tenths of a megabyte (3.00 m to
// 29.00 m) and whole megabytes (30 m to 499 m); a megabyte is 1000 k here.

#include "app/archivenames.h"
#include "app/frmzarvel.h"
#include "listing/headerhelpers.h"

#include <cmath>

namespace {
constexpr qint16 kKiloRange = 29;   // any value below 30 counts as this range
constexpr qint16 kTenthRange = 30;
constexpr qint16 kMegaRange = 300;

// "#,###": digits grouped by threes; zero shows nothing, as "#" shows only significant
// digits. The values here are never negative.
QString GroupedDigits(qint64 value)
{
    return value <= 0 ? QString() : GroupedNumber(quint64(value));
}

// "#,###.00": grouped whole part (none below 1) and two decimals.
QString GroupedWithTwoDecimals(double value)
{
    const qint64 hundredths = qint64(std::nearbyint(value * 100));
    const QString cents = QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return GroupedDigits(hundredths / 100) + QLatin1Char('.') + cents;
}

// To the nearest whole number, a half going to the even neighbour.
int RoundHalfEven(double value)
{
    return int(std::nearbyint(value));
}
} // namespace

void frmZarvel::MultiVolum_Click()
{
    SessionState &session = Session();
    if (session.Updating)
        return;
    if (SelectionGuard != 99)
        StoreOptions();
    if (OptionEnabled(MultiVolum) && MultiVolum->Value() == 1) {
        for (int i : {9, 10, 11, 12, 14})
            bicOption[i]->setEnabled(true);
        mvScroll->setEnabled(true);
        if (SelectionGuard != 99) {
            session.ArchiveNameText = NameBeforeExtension(session.ArchiveNameText);
            const bool selfExtracting = !bicOption[0]->Value() && session.SfxPresent;
            ComposeArchiveName(selfExtracting ? QStringLiteral(".exe") : QStringLiteral(".arj"));
        }
    } else {
        for (int i : {9, 10, 11, 12}) {
            bicOption[i]->SetValue(false);
            bicOption[i]->setEnabled(false);
        }
        bicOption[5]->setEnabled(true);
        bicOption[14]->setEnabled(false);
        bicOption[14]->SetValue(false);
        mvScroll->setEnabled(false);
        if (bicOption[6]->Value()) {
            MultiVolum->setEnabled(false);
        } else {
            bicOption[0]->setEnabled(true);
            bicOption[13]->setEnabled(true);
        }
    }
    if (SelectionGuard != 99)
        RestoreOptions();
}

void frmZarvel::mvScroll_Change()
{
    SessionState &session = Session();
    // Setting the value below runs this handling again at once with the new value.
    mvScroll->setRange(1, 499);
    const int v = mvScroll->value();
    if (session.SizeRange < kTenthRange) {
        session.CustomVolumeSize = v * 10;
        bicOption[14]->setText(GroupedDigits(qint64(v) * 10) + QStringLiteral(" k"));
        if (v > 290) {
            session.SizeRange = kTenthRange;
            mvScroll->setValue(RoundHalfEven(v / 10.0 + 1));
        }
    } else if (session.SizeRange == kTenthRange) {
        session.CustomVolumeSize = v * 100;
        bicOption[14]->setText(GroupedWithTwoDecimals(v / 10.0) + QStringLiteral(" m"));
        if (v > 290) {
            session.SizeRange = kMegaRange;
            mvScroll->setValue(RoundHalfEven(v / 10.0 + 1));
        }
        if (mvScroll->value() < 30) {
            session.SizeRange = kKiloRange;
            mvScroll->setValue(mvScroll->value() * 10);
        }
    } else if (session.SizeRange == kMegaRange) {
        session.CustomVolumeSize = v * 1000;
        bicOption[14]->setText(GroupedDigits(v) + QStringLiteral(" m"));
        if (v < 30) {
            session.SizeRange = kTenthRange;
            mvScroll->setValue(v * 10);
        }
    }
}
