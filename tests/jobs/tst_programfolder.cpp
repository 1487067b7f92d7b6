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

    // A link left in the archiver's folder that leads nowhere (the program it named was
    // moved or removed), or to another pkunzip than this program's, is made anew; a
    // file the user put there stays.
    void staleLinksAreMadeAnew_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("planted");  // where the planted link leads; empty: a plain file
        QTest::addColumn<bool>("replaced");
        QTest::newRow("arj leading nowhere") << "arj" << "gone/arj" << true;
        QTest::newRow("pkunzip leading nowhere") << "pkunzip" << "gone/pkunzip" << true;
        QTest::newRow("pkunzip of another build") << "pkunzip" << "other/pkunzip" << true;
        QTest::newRow("arj the user put there") << "arj" << "" << false;
    }
    void staleLinksAreMadeAnew()
    {
        QFETCH(QString, name);
        QFETCH(QString, planted);
        QFETCH(bool, replaced);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("folder/"));
        QVERIFY(QDir().mkpath(folder));
        // The arj "found" on the search: a program of the test's own that runs.
        const QString arj = root.filePath(QStringLiteral("bin/arj"));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("bin"))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("other"))));
        for (const QString &program : {arj, root.filePath(QStringLiteral("other/pkunzip"))}) {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        if (planted.isEmpty()) {
            QFile own(folder + name);
            QVERIFY(own.open(QIODevice::WriteOnly));
            own.write("the user's own");
            own.close();
            QVERIFY(own.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        } else {
            QVERIFY(QFile::link(root.filePath(planted), folder + name));
        }
        QVERIFY(PrepareArchiverFolder(folder, [&] { return arj; }));
        const QString own = QFileInfo(QStringLiteral(ZARVEL_BIN_DIR "/pkunzip")).canonicalFilePath();
        const QString wanted = name == QLatin1String("arj") ? arj : own;
        QCOMPARE(QFileInfo(folder + name).canonicalFilePath() == QFileInfo(wanted).canonicalFilePath(), replaced);
        QCOMPARE(ArchiverFolderProblem(folder, QStringLiteral("arj")), QString());
        QCOMPARE(ArchiverFolderProblem(folder, QStringLiteral("pkunzip")), QString());
    }

    // What keeps arj or pkunzip from a folder, in the user's words: a folder that cannot be
    // made names itself, and an arj that is nowhere on the search path is not installed.
    void problemsInTheUsersWords()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Below a plain file no folder can be made, whoever runs the test.
        const QString folder = root.filePath(QStringLiteral("file/share/"));
        QVERIFY(!PrepareArchiverFolder(folder, [] { return QStandardPaths::findExecutable(QStringLiteral("arj")); }));
        for (const QString &program : {QStringLiteral("arj"), QStringLiteral("pkunzip")}) {
            const QString problem = ArchiverFolderProblem(folder, program);
            QVERIFY2(problem.contains(folder) && problem.contains(program), qPrintable(problem));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", root.path().toLocal8Bit());
        const QString missing = ArchiverFolderProblem(folder, QStringLiteral("arj"));
        qputenv("PATH", path);
        QCOMPARE(missing, QStringLiteral("arj is not installed (the package arj brings it)."));
    }

private:
    QString m_userFolder;
    bool m_userFolderWasThere = false;
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
