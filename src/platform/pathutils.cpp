/*
 * Text helpers for paths that use "/" as the separator, plus opening a file for reading only when
 * it is a regular file. AddBackslash builds on TrimmedRight, and WithBackslash works on a copy
 * through AddBackslash. ExtensionOf builds on FileNamePart. ShortPath and LongPath only check that
 * the path exists and hand it back unchanged.
 */
#include "platform/pathutils.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QChar kSeparator = QLatin1Char('/');
} // namespace

QString TrimmedRight(const QString &text)
{
    qsizetype n = text.size();
    // Only blanks are removed, so tabs and other whitespace stay. "a/b  " gives "a/b".
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

void AddBackslash(QString &path)
{
    const QString trimmed = TrimmedRight(path);
    // Example: "dir  " becomes "dir/", while "dir/  " ends in the separator once trimmed and so
    // keeps its blanks unchanged.
    if (!trimmed.endsWith(kSeparator))
        path = trimmed + kSeparator;
}

QString WithBackslash(QString path)
{
    AddBackslash(path);
    return path;
}

QString StripAtNull(const QString &text)
{
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString FileNamePart(const QString &path)
{
    // With no separator, lastIndexOf gives -1 and the whole text comes back; "a/b/" gives an empty
    // text.
    return path.mid(path.lastIndexOf(kSeparator) + 1);
}

QString ShortPath(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

std::optional<QString> LongPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

bool IsWin95Family()
{
    return false;
}

QString ExtensionOf(const QString &fileName)
{
    const QString name = FileNamePart(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Example: "x.tar/Notes.TXT" gives "txt", because only the name after the last separator is
    // searched; ".profile" gives "profile".
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

int OpenRegularFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st was zero-filled, so a failed fstat also ends in ENODEV. The code is chosen before
        // close, which may itself change errno.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
