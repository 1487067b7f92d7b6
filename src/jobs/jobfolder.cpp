#include "jobs/jobfolder.h"
#include "platform/drives.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// The process groups a stop signal ends; the handler reads this table, so it holds plain
// numbers in fixed places.
constexpr int kMaxGroups = 16;
std::atomic<pid_t> gGroups[kMaxGroups];
int gSignalPipe[2] = {-1, -1};
// Raised by the first stop signal; from then on the program only ends.
std::atomic<bool> gStopping{false};

// How much address space a job's program may take. unar and lsar (Objective-C) reserve
// about 100 MB before they read a byte and hold about 2 KB for each entry (420 MB for a ZIP
// of 200,000 entries), so this allows archives of about two million entries; arj, unzip
// and gzip stay below 10 MB whatever the archive's size. A program that loops on a damaged
// archive and keeps growing fails its allocations here instead of taking the machine's memory.
constexpr rlim_t kChildAddressSpace = rlim_t(4) << 30;

// ---- Removing a tree: no link followed, one descriptor at a time ----

// A folder on the way down, known by its identity: going back up through ".." must lead
// to the very folder that was left.
struct Level {
    dev_t dev;
    ino_t ino;
};
// Deeper trees than this are left as they are (an archive cannot make paths this long).
constexpr size_t kMaxDepth = 1 << 15;
// Entries that would not go, skipped when their folder is read again.
constexpr int kMaxStuck = 256;

struct Stuck {
    Level at[kMaxStuck];
    int count = 0;
    bool Has(dev_t dev, ino_t ino) const
    {
        for (int i = 0; i < count; ++i)
            if (at[i].dev == dev && at[i].ino == ino)
                return true;
        return false;
    }
    bool Add(dev_t dev, ino_t ino)
    {
        if (count == kMaxStuck)
            return false;
        at[count++] = {dev, ino};
        return true;
    }
};

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// "/proc/self/fd/" + `fd`, without the allocating formatters (this also runs in the watcher).
void FdPath(int fd, char (&out)[40])
{
    static const char prefix[] = "/proc/self/fd/";
    char digits[16];
    int n = 0;
    do {
        digits[n++] = char('0' + fd % 10);
        fd /= 10;
    } while (fd > 0 && n < 15);
    size_t at = 0;
    for (; prefix[at]; ++at)
        out[at] = prefix[at];
    while (n > 0)
        out[at++] = digits[--n];
    out[at] = '\0';
}

// Opens the folder `name` in `parentFd` for reading and removing what it holds. A folder of
// ours that its archive left without read, write or search permission is opened up first;
// a link is never followed. -1 when it cannot be opened.
int OpenOwnFolder(int parentFd, const char *name)
{
    const int path = ::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (path < 0)
        return -1;
    struct stat st;
    if (::fstat(path, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU) {
        char link[40];
        FdPath(path, link);
        // Through the descriptor: the folder that was checked, even if its name changed.
        ::chmod(link, (st.st_mode & 07777) | S_IRWXU);
    }
    char link[40];
    FdPath(path, link);
    int fd = ::open(link, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without /proc, by its name again.
    if (fd < 0 && errno == ENOENT)
        fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(path);
    return fd;
}

// One removal under way: the folder open, the device it may not leave, the folders on the
// way down, and whether something stayed.
struct Walk {
    int fd;
    dev_t device;
    Level *stack;
    size_t depth = 0;
    bool ok = true;          // nothing stayed in the folders already left
    bool levelStuck = false; // something stays in the folder open
};

// What became of an entry, or of a folder's reading.
enum class EntryFate {
    Done,    // removed, or known to stay
    Entered, // a folder that holds something is now the folder open
    GiveUp,  // too much stays to remember it all (the folder open is closed)
};

// Removes the entry `name` of the folder open, or enters it when it is a folder that holds
// something and may be entered.
EntryFate TakeEntry(Walk &walk, const char *name, unsigned char type, Stuck &stuck)
{
    if (type != DT_DIR && ::unlinkat(walk.fd, name, 0) == 0)
        return EntryFate::Done;
    if (::unlinkat(walk.fd, name, AT_REMOVEDIR) == 0)
        return EntryFate::Done;
    const int child = (errno == ENOTEMPTY || errno == EEXIST || errno == EACCES || errno == EPERM)
                          ? OpenOwnFolder(walk.fd, name)
                          : -1;
    struct stat cst;
    if (child < 0 || ::fstat(child, &cst) != 0 || cst.st_dev != walk.device || walk.depth + 1 >= kMaxDepth) {
        if (child >= 0)
            ::close(child);
        // A file that will not go, or a folder that cannot be entered.
        if (::fstatat(walk.fd, name, &cst, AT_SYMLINK_NOFOLLOW) == 0 && !stuck.Add(cst.st_dev, cst.st_ino)) {
            ::close(walk.fd);
            return EntryFate::GiveUp;
        }
        walk.levelStuck = true;
        return EntryFate::Done;
    }
    walk.stack[++walk.depth] = {cst.st_dev, cst.st_ino};
    ::close(walk.fd);
    walk.fd = child;
    walk.levelStuck = false;
    return EntryFate::Entered;
}

// Reads the folder open from its start and takes each entry not known to stay, until one
// is a folder to enter. Done when the folder holds nothing more that can go.
EntryFate ClearFolder(Walk &walk, Stuck &stuck)
{
    alignas(LinuxDirent64) char buffer[8192];
    ::lseek(walk.fd, 0, SEEK_SET);
    for (;;) {
        const long got = ::syscall(SYS_getdents64, walk.fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0)
                walk.levelStuck = true;
            return EntryFate::Done;
        }
        for (long at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(buffer + at);
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0'))
                continue;
            if (stuck.Has(walk.device, ino_t(entry->d_ino)))
                continue;
            const EntryFate fate = TakeEntry(walk, name, entry->d_type, stuck);
            if (fate != EntryFate::Done)
                return fate;
        }
    }
}

// Goes back up from the folder open to the one it was entered from. The folder left is
// removed when its parent is read again, unless it kept something: then it is skipped from
// now on. False (the folder open closed) when the tree was moved meanwhile or too much stays.
bool ClimbUp(Walk &walk, Stuck &stuck)
{
    const int parent = ::openat(walk.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const Level &above = walk.stack[walk.depth - 1];
    struct stat pst;
    if (parent < 0 || ::fstat(parent, &pst) != 0 || pst.st_dev != above.dev || pst.st_ino != above.ino) {
        // Going on could remove somebody else's files.
        if (parent >= 0)
            ::close(parent);
        ::close(walk.fd);
        return false;
    }
    ::close(walk.fd);
    walk.fd = parent;
    if (walk.levelStuck) {
        walk.ok = false;
        if (!stuck.Add(walk.stack[walk.depth].dev, walk.stack[walk.depth].ino)) {
            ::close(walk.fd);
            return false;
        }
    }
    walk.levelStuck = false;
    --walk.depth;
    return true;
}

// Removes everything inside the folder `topFd` (which it closes), never following a link
// and never leaving the folder's file system, holding one folder open at a time whatever
// the depth. Uses system calls only: the watcher runs it in a forked process. False when
// something stayed.
bool EmptyFolderFd(int topFd, Level *stack)
{
    struct stat st;
    if (::fstat(topFd, &st) != 0) {
        ::close(topFd);
        return false;
    }
    static thread_local Stuck stuck;
    stuck.count = 0;
    stack[0] = {st.st_dev, st.st_ino};
    Walk walk{topFd, st.st_dev, stack};
    for (;;) {
        const EntryFate fate = ClearFolder(walk, stuck);
        if (fate == EntryFate::GiveUp)
            return false;
        if (fate == EntryFate::Entered)
            continue;
        // This folder holds nothing more that can go.
        if (walk.depth == 0) {
            ::close(walk.fd);
            return walk.ok && !walk.levelStuck;
        }
        if (!ClimbUp(walk, stuck))
            return false;
    }
}

// Removes the folder (or file) `path`; system calls only. False when something stayed.
bool RemovePath(const char *path, Level *stack)
{
    if (::unlink(path) == 0)
        return true;
    if (errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM && errno != EACCES)
        return false;
    if (::rmdir(path) == 0)
        return true;
    const int fd = OpenOwnFolder(AT_FDCWD, path);
    if (fd < 0)
        return errno == ENOENT;
    const bool emptied = EmptyFolderFd(fd, stack);
    return ::rmdir(path) == 0 && emptied;
}

bool RemovePath(const char *path)
{
    std::vector<Level> stack(kMaxDepth);
    return RemovePath(path, stack.data());
}

// ---- What this process made and must not leave behind ----

// Record kinds, as the watcher reads them: a folder about to be made, the same folder once
// made, a file about to be made, and one no longer to remove.
constexpr char kFolderComing = '+';
constexpr char kFolderMade = '!';
constexpr char kFileComing = 'f';
constexpr char kForget = '-';

struct Registry {
    std::mutex lock;
    std::vector<std::pair<char, std::string>> entries; // kind, path
    int watcherFd = -1;                               // the write end of the watcher's pipe
    bool watcherTried = false;
};

Registry &TheRegistry()
{
    static Registry *registry = new Registry; // never destroyed: the stop thread may use it to the end
    return *registry;
}

// The watcher: a process of its own that outlives a Zarvel killed outright (SIGKILL, a
// crash). It is told each path before it is made, as NUL-ended records (kind byte, path
// bytes), so any name at all reaches it whole; when its input ends, which happens only when
// this process has gone, it removes what it was not told to forget. It is forked, never
// exec'd, and runs on system calls alone: the state it needs lives in fixed arrays made
// before the fork.
namespace watcher {
constexpr size_t kArenaSize = 4 << 20;
char gArena[kArenaSize];
Level gStack[kMaxDepth];

bool SamePath(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Marks every earlier record for `path` as gone.
void Forget(size_t end, const char *path)
{
    for (size_t at = 0; at < end;) {
        char *record = gArena + at;
        size_t length = 0;
        while (record[length])
            ++length;
        if (record[0] != kForget && SamePath(record + 1, path))
            record[0] = 'x';
        at += length + 1;
    }
}

// Drops the forgotten records to make room; the new end.
size_t Compact(size_t end)
{
    size_t to = 0;
    for (size_t at = 0; at < end;) {
        size_t length = 0;
        while (gArena[at + length])
            ++length;
        if (gArena[at] != 'x') {
            for (size_t i = 0; i <= length; ++i)
                gArena[to + i] = gArena[at + i];
            to += length + 1;
        }
        at += length + 1;
    }
    return to;
}

[[noreturn]] void Run(int input)
{
    size_t end = 0;     // records end here
    size_t pending = 0; // bytes of an unfinished record after `end`
    for (;;) {
        if (end + pending == kArenaSize) {
            const size_t kept = Compact(end);
            for (size_t i = 0; i < pending; ++i)
                gArena[kept + i] = gArena[end + i];
            end = kept;
            // Nothing to drop and a record longer than what is left: it is thrown away.
            if (end + pending == kArenaSize)
                pending = 0;
        }
        const ssize_t got = ::read(input, gArena + end + pending, kArenaSize - end - pending);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending += size_t(got);
        // Whole records are taken in.
        for (;;) {
            size_t length = 0;
            while (length < pending && gArena[end + length])
                ++length;
            if (length == pending)
                break;
            char *record = gArena + end;
            const size_t size = length + 1;
            if (record[0] == kForget || record[0] == kFolderMade) {
                Forget(end, record + 1);
                if (record[0] == kFolderMade) {
                    end += size;
                    pending -= size;
                    continue;
                }
                // The forget record itself is dropped.
                for (size_t i = size; i < pending; ++i)
                    gArena[end + i - size] = gArena[end + i];
                pending -= size;
                continue;
            }
            end += size;
            pending -= size;
        }
    }
    for (size_t at = 0; at < end;) {
        const char *record = gArena + at;
        size_t length = 0;
        while (record[length])
            ++length;
        at += length + 1;
        if (length < 2)
            continue;
        switch (record[0]) {
        case kFolderMade:
            RemovePath(record + 1, gStack);
            break;
        case kFolderComing:
            // Perhaps never made: only an empty folder of that name can be ours.
            ::rmdir(record + 1);
            break;
        case kFileComing: {
            struct stat st;
            if (::lstat(record + 1, &st) == 0 && !S_ISDIR(st.st_mode))
                ::unlink(record + 1);
            break;
        }
        default:
            break;
        }
    }
    ::_exit(0);
}
} // namespace watcher

// Starts the watcher once; called with the registry locked.
void StartWatcher(Registry &registry)
{
    if (registry.watcherTried)
        return;
    registry.watcherTried = true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (pid == 0) {
        // A session of its own: a terminal's Ctrl+C or hang-up does not end it with Zarvel;
        // it holds nothing of Zarvel's open (a pipe or a file it keeps would outlive Zarvel).
        ::setsid();
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
            ::signal(signal, SIG_IGN);
        ::dup2(fds[0], 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        watcher::Run(0);
    }
    ::close(fds[0]);
    registry.watcherFd = fds[1];
}

// Tells the watcher one record; called with the registry locked.
void TellWatcher(Registry &registry, char kind, const std::string &path)
{
    StartWatcher(registry);
    if (registry.watcherFd < 0 || path.empty())
        return;
    std::string record;
    record.reserve(path.size() + 2);
    record += kind;
    record += path;
    record += '\0';
    const char *data = record.data();
    size_t left = record.size();
    while (left > 0) {
        const ssize_t put = ::write(registry.watcherFd, data, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ::close(registry.watcherFd);
            registry.watcherFd = -1;
            return;
        }
        data += put;
        left -= size_t(put);
    }
}

// Takes `path` off both lists; called with the registry locked.
void Forget(Registry &registry, const std::string &path)
{
    auto &entries = registry.entries;
    const auto before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto &entry) { return entry.second == path; }),
                  entries.end());
    if (entries.size() != before)
        TellWatcher(registry, kForget, path);
}

std::string Native(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Whether a process of the group `group` is still alive (a zombie holds nothing open).
// System calls only: the stop thread uses it while the rest of the program goes on.
bool GroupAlive(pid_t group)
{
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return false;
    alignas(LinuxDirent64) char buffer[8192];
    bool alive = false;
    long got;
    while (!alive && (got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer)) > 0) {
        for (long at = 0; at < got && !alive;) {
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(buffer + at);
            at += entry->d_reclen;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            char path[64] = {};
            size_t n = 0;
            for (const char *p = entry->d_name; *p && n < 40; ++p)
                path[n++] = *p;
            for (const char *p = "/stat"; *p; ++p)
                path[n++] = *p;
            const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            char line[512];
            const ssize_t size = ::read(fd, line, sizeof line - 1);
            ::close(fd);
            if (size <= 0)
                continue;
            line[size] = '\0';
            // "pid (name) state ppid pgrp ...": the name may hold blanks, so count after ')'.
            const char *p = std::strrchr(line, ')');
            if (!p || p[1] != ' ')
                continue;
            const char state = p[2];
            p += 3;
            for (int field = 0; field < 2 && p; ++field) {
                p = std::strchr(p, ' ');
                if (p)
                    ++p;
            }
            if (p && state != 'Z' && state != 'X' && std::strtol(p, nullptr, 10) == group)
                alive = true;
        }
    }
    ::close(proc);
    return alive;
}

// Waits up to `ms` for every group in `groups` to have gone.
bool WaitForGroups(const pid_t *groups, int count, int ms)
{
    for (int waited = 0;; waited += 10) {
        bool alive = false;
        for (int i = 0; i < count && !alive; ++i)
            alive = groups[i] > 0 && GroupAlive(groups[i]);
        if (!alive)
            return true;
        if (waited >= ms)
            return false;
        ::usleep(10 * 1000);
    }
}

void OnStopSignal(int signal)
{
    const int saved = errno;
    // Once: arj takes a second TERM while it removes its temporary archive as the end.
    if (!gStopping.exchange(true)) {
        for (auto &group : gGroups) {
            const pid_t pid = group.load();
            if (pid > 0)
                ::kill(-pid, SIGTERM);
        }
    }
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (gSignalPipe[1] >= 0)
        (void)!::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

// The grace a stopped program gets to tidy up (arj removes its temporary archive) before it
// is killed.
constexpr int kStopGraceMs = 2000;

// Runs on a thread of its own, woken by the handler through the pipe, so that a stop signal
// acts whatever the program is doing: in a long read, a wait, or with no event loop at all.
// The registry stays locked to the end, so nothing new is made or forgotten meanwhile.
[[noreturn]] void StopAllAndExit(int signal)
{
    Registry &registry = TheRegistry();
    registry.lock.lock();
    // The handler has sent each group TERM.
    pid_t groups[kMaxGroups];
    for (int i = 0; i < kMaxGroups; ++i)
        groups[i] = gGroups[i].load();
    if (!WaitForGroups(groups, kMaxGroups, kStopGraceMs)) {
        for (int i = 0; i < kMaxGroups; ++i)
            if (groups[i] > 0)
                ::kill(-groups[i], SIGKILL);
        WaitForGroups(groups, kMaxGroups, 5000);
    }
    // A program started after the table was read is stopped too.
    for (auto &group : gGroups) {
        const pid_t pid = group.exchange(0);
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            WaitForGroups(&pid, 1, 5000);
        }
    }
    // The rest of the program may still be writing into a work folder: a few passes.
    for (int pass = 0; pass < 5; ++pass) {
        bool left = false;
        for (const auto &[kind, path] : registry.entries) {
            struct stat st;
            if (kind == kFileComing && ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                left = ::unlink(path.c_str()) != 0 || left;
            else if (kind != kFileComing)
                left = !RemovePath(path.c_str()) || left;
        }
        if (!left)
            break;
    }
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void *StopThread(void *)
{
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(gSignalPipe[0], &byte, 1);
        if (got == 1)
            StopAllAndExit(byte);
        if (got < 0 && errno != EINTR)
            return nullptr;
    }
}
} // namespace

QString MakePrivateFolder(const QString &parent, const QString &prefix, QString *error)
{
    Registry &registry = TheRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    // The watcher hears of the name before the folder exists: a kill at any moment leaves
    // nothing it does not know of.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string base = Native(parent + prefix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base;
        for (int i = 0; i < 6; ++i)
            path += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        TellWatcher(registry, kFolderComing, path);
        if (::mkdir(path.c_str(), 0700) == 0) {
            registry.entries.emplace_back(kFolderMade, path);
            TellWatcher(registry, kFolderMade, path);
            return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
        }
        const int saved = errno;
        TellWatcher(registry, kForget, path);
        if (saved != EEXIST) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(saved));
            return QString();
        }
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(EEXIST));
    return QString();
}

void ForgetPrivateFolder(const QString &path)
{
    Registry &registry = TheRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    Forget(registry, Native(path));
}

QString WatchNewFile(int folderFd, const QByteArray &name)
{
    char link[40];
    FdPath(folderFd, link);
    char target[PATH_MAX];
    const ssize_t size = ::readlink(link, target, sizeof target - 1);
    if (size <= 0 || target[0] != '/')
        return QString();
    std::string path(target, size_t(size));
    if (path.back() != '/')
        path += '/';
    path.append(name.constData(), size_t(name.size()));
    Registry &registry = TheRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    registry.entries.emplace_back(kFileComing, path);
    TellWatcher(registry, kFileComing, path);
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

void ForgetWatchedFile(const QString &path)
{
    ForgetPrivateFolder(path);
}

WatchedNewFile::WatchedNewFile(int folderFd, const QByteArray &prefix)
{
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_name = prefix + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_watched = WatchNewFile(folderFd, m_name);
        m_fd = ::openat(folderFd, m_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            return;
        const int error = errno;
        ForgetWatchedFile(m_watched);
        m_watched.clear();
        m_name.clear();
        errno = error;
        if (error != EEXIST)
            return;
    }
}

WatchedNewFile::~WatchedNewFile()
{
    if (!m_watched.isEmpty())
        ForgetWatchedFile(m_watched);
}

bool RemoveTree(const QString &path)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    ForgetPrivateFolder(clean);
    if (clean.isEmpty())
        return true;
    const std::string native = Native(clean);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return errno == ENOENT;
    // Only a folder: a link or file standing at the name is not followed, nor removed.
    if (!S_ISDIR(st.st_mode))
        return false;
    return RemovePath(native.c_str());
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
        LimitChild();
    });
}

void LimitChild()
{
    // A limit the user set lower stays.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) == 0) {
        limit.rlim_cur = limit.rlim_cur == RLIM_INFINITY ? kChildAddressSpace : std::min(limit.rlim_cur, kChildAddressSpace);
        limit.rlim_max = limit.rlim_max == RLIM_INFINITY ? kChildAddressSpace : std::min(limit.rlim_max, kChildAddressSpace);
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // A program that dies of its limit leaves no core file in the destination.
    const struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

void RegisterChild(qint64 pid)
{
    for (auto &group : gGroups) {
        pid_t expected = 0;
        if (group.compare_exchange_strong(expected, pid_t(pid)))
            break;
    }
    // Started while a stop signal is being handled: it ends with the rest.
    if (gStopping)
        ::kill(-pid_t(pid), SIGKILL);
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

void InstallStopSignals(bool startWatcher)
{
    if (startWatcher) {
        Registry &registry = TheRegistry();
        const std::lock_guard<std::mutex> guard(registry.lock);
        StartWatcher(registry);
    }
    if (gSignalPipe[0] >= 0)
        return;
    if (::pipe2(gSignalPipe, O_CLOEXEC) != 0)
        return;
    // The handler never waits on a full pipe.
    ::fcntl(gSignalPipe[1], F_SETFL, O_NONBLOCK);
    // The thread takes no stop signal itself: the handler runs on the others.
    sigset_t stops, old;
    sigemptyset(&stops);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stops, signal);
    ::pthread_sigmask(SIG_BLOCK, &stops, &old);
    pthread_t thread;
    const bool started = ::pthread_create(&thread, nullptr, StopThread, nullptr) == 0;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!started)
        return;
    ::pthread_detach(thread);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void WaitWhileStopping()
{
    if (gStopping)
        for (;;)
            ::pause();
}
