#pragma once
// What the two StuffIt readers (the classic format and StuffIt 5) share: a file's two
// rows, data fork first, and the names of the compression methods.

#include "listing/entries.h"

#include <QByteArray>
#include <QString>

class EntryReport;

struct StuffItFile {
    QByteArray storedName; // folders and name, "/"-separated, in Mac Roman
    QString folderPath;    // the folder column's text before "data" or "resource"
    quint64 dataPacked = 0;
    quint64 dataLength = 0;
    quint64 resourcePacked = 0;
    quint64 resourceLength = 0;
    int dataMethod = 0;
    int resourceMethod = 0;
    bool dataEncrypted = false;
    bool resourceEncrypted = false;
};

// The method column of a fork.
QString StuffItMethodText(int method, bool encrypted);

// Two rows, data fork first; the file counts once.
void ReportStuffItFile(const StuffItFile &file, EntryReport &report);

// The column text of a folder name (a directory part in it dropped, shaped to the DOS set).
QString StuffItFolderText(const QByteArray &name);
