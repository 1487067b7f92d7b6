#pragma once
// Files compressed for the Windows expand tool (SZDD, names such as SETUP.EX_): restored
// one by one under their expanded names. A file not in that format is copied unchanged.

#include "jobs/jobhost.h"
#include "listing/entries.h"
#include <QList>
#include <QString>
#include <QStringList>

// What the window (or `zarvel32 --extract-to`) hands the job.
struct ExpandOptions {
    bool listingShown = false;   // an expand-format listing is shown
    QString sourceDir;           // the source folder
    QStringList selectedFiles;   // names selected in the source file list (no listing)
    QString archiveName;         // the compressed file of the listing (the archive-name box)
    QString destination;         // the destination folder
};

struct ExpandOutcome {
    QStringList restored;        // names restored, upper case
    bool stopped = false;        // the user stopped the job or a restore failed
};

ExpandOutcome ExpandJob(const ExpandOptions &options, const JobContext &context);

// The listing of one compressed file: element 0 of kind 9, element 1 named as `path` expands.
Listing ReadExpandedName(const QString &path);
// Restores sourceDir + sourceName into destDir under destName; false when the user
// declined to overwrite or the restore failed.
bool ExpandFile(const QString &sourceDir, const QString &destDir, const QString &sourceName,
                const QString &destName, JobHost &host);
// 0 no such file, 1 it exists and the user answered OK, 2 the user answered Cancel.
int ConfirmOverwrite(const QString &path, JobHost &host);
// True when `path` (one trailing "/" removed) can be opened for reading.
bool FileExists(const QString &path);
// Restores `source` into `target` (SZDD decoded, any other file copied); the error text
// when it failed, else empty. `target` is never left half written.
QString RestoreFile(const QString &source, const QString &target);
