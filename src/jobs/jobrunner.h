#pragma once
// The one road by which the jobs run arj over a command file: the job batch "ARJ32.bat"
// in the job's own folder (a /bin/sh script) runs the archiver folder's arj with "@" and
// the command file, and turns arj's exit code into a one-line message in "~ZV1998.TXT"
// beside it; the runner starts the batch, waits for it while the host stays live, and
// reads the message back.
// Nothing of a job lives at a fixed place that another job or process could share.

#include "jobs/jobhost.h"
#include <QString>
#include <QStringList>
#include <functional>

// The archive ladder covers exit codes 8 to 0, the extract ladder 9 to 0.
enum class JobVariant { Archive, Extract };
enum class JobWait { Finished, Cancelled };

extern const QString kJobBatchName;   // "ARJ32.bat"
extern const QString kJobResultName;  // "~ZV1998.TXT"
// The success line of the result file.
extern const QString kNoErrors;       // "No Errors "

// The message of each level of a ladder, highest level first (index 0 is level 8 for the
// archive ladder, 9 for the extract ladder).
QStringList LadderMessages(JobVariant variant);
// The message the ladder writes for arj's exit code `code` (a code above the top level,
// or a signal's 128 + n, gives the top level's message).
QString LadderMessage(JobVariant variant, int code);
// The whole batch for the arj in `arjDir` writing its result into `jobDir` (both ending in "/").
QByteArray JobBatchText(JobVariant variant, const QString &arjDir, const QString &jobDir);

// Writes `jobDir` + "ARJ32.bat" (`jobDir` is the job's own folder, JobFolder) running the
// arj of `arjDir`; false when it cannot be written.
bool WriteJobBatch(JobVariant variant, const QString &arjDir, const QString &jobDir);

// Starts `jobDir`'s batch with "@" + `commandFile` as its one argument, in `workDir`,
// standard input from /dev/null; returns at once. False when the batch could not be started.
bool StartJob(const QString &commandFile, const QString &workDir, const QString &jobDir);

// Called with each line arj prints about a file it handles ("Adding    NAME" ...), as the
// line comes; nullptr for none.
void SetJobOutputHandler(std::function<void(const QString &line)> handler);

// Waits for the started batch to end while the host processes its events and Cancel stays
// live. Cancelled when the context's cancel flag was raised (the runner then stops arj and
// ends the job through EndCancelledJob, which reports the cancel and deletes `commandFile`
// and the work files in `workDir`) or when Cancel stopped the job.
JobWait WaitForJob(const JobContext &context, const QString &commandFile = QString(),
                   const QString &workDir = QString());

// The first line of the last started job's "~ZV1998.TXT" without its line break; empty
// when missing. When arj was stopped for making no progress, a line that says so and names
// the file it was handling.
QString ReadJobResult();
// How long arj may go without printing before it counts as stuck (2 minutes).
void SetJobStallLimit(int ms);
// How the last batch ended: arj's exit code, 128 + n for a signal, -1 when it did not run
// or was stopped.
int JobExitStatus();
// The last lines arj printed in the last run.
QString JobOutputTail();
// A job succeeded only with the line "No Errors " and exit status 0.
bool JobSucceeded(const QString &resultLine);

// Deletes the last started job's "ARJ32.bat" and "~ZV1998.TXT".
void RemoveJobFiles();

// True while a batch started by the runner is running.
bool JobRunning();
// Ends every process of the running job (the batch and its arj): terminate, then kill
// after a short grace. The waiting job then returns Cancelled. Nothing when no job runs.
void CancelJob();
