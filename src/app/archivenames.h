#pragma once
// How the archive name is taken apart and put together. An archive's extension is the
// text after the last dot of its file name, so names such as my.photos.zip keep their
// inner dots.

#include "platform/pathutils.h"

#include <QString>

// Position of the dot that starts the extension, -1 when the name has none. Dots in
// folder names before the file name do not count.
inline int ExtensionDot(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > name.lastIndexOf(QLatin1Char('/')) ? dot : -1;
}

// The name without its extension (the whole name when it has none).
inline QString NameBeforeExtension(const QString &name)
{
    const int dot = ExtensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

// The name of the last folder of a directory path; empty for a root, which has none.
inline QString LastFolderNameOf(const QString &directory)
{
    const QString path = WithBackslash(directory);
    const int last = path.size() - 1;
    if (last < 1)
        return QString();
    const int before = path.lastIndexOf(QLatin1Char('/'), last - 1);
    return before < 0 ? QString() : path.mid(before + 1, last - before - 1);
}
