#pragma once
// Temporary files of the jobs and the common end of every job.

#include "jobs/jobhost.h"

#include <QString>

// Creates a new, empty file "~CV" + hexadecimal digits + ".tmp" in the system's temporary
// directory, exclusively and readable by its owner only (command files may hold a
// password). Afterwards `tempDir` is that directory with its trailing "/" and `name` the
// file's name; `tempDir` is empty when no file could be made.
void MakeTempFile(QString &tempDir, QString &name);

// Deletes the archiver's work files "ArjTemp.$*" (any case) in `dir` (the current
// directory when empty).
void DeleteArjWorkFiles(const QString &dir);

// The end of every job: the busy display is reset and the pointer is the default again,
// whatever the nesting was.
void EndJob(JobHost &host);

// The end of a job the user cancelled: while the context's cancel flag is set the cancel
// is reported (text 149) and the job's `file` and the archiver's work files in `dir` are
// deleted; the flag is cleared; then EndJob.
void EndCancelledJob(const JobContext &context, const QString &dir, const QString &file);
