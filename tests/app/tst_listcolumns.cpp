// The listing's columns line up in the real window: a long name stays in its column, so
// the time of a long-name row stands where the time of a short-name row stands, and the
// two rows of a StuffIt file have their method in the same place; at the designed size and
// in a larger window. The rows' tooltips and Ctrl+C give the full name and the printed rows.

#include "appfixture.h"
#include "tools.h"

#include "app/listview.h"
#include "listing/rows.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QListView>

namespace K = SettingsKeys;

class TestListColumns : public QObject {
    Q_OBJECT

    AppFixture fixture;

    void StoreListMode(const QString &dir)
    {
        for (int i = 0; i <= 14; ++i) {
            fixture.Store(K::OptionStateSection + QLatin1Char('/') + QString::number(i),
                          QList<int>{2, 3, 6}.contains(i) ? QStringLiteral("-1") : QStringLiteral("0"));
            fixture.Store(K::OptionValueSection + QLatin1Char('/') + QString::number(i),
                          i == 6 ? QStringLiteral("-1") : QStringLiteral("0"));
        }
        fixture.Store(K::SourceD, dir);
    }

    // Lists `name` in `dir` through the window as a user does.
    std::unique_ptr<frmZarvel> ListInWindow(const QString &dir, const QString &name)
    {
        StoreListMode(dir);
        auto w = fixture.Start();
        w->SourceSpec->SetText(name);
        w->Command2_Click();
        w->FlushRows();
        return w;
    }

    static int RowStartingWith(frmZarvel &w, const QString &start)
    {
        for (int row = 0; row < w.ListCount(); ++row) {
            if (w.ListModel->Row(row).startsWith(start))
                return row;
        }
        return -1;
    }

    // The pixels of column `column` (under Lbl_Cap(column)) in `row` of the list.
    static QImage Cell(frmZarvel &w, const QImage &list, int row, int column)
    {
        const QRect rowRect = w.Lst_Files->visualRect(w.ListModel->index(row, 0));
        const QWidget *viewport = w.Lst_Files->viewport();
        const QLabel *head = w.Lbl_Cap[column];
        const int x = viewport->mapFrom(&w, head->mapTo(&w, QPoint(0, 0))).x();
        return list.copy(QRect(x, rowRect.top(), head->width(), rowRect.height()));
    }

    // The cells of `column` in rows `a` and `b` are the same picture, and not blank.
    static void CompareCells(frmZarvel &w, int a, int b, int column)
    {
        QVERIFY(a >= 0 && b >= 0);
        w.Lst_Files->clearSelection();
        w.Lst_Files->setCurrentIndex(QModelIndex());
        w.Lst_Files->scrollToTop();
        // The list lays its rows out when events next run.
        QApplication::processEvents();
        const QImage list = w.Lst_Files->viewport()->grab().toImage();
        const QImage first = Cell(w, list, a, column);
        const QImage second = Cell(w, list, b, column);
        const QRgb background = first.pixel(first.width() - 1, 0);
        bool ink = false;
        for (int y = 0; y < first.height() && !ink; ++y)
            for (int x = 0; x < first.width() && !ink; ++x)
                ink = first.pixel(x, y) != background;
        QVERIFY2(ink, "the cell is blank");
        QVERIFY2(first == second, qPrintable(QStringLiteral("rows %1 and %2 differ in column %3:\n%4\n%5")
                                                 .arg(a).arg(b).arg(column)
                                                 .arg(w.ListModel->Row(a), w.ListModel->Row(b))));
    }

    static void AtDesignedSizeAndLarger(frmZarvel &w, const std::function<void()> &check)
    {
        check();
        w.resize(w.width() + 400, w.height() + 250);
        QApplication::processEvents();
        check();
    }

private Q_SLOTS:
    void init() { fixture.Reset(); }

    void longArjAndZipNamesKeepTheTimeInItsColumn_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("archive");
        QTest::newRow("ARJ") << "arj" << QStringList{"a", "-y", "-r", "LONG.ARJ", "*"}
                             << "LONG.ARJ";
        QTest::newRow("ZIP") << "zip" << QStringList{"-q", "-r", "-D", "long.zip", "docs", "a.txt", "file with blanks.dat"}
                             << "long.zip";
    }
    void longArjAndZipNamesKeepTheTimeInItsColumn()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, archive);
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("docs")));
        WriteFile(dir.filePath(QStringLiteral("docs/a very long file name.txt")), QByteArray(500, 'x'));
        WriteFile(dir.filePath(QStringLiteral("file with blanks.dat")), "blanks\n");
        WriteFile(dir.filePath(QStringLiteral("a.txt")), "hello\n");
        // One time for every file, so that their time cells are the same text.
        const QDateTime stamp(QDate(2001, 2, 3), QTime(4, 5, 6));
        for (const char *name : {"docs/a very long file name.txt", "file with blanks.dat", "a.txt"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        QCOMPARE(RunTool(tool, arguments, dir.path()), 0);

        auto w = ListInWindow(dir.path(), archive);
        QCOMPARE(w->ListCount(), 3);
        const int longName = RowStartingWith(*w, QStringLiteral("a_very_long_fi"));
        const int blanks = RowStartingWith(*w, QStringLiteral("file_with_blan"));
        const int shortName = RowStartingWith(*w, QStringLiteral("a.txt"));
        AtDesignedSizeAndLarger(*w, [&] {
            CompareCells(*w, longName, shortName, ColumnTime);
            CompareCells(*w, blanks, shortName, ColumnTime);
            CompareCells(*w, longName, shortName, ColumnDate);
        });

        // The full stored name is the row's tooltip.
        QCOMPARE(w->ListModel->index(longName, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("docs/a very long file name.txt"));

        // Ctrl+C copies the selected rows as `zarvel32 --list` prints them.
        w->Lst_Files->setFocus();
        w->Lst_Files->selectionModel()->select(w->ListModel->index(longName, 0), QItemSelectionModel::Select);
        w->Lst_Files->selectionModel()->select(w->ListModel->index(shortName, 0), QItemSelectionModel::Select);
        QApplication::clipboard()->clear();
        QTest::keyClick(w->Lst_Files, Qt::Key_C, Qt::ControlModifier);
        const int first = qMin(longName, shortName);
        const int second = qMax(longName, shortName);
        QCOMPARE(QApplication::clipboard()->text(),
                 w->ListModel->Row(first) + QLatin1Char('\n') + w->ListModel->Row(second) + QLatin1Char('\n'));
        QVERIFY(w->ListModel->Row(longName).contains(QLatin1Char('\t')));
        QCOMPARE(w->ListSelectedRows(), (QList<int>{first, second}));
    }

    void stuffItForkRowsKeepTheMethodInItsColumn()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(ZARVEL_TEST_DATA "/stuffit/nested.sit"), dir.filePath(QStringLiteral("nested.sit"))));
        auto w = ListInWindow(dir.path(), QStringLiteral("nested.sit"));
        QCOMPARE(w->ListCount(), 8);
        // Row 0 is the data fork of "Read Me", row 1 its resource fork; rows 2 and 3 those of
        // "Picture.pict", the 12-character name.
        AtDesignedSizeAndLarger(*w, [&] {
            CompareCells(*w, 0, 1, ColumnMethod);
            CompareCells(*w, 2, 3, ColumnMethod);
            CompareCells(*w, 0, 3, ColumnMethod);
            CompareCells(*w, 0, 1, ColumnName);
        });
    }
};

QTEST_MAIN(TestListColumns)
#include "tst_listcolumns.moc"
