#pragma once
// Files compressed for the Windows expand tool (SZDD): the header keeps the last
// character of the original name, which the compressed file's name replaces by "_"
// (SETUP.EXE becomes SETUP.EX_).

#include <QString>
#include <QtGlobal>

struct ExpandedName {
    bool compressed = false; // the file is in the expand format
    QString path;            // the path with the name's last character restored
    quint64 length = 0;      // the size of the expanded file (when compressed)
};

// The expanded name of `path`. A file that is not in the expand format keeps its name.
ExpandedName ExpandedNameOf(const QString &path);
