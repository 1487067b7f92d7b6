#pragma once
// The extraction job: the selected rows or the whole archive, from ARJ archives through
// the job runner and arj, from ZIP archives through pkunzip. Both roads unpack into the
// work folder "~zvtem" inside the destination and then place the files (entrypaths.h).

#include "jobs/jobhost.h"
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct Listing;

// What the window (or `zarvel32 --extract-to`) hands the job.
struct ExtractOptions {
    QString archivePath;      // the archive's full path
    bool wholeArchive = false; // "Extract Archive"; else the rows below ("Extract Files")
    QList<int> rows;          // selected rows of the listing, row k being entry k + 1
    int rowCount = 0;         // rows in the listing
    bool recurse = false;     // "Recurse Subs"
    bool includePath = false; // "Include Path"
    bool includeDir = false;  // "Include Dir"
    bool multiple = false;    // "multiple" volumes
    bool convertCrLf = false; // TAR: "Con <cr> to <cr><lf>"
    QString destination;      // the checked destination, ending in "/"
    QByteArray password;      // empty: none; the bytes as given
    // The listing the rows belong to (none: an empty one). Its road (ARJ, ZIP or the
    // program's own unpacking) is the job's unless a whole archive is read again.
    std::shared_ptr<const Listing> listing;
    // The listing was made of this archive just now (`zarvel32 --extract-to`): a whole-archive
    // job goes by it instead of reading the archive again. `listedClean`: that listing met
    // no damage, so no rows means an archive of empty members.
    bool listedNow = false;
    bool listedClean = false;
};

struct ExtractOutcome {
    bool started = false;     // the job ran an archiver
    bool cancelled = false;
    bool success = false;     // the outcome message was text 144
    int expected = -1;        // files the job was to write (-1 when unknown)
    int written = 0;          // files placed in the destination
    QString message;          // the outcome message shown
};

// Runs the job with the entry table of the options' listing; for a whole archive the
// archive is read again so that every entry's path can be checked first.
ExtractOutcome ExtractJob(const ExtractOptions &options, const JobContext &context);

// The cancel test the in-program unpacking asks between blocks: it lets the window handle
// its events every 50 ms and is true once the user cancelled.
std::function<bool()> CancelCheckWhileUnpacking(const JobContext &context);

// The road "Extract Archive" takes by the extension after the last dot of the name; the
// other kinds Zarvel lists are unpacked in the program (extract/unpack.h).
enum class ExtractRoad { Arj, Zip, None };
ExtractRoad RoadOfArchiveName(const QString &fileName);

// The command part of the extract command file's first line.
QString ExtractCommandPart(bool allEntries, bool recurse, bool includePath, bool includeDir, bool multiple,
                           bool removable, const QString &tempDir);

// The extract command file: the command part and "-@" on the first line, then one word a
// line: the archive, the entry numbers (none: every entry), the query switch, the password.
QByteArray ExtractCommandFile(const QString &commandPart, const QString &archive, const QList<int> &numbers,
                              bool removable, const QByteArray &password);

// The most entry numbers one run of arj takes.
constexpr int kNumbersPerRun = 1000;

// The 8.3 form of a name as old unzip programs wrote it.
QString ShortForm83(const QString &name);

// Runs pkunzip with `arguments` (ArjDir + "pkunzip"), waiting while events turn; the exit
// code, or -1 when it could not run or was cancelled (*cancelled set).
// While it runs, `onFile` gets each file unzip writes below `watched` (relative to it), as
// unzip opens it.
int RunPkunzip(const JobContext &context, const QStringList &arguments, bool *cancelled = nullptr, const QString &watched = QString(),
               const std::function<void(const QString &file)> &onFile = nullptr);
// Whether pkunzip runs for a job now, and stopping it (the Cancel button).
bool PkunzipRunning();
void CancelPkunzip();
