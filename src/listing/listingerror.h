#pragma once
// Thrown by a reader that meets something it cannot go on with (a header that reaches
// past the end of the file, a chain that loops). ListArchive catches it, keeps the rows
// read so far and shows the text.

#include <QString>
#include <QtGlobal>

class ListingError {
public:
    explicit ListingError(QString text) : m_text(std::move(text)) {}
    const QString &text() const { return m_text; }

    // The usual case: a read at `offset` of `length` bytes would pass the end of the file.
    static ListingError Truncated(qint64 offset, qint64 length, qint64 fileSize);

private:
    QString m_text;
};
