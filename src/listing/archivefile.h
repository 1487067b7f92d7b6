#pragma once
// An archive's bytes, mapped once, with reads that are checked against the file's size.
// Every read past the end throws ListingError::Truncated, so a reader never reads beyond
// the file whatever lengths and offsets its headers claim.
//
// A mapped file that another program cuts short while it is read would end the program
// (the system signals a read of a page past the file's new end, SIGBUS). The program
// catches that signal for the pages it mapped itself: such a page is replaced by one of
// zeros, the reader goes on, and the file is marked as changed; the reader's caller reports
// it (FileChangedMessage) instead of whatever the zeros looked like.

#include "listing/listingerror.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class ArchiveFile {
public:
    // Throws ListingError when the file cannot be opened.
    explicit ArchiveFile(const QString &path);
    // An archive held in memory (one unpacked from inside another).
    explicit ArchiveFile(QByteArray bytes);
    // A view of `size` bytes at `data`, which outlive it: an archive stored inside another.
    ArchiveFile(const uchar *data, qint64 size);
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    qint64 size() const { return m_size; }
    const uchar *data() const { return m_data; }

    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }
    void need(qint64 offset, qint64 length) const
    {
        if (!has(offset, length))
            throw ListingError::Truncated(offset, length, m_size);
    }

    quint8 u8(qint64 offset) const
    {
        need(offset, 1);
        return m_data[offset];
    }
    quint16 u16le(qint64 offset) const
    {
        need(offset, 2);
        return quint16(m_data[offset] | (m_data[offset + 1] << 8));
    }
    quint32 u32le(qint64 offset) const
    {
        need(offset, 4);
        return quint32(m_data[offset]) | (quint32(m_data[offset + 1]) << 8)
               | (quint32(m_data[offset + 2]) << 16) | (quint32(m_data[offset + 3]) << 24);
    }
    quint64 u64le(qint64 offset) const
    {
        need(offset, 8);
        return quint64(u32le(offset)) | (quint64(u32le(offset + 4)) << 32);
    }
    quint16 u16be(qint64 offset) const
    {
        need(offset, 2);
        return quint16((m_data[offset] << 8) | m_data[offset + 1]);
    }
    quint32 u32be(qint64 offset) const
    {
        need(offset, 4);
        return (quint32(m_data[offset]) << 24) | (quint32(m_data[offset + 1]) << 16)
               | (quint32(m_data[offset + 2]) << 8) | quint32(m_data[offset + 3]);
    }
    // A copy of `length` bytes at `offset`.
    QByteArray bytes(qint64 offset, qint64 length) const
    {
        need(offset, length);
        return QByteArray(reinterpret_cast<const char *>(m_data + offset), int(length));
    }
    // The bytes from `offset` up to the next NUL (or `limit` bytes, or the end of the file).
    QByteArray zeroTerminated(qint64 offset, qint64 limit) const;

    // Whether the file was cut short under the mapping since it was opened.
    bool Changed() const;

    // The reader is done with the bytes before `offset`: the pages that hold them leave the
    // program's memory (a later read brings them back), so that walking a large archive
    // costs memory by its entries, not by its bytes. Acts once a few megabytes are passed.
    // Throws ListingError (FileChangedMessage) when the file changed under the reader.
    void Release(qint64 offset);

private:
    QFile m_file;
    QByteArray m_copy; // holds the bytes when the file cannot be mapped
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_released = 0; // pages below this offset were released
    int m_region = -1;     // the mapping's place among those the signal handler knows
};

// What is said of a file that changed while it was read.
QString FileChangedMessage();
// Whether a file mapped by this thread changed under its reader since the last call (the
// mark is left when its ArchiveFile ends); clears the mark.
bool TakeFileChangedMark();
