// The destination check: existing folders taken as they are, missing levels created,
// a volume that does not answer, a level that cannot be made.

#include "jobs/destination.h"
#include "testjobhost.h"
#include "platform/drives.h"
#include "tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
class DeadDrives : public DriveSystem {
public:
    bool IsReady(const QString &) const override { return false; }
};
} // namespace

class TestDestination : public QObject {
    Q_OBJECT
    TestJobHost m_host;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        HostScript::Clear();
    }

    void accepted_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::addRow("existing folder") << QStringLiteral("") << QStringLiteral("/");
        QTest::addRow("missing levels") << QStringLiteral("new/levels/here") << QStringLiteral("/new/levels/here/");
        QTest::addRow("blank and star") << QStringLiteral("Program Files/da*ta") << QStringLiteral("/Program Files/da*ta/");
        QTest::addRow("two separators") << QStringLiteral("a//b") << QStringLiteral("/a/b/");
    }
    void accepted()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        // Blanks around the whole text are not part of the path.
        QString path = QStringLiteral("  ") + m_dir.path() + QLatin1Char('/') + given + QStringLiteral(" ");
        QCOMPARE(CheckDestination(path, m_host), DestinationResult::Accepted);
        QCOMPARE(path, m_dir.path() + expected);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(HostScript::Shown().isEmpty());
    }

    void relativePath()
    {
        const QString old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        QString path = QStringLiteral("rel/dir");
        QCOMPARE(CheckDestination(path, m_host), DestinationResult::Accepted);
        QDir::setCurrent(old);
        QCOMPARE(path, m_dir.path() + QStringLiteral("/rel/dir/"));
    }

    void driveNotReady()
    {
        DeadDrives dead;
        SetDriveSystem(&dead);
        QString path = m_dir.path() + QStringLiteral("/never");
        const DestinationResult result = CheckDestination(path, m_host);
        SetDriveSystem(nullptr);
        QCOMPARE(result, DestinationResult::DriveNotReady);
        QVERIFY(!QFileInfo::exists(m_dir.path() + QStringLiteral("/never")));
        QCOMPARE(HostScript::Shown().size(), 1);
        QVERIFY(HostScript::Shown().at(0).text.contains(ResString(401)));
        QCOMPARE(HostScript::Shown().at(0).title, ResString(TitleError));
    }

    // A level that is a file cannot be made: Abort gives up (text 131), Retry tries again.
    void levelCannotBeMade()
    {
        WriteFile(m_dir.path() + QStringLiteral("/plainfile"), "x");
        QString path = m_dir.path() + QStringLiteral("/plainfile/sub");
        HostScript::QueueAnswer(AnswerRetry);
        HostScript::QueueAnswer(AnswerAbort);
        QCOMPARE(CheckDestination(path, m_host), DestinationResult::Failed);
        const QList<ShownBox> shown = HostScript::Shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0).text, ResString(132) + CrLf + m_dir.path() + QStringLiteral("/plainfile/sub/") + CrLf
                                        + QStringLiteral("A file stands where a folder is needed: ") + m_dir.path()
                                        + QStringLiteral("/plainfile"));
        QCOMPARE(shown.at(0).style, StyleAbortRetryIgnore + StyleExclamation + StyleSecondDefault);
        QVERIFY(shown.at(2).text.endsWith(ResString(131)));
    }

    // A folder the system will not let be made is told once, with the system's reason and
    // the user's own folder, without a Retry that cannot help.
    void levelRefusedBySystem()
    {
        QString path = QStringLiteral("/sys/zarvel-never/sub");
        QCOMPARE(CheckDestination(path, m_host), DestinationResult::Failed);
        const QList<ShownBox> shown = HostScript::Shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, QStringLiteral("Operation not permitted: /sys/zarvel-never") + CrLf + ResString(131));
        QVERIFY(!shown.at(0).text.contains(QStringLiteral("~zv")));
    }
};

QTEST_MAIN(TestDestination)
#include "tst_destination.moc"
