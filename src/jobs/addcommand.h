#pragma once
// zarvel32 --add-to: the archive job without a window, for scripts.

#include <QString>
#include <QStringList>

// What the command line asks of the job (src/commandline.cpp reads it).
struct AddCommandOptions {
    QString archive;        // ARCHIVE.arj, or ARCHIVE.exe when self-extracting
    QStringList paths;      // one folder (all its files), or files of one folder
    bool recurse = false;
    bool includePath = false;
    bool includeDir = false;
    int volumeSizeKb = 0;   // volumes of this many kilobytes (a multiple of 10); 0: one archive
    bool selfExtracting = false;
    QByteArray password;    // empty: none; the bytes as read
};

// Returns the exit status: 0 only when arj ended with "No Errors ", 1 when the job failed
// or stopped, 2 for a usage error.
int RunAddCommand(const AddCommandOptions &options);
