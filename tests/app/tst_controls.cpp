// The list controls and option buttons of the main window.

#include "app/controls.h"
#include "tools.h"

#include <QGroupBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs these private slots in order, and it runs patterns once for each row that
// patterns_data adds.
class TestControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void patterns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        // A dot in the mask does not require a dot in the name: "*.*" still matches README.
        QTest::newRow("*.* takes a name without a dot") << "README" << "*.*" << true;
        QTest::newRow("case is ignored") << "OLD.ZIP" << "*.arj;*.zip" << true;
        QTest::newRow("second mask") << "disk.a01" << "*.zip;*.a??" << true;
        QTest::newRow("? is one character") << "setup.ex_" << "*.??_" << true;
        QTest::newRow("? is not two") << "setup.exe_" << "*.??_" << false;
        // The part after the dot must match exactly, so "*.3" takes the extension "3" but not
        // "300".
        QTest::newRow("*.3 is not *.3??") << "data.300" << "*.3" << false;
        QTest::newRow("*.3") << "data.3" << "*.3" << true;
        QTest::newRow("no match") << "notes.txt" << "*.zip;*.arj" << false;
        QTest::newRow("star in the middle") << "backup-2024.tar" << "back*.tar" << true;
        // Blanks around the semicolon are dropped, so " *.lzh" still matches a.lzh.
        QTest::newRow("blanks around masks") << "a.lzh" << "*.zip ; *.lzh" << true;
    }

    void patterns()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(MatchesPattern(name, pattern), matches);
    }

    void fileListShowsWhatThePatternMatches()
    {
        QTemporaryDir dir;
        for (const char *name : {"a.ZIP", "b.arj", "c.txt", "noext"})
            WriteFile(dir.filePath(QString::fromLatin1(name)), "x");
        // A folder named sub.zip fits the pattern but is not listed. Only files appear in this
        // list.
        QDir().mkdir(dir.filePath(QStringLiteral("sub.zip")));
        FileListBox list;
        list.SetPath(dir.path());
        list.SetPattern(QStringLiteral("*.zip;*.arj"));
        QStringList names;
        for (int i = 0; i < list.count(); ++i)
            names << list.item(i)->text();
        // a.ZIP is listed although the mask is "*.zip", because case is ignored.
        QCOMPARE(names, (QStringList{"a.ZIP", "b.arj"}));
        list.SetPattern(QStringLiteral("*.*"));
        // With "*.*" all four files are listed, noext included, while the folder still is not.
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    void directoryListShowsTheChainAndTheSubfolders()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("inner/deeper")));
        QDir().mkpath(dir.filePath(QStringLiteral("other")));
        DirListBox list;
        QSignalSpy changes(&list, &DirListBox::Change);
        QVERIFY(list.SetPath(dir.path()));
        // Change fires once when the first path is set.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(list.Path(), dir.path());
        // The first row is the root "/". The chain of folders leads down from it, and the
        // subfolders come last, so "other" is the final row.
        QCOMPARE(list.item(0)->text(), QStringLiteral("/"));
        QCOMPARE(list.item(list.count() - 1)->text().trimmed(), QStringLiteral("other"));
        // A missing folder returns false and keeps the previous Path.
        QVERIFY(!list.SetPath(dir.filePath(QStringLiteral("missing"))));
        QCOMPARE(list.Path(), dir.path());
        QVERIFY(list.SetPath(dir.path())); // the same path: no change
        QCOMPARE(changes.count(), 1);

        // A double click opens a folder.
        const int row = list.count() - 2;
        // The subfolders sort by name, so "inner" sits just above "other".
        QCOMPARE(list.item(row)->text().trimmed(), QStringLiteral("inner"));
        // A single click comes before the double click, as it does when a user double-clicks.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
        QCOMPARE(list.Path(), dir.filePath(QStringLiteral("inner")));
        QCOMPARE(changes.count(), 2);
    }

    void optionButtonsExcludeTheOthersOfTheirFrame()
    {
        QGroupBox frame;
        QGroupBox other;
        OptionButton a(QStringLiteral("a"), &frame);
        OptionButton b(QStringLiteral("b"), &frame);
        OptionButton c(QStringLiteral("c"), &other);
        QSignalSpy clicksA(&a, &OptionButton::Click);
        QSignalSpy clicksB(&b, &OptionButton::Click);
        a.SetValue(true);
        c.SetValue(true);
        QVERIFY(a.Value() && c.Value());
        b.SetValue(true);
        QVERIFY(!a.Value() && b.Value() && c.Value());
        // Clearing a through b's selection emitted nothing, so each spy saw only its own
        // SetValue(true).
        QCOMPARE(clicksA.count(), 1);
        QCOMPARE(clicksB.count(), 1);
        // The program may clear a selected button; a user's click on it keeps it selected.
        b.SetValue(false);
        QVERIFY(!b.Value());
        // The frame must be shown for the mouse clicks to reach the buttons.
        frame.show();
        QTest::mouseClick(&a, Qt::LeftButton);
        QTest::mouseClick(&a, Qt::LeftButton);
        QVERIFY(a.Value());
        // The count rises only from 1 to 2 over two clicks, so a click on a button that is already
        // selected emits no Click.
        QCOMPARE(clicksA.count(), 2);
        // A disabled button can still be set by the program.
        b.setEnabled(false);
        b.SetValue(true);
        // Setting the disabled b still clears a in the same frame.
        QVERIFY(b.Value() && !a.Value());
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
