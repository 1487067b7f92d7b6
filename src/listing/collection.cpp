#include "listing/collection.h"
#include "listing/findcommand.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {
void Report(const QString &path, const char *what, int error)
{
    std::fprintf(stderr, "%s: %s: %s\n", HitField(QFile::encodeName(path)).constData(), what, std::strerror(error));
}

// Adds the files below `folder`: its own files and folders in name order, each folder's
// files where it stands in that order.
void AddFolder(const QString &folder, QVector<CollectionFile> &files, bool &complete)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        Report(folder, "this folder cannot be read", errno);
        complete = false;
        return;
    }
    QList<QByteArray> names;
    errno = 0;
    while (const dirent *item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names << QByteArray(item->d_name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        Report(folder, "this folder cannot be read to its end", readError);
        complete = false;
    }
    // Byte order of the names: the same on every machine, whatever its locale.
    std::sort(names.begin(), names.end());
    const QByteArray prefix = encoded.endsWith('/') ? encoded : encoded + '/';
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray full = prefix + name;
        struct stat st {};
        if (::lstat(full.constData(), &st) != 0)
            continue; // gone since the folder was read
        if (S_ISLNK(st.st_mode) && (::stat(full.constData(), &st) != 0 || S_ISDIR(st.st_mode)))
            continue;
        if (S_ISDIR(st.st_mode))
            AddFolder(QFile::decodeName(full), files, complete);
        else if (S_ISREG(st.st_mode))
            files.append({QFile::decodeName(full), false});
    }
}
} // namespace

QVector<CollectionFile> CollectionFiles(const QStringList &paths, bool &complete)
{
    complete = true;
    QVector<CollectionFile> files;
    for (const QString &path : paths) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            Report(path, "cannot be found", errno);
            complete = false;
        } else if (S_ISDIR(st.st_mode)) {
            AddFolder(path, files, complete);
        } else {
            // Named on the command line: the listing says what it is, whatever it is.
            files.append({path, true});
        }
    }
    return files;
}
