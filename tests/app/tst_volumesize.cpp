// The Multi Volum box and the custom volume size with its three ranges.

#include "appfixture.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSignalBlocker>

namespace K = SettingsKeys;

namespace {
// QScrollBar keeps its own style-option setup protected, so the bar's orientation, range, position
// and steps are copied into an option by hand, and the style is asked where it draws the thumb;
// the centre of that rectangle is where a drag must start to grab the thumb.
QPoint ThumbCentre(QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
}

// The left button held down over the bar, as the window system reports a drag.
void Drag(QScrollBar *bar, QPoint from, const QList<int> &steps, const std::function<void()> &eachStep)
{
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QPoint at = from;
    // Each step moves only the x coordinate, so this suits a horizontal bar; {1, 1} ends two
    // pixels right of the start.
    for (int step : steps) {
        at.rx() += step;
        // The buttons argument carries LeftButton while the event's own button is NoButton, which
        // is how a move with the button held is told apart from a plain hover.
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        // Runs after every move and before the release, so the caller can check what the bar and
        // caption show in the middle of the drag.
        eachStep();
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
}
} // namespace

class TestVolumeSize : public QObject {
    Q_OBJECT
    AppFixture fixture;
    QTemporaryDir source;

    // The source folder is stored before fixture.Start(), and SfxPresent is set on the session
    // only after the window exists.
    std::unique_ptr<frmZarvel> Start()
    {
        fixture.Store(K::SourceD, source.path());
        auto w = fixture.Start();
        Session().SfxPresent = true;
        return w;
    }

private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row, so no stored setting or
    // session value carries over between rows.
    void init() { fixture.Reset(); }

    // Rows give the range before the change, the starting value, the value set, then the expected
    // value, range, caption and size in kilobytes. Range 29 counts tens of kilobytes (50 gives
    // "500 k"), 30 counts tenths of a megabyte (150 gives "15.00 m"), and 300 counts whole
    // megabytes (50 gives "50 m").
    void theScale_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rangeAfter");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("kilobytes");

        QTest::newRow("kilobytes") << 29 << 49 << 50 << 50 << 29 << "500 k" << 500;
        QTest::newRow("kilobytes, grouped") << 29 << 150 << 290 << 290 << 29 << "2,900 k" << 2900;
        QTest::newRow("tenths") << 30 << 149 << 150 << 150 << 30 << "15.00 m" << 15000;
        QTest::newRow("megabytes") << 300 << 49 << 50 << 50 << 300 << "50 m" << 50000;
        // 291 in range 29 is past the kilobyte top, so it becomes 291 / 10 + 1 = 30.1, kept as 30
        // in range 30, that is 3.00 m.
        QTest::newRow("kilobytes 290 -> 291 switches up") << 29 << 290 << 291 << 30 << 30 << "3.00 m" << 3000;
        // Going below 30 in range 30 goes back to range 29 at ten times the value: 29 gives 290,
        // "2,900 k".
        QTest::newRow("tenths 30 -> 29 switches down") << 30 << 30 << 29 << 290 << 29 << "2,900 k" << 2900;
        QTest::newRow("tenths 290 -> 291 switches up") << 30 << 290 << 291 << 30 << 300 << "30 m" << 30000;
        QTest::newRow("megabytes 30 -> 29 switches down") << 300 << 30 << 29 << 290 << 30 << "29.00 m" << 29000;
        // v / 10 + 1 goes to the even neighbour at one half.
        QTest::newRow("kilobytes 295: 30.5 rounds to 30") << 29 << 290 << 295 << 30 << 30 << "3.00 m" << 3000;
        // 305 / 10 + 1 = 31.5, and the even neighbour is 32, so 32 in tenths is 3.20 m.
        QTest::newRow("kilobytes 305: 31.5 rounds to 32") << 29 << 290 << 305 << 32 << 30 << "3.20 m" << 3200;
        QTest::newRow("tenths 315: 32.5 rounds to 32") << 30 << 290 << 315 << 32 << 300 << "32 m" << 32000;
        QTest::newRow("megabytes top") << 300 << 400 << 499 << 499 << 300 << "499 m" << 499000;
    }

    void theScale()
    {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, value);
        QFETCH(int, rangeAfter);
        QFETCH(QString, caption);
        QFETCH(int, kilobytes);
        auto w = Start();
        {
            // The starting value is set with signals blocked, so the handler does not run under
            // the range left from startup. Every row has from different from to, because setValue
            // emits nothing when the value is unchanged.
            const QSignalBlocker quiet(w->mvScroll);
            w->mvScroll->setValue(from);
        }
        Session().SizeRange = qint16(range);
        w->mvScroll->setValue(to);
        QCOMPARE(w->mvScroll->value(), value);
        QCOMPARE(int(Session().SizeRange), rangeAfter);
        QCOMPARE(w->bicOption[14]->text(), caption);
        QCOMPARE(int(Session().CustomVolumeSize), kilobytes);
        // The bar keeps 1 to 499 across range switches; only the value and SizeRange move.
        QCOMPARE(w->mvScroll->minimum(), 1);
        QCOMPARE(w->mvScroll->maximum(), 499);
    }

    void theThumbDragsAndTheScaleChangesOnRelease()
    {
        auto w = Start();
        // The scroll bar is only enabled while Multi Volum is checked.
        w->MultiVolum->setEnabled(true);
        w->MultiVolum->SetValue(1);
        QVERIFY(w->mvScroll->isEnabled());
        Session().SizeRange = 29;
        w->mvScroll->setValue(50);
        QCOMPARE(w->bicOption[14]->text(), QStringLiteral("500 k"));
        int changes = 0;
        // Connected after the setup above, so only changes made by the drags and the click are
        // counted.
        connect(w->mvScroll, &QScrollBar::valueChanged, w.get(), [&changes] { ++changes; });

        // The thumb has room: a 2-pixel move is a small step, not the end of the scale.
        Drag(w->mvScroll, ThumbCentre(w->mvScroll), {1, 1}, [] {});
        // Allows 20 steps of slack, since how far two pixels move the value depends on the style's
        // thumb size.
        QVERIFY2(qAbs(w->mvScroll->value() - 50) <= 20, qPrintable(QString::number(w->mvScroll->value())));
        QVERIFY(w->mvScroll->value() > 1);

        // A long drag to the right: nothing changes on the way, one change when let go,
        // and the value passes only the first range switch (tens of kilobytes to tenths).
        changes = 0;
        const QString before = w->bicOption[14]->text();
        // Sixty moves of two pixels each, 120 pixels in all. At every move the test expects no
        // valueChanged and the caption from before.
        Drag(w->mvScroll, ThumbCentre(w->mvScroll), QList<int>(60, 2), [&] {
            QCOMPARE(changes, 0);
            QCOMPARE(w->bicOption[14]->text(), before);
        });
        QVERIFY(changes >= 1);
        QCOMPARE(int(Session().SizeRange), 30);
        QVERIFY2(w->bicOption[14]->text().endsWith(QStringLiteral(" m")), qPrintable(w->bicOption[14]->text()));
        // Staying below 290 means range 30 was not left for 300.
        QVERIFY(w->mvScroll->value() < 290);

        // The arrows still change the value at each click.
        changes = 0;
        const int value = w->mvScroll->value();
        // Three pixels in from the right edge of a horizontal bar is the increase arrow; one click
        // is expected to add exactly 1.
        QTest::mouseClick(w->mvScroll, Qt::LeftButton, {}, QPoint(w->mvScroll->width() - 3, w->mvScroll->height() / 2));
        QCOMPARE(w->mvScroll->value(), value + 1);
        QCOMPARE(changes, 1);
    }

    void anUnknownRangeLeavesTheCaption()
    {
        auto w = Start();
        const QString caption = w->bicOption[14]->text();
        const qint32 size = Session().CustomVolumeSize;
        // 31 is none of 29, 30 or 300, so the change of value is expected to alter neither the
        // caption nor the stored size, and the range stays 31.
        Session().SizeRange = 31;
        w->mvScroll->setValue(w->mvScroll->value() + 7);
        QCOMPARE(w->bicOption[14]->text(), caption);
        QCOMPARE(Session().CustomVolumeSize, size);
        QCOMPARE(Session().SizeRange, qint16(31));
    }

    void theStoredSizeComesBackAtStart_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("kilobytes");
        // An empty value stores nothing, so the window starts from its defaults of 50 in range 29.
        QTest::newRow("defaults") << "" << "" << "500 k" << 500;
        QTest::newRow("kilobytes") << "290" << "29" << "2,900 k" << 2900;
        QTest::newRow("tenths") << "150" << "30" << "15.00 m" << 15000;
        // A value above 290 read before its range must not be taken for kilobytes.
        QTest::newRow("megabytes") << "400" << "300" << "400 m" << 400000;
    }

    void theStoredSizeComesBackAtStart()
    {
        QFETCH(QString, value);
        QFETCH(QString, range);
        QFETCH(QString, caption);
        QFETCH(int, kilobytes);
        if (!value.isEmpty()) {
            fixture.Store(K::MvLabel, value);
            fixture.Store(K::MvLabel2, range);
        }
        auto w = Start();
        QCOMPARE(w->bicOption[14]->text(), caption);
        QCOMPARE(Session().CustomVolumeSize, kilobytes);

        // Closing stores the same pair again.
        fixture.Close(w);
        // With nothing stored before, closing is expected to write the defaults "50" and "29".
        QCOMPARE(fixture.Stored(K::MvLabel).value_or(QString()), value.isEmpty() ? QStringLiteral("50") : value);
        QCOMPARE(fixture.Stored(K::MvLabel2).value_or(QString()), range.isEmpty() ? QStringLiteral("29") : range);
    }

    void uncheckingForgetsNothing()
    {
        auto w = Start();
        QTest::mouseClick(w->MultiVolum, Qt::LeftButton);
        QCOMPARE(w->MultiVolum->Value(), 1);
        // Checking the box chooses option 12 by default; clicking option 10 then replaces it.
        QVERIFY(w->bicOption[12]->Value()); // the remembered 1.44 M
        QTest::mouseClick(w->bicOption[10], Qt::LeftButton);
        QVERIFY(w->mvScroll->isEnabled());

        QTest::mouseClick(w->MultiVolum, Qt::LeftButton);
        QCOMPARE(Session().MultiVolume, qint16(0));
        // Unchecking clears and disables the size options 9 to 12 and 14 together with the scroll
        // bar, while the archive kinds 0, 13 and 5 stay usable.
        for (int i : {9, 10, 11, 12, 14}) {
            QVERIFY(!w->bicOption[i]->Value());
            QVERIFY(!w->bicOption[i]->isEnabled());
        }
        QVERIFY(!w->mvScroll->isEnabled());
        QVERIFY(w->bicOption[0]->isEnabled() && w->bicOption[13]->isEnabled() && w->bicOption[5]->isEnabled());

        QTest::mouseClick(w->MultiVolum, Qt::LeftButton);
        QCOMPARE(Session().MultiVolume, qint16(1));
        // Checking again restores the last chosen size, 10, and not the default 12.
        QVERIFY(w->bicOption[10]->Value());
        QVERIFY(!w->bicOption[12]->Value());

        // The custom size comes back the same way.
        QTest::mouseClick(w->bicOption[14], Qt::LeftButton);
        QTest::mouseClick(w->MultiVolum, Qt::LeftButton);
        QVERIFY(!w->bicOption[14]->Value());
        QTest::mouseClick(w->MultiVolum, Qt::LeftButton);
        QVERIFY(w->bicOption[14]->Value());
    }

    void checkingNamesTheArchive_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sfxPresent");
        QTest::addColumn<QString>("name");
        // The extension becomes .exe only for kind 13 with the self-extractor present; otherwise
        // .arj is kept.
        QTest::newRow("Archive") << 0 << true << "Weekly.arj";
        QTest::newRow("SelfExt Arch.") << 13 << true << "Weekly.exe";
        QTest::newRow("SelfExt Arch. without the self-extractor") << 13 << false << "Weekly.arj";
    }

    void checkingNamesTheArchive()
    {
        QFETCH(int, kind);
        QFETCH(bool, sfxPresent);
        QFETCH(QString, name);
        auto w = Start();
        QTest::mouseClick(w->bicOption[kind], Qt::LeftButton);
        // SfxPresent and the name text are set on the session after the kind is clicked and before
        // the box is checked.
        Session().SfxPresent = sfxPresent;
        Session().ArchiveNameText = QStringLiteral("Weekly.arj");
        QTest::mouseClick(w->MultiVolum, Qt::LeftButton);
        QCOMPARE(w->ArchiveName->Text(), name);
    }

    void listArchiveDisablesTheBox()
    {
        QTemporaryDir dir;
        auto w = Start();
        QTest::mouseClick(w->MultiVolum, Qt::LeftButton);
        w->SourceSpec->SetText(QStringLiteral("none.arj"));
        // With option 6 chosen, the box is expected to be disabled and unchecked, with the size
        // options and the scroll bar disabled too.
        QTest::mouseClick(w->bicOption[6], Qt::LeftButton);
        QVERIFY(!w->MultiVolum->isEnabled());
        QCOMPARE(w->MultiVolum->Value(), 0);
        for (int i : {9, 10, 11, 12, 14})
            QVERIFY(!w->bicOption[i]->isEnabled());
        QVERIFY(!w->mvScroll->isEnabled());
        // Back to "Archive Files": the box and the remembered size return.
        QTest::mouseClick(w->bicOption[3], Qt::LeftButton);
        QVERIFY(w->MultiVolum->isEnabled());
        QCOMPARE(w->MultiVolum->Value(), 1);
        // Option 12 returns with the box, because it was the size chosen when the box was first
        // checked.
        QVERIFY(w->bicOption[12]->Value());
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because a Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestVolumeSize)
#include "tst_volumesize.moc"
