#include "listing/archivefile.h"
#include "platform/pathutils.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// The files mapped at this moment, as the SIGBUS handler finds them: a slot is claimed
// (used), then given its range; the handler reads only atomics.
struct MappedRegion {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> changed{false};
};
constexpr int kRegions = 256;
MappedRegion g_regions[kRegions];
std::uintptr_t g_pageSize = 4096;
thread_local bool t_fileChanged = false;

// A read of a mapped page past the end of a file that shrank: the page becomes one of
// zeros (the read is then done again and goes on) and the file is marked. A fault
// anywhere else is the program's own and ends it as the signal does.
void OnBusError(int, siginfo_t *info, void *)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappedRegion &region : g_regions) {
        const std::uintptr_t start = region.start.load();
        if (start == 0 || at < start || at >= region.end.load())
            continue;
        void *page = reinterpret_cast<void *>(at & ~(g_pageSize - 1));
        if (::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            region.changed.store(true);
            return;
        }
        break;
    }
    ::signal(SIGBUS, SIG_DFL);
}

void CatchBusErrors()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const long page = sysconf(_SC_PAGESIZE);
        g_pageSize = page > 0 ? std::uintptr_t(page) : 4096;
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, nullptr);
    });
}

int RegisterRegion(const uchar *data, qint64 size)
{
    CatchBusErrors();
    for (int i = 0; i < kRegions; ++i) {
        bool unused = false;
        if (!g_regions[i].used.compare_exchange_strong(unused, true))
            continue;
        g_regions[i].changed.store(false);
        g_regions[i].end.store(reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size));
        g_regions[i].start.store(reinterpret_cast<std::uintptr_t>(data));
        return i;
    }
    return -1; // more files mapped at once than slots: this one reads unguarded
}

void ForgetRegion(int index)
{
    g_regions[index].start.store(0);
    g_regions[index].end.store(0);
    g_regions[index].used.store(false);
}
} // namespace

QString FileChangedMessage()
{
    return QStringLiteral("The file changed while it was read (another program cut it short or rewrote it): "
                          "what was read of it cannot be trusted. Read it again once it is left alone.");
}

bool TakeFileChangedMark()
{
    const bool changed = t_fileChanged;
    t_fileChanged = false;
    return changed;
}

ListingError ListingError::Truncated(qint64 offset, qint64 length, qint64 fileSize)
{
    return ListingError(
        QStringLiteral("The archive is damaged or cut short: %1 bytes at offset %2 lie past "
                       "the end of the file (%3 bytes). The entries before that are listed.")
            .arg(length)
            .arg(offset)
            .arg(fileSize),
        offset);
}

ArchiveFile::ArchiveFile(const QString &path) : m_file(path)
{
    // Opened without waiting (a FIFO would wait for a writer for ever) and taken only when
    // it is a plain file: a pipe, a device or a socket has no end to read to.
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        const QString reason = errno == EISDIR   ? QStringLiteral("it is a folder")
                               : errno == ENODEV ? QStringLiteral("it is not a regular file (a pipe, a device or a socket)")
                                                 : QString::fromLocal8Bit(std::strerror(errno));
        throw ListingError(QStringLiteral("Could not open \"%1\": %2").arg(path, reason));
    }
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ListingError(QStringLiteral("Could not open \"%1\": %2").arg(path, m_file.errorString()));
    }
    m_size = m_file.size();
    if (m_size == 0)
        return;
    m_data = m_file.map(0, m_size);
    if (m_data)
        m_region = RegisterRegion(m_data, m_size);
    if (!m_data) {
        // Not mappable (some network file systems): read it instead.
        m_copy = m_file.readAll();
        m_size = m_copy.size();
        m_data = reinterpret_cast<const uchar *>(m_copy.constData());
    }
}

ArchiveFile::ArchiveFile(QByteArray bytes)
    : m_copy(std::move(bytes)), m_data(reinterpret_cast<const uchar *>(m_copy.constData())), m_size(m_copy.size())
{
}

ArchiveFile::ArchiveFile(const uchar *data, qint64 size) : m_data(data), m_size(data ? size : 0) {}

ArchiveFile::~ArchiveFile()
{
    if (m_region < 0)
        return;
    if (Changed())
        t_fileChanged = true;
    // Forgotten before the file unmaps it (QFile does, after this body).
    ForgetRegion(m_region);
}

bool ArchiveFile::Changed() const
{
    return m_region >= 0 && g_regions[m_region].changed.load();
}

QByteArray ArchiveFile::zeroTerminated(qint64 offset, qint64 limit) const
{
    need(offset, 0);
    const qint64 end = qMin(m_size, offset + qMax<qint64>(0, limit));
    qint64 p = offset;
    while (p < end && m_data[p] != 0)
        ++p;
    return QByteArray(reinterpret_cast<const char *>(m_data + offset), int(p - offset));
}

void ArchiveFile::Release(qint64 offset)
{
    constexpr qint64 kStep = 8 << 20;
    if (Changed())
        throw ListingError(FileChangedMessage(), offset);
    // Only a mapping of the file's own is given back; bytes in memory or another's stay.
    if (!m_copy.isEmpty() || !m_data || !m_file.isOpen() || offset - m_released < kStep)
        return;
    static const qint64 page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    const qint64 end = qMin(offset, m_size) / page * page;
    if (end <= m_released)
        return;
    // The mapping is read-only and backed by the file: dropped pages read in again unchanged.
    madvise(const_cast<uchar *>(m_data) + m_released, size_t(end - m_released), MADV_DONTNEED);
    m_released = end;
}
