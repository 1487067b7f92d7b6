#pragma once
// Thrown by a reader that meets something it cannot go on with (a header that reaches
// past the end of the file, a chain that loops). ListArchive catches it, keeps the rows
// read so far and reports the text to its sink.

#include <QString>
#include <QtGlobal>

class ListingError {
public:
    explicit ListingError(QString text, qint64 offset = -1)
        : m_text(std::move(text)), m_offset(offset)
    {
    }
    const QString &text() const { return m_text; }
    // Where the damage lies in the file, -1 when the reader does not say.
    qint64 offset() const { return m_offset; }

    // The usual case: a read at `offset` of `length` bytes would pass the end of the file.
    static ListingError Truncated(qint64 offset, qint64 length, qint64 fileSize);

private:
    QString m_text;
    qint64 m_offset = -1;
};

// Thrown where a reading hears its control's request to stop (ListingControl::stop). It is
// no ListingError, so that no reader takes it for damage and tries another way.
struct ListingStopped {};
