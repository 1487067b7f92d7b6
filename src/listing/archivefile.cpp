#include "listing/archivefile.h"
#include "platform/pathutils.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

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

ArchiveFile::~ArchiveFile() = default;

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
