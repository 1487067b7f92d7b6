// The window's layout: at the designed size nothing covers or clips anything, and a
// larger window gives the listing its extra room while the controls above keep theirs.

#include "appfixture.h"
#include "tools.h"

#include "about/frmabout.h"
#include "app/controls.h"
#include "app/listview.h"
#include "resources/strings.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QListView>
#include <QScrollBar>

namespace K = SettingsKeys;

namespace {
// The widest totals the 32-bit sums can give, and a deep archive path.
const QString kLongPath = QStringLiteral("/home/somebody/a rather long folder name/and another one below it/"
                                         "and a third/the archive with a long name.tar");

void ShowFullListing(frmZarvel &w)
{
    w.ShowListing();
    w.SetTotalsLabel(0, QStringLiteral("Archive Name:  ") + kLongPath);
    w.SetTotalsLabel(1, QStringLiteral("# of Files: 4,294,967,295"));
    w.SetTotalsLabel(2, QStringLiteral("Packed Size: 4,294,967,295 Bytes"));
    w.SetTotalsLabel(3, QStringLiteral("Unpacked Size: 4,294,967,295 Bytes"));
    w.SetCrVisible(true);
    QStringList rows;
    for (int i = 0; i < 200; ++i)
        rows << QStringLiteral("FILE%1.TXT\t\t       100       200 01-02-99\t10:20:30  Stored\t").arg(i);
    for (const QString &row : rows)
        w.AddRow(row);
    w.FlushRows();
}

QString Describe(const QWidget *a, const QWidget *b)
{
    auto one = [](const QWidget *w) {
        const QRect r = w->geometry();
        return QStringLiteral("%1 (%2,%3 %4x%5)").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return one(a) + QStringLiteral(" and ") + one(b);
}

// The visible named controls lying directly on `parent`.
QList<QWidget *> ShownChildren(QWidget *parent)
{
    QList<QWidget *> shown;
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden() && !child->objectName().isEmpty() && !child->isWindow())
            shown.append(child);
    }
    return shown;
}

// The first row of pixels (from the top) where a frame draws its border line.
int BorderLineRow(QGroupBox *box)
{
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    box->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // Above the line, right of the title, is the window's background.
    const int from = box->width() / 4;
    const int to = box->width() * 3 / 4;
    const QRgb background = image.pixel(box->width() - 3, 0);
    for (int y = 0; y < image.height(); ++y) {
        int drawn = 0;
        for (int x = from; x < to; ++x)
            drawn += image.pixel(x, y) != background ? 1 : 0;
        if (drawn > (to - from) * 9 / 10)
            return y;
    }
    return 0;
}

// Pairs of shown siblings that overlap, the background picture under them all left out.
QStringList Overlaps(QWidget *parent, const QWidget *background = nullptr)
{
    QStringList found;
    const QList<QWidget *> shown = ShownChildren(parent);
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            if (shown[i] == background || shown[j] == background)
                continue;
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                found << Describe(shown[i], shown[j]);
        }
        if (!parent->rect().contains(shown[i]->geometry()))
            found << shown[i]->objectName() + QStringLiteral(" outside ") + parent->objectName();
        // What lies in a frame stays below its border line.
        if (auto *frame = qobject_cast<QGroupBox *>(parent); frame && shown[i]->y() <= BorderLineRow(frame))
            found << QStringLiteral("%1 crosses the border of %2 at %3")
                         .arg(shown[i]->objectName(), parent->objectName())
                         .arg(BorderLineRow(frame));
    }
    return found;
}
} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT
    AppFixture fixture;

private Q_SLOTS:
    void init() { fixture.Reset(); }

    void atTheDesignedSizeNothingCoversAnything()
    {
        auto w = fixture.Start();
        QCOMPARE(w->size(), frmZarvel::DesignedSize());
        ShowFullListing(*w);
        // The longest hint, two lines.
        w->ShowHint(6, ResString(328, {QStringLiteral("|1"), CrLf}));
        QVERIFY(!w->Label7->isHidden());

        QStringList found = Overlaps(w.get(), w->Image10);
        for (QGroupBox *frame : w->findChildren<QGroupBox *>()) {
            if (!frame->isHidden())
                found << Overlaps(frame);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String("; "))));

        // Frame4 takes Frame2's place for "Extract Archive".
        w->Frame2->hide();
        w->Frame4->show();
        found = Overlaps(w->Frame4);
        w->Frame4->hide();
        w->Frame2->show();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String("; "))));

        // The status line takes the hint's place: it covers nothing either.
        w->Label7->hide();
        w->Label13->setText(QStringLiteral(" Working ..."));
        w->Label13->show();
        w->picStage[0]->show();
        found = Overlaps(w.get(), w->Image10);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String("; "))));
    }

    void captionsShowWhole()
    {
        auto w = fixture.Start();
        ShowFullListing(*w);
        QStringList clipped;
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
            // A push button's own minimum width is style, not text.
            const int needed = qobject_cast<QPushButton *>(button)
                                   ? button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + 6
                                   : button->sizeHint().width();
            if (needed > button->width())
                clipped << QStringLiteral("%1 \"%2\" %3>%4").arg(button->objectName(), button->text()).arg(needed).arg(button->width());
        }
        for (QLabel *label : w->findChildren<QLabel *>()) {
            // The hint and status lines and the archive name shorten or wrap their own texts.
            if (label == w->Label7 || label == w->Label13 || label == w->Lbl_ArcName[0] || label->text().isEmpty())
                continue;
            if (label->sizeHint().width() > label->width())
                clipped << label->objectName() + QStringLiteral(" \"") + label->text() + QLatin1Char('"');
        }
        for (QGroupBox *frame : w->findChildren<QGroupBox *>()) {
            const int title = frame->fontMetrics().horizontalAdvance(frame->title()) + 16;
            if (title > frame->width())
                clipped << frame->objectName();
        }
        // The custom volume size at its widest captions.
        for (const char *caption : {"2,900 k", "29.00 m", "499 m"}) {
            w->bicOption[14]->setText(QString::fromLatin1(caption));
            if (w->bicOption[14]->sizeHint().width() > w->bicOption[14]->width())
                clipped << QStringLiteral("%1 %2>%3").arg(QString::fromLatin1(caption)).arg(w->bicOption[14]->sizeHint().width()).arg(w->bicOption[14]->width());
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String(", "))));
    }

    void aLongArchivePathIsShortenedInTheMiddle()
    {
        auto w = fixture.Start();
        ShowFullListing(*w);
        auto *label = qobject_cast<CaptionPathLabel *>(w->Lbl_ArcName[0]);
        QVERIFY(label);
        // The label keeps the full text for whoever reads it; it shows a shortened one.
        QCOMPARE(label->text(), QStringLiteral("Archive Name:  ") + kLongPath);
        QCOMPARE(label->toolTip(), label->text());
        const QString shown = label->ShownText(label->contentsRect().width());
        QVERIFY2(shown.startsWith(QStringLiteral("Archive Name:  /home")), qPrintable(shown));
        QVERIFY(shown.endsWith(QStringLiteral(".tar")));
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
        QCOMPARE(label->geometry().right(), w->width() - 6);

        // A short one shows whole.
        w->SetTotalsLabel(0, QStringLiteral("Archive Name:  /a.arj"));
        QCOMPARE(label->ShownText(label->contentsRect().width()), QStringLiteral("Archive Name:  /a.arj"));
    }

    void headsSpanTheirColumns()
    {
        auto w = fixture.Start();
        ShowFullListing(*w);
        const QRect list = w->Lst_Files->geometry();
        for (int i = 0; i < 7; ++i) {
            const QRect head = w->Lbl_Cap[i]->geometry();
            QVERIFY2(head.left() > list.left() && head.right() < list.right(), qPrintable(QString::number(i)));
            QCOMPARE(head.bottom() + 1, list.top());
            if (i > 0)
                QVERIFY(head.left() > w->Lbl_Cap[i - 1]->geometry().right());
            // The sizes are right-aligned under right-aligned heads, the rest left-aligned.
            const bool number = i == 1 || i == 2;
            QCOMPARE(bool(w->Lbl_Cap[i]->alignment() & Qt::AlignRight), number);
        }
        // The size columns hold a ten-character size of the list's font.
        const int sizeWidth = QFontMetrics(w->Lst_Files->font()).horizontalAdvance(QStringLiteral("4,294,967,"));
        QVERIFY(w->Lbl_Cap[1]->width() >= sizeWidth);
    }

    void aLargerWindowGivesTheListingTheRoom()
    {
        auto w = fixture.Start();
        ShowFullListing(*w);
        QList<QRect> above;
        const QList<QWidget *> fixedControls = {w->Frame1, w->Frame2, w->Frame3, w->Command2, w->Command4,
                                                w->Command3a, w->SourceFile, w->DestDir, w->ArchiveName};
        for (QWidget *control : fixedControls)
            above << control->geometry();
        const QRect listBefore = w->Lst_Files->geometry();
        const int pathBefore = w->Lbl_Cap[6]->width();
        const int nameBefore = w->Lbl_Cap[0]->width();
        const int rowHeight = w->Lst_Files->sizeHintForRow(0);
        QVERIFY(rowHeight > 0);

        w->resize(w->width() + 400, w->height() + 300);
        QTRY_COMPARE(w->Lst_Files->width(), listBefore.width() + 400);
        QCOMPARE(w->Lst_Files->height(), listBefore.height() + 300);
        QVERIFY(w->Lst_Files->viewport()->height() / rowHeight > 6);
        for (int i = 0; i < fixedControls.size(); ++i)
            QCOMPARE(fixedControls[i]->geometry(), above[i]);
        // The name and path columns share the extra width; the heads stay over the list.
        QVERIFY(w->Lbl_Cap[0]->width() > nameBefore + 100);
        QVERIFY(w->Lbl_Cap[6]->width() > pathBefore + 100);
        QVERIFY(w->Lbl_Cap[6]->geometry().right() < w->Lst_Files->geometry().right());
        // The totals and the logo follow the bottom, the archive name the right edge.
        QCOMPARE(w->Image3->geometry().right(), w->width() - 6);
        QVERIFY(w->Image3->geometry().bottom() < w->height());
        QVERIFY(w->Lbl_ArcName[1]->y() > w->Lst_Files->geometry().bottom());
        QCOMPARE(w->Lbl_ArcName[0]->geometry().right(), w->width() - 6);
        QCOMPARE(w->Image10->geometry().bottom(), w->height() - 1);
        const QStringList found = Overlaps(w.get(), w->Image10);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String("; "))));

        // Never smaller than designed.
        w->resize(100, 100);
        QCOMPARE(w->size(), frmZarvel::DesignedSize());
    }

    void theSplashBringsTheWindow()
    {
        // Not shown by the test: the about box at start says it is shown, and the window
        // shows itself with it.
        frmZarvel w;
        QVERIFY(w.isVisible());
        QTRY_VERIFY(!w.About);
    }

    void placeAndSizeAreKept()
    {
        auto w = fixture.Start();
        w->resize(frmZarvel::DesignedSize() + QSize(120, 90));
        fixture.Close(w);
        QCOMPARE(fixture.Stored(K::Width).value_or(QString()), QString::number((592 + 120) * 15));
        QCOMPARE(fixture.Stored(K::Height).value_or(QString()), QString::number((424 + 90) * 15));
        auto again = fixture.Start();
        QCOMPARE(again->size(), frmZarvel::DesignedSize() + QSize(120, 90));

        // A stored size below the designed one gives the designed one.
        fixture.Store(K::Width, QStringLiteral("1500"));
        fixture.Store(K::Height, QStringLiteral("junk"));
        auto small = fixture.Start();
        QCOMPARE(small->size(), frmZarvel::DesignedSize());
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
