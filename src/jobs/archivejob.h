#pragma once
// The job behind "Archive Files": files of the source folder into an ARJ archive in the
// destination, through the command file and the job runner, one run per 1,000 selected
// names, then the result and the completion summary.

#include "jobs/diskplan.h"
#include "jobs/jobhost.h"

#include <QString>
#include <QStringList>
#include <optional>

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
    bool sfxPresent = true;        // the archiver makes self-extracting archives (volumes "ARCHIVE.e01" ...)
    QString destination;           // the checked destination folder (CheckDestination)
    QByteArray password;           // empty for none; the bytes as given
    bool existsProceed = false;    // the last archive-exists decision, which a closed question keeps
    QString previousCompletion;    // the last completion summary, shown again when the archive has no length
};

enum class ArchiveJobResult { Done, Failed, Stopped, Cancelled };

// What the job leaves for whoever started it.
struct ArchiveJobOutcome {
    ArchiveJobResult result = ArchiveJobResult::Stopped;
    bool existsProceed = false;    // the archive-exists decision, to be kept for the next job
    QString archiveBase;           // the archive's name before its first "."
    QString volumeSwitch;          // the volume switch the job gave arj
    // " NAME NAME ... " of the selected-files route as arj got them; set when the job changed
    // them (cleared by Re-Name or by the runs), else left unset.
    std::optional<QString> selectedNames;
    QString completionText;        // the completion summary shown (a finished job)
};

// Runs the job into request.destination. Every outcome removes the command file; every
// stop before the finish ends through EndJob.
ArchiveJobOutcome RunArchiveJob(const ArchiveJobRequest &request, const JobContext &context);
