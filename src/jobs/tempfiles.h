#pragma once
// Temporary files of the jobs and the common end of every job.

#include <QString>

// Creates a new, empty file "~CV" + hexadecimal digits + ".tmp" in the system's temporary
// directory, exclusively and readable by its owner only (command files may hold a
// password). Afterwards `tempDir` is that directory with its trailing "/" and `name` the
// file's name; `tempDir` is empty when no file could be made.
void MakeTempFile(QString &tempDir, QString &name);

// Deletes the archiver's work files "ArjTemp.$*" (any case) in `dir` (the current
// directory when empty).
void DeleteArjWorkFiles(const QString &dir);

// Ends a job. When `flag` is set the cancel is reported (text 149) and the job's `file`
// and the work files in `dir` are deleted; `flag` is cleared; the busy display is reset.
// Returns 0.
int EndJob(bool &flag, const QString &dir, const QString &file);
