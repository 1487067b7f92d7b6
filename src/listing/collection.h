#pragma once
// The files of a collection named on the command line: each path that is a file stands for
// itself; a folder stands for every file below it, folders and files in name order.

#include <QString>
#include <QStringList>
#include <QVector>

struct CollectionFile {
    QString path;
    bool named = false; // given on the command line itself, not found in a folder
};

// The files of `paths` in their order. A path that does not exist, or a folder that cannot
// be read, is told on standard error (and makes `complete` false); the walk goes on.
// Links to folders are not followed (they could lead round in a circle); links to files are
// taken. Pipes, devices and sockets found in folders are passed over.
QVector<CollectionFile> CollectionFiles(const QStringList &paths, bool &complete);
