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
#include <QTemporaryDir>

namespace K = SettingsKeys;

namespace {
// Whether the list draws each column where its head stands.
QStringList MisplacedColumns(frmZarvel &w)
{
    QStringList misplaced;
    auto *delegate = qobject_cast<ListRowDelegate *>(w.Lst_Files->itemDelegate());
    if (!delegate)
        return {QStringLiteral("no row delegate")};
    QWidget *viewport = w.Lst_Files->viewport();
    for (int i = 0; i < 7; ++i) {
        const int x = delegate->Column(i, viewport, w.Lst_Files->fontMetrics()).first;
        const int atWindow = viewport->mapTo(&w, QPoint(x, 0)).x();
        if (atWindow != w.Lbl_Cap[i]->x())
            misplaced << QStringLiteral("%1: column at %2, head at %3").arg(i).arg(atWindow).arg(w.Lbl_Cap[i]->x());
    }
    return misplaced;
}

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

// A ZIP archive of one entry whose sizes are `size`: only the central directory and its
// end record (the listing reads no more), with a ZIP64 extra field when the sizes need one.
QByteArray ZipClaiming(const QByteArray &name, quint64 size)
{
    QByteArray bytes;
    auto u16 = [&bytes](quint16 v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&u16](quint32 v) { u16(quint16(v & 0xFFFF)); u16(quint16(v >> 16)); };
    auto u64 = [&u32](quint64 v) { u32(quint32(v & 0xFFFFFFFFu)); u32(quint32(v >> 32)); };
    const bool zip64 = size >= 0xFFFFFFFFu;
    u32(0x02014B50);                       // central directory header
    u16(45);                               // made by: DOS, 4.5
    u16(45);                               // needed
    u16(0);                                // flags
    u16(0);                                // stored
    u16(0x5000);                           // 10:00:00
    u16(0x2A42);                           // 2001-02-02
    u32(0);                                // CRC
    u32(zip64 ? 0xFFFFFFFFu : quint32(size));
    u32(zip64 ? 0xFFFFFFFFu : quint32(size));
    u16(quint16(name.size()));
    u16(zip64 ? 20 : 0);                   // extra length
    u16(0);                                // comment length
    u16(0);                                // disk
    u16(0);                                // internal attributes
    u32(0);                                // external attributes
    u32(0);                                // local header offset
    bytes.append(name);
    if (zip64) {
        u16(0x0001);
        u16(16);
        u64(size);                         // unpacked
        u64(size);                         // packed
    }
    const quint32 dirSize = quint32(bytes.size());
    u32(0x06054B50);                       // end of central directory
    u16(0);
    u16(0);
    u16(1);
    u16(1);
    u32(dirSize);
    u32(0);                                // directory offset
    u16(0);
    return bytes;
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
        const QStringList misplaced = MisplacedColumns(*w);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(QLatin1String("; "))));
        // The size columns hold a ten-character size of the list's font.
        const int sizeWidth = QFontMetrics(w->Lst_Files->font()).horizontalAdvance(QStringLiteral("4,294,967,"));
        QVERIFY(w->Lbl_Cap[1]->width() >= sizeWidth);
    }

    void sizesShowWholeAtTheDesignedSize_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QString>("shown");
        QTest::newRow("100 MB") << quint64(311326123) << QStringLiteral("311,326,123");
        QTest::newRow("4 GB") << quint64(4294967295u) << QStringLiteral("4,294,967,295");
        QTest::newRow("largest") << quint64(999999999999) << QStringLiteral("999,999,999,999");
    }
    void sizesShowWholeAtTheDesignedSize()
    {
        QFETCH(quint64, size);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("big.zip")), ZipClaiming("BIG.DAT", size));
        for (int i = 0; i <= 14; ++i) {
            fixture.Store(K::OptionStateSection + QLatin1Char('/') + QString::number(i),
                          QList<int>{2, 3, 6}.contains(i) ? QStringLiteral("-1") : QStringLiteral("0"));
            fixture.Store(K::OptionValueSection + QLatin1Char('/') + QString::number(i),
                          i == 6 ? QStringLiteral("-1") : QStringLiteral("0"));
        }
        fixture.Store(K::SourceD, dir.path());
        auto w = fixture.Start();
        QCOMPARE(w->size(), frmZarvel::DesignedSize());
        w->SourceSpec->SetText(QStringLiteral("big.zip"));
        w->Command2_Click();
        w->FlushRows();
        QCOMPARE(w->ListCount(), 1);
        const QStringList fields = w->ListModel->Fields(0);
        QCOMPARE(fields.value(1), shown);
        QCOMPARE(fields.value(2), shown);

        // The list draws a size elided when its column is narrower than the text.
        auto *delegate = qobject_cast<ListRowDelegate *>(w->Lst_Files->itemDelegate());
        QVERIFY(delegate);
        const QFontMetrics metrics(w->Lst_Files->font());
        QWidget *viewport = w->Lst_Files->viewport();
        for (int column : {1, 2}) {
            const auto [x, width] = delegate->Column(column, viewport, metrics);
            QVERIFY2(metrics.horizontalAdvance(shown) <= width,
                     qPrintable(QStringLiteral("column %1: %2 pixels for %3")
                                    .arg(column).arg(width).arg(metrics.horizontalAdvance(shown))));
            QVERIFY(x >= 0 && x + width <= viewport->width());
        }

        // The totals, whole, on their line, clear of each other and of the logo.
        QVERIFY(w->Lbl_ArcName[2]->text().contains(shown));
        QVERIFY(w->Lbl_ArcName[3]->text().contains(shown));
        QStringList clipped;
        for (int i = 1; i < 4; ++i) {
            QLabel *total = w->Lbl_ArcName[i];
            if (total->width() < total->sizeHint().width() || !w->rect().contains(total->geometry()))
                clipped << total->text();
            if (total->geometry().intersects(w->Image3->geometry()))
                clipped << total->text() + QStringLiteral(" under the logo");
            if (i > 1 && total->geometry().intersects(w->Lbl_ArcName[i - 1]->geometry()))
                clipped << total->text() + QStringLiteral(" over its neighbour");
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String("; "))));
    }

    void aLargerWindowSharesItsRoom()
    {
        auto w = fixture.Start();
        ShowFullListing(*w);
        // Every named control's place at the designed size.
        QHash<QWidget *, QRect> designed;
        for (QWidget *control : w->findChildren<QWidget *>()) {
            if (!control->objectName().isEmpty())
                designed.insert(control, control->geometry());
        }
        const QRect listBefore = w->Lst_Files->geometry();
        const int pathBefore = w->Lbl_Cap[6]->width();
        const int nameBefore = w->Lbl_Cap[0]->width();
        const int rowHeight = w->Lst_Files->sizeHintForRow(0);
        QVERIFY(rowHeight > 0);
        const int folderRow = w->SourceDir->sizeHintForRow(0);
        QVERIFY(folderRow > 0);
        const int folderRowsBefore = w->SourceDir->viewport()->height() / folderRow;

        w->resize(w->width() + 400, w->height() + 300);
        QTRY_COMPARE(w->Lst_Files->width(), listBefore.width() + 400);
        // The listing and the upper part share the extra height.
        QCOMPARE(w->Lst_Files->height(), listBefore.height() + 150);
        QVERIFY(w->Lst_Files->viewport()->height() / rowHeight > 6);

        // The option frames and buttons keep their sizes at the right edge: no empty band.
        const QList<QWidget *> rightColumn = {w->Frame1, w->Frame2, w->Frame3, w->Command2, w->Command5,
                                              w->Command4, w->Help, w->Cmd_View, w->Command3a};
        for (QWidget *control : rightColumn) {
            QCOMPARE(control->size(), designed[control].size());
            QCOMPARE(control->x(), designed[control].x() + 400);
            QVERIFY(control->y() >= designed[control].y());
        }
        // The source and destination columns take the extra width between them, their
        // folder and file lists the extra height; what stands under the lists moves down.
        for (QWidget *list : QList<QWidget *>{w->SourceDir, w->SourceFile, w->DestDir}) {
            QVERIFY2(list->width() > designed[list].width() + 150, qPrintable(list->objectName()));
            QVERIFY2(list->height() > designed[list].height() + 50, qPrintable(list->objectName()));
        }
        QVERIFY(w->SourceDir->viewport()->height() / folderRow >= folderRowsBefore + 3);
        QVERIFY(w->DestDir->viewport()->height() / folderRow >= folderRowsBefore + 6);
        QCOMPARE(w->DestDrive->geometry().right() + (designed[w->Frame1].x() - designed[w->DestDrive].right()),
                 w->Frame1->x());
        QCOMPARE(w->SourceDrive->geometry().right() + (designed[w->DestDrive].x() - designed[w->SourceDrive].right()),
                 w->DestDrive->x());
        // The upper part ends where the listing area begins, as designed.
        for (QWidget *control : QList<QWidget *>{w->SourceSpec, w->Check3, w->Command3a}) {
            QCOMPARE(w->Image10->y() - control->geometry().bottom(),
                     designed[w->Image10].y() - designed[control].bottom());
        }

        // The name and path columns share the extra width; the heads stay over the list.
        QVERIFY(w->Lbl_Cap[0]->width() > nameBefore + 100);
        QVERIFY(w->Lbl_Cap[6]->width() > pathBefore + 100);
        QVERIFY(w->Lbl_Cap[6]->geometry().right() < w->Lst_Files->geometry().right());
        const QStringList misplaced = MisplacedColumns(*w);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(QLatin1String("; "))));
        // The totals and the logo follow the bottom, the archive name the right edge.
        QCOMPARE(w->Image3->geometry().right(), w->width() - 6);
        QVERIFY(w->Image3->geometry().bottom() < w->height());
        QVERIFY(w->Lbl_ArcName[1]->y() > w->Lst_Files->geometry().bottom());
        QCOMPARE(w->Lbl_ArcName[0]->geometry().right(), w->width() - 6);
        QCOMPARE(w->Image10->geometry().bottom(), w->height() - 1);
        QStringList found = Overlaps(w.get(), w->Image10);
        for (QGroupBox *frame : w->findChildren<QGroupBox *>()) {
            if (!frame->isHidden())
                found << Overlaps(frame);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String("; "))));

        // Back at the designed size every control stands where it stood.
        w->resize(100, 100);
        QCOMPARE(w->size(), frmZarvel::DesignedSize());
        QStringList moved;
        for (auto it = designed.cbegin(); it != designed.cend(); ++it) {
            // The scroll areas' own parts are no controls of the window.
            if (it.key()->geometry() != it.value() && !it.key()->objectName().startsWith(QLatin1String("qt_")))
                moved << QStringLiteral("%1 %2,%3 %4x%5")
                             .arg(it.key()->objectName())
                             .arg(it.key()->x()).arg(it.key()->y()).arg(it.key()->width()).arg(it.key()->height())
                         + QStringLiteral(" designed %1,%2 %3x%4")
                               .arg(it.value().x()).arg(it.value().y()).arg(it.value().width()).arg(it.value().height());
        }
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QLatin1String(", "))));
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

    // The stored place is the frame's, and the frame comes back there: start after start
    // the window stays where it was left. A place off every screen comes onto one.
    void theFrameComesBackWhereItWas()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        auto w = fixture.Start();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QPoint place = area.topLeft() + QPoint(20, 20);
        w->move(place);
        QTRY_COMPARE(w->frameGeometry().topLeft(), place);
        fixture.Close(w);
        QCOMPARE(fixture.Stored(K::Left).value_or(QString()), QString::number(place.x() * 15));
        QCOMPARE(fixture.Stored(K::Top).value_or(QString()), QString::number(place.y() * 15));
        for (int start = 0; start < 3; ++start) {
            auto again = fixture.Start();
            QVERIFY(QTest::qWaitForWindowExposed(again.get()));
            QCOMPARE(again->frameGeometry().topLeft(), place);
            fixture.Close(again);
            QCOMPARE(fixture.Stored(K::Top).value_or(QString()), QString::number(place.y() * 15));
        }

        fixture.Store(K::Top, QStringLiteral("-300"));
        fixture.Store(K::Left, QStringLiteral("-15000"));
        auto off = fixture.Start();
        QVERIFY(QTest::qWaitForWindowExposed(off.get()));
        QVERIFY2(area.contains(off->frameGeometry().topLeft()), qPrintable(QStringLiteral("%1,%2")
                                                                             .arg(off->frameGeometry().x())
                                                                             .arg(off->frameGeometry().y())));
        fixture.Close(off);
    }

    void placeOnScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("place");
        const QRect one(0, 0, 1024, 768);
        const QRect right(1024, 0, 1280, 1024);
        const QSize size(592, 424);
        QTest::newRow("on the screen") << QRect(QPoint(20, 20), size) << QList<QRect>{one} << QPoint(20, 20);
        QTest::newRow("above the screen") << QRect(QPoint(18, -20), size) << QList<QRect>{one} << QPoint(18, 0);
        QTest::newRow("far above") << QRect(QPoint(300, -3000), size) << QList<QRect>{one} << QPoint(300, 0);
        QTest::newRow("right of every screen") << QRect(QPoint(5000, 100), size) << QList<QRect>{one}
                                               << QPoint(1024 - 592, 100);
        QTest::newRow("below the screen's last title line") << QRect(QPoint(100, 760), size) << QList<QRect>{one}
                                                            << QPoint(100, 768 - 424);
        QTest::newRow("half off the left, its title to take") << QRect(QPoint(-300, 50), size) << QList<QRect>{one}
                                                              << QPoint(-300, 50);
        QTest::newRow("too little of it on the left") << QRect(QPoint(-500, 50), size) << QList<QRect>{one}
                                                      << QPoint(0, 50);
        QTest::newRow("on the second screen") << QRect(QPoint(1100, 900), size) << QList<QRect>{one, right}
                                              << QPoint(1100, 900);
        QTest::newRow("below the shorter screen: onto the nearest")
            << QRect(QPoint(100, 900), size) << QList<QRect>{one, right} << QPoint(100, 768 - 424);
        QTest::newRow("larger than the screen") << QRect(QPoint(-50, -50), QSize(1200, 900)) << QList<QRect>{one}
                                                << QPoint(0, 0);
        QTest::newRow("a panel at the top") << QRect(QPoint(20, 0), size) << QList<QRect>{QRect(0, 30, 1024, 738)}
                                            << QPoint(20, 30);
    }

    void placeOnScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, place);
        QCOMPARE(frmZarvel::PlaceOnScreen(frame, screens), place);
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
