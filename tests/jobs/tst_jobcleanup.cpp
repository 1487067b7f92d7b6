// What the jobs leave behind: the private folders they make, how the tree removal copes with
// what an archive can build (deep trees, folders without permissions, any byte in a name),
// the watcher that removes it all when Zarvel is killed outright, and the limits every
// program a job starts runs under.
//
// The folders are made by forked children of this test, so that each child has a watcher
// of its own, whose input ends when the child is killed. This process itself never makes a
// private folder.

#include "jobs/jobfolder.h"
#include "tools.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The user a root run drops to, so that permissions hold as they do for a normal user.
constexpr uid_t kNobody = 65534;

// Builds `depth` nested folders "d" inside `dirFd`, holding one descriptor at a time.
bool MakeDeepTree(int dirFd, int depth)
{
    int fd = ::dup(dirFd);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        if (::mkdirat(fd, "d", 0700) != 0) {
            ::close(fd);
            return false;
        }
        const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = child;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, "last", O_WRONLY | O_CREAT, 0600);
    ::close(fd);
    if (file < 0)
        return false;
    ::close(file);
    return true;
}

// Folders "locked/inner" holding a file, then taken every permission (as a TAR can leave them).
bool MakeLockedTree(int dirFd)
{
    if (::mkdirat(dirFd, "locked", 0700) != 0 || ::mkdirat(dirFd, "locked/inner", 0700) != 0)
        return false;
    const int file = ::openat(dirFd, "locked/inner/data", O_WRONLY | O_CREAT, 0600);
    if (file < 0)
        return false;
    ::close(file);
    return ::fchmodat(dirFd, "locked/inner", 0, 0) == 0 && ::fchmodat(dirFd, "locked", 0, 0) == 0;
}

// Files whose names hold a line break and other bytes, and a link to `outside`.
bool MakeOddNames(int dirFd, const QByteArray &outside)
{
    for (const char *name : {"line\nbreak", "\x01\xff", "-rf"}) {
        const int file = ::openat(dirFd, name, O_WRONLY | O_CREAT, 0600);
        if (file < 0)
            return false;
        ::close(file);
    }
    return ::symlinkat(outside.constData(), dirFd, "out") == 0;
}

// Runs `body` in a forked child that, when this test runs as root, is the unprivileged user
// instead (in `parent`, which it may write). The child's exit code: 0 for success.
template <typename Body>
int InChild(bool asUser, const QString &parent, Body body)
{
    if (asUser && ::geteuid() == 0)
        ::chmod(QFile::encodeName(parent).constData(), 0777);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (asUser && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

QStringList Entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

enum class Tree { Deep, Locked, OddNames, CopyFile };

// Fills the folder `folder` as `tree` says; false when it could not be built.
bool Fill(const QByteArray &folder, Tree tree, const QByteArray &outside)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    bool ok = false;
    switch (tree) {
    case Tree::Deep:
        ok = MakeDeepTree(fd, 1500);
        break;
    case Tree::Locked:
        ok = MakeLockedTree(fd);
        break;
    case Tree::OddNames:
        ok = MakeOddNames(fd, outside);
        break;
    case Tree::CopyFile:
        ok = true;
        break;
    }
    ::close(fd);
    return ok;
}
} // namespace

class TestJobCleanup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Fixed here, so that a tree removal holding one descriptor per level fails alike
        // on every machine.
        struct rlimit files = {1024, 1024};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);
        // Core files allowed here, so that only the job's own limit can forbid them.
        struct rlimit core;
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        core.rlim_cur = core.rlim_max;
        ::setrlimit(RLIMIT_CORE, &core);
        if (core.rlim_max == 0)
            qWarning("core files are forbidden for this user: the core row cannot fail");
    }

    void removeTree_data()
    {
        QTest::addColumn<int>("tree");
        QTest::addColumn<bool>("asUser");
        QTest::newRow("1,500 folders deep") << int(Tree::Deep) << false;
        QTest::newRow("folders of mode 000, as a user") << int(Tree::Locked) << true;
        QTest::newRow("odd names and a link out") << int(Tree::OddNames) << false;
    }
    // RemoveTree as the jobs and a stop signal call it: everything goes, nothing outside.
    void removeTree()
    {
        QFETCH(int, tree);
        QFETCH(bool, asUser);
        QTemporaryDir parent;
        const QString outside = parent.filePath(QStringLiteral("outside"));
        WriteFile(outside, "the user's file");
        const QString folder = parent.filePath(QStringLiteral("work"));
        const QByteArray native = QFile::encodeName(folder);
        const int code = InChild(asUser, parent.path(), [&] {
            if (::mkdir(native.constData(), 0700) != 0 || !Fill(native, Tree(tree), QFile::encodeName(outside)))
                return 2;
            return RemoveTree(folder) ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(Entries(parent.path()), QStringList{QStringLiteral("outside")});
        QCOMPARE(QFileInfo(outside).size(), qint64(15));
    }

    void watcherAfterKill_data()
    {
        QTest::addColumn<int>("tree");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("asUser");
        QTest::newRow("line break in the folder's name") << int(Tree::OddNames) << QByteArray("~zvtem\n-x") << false;
        QTest::newRow("1,500 folders deep") << int(Tree::Deep) << QByteArray("~zvtem") << false;
        QTest::newRow("folders of mode 000, as a user") << int(Tree::Locked) << QByteArray("~zvtem") << true;
        QTest::newRow("copy beside its place") << int(Tree::CopyFile) << QByteArray("~zvtem") << false;
    }
    // A Zarvel killed outright leaves nothing: its watcher removes each folder it made and
    // the copy it was placing, whatever they hold and whatever their names.
    void watcherAfterKill()
    {
        QFETCH(int, tree);
        QFETCH(QByteArray, prefix);
        QFETCH(bool, asUser);
        QTemporaryDir parent;
        const QString outside = parent.filePath(QStringLiteral("outside"));
        WriteFile(outside, "the user's file");
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        if (asUser && ::geteuid() == 0)
            ::chmod(QFile::encodeName(parent.path()).constData(), 0777);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            if (asUser && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(90);
            const QString folder = MakePrivateFolder(parent.path() + QLatin1Char('/'), QFile::decodeName(prefix));
            if (folder.isEmpty() || !Fill(QFile::encodeName(folder), Tree(tree), QFile::encodeName(outside)))
                ::_exit(2);
            if (Tree(tree) == Tree::CopyFile) {
                // The placer's copy across file systems, made beside the user's files.
                const int dirFd = ::open(QFile::encodeName(parent.path()).constData(), O_RDONLY | O_DIRECTORY);
                if (WatchNewFile(dirFd, ".~zvcopy5e1f").isEmpty())
                    ::_exit(3);
                const int file = ::openat(dirFd, ".~zvcopy5e1f", O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (file < 0 || ::write(file, "part", 4) != 4)
                    ::_exit(4);
            }
            (void)!::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        const bool built = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        QVERIFY2(built, "the child could not build its tree");
        QTRY_COMPARE_WITH_TIMEOUT(Entries(parent.path()), QStringList{QStringLiteral("outside")}, 10000);
        QCOMPARE(QFileInfo(outside).size(), qint64(15));
    }

    // The job's folders are private whatever the umask: command files may hold a password.
    void privateFolderMode()
    {
        QTemporaryDir parent;
        const int code = InChild(false, parent.path(), [&] {
            ::umask(0);
            const JobFolder job(parent.path() + QLatin1Char('/'));
            const QString work = MakePrivateFolder(parent.path() + QLatin1Char('/'), QStringLiteral("~zvtem"));
            struct stat jobStat, workStat;
            if (!job.IsValid() || work.isEmpty() || ::stat(QFile::encodeName(job.Path()).constData(), &jobStat) != 0
                || ::stat(QFile::encodeName(work).constData(), &workStat) != 0)
                return 2;
            const bool owner = (jobStat.st_mode & 07777) == 0700 && (workStat.st_mode & 07777) == 0700;
            RemoveTree(work);
            return owner ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(Entries(parent.path()), QStringList());
    }

    void childLimits_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("limit");
        QTest::newRow("address space (KiB)") << QStringLiteral("ulimit -v") << QByteArray("4194304\n");
        QTest::newRow("core file") << QStringLiteral("ulimit -c") << QByteArray("0\n");
    }
    // Every program a job starts is bounded: one that loops and grows on a damaged archive
    // fails its allocations instead of taking the machine's memory, and leaves no core.
    void childLimits()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, limit);
        QProcess process;
        PrepareChild(process);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), query});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.readAllStandardOutput(), limit);
    }
};

QTEST_GUILESS_MAIN(TestJobCleanup)
#include "tst_jobcleanup.moc"
