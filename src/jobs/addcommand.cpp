/*
 * Turns the command-line options into an ArchiveJobRequest and runs that job with no window,
 * mapping each outcome to an exit status. Checks run in order: arguments, the headless arj folder,
 * the archive name's suffix, the paths, then the destination. A lone folder is archived whole;
 * otherwise the named files of one shared folder become the selected rows, and the folder's other
 * files are added after them unselected. The job then runs against a console host.
 */
#include "jobs/addcommand.h"
#include "jobs/destination.h"
#include "jobs/archivejob.h"
#include "jobs/archiverfolder.h"
#include "jobs/jobhost.h"
#include "platform/pathutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <cstdio>

namespace {
// Prints the problem and the usage text to stderr, then returns 2, the usage-error status callers
// pass straight back.
int Usage(const char *problem)
{
    std::fprintf(stderr, "zarvel32: %s\nusage: zarvel32 --add-to ARCHIVE.arj [--recurse] "
                         "[--include-path | --include-dir] [--volume-size KB]\n"
                         "                [--self-extracting] [--password-stdin] PATH...\n"
                         "PATH is one folder (all its files) or files of one folder.\n",
                 problem);
    return 2;
}
} // namespace

int RunAddCommand(const AddCommandOptions &options)
{
    ArchiveJobRequest request;
    request.recurse = options.recurse;
    request.includePath = options.includePath;
    request.includeDir = options.includeDir;
    request.selfExtracting = options.selfExtracting;
    if (options.volumeSizeKb > 0) {
        request.multiVolume = true;
        request.volume = VolumeChoice::Custom;
        // The size is divided by 10 and any remainder dropped: 1440 gives 144, and 1445 gives 144
        // too.
        request.customValue = options.volumeSizeKb / 10;
    }
    const QString &archive = options.archive;
    const QStringList &paths = options.paths;
    if (archive.isEmpty() || paths.isEmpty())
        return Usage("an archive and at least one path are needed");

    const QString arjDir = PrepareHeadlessArchiverFolder();
    // An unusable archiver folder is a failure of the job, not of the usage, so it exits with 1.
    if (const QString problem = ArchiverFolderProblem(arjDir, QStringLiteral("arj")); !problem.isEmpty()) {
        std::fprintf(stderr, "zarvel32: %s\n", qPrintable(problem));
        return 1;
    }
    request.password = options.password;

    const QFileInfo archiveInfo(archive);
    request.archiveName = archiveInfo.fileName();
    request.archiveExt = request.selfExtracting ? QStringLiteral(".exe") : QStringLiteral(".arj");
    // The suffix must be the one that selfExtracting chose, and endsWith is case-sensitive: with
    // ".arj" expected, "BACKUP.ARJ" is refused with status 2.
    if (!request.archiveName.endsWith(request.archiveExt)) {
        std::fprintf(stderr, "zarvel32: the archive's name must end in %s\n", qPrintable(request.archiveExt));
        return 2;
    }

    // One folder: all of it. Files: the selected files of their one folder.
    const QFileInfo first(paths.first());
    if (paths.size() == 1 && first.isDir()) {
        request.sourcePath = first.absoluteFilePath();
        request.byExtension = true;
    } else {
        // A single path that names a file rather than a folder also lands here.
        request.sourcePath = first.absolutePath();
        for (const QString &path : std::as_const(paths)) {
            const QFileInfo info(path);
            if (!info.isFile()) {
                std::fprintf(stderr, "zarvel32: not a file: %s\n", qPrintable(path));
                return 1;
            }
            if (info.absolutePath() != request.sourcePath)
                return Usage("the files must lie in one folder");
            // Each named file's row is its index in listEntries, so the selected rows are 0 to n-1
            // in the order given.
            request.selectedRows.append(request.listEntries.size());
            request.listEntries.append(info.fileName());
        }
        // The rest of the folder's files count as listed but not selected, so a full
        // selection still takes the pattern route as the window does.
        if (request.selectedRows.size() == 0)
            return Usage("no files");
        const QSet<QString> named(request.listEntries.cbegin(), request.listEntries.cend());
        // Hidden files are included but folders are not, and only names not given on the command
        // line are appended.
        const QStringList folderFiles = QDir(request.sourcePath).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : folderFiles) {
            if (!named.contains(name))
                request.listEntries.append(name);
        }
    }

    ConsoleJobHost host;
    bool cancelRequested = false;
    // Nothing in this command sets cancelRequested, so it stays false for the whole job.
    const JobContext context{host, arjDir, QString(), cancelRequested};
    QString dest = archiveInfo.absolutePath();
    if (CheckDestination(dest, host) != DestinationResult::Accepted)
        return 1;
    request.destination = dest;
    // Only Done gives 0; any other result gives 1.
    return RunArchiveJob(request, context).result == ArchiveJobResult::Done ? 0 : 1;
}
