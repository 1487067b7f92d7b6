#include "jobs/archiverfolder.h"
#include "platform/installplaces.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Where the program keeps the archiver's folder, and where it finds pkunzip and the help file,
// in a build tree and in an installed tree laid out under a temporary prefix.
class TestProgramFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Zarvel32"));
        m_userFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        m_userFolderWasThere = QFileInfo::exists(m_userFolder);
    }
    void cleanupTestCase()
    {
        if (!m_userFolderWasThere) {
            QDir(m_userFolder).removeRecursively();
            QDir().rmpath(QFileInfo(m_userFolder).path());
        }
    }

    void placesOfTheProgramsFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("helperFolder");
        QTest::addColumn<QString>("dataFolder");
        QTest::newRow("build tree: all beside the program")
            << QStringList{"bin/zarvel32", "bin/pkunzip", "bin/Zarvel32.hlp"} << "bin" << false << "bin/"
            << "share/zarvel/";
        QTest::newRow("installed: helper and data in their own folders")
            << QStringList{"usr/bin/zarvel32", "usr/lib/zarvel/pkunzip", "usr/share/zarvel/Zarvel32.hlp"}
            << "usr/bin" << true << "usr/lib/zarvel/" << "usr/share/zarvel/";
        QTest::newRow("helper folder without pkunzip is no installation")
            << QStringList{"usr/bin/zarvel32", "usr/bin/pkunzip", "usr/lib/zarvel/other"} << "usr/bin" << false
            << "usr/bin/" << "usr/share/zarvel/";
        QTest::newRow("a folder named pkunzip is no helper")
            << QStringList{"usr/bin/zarvel32", "usr/lib/zarvel/pkunzip/x"} << "usr/bin" << false << "usr/bin/"
            << "usr/share/zarvel/";
    }
    void placesOfTheProgramsFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, programDir);
        QFETCH(bool, installed);
        QFETCH(QString, helperFolder);
        QFETCH(QString, dataFolder);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString prefix = root.path() + QLatin1Char('/');
        for (const QString &file : files) {
            QVERIFY(QDir().mkpath(QFileInfo(prefix + file).path()));
            QFile out(prefix + file);
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
        const QString dir = prefix + programDir;
        QCOMPARE(IsInstalledProgram(dir), installed);
        QCOMPARE(HelperFolderOf(dir), prefix + helperFolder);
        QCOMPARE(DataFolderOf(dir), prefix + dataFolder);

        // The program's own folder is writable here (the test may run as root, who can write
        // to /usr/bin too): an installed program still keeps its archiver's folder apart.
        QCOMPARE(ProgramFolderOf(dir), installed ? m_userFolder + QLatin1Char('/') : dir + QLatin1Char('/'));
    }

private:
    QString m_userFolder;
    bool m_userFolderWasThere = false;
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
