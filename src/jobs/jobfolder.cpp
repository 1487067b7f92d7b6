#include "jobs/jobfolder.h"
#include "platform/drives.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The process groups a stop signal ends; the handler reads this table, so it holds plain
// numbers in fixed places.
constexpr int kMaxGroups = 16;
std::atomic<pid_t> gGroups[kMaxGroups];
int gSignalPipe[2] = {-1, -1};

// The folders a stop signal removes.
QStringList &CleanupFolders()
{
    static QStringList folders;
    return folders;
}

// A small shell that outlives a Zarvel killed outright (SIGKILL, a crash): it is told each
// folder a job makes ("+PATH") and removes ("-PATH"), and removes what is left when its
// input ends, which happens only when this process has gone. Paths reach it as arguments
// of rm, never as shell text.
const char kWatcherScript[] =
    "set --\n"
    "while IFS= read -r line; do\n"
    "  case $line in\n"
    "    +*) set -- \"$@\" \"${line#+}\" ;;\n"
    "    -*) p=${line#-}; for a do shift; [ \"$a\" = \"$p\" ] || set -- \"$@\" \"$a\"; done ;;\n"
    "  esac\n"
    "done\n"
    "[ $# -gt 0 ] && exec rm -rf -- \"$@\"\n"
    "exit 0\n";

QProcess *Watcher()
{
    static QProcess *watcher = [] {
        auto *process = new QProcess;
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // A session of its own: a terminal's Ctrl+C or hang-up does not end it with Zarvel.
        process->setChildProcessModifier([] { ::setsid(); });
        process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(kWatcherScript)});
        if (!process->waitForStarted(5000)) {
            delete process;
            return static_cast<QProcess *>(nullptr);
        }
        return process;
    }();
    return watcher;
}

void TellWatcher(char what, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // A line break in a path would read as two paths: such a folder is not watched.
    if (bytes.contains('\n') || bytes.isEmpty())
        return;
    if (QProcess *watcher = Watcher()) {
        watcher->write(what + bytes + '\n');
        watcher->waitForBytesWritten(1000);
    }
}

void OnStopSignal(int signal)
{
    const int saved = errno;
    for (auto &group : gGroups) {
        const pid_t pid = group.load();
        if (pid > 0)
            ::kill(-pid, SIGTERM);
    }
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (gSignalPipe[1] >= 0)
        (void)!::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

// Removes what `dirFd` holds, never following a link; false when something stayed.
bool EmptyFolder(int dirFd)
{
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::unlinkat(dirfd(dir), name, 0) == 0)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            ok = false;
            continue;
        }
        const int child = ::openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            ok = false;
            continue;
        }
        // A folder without write or search permission (unpacked from an archive) is opened up first.
        ::fchmod(child, 0700);
        ok = EmptyFolder(child) && ok;
        if (::unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0)
            ok = false;
    }
    ::closedir(dir);
    return ok;
}

void StopAllAndExit(int signal)
{
    for (auto &group : gGroups) {
        const pid_t pid = group.exchange(0);
        if (pid > 0) {
            ::kill(-pid, SIGTERM);
            ::usleep(100 * 1000);
            ::kill(-pid, SIGKILL);
        }
    }
    const QStringList folders = CleanupFolders();
    for (const QString &folder : folders)
        RemoveTree(folder);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
}
} // namespace

QString MakePrivateFolder(const QString &parent, const QString &prefix, QString *error)
{
    QByteArray templ = QFile::encodeName(parent + prefix) + "XXXXXX";
    if (!::mkdtemp(templ.data())) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    const QString path = QFile::decodeName(templ);
    CleanupFolders().append(path);
    TellWatcher('+', path);
    return path;
}

void ForgetPrivateFolder(const QString &path)
{
    if (CleanupFolders().removeAll(path) > 0)
        TellWatcher('-', path);
}

bool RemoveTree(const QString &path)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    ForgetPrivateFolder(clean);
    if (clean.isEmpty())
        return true;
    const QByteArray bytes = QFile::encodeName(clean);
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool emptied = EmptyFolder(fd);
    return ::rmdir(bytes.constData()) == 0 && emptied;
}

JobFolder::JobFolder(const QString &parent)
{
    const QString path = MakePrivateFolder(parent.isEmpty() ? TempDir() : parent, QStringLiteral("~zvjob"));
    if (!path.isEmpty())
        m_path = path + QLatin1Char('/');
}

JobFolder::~JobFolder()
{
    if (!m_path.isEmpty())
        RemoveTree(m_path);
}

QString NewTempFileIn(const QString &dir)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = dir + QStringLiteral("~CV")
                             + QString::number(QRandomGenerator::global()->generate() & 0xFFFFF, 16).toUpper()
                             + QStringLiteral(".tmp");
        const QByteArray path = QFile::encodeName(name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString JobFolder::NewTempFile() const
{
    return m_path.isEmpty() ? QString() : NewTempFileIn(m_path);
}

void PrepareChild(QProcess &process)
{
    process.setStandardInputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        // Never outlive Zarvel, however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
}

void RegisterChild(qint64 pid)
{
    for (auto &group : gGroups) {
        pid_t expected = 0;
        if (group.compare_exchange_strong(expected, pid_t(pid)))
            return;
    }
}

void ForgetChild(qint64 pid)
{
    for (auto &group : gGroups) {
        pid_t expected = pid_t(pid);
        group.compare_exchange_strong(expected, 0);
    }
}

bool WaitForGroupEnd(qint64 group, int ms)
{
    if (group <= 0)
        return true;
    QDeadlineTimer deadline(ms);
    for (;;) {
        // A process of the group that is still alive may hold files open; a zombie holds none.
        bool alive = false;
        DIR *proc = ::opendir("/proc");
        while (proc && !alive) {
            const dirent *entry = ::readdir(proc);
            if (!entry)
                break;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(entry->d_name)));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid pgrp ...": the name may hold blanks, so count after ')'.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            alive = fields.size() > 2 && fields.at(0) != "Z" && fields.at(0) != "X" && fields.at(2).toLongLong() == group;
        }
        if (proc)
            ::closedir(proc);
        if (!alive)
            return true;
        if (deadline.hasExpired())
            return false;
        ::usleep(10 * 1000);
    }
}

void StopProcessGroup(QProcess &process, int graceMs)
{
    const qint64 pid = process.processId();
    if (pid <= 0 || process.state() == QProcess::NotRunning)
        return;
    ::kill(-pid_t(pid), SIGTERM);
    if (!process.waitForFinished(graceMs))
        ::kill(-pid_t(pid), SIGKILL);
    // A program the leader started may still be in the group when the leader has gone.
    ::kill(-pid_t(pid), SIGKILL);
    process.waitForFinished(5000);
    WaitForGroupEnd(pid, 5000);
}

namespace {
bool gCancelRaised = false;
} // namespace

void RaiseJobCancel()
{
    gCancelRaised = true;
}

void ClearJobCancel()
{
    gCancelRaised = false;
}

bool JobCancelRaised()
{
    return gCancelRaised;
}

void InstallStopSignals()
{
    if (gSignalPipe[0] >= 0)
        return;
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char byte = 0;
        if (::read(gSignalPipe[0], &byte, 1) == 1)
            StopAllAndExit(byte);
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
