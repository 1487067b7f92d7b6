#pragma once
// The destination of an extraction or archive job: checked, and created level by level
// when missing.

#include "jobs/jobhost.h"

#include <QString>

// How the check ended; Continue tells the three apart.
enum class DestinationResult { Accepted, DriveNotReady, Failed };

// Checks `path` (it gains a trailing "/" and is made absolute) and creates its missing
// folders; on success `path` is the destination the job goes to. On failure `host` tells
// the user (drive not ready: texts 401 and 402; otherwise text 131) and the busy display
// is reset.
DestinationResult CheckDestination(QString &path, JobHost &host);

// True when `path` (trimmed, made absolute, ending in "/") exists as a folder or was
// created. `driveNotReady` is set when the volume holding it does not answer (nothing is
// created then). A relative path stands below `base` (the current directory when empty).
bool IsValidPath(QString &path, JobHost &host, const QString &base = QString(), bool *driveNotReady = nullptr);

// Creates every missing level of `path`, asking `host` Abort/Retry/Ignore (text 132) while
// a level cannot be made. False when the user gave up.
bool EnsureFolderPath(const QString &path, JobHost &host);

// Creates the missing levels of `path` once; true when every level exists afterwards.
bool CreateFolderLevels(const QString &path);
