#pragma once
// The job behind "Archive Files": files of the source folder into an ARJ archive in the
// destination, through the command file and the job runner, one run per 1,000 selected
// names, then the result and the completion summary.

#include "jobs/diskplan.h"

#include <QString>
#include <QStringList>

// What the window (or a headless command) hands the job.
struct ArchiveJobRequest {
    QString sourcePath;            // the source folder
    bool byExtension = false;      // "sel Extension": the pattern route
    QString sourcePattern;         // masks separated by ";", empty for every file
    QStringList listEntries;       // the source file list, in order (selected-files route)
    QList<int> selectedRows;       // its selected entries, ascending
    QString sourceSpecText;        // the source file box
    QString archiveName;           // file name with extension
    QString archiveExt;            // ".arj" or ".exe"
    bool recurse = false;          // "Recurse Subs"
    bool includePath = false;      // "Include Path"
    bool includeDir = false;       // "Include Dir"
    bool multiVolume = false;      // "Multi Volum"
    VolumeChoice volume = VolumeChoice::None;
    int customValue = 0;           // the custom size in tens of kilobytes
    bool selfExtracting = false;   // "SelfExt Arch."
};

enum class ArchiveJobResult { Done, Failed, Stopped, Cancelled };

// Runs the job into Session().DestPath (already checked). Every outcome removes the
// command file; every stop before the finish ends through EndJob.
ArchiveJobResult RunArchiveJob(const ArchiveJobRequest &request);

// The completion text the summary showed last (kept between jobs).
QString LastCompletionText();
