#pragma once
// "Self Ext": an existing ARJ archive becomes a self-extracting program beside it
// (BACKUP.arj gives BACKUP.exe; the archive stays as it is).

#include "jobs/jobhost.h"
#include <QString>

enum class SelfExtResult { Done, NotArj, Failed, Cancelled };

// The target of `archiveName`: the name less its last three characters, then "exe".
QString SelfExtTarget(const QString &archiveName);

// Converts `archiveName` in `sourceDir` with arj (not through the batch): the archive is
// copied to the target and arj turns the copy into a self-extractor. Success only when arj
// ended with status 0 and the target has a length; otherwise the half-made target is
// removed and the user told. Cancel stops arj.
SelfExtResult ConvertToSelfExtracting(const QString &sourceDir, const QString &archiveName, const JobContext &context);
