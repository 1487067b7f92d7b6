/*
 * Makes the jobs' temporary files and deletes the archiver's work files. It also ends each job by
 * clearing the host's busy state; EndCancelledJob additionally reports a pending cancel and
 * deletes what the job left behind.
 */
#include "jobs/tempfiles.h"
#include "jobs/jobfolder.h"
#include "jobs/jobhost.h"
#include "platform/drives.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>

void MakeTempFile(QString &tempDir, QString &name)
{
    const QString dir = TempDir();
    // Both outputs are cleared first, so every early return leaves them empty.
    tempDir.clear();
    name.clear();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    const QString path = NewTempFileIn(dir);
    if (path.isEmpty())
        return;
    tempDir = dir;
    // The name is the rest of the path after `dir`: "/tmp/" and "/tmp/~CV1A.tmp" give "~CV1A.tmp".
    name = path.mid(dir.size());
}

void DeleteArjWorkFiles(const QString &dir)
{
    // Only a folder of the job's own holds work files of its arj: no folder, nothing to delete.
    if (dir.isEmpty())
        return;
    QDir folder(dir);
    const QStringList files =
        folder.entryList({QStringLiteral("arjtemp.$*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : files)
        folder.remove(file);
}

void EndJob(JobHost &host)
{
    // The default pointer whatever the nesting was.
    host.ClearBusy();
    host.ResetBusyDisplay();
}

void EndCancelledJob(const JobContext &context, const QString &dir, const QString &file)
{
    if (context.cancelRequested) {
        context.host.ShowMessage(ResString(149), StyleInformation + StyleOk, ResString(TitleArchiverMessage));
        if (!file.isEmpty())
            QFile::remove(file);
        DeleteArjWorkFiles(dir);
    }
    // The flag is cleared in every case, so the next job starts without a stale cancel.
    context.cancelRequested = false;
    EndJob(context.host);
}
