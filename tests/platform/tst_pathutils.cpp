/*
 * Unit tests for path helpers: adding a trailing separator, cutting a buffer at its first null,
 * taking the root out of a drive-list text, a path's name and extension, short and long forms of
 * existing and missing paths, and drive-type lookup through a replaceable drive system. Each
 * data-driven test pairs a _data slot that builds rows with a slot that fetches and checks them.
 */
#include "platform/drives.h"
#include "platform/pathutils.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPathUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addBackslash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/data" << "/data/";
        QTest::newRow("trailing blanks trimmed") << "/data  " << "/data/";
        // A path that already ends in a separator is left untouched, so blanks after the separator
        // survive; otherwise blanks are trimmed before "/" is added.
        QTest::newRow("ends in separator, blanks kept") << "/data/  " << "/data/  ";
        QTest::newRow("empty") << "" << "/";
    }
    void addBackslash()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        AddBackslash(path);
        QCOMPARE(path, expected);
    }

    void stripAtNull()
    {
        QString buffer = QStringLiteral("/usr/bin");
        // The 292 nulls pad the text like a fixed-size character buffer; only the text before the
        // first null is kept, and text with no null comes back whole.
        buffer += QString(292, QChar(0));
        QCOMPARE(StripAtNull(buffer), QStringLiteral("/usr/bin"));
        QCOMPARE(StripAtNull(QStringLiteral("abc")), QStringLiteral("abc"));
    }

    void rootOfDriveText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("root");
        QTest::newRow("root alone") << "/" << "/";
        QTest::newRow("with label") << "/ [system]" << "/";
        QTest::newRow("mount with label") << "/media/usb/ [MY DISK]" << "/media/usb/";
        QTest::newRow("blanks around") << "  /media/usb/ [x]  " << "/media/usb/";
        // The root ends at the first " [", so the label itself may hold brackets and slashes.
        QTest::newRow("label with brackets") << "/mnt/a/ [b/ [c]]" << "/mnt/a/";
        QTest::newRow("no label") << "/mnt/a b/" << "/mnt/a b/";
        // A bracket with no blank before it starts no label.
        QTest::newRow("unlabelled root with a bracket") << "/mnt/[x]" << "/mnt/[x]";
    }
    void rootOfDriveText()
    {
        QFETCH(QString, text);
        QFETCH(QString, root);
        QCOMPARE(RootOfDriveText(text), root);
        // A drive list's own texts give their roots back (a root ends in "/").
        if (root.endsWith(QLatin1Char('/')))
            QCOMPARE(RootOfDriveText(DriveListText(Volume{root, QStringLiteral("LABEL")})), root);
    }

    void fileNamePartAndExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("path") << "/a/b.txt" << "b.txt" << "txt";
        QTest::newRow("bare") << "B.TXT" << "B.TXT" << "txt";
        // Extensions come back in lowercase and are taken after the last dot of the name part
        // only, so a dotted folder gives none.
        QTest::newRow("last dot wins") << "/x/backup.tar.GZ" << "backup.tar.GZ" << "gz";
        QTest::newRow("dotted folder") << "/my.files/notes" << "notes" << "";
    }
    void fileNamePartAndExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(FileNamePart(path), name);
        QCOMPARE(ExtensionOf(path), extension);
    }

    void shortAndLongPaths()
    {
        QTemporaryDir dir;
        // An existing path comes back unchanged in both forms, while a missing one gives an empty
        // short path and no long path.
        QCOMPARE(ShortPath(dir.path()), dir.path());
        QCOMPARE(LongPath(dir.path()).value_or(QString()), dir.path());
        const QString missing = dir.filePath(QStringLiteral("missing"));
        QVERIFY(ShortPath(missing).isEmpty());
        QVERIFY(!LongPath(missing).has_value());
    }

    void substitutedDrive()
    {
        // Stub that puts every path on a removable drive rooted at /media/floppy/.
        struct FloppyDrives : DriveSystem {
            QString RootOf(const QString &) const override { return QStringLiteral("/media/floppy/"); }
            int TypeOf(const QString &) const override { return DriveRemovable; }
        } floppy;
        SetDriveSystem(&floppy);
        QCOMPARE(DriveTypeOf(QStringLiteral("/media/floppy/x.arj")), int(DriveRemovable));
        // The stub is removed before the temp path is checked, so that check no longer goes
        // through it.
        SetDriveSystem(nullptr);
        QCOMPARE(DriveTypeOf(QDir::tempPath()) == DriveNoRoot, false);
        QVERIFY(TempDir().endsWith(QLatin1Char('/')));
    }
};

QTEST_GUILESS_MAIN(TestPathUtils)
#include "tst_pathutils.moc"
