// The archive job through its host, with the real arj: what the archive-exists question
// decides (a closed question keeps the last decision) and what the job hands back.

#include "jobs/archivejob.h"
#include "testjobhost.h"
#include "tools.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The declaration lets ExistsChoice serve as a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(ExistsChoice)

class TestArchiveJob : public QObject {
    Q_OBJECT
    QTemporaryDir m_arjDir;
    // Each data row works in its own subfolder of this folder, so the rows cannot see each other's
    // archives.
    QTemporaryDir m_work;

    // The names stored in `archive`, as arj lists them.
    static QStringList Stored(const QString &archive)
    {
        // Runs "arj l" and keeps the first word of each output line that ends in ".txt". The names
        // are sorted so the comparison does not depend on arj's order. Only names without blanks
        // survive the split at the first blank.
        QProcess arj;
        arj.start(QStringLiteral("arj"), {QStringLiteral("l"), archive, QStringLiteral("-+")});
        arj.waitForFinished(30000);
        QStringList names;
        for (const QByteArray &line : arj.readAllStandardOutput().split('\n')) {
            const QByteArray name = line.split(' ').value(0);
            if (name.endsWith(".txt"))
                names << QString::fromLocal8Bit(name);
        }
        names.sort();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("arj");
        // The real arj is linked into a folder of its own, and that folder, with a trailing slash,
        // is what the job host is given to find the archiver in.
        QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("arj")), m_arjDir.filePath("arj")));
    }

    void existsDecision_data()
    {
        QTest::addColumn<ExistsChoice>("choice");
        QTest::addColumn<bool>("lastDecision");
        QTest::addColumn<bool>("proceeds");
        QTest::addColumn<QStringList>("stored");
        const QStringList both{QStringLiteral("new.txt"), QStringLiteral("old.txt")};
        const QStringList old{QStringLiteral("old.txt")};
        // lastDecision feeds request.existsProceed. Add and OverWrite proceed whatever it is,
        // Re-Name stops, and Closed repeats it: true after an add proceeds, false after a re-name
        // stops.
        QTest::addRow("add") << ExistsChoice::Add << false << true << both;
        QTest::addRow("overwrite") << ExistsChoice::OverWrite << false << true << QStringList{QStringLiteral("new.txt")};
        QTest::addRow("re-name") << ExistsChoice::ReName << true << false << old;
        QTest::addRow("closed after an add") << ExistsChoice::Closed << true << true << both;
        QTest::addRow("closed after a re-name") << ExistsChoice::Closed << false << false << old;
    }
    void existsDecision()
    {
        QFETCH(ExistsChoice, choice);
        QFETCH(bool, lastDecision);
        QFETCH(bool, proceeds);
        QFETCH(QStringList, stored);
        // The data tag with blanks turned into hyphens gives the row's folder, e.g. "closed after
        // an add" becomes "closed-after-an-add".
        const QString base = m_work.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        WriteFile(base + QStringLiteral("/old/old.txt"), "old\n");
        WriteFile(base + QStringLiteral("/src/new.txt"), "new\n");
        const QString dest = base + QStringLiteral("/dest/");
        QDir().mkpath(dest);
        // out.arj already holds old.txt before the job starts, which is what makes the job ask
        // whether the archive exists.
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"),
                                                 dest + QStringLiteral("out.arj"), QStringLiteral("old.txt")},
                         base + QStringLiteral("/old")),
                 0);

        TestJobHost host(m_arjDir.path() + QLatin1Char('/'));
        // Exactly one answer is queued, so the job may ask the question once.
        host.existsChoices.enqueue(choice);
        ArchiveJobRequest request;
        request.sourcePath = base + QStringLiteral("/src");
        request.byExtension = true;
        request.archiveName = QStringLiteral("out.arj");
        request.archiveExt = QStringLiteral(".arj");
        request.destination = dest;
        request.existsProceed = lastDecision;
        const ArchiveJobOutcome outcome = RunArchiveJob(request, host.Context());

        // The question must name the full archive path and be asked just once.
        QCOMPARE(host.existsAsked, QStringList{dest + QStringLiteral("out.arj")});
        QCOMPARE(outcome.result, proceeds ? ArchiveJobResult::Done : ArchiveJobResult::Stopped);
        QCOMPARE(outcome.existsProceed, proceeds);
        QCOMPARE(Stored(dest + QStringLiteral("out.arj")), stored);
        // Re-Name clears the names the window keeps; a stop before the runs leaves them.
        QCOMPARE(outcome.selectedNames.has_value(), choice == ExistsChoice::ReName || proceeds);
        if (proceeds) {
            QCOMPARE(outcome.archiveBase, QStringLiteral("out"));
            QVERIFY(outcome.completionText.contains(dest + QStringLiteral("out.arj")));
        }
        // An overwrite keeps the old archive as the first backup.
        QCOMPARE(QFileInfo::exists(dest + QStringLiteral("out.1ar")), choice == ExistsChoice::OverWrite);
    }
};

QTEST_MAIN(TestArchiveJob)
#include "tst_archivejob.moc"
