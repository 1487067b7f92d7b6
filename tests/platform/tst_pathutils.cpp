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
        buffer += QString(292, QChar(0));
        QCOMPARE(StripAtNull(buffer), QStringLiteral("/usr/bin"));
        QCOMPARE(StripAtNull(QStringLiteral("abc")), QStringLiteral("abc"));
    }

    void unc_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isUnc");
        QTest::addColumn<QString>("share"); // "-" for no value
        QTest::newRow("empty") << "" << true << "-";
        QTest::newRow("ordinary absolute") << "/home/user" << false << "-";
        QTest::newRow("share with dir") << "//SERVER/SHARE/DIR" << true << "//SERVER/SHARE";
        QTest::newRow("share alone") << "//SERVER/SHARE" << true << "//SERVER/SHARE";
        QTest::newRow("server only") << "//SERVER" << true << "-";
        QTest::newRow("relative") << "docs/a" << false << "-";
    }
    void unc()
    {
        QFETCH(QString, path);
        QFETCH(bool, isUnc);
        QFETCH(QString, share);
        QCOMPARE(IsUncPath(path), isUnc);
        const auto root = UncShareRoot(path);
        QCOMPARE(root.value_or(QStringLiteral("-")), share);
    }

    void fileNamePartAndExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("path") << "/a/b.txt" << "b.txt" << "txt";
        QTest::newRow("bare") << "B.TXT" << "B.TXT" << "txt";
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
        QCOMPARE(ShortPath(dir.path()), dir.path());
        QCOMPARE(LongPath(dir.path()).value_or(QString()), dir.path());
        const QString missing = dir.filePath(QStringLiteral("missing"));
        QVERIFY(ShortPath(missing).isEmpty());
        QVERIFY(!LongPath(missing).has_value());
    }

    void substitutedDrive()
    {
        struct FloppyDrives : DriveSystem {
            QString RootOf(const QString &) const override { return QStringLiteral("/media/floppy/"); }
            int TypeOf(const QString &) const override { return DriveRemovable; }
        } floppy;
        SetDriveSystem(&floppy);
        QCOMPARE(DriveTypeOf(QStringLiteral("/media/floppy/x.arj")), int(DriveRemovable));
        SetDriveSystem(nullptr);
        QCOMPARE(DriveTypeOf(QDir::tempPath()) == DriveNoRoot, false);
        QVERIFY(TempDir().endsWith(QLatin1Char('/')));
    }
};

QTEST_GUILESS_MAIN(TestPathUtils)
#include "tst_pathutils.moc"
