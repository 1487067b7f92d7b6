#pragma once
// Small path and system operations used all over the program. On this system the
// separator is "/", there are no short (8.3) names and no drive letters.

#include <QString>
#include <optional>

// Makes sure a directory text ends in the separator. A text that already ends in it
// keeps its trailing blanks; an empty text becomes the separator alone.
void AddBackslash(QString &path);
QString WithBackslash(QString path);

// The text without its trailing blanks.
QString TrimmedRight(const QString &text);

// The text up to its first NUL character.
QString StripAtNull(const QString &text);

// The text after the last separator.
QString FileNamePart(const QString &path);

// No short names here: an existing path is its own short form, a missing one has none.
QString ShortPath(const QString &path);

// An existing path unchanged; no value (the file-not-found case) when it does not exist.
std::optional<QString> LongPath(const QString &path);

// Never the Windows 95 family here.
bool IsWin95Family();

// Opens `path` for reading only when it is a regular file, without waiting on the way (a
// FIFO would wait for a writer for ever; a pipe, a device or a socket has no end to read to).
// Its descriptor, close-on-exec and blocking again; -1 with errno set (ENODEV for what is no
// regular file, EISDIR for a folder).
int OpenRegularFile(const QString &path);

// The extension that chooses a reader or names a job's archive type: the text after the
// last dot of the file name (not of the folders before it), lower case; empty without a dot.
QString ExtensionOf(const QString &fileName);
