#pragma once
// `zarvel32 --extract-to DIR ARCHIVE [ENTRY...] [--include-path] [--password-stdin]`:
// the extraction job without a window. Entries are named by their full stored names
// (none: the whole archive); messages go to standard error.

#include <QString>
#include <QStringList>

// What the command line asks of the job (src/commandline.cpp reads it).
struct ExtractCommandOptions {
    QString destination;  // DIR, created when missing
    QString archive;
    QStringList entries;  // full stored names; none: every entry
    bool includePath = false;
    QByteArray password;  // empty: none; the bytes as read
};

// Returns 0 only when every named entry (every entry) was written, 1 when not, 2 for a
// usage error.
int RunExtractCommand(const ExtractCommandOptions &options);
