#include "extract/extractjob.h"

#include "extract/entrypaths.h"
#include "jobs/archivecommand.h"
#include "jobs/archiverfolder.h"
#include "jobs/tempfiles.h"
#include "extract/unpack.h"
#include "extract/workwriter.h"
#include "extract/writtencheck.h"
#include "jobs/jobhost.h"
#include "jobs/jobfolder.h"
#include "jobs/jobrunner.h"
#include "jobs/listingwait.h"
#include "listing/entries.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// arj crashes on a path of 512 bytes or more, and cuts a longer stored name.
constexpr int kArjPathLimit = 511;
// The longest name one level of a Linux path may have.
constexpr int kNameLimit = 255;
// The grace a stopped pkunzip gets before it is killed.
constexpr int kStopGraceMs = 2000;
// unzip matches every name it is given against every entry of the archive: past this many
// names the program picks them itself in one pass (RunUnpackRoad).
constexpr int kZipNamesByName = 400;

// A listing without a screen: the job reads the archive again to check every stored path.
// Nothing of it is shown.
class QuietSink : public ListingSink {
public:
    bool UsesRowFields() const override { return false; }
    void NotThisFormat(NotFormat) override { troubled = true; }
    void Damaged(const QString &, qint64) override { troubled = true; }
    bool troubled = false;
};

// One entry the job is to take: its number (row + 1) and full stored name.
struct Chosen {
    int number = 0;
    QString name;
    bool folder = false;
    QByteArray stored;  // the name's bytes as the archive holds them
};

// Why an entry cannot be written as it is stored, on the road taken: empty when it can.
QString UnwritableReason(const ArchiveEntry &entry, const QString &name, bool arj, bool flatten)
{
    const QByteArray stored = entry.StoredName;
    if (arj && stored.size() > kArjPathLimit)
        return QStringLiteral("the name is too long for the archiver (512 bytes or more)");
    for (const QByteArray &level : QFile::encodeName(name).split('/')) {
        if (level.size() > kNameLimit)
            return QStringLiteral("a part of the name is longer than 255 bytes");
    }
    // arj loops for ever taking such a name out without its folders.
    if (arj && flatten && FileNamePart(name).startsWith(QLatin1Char('.')))
        return QStringLiteral("a name that begins with a dot can only be extracted with its path");
    return QString();
}

// The entries to take, the refused ones aside: `refused` for paths that lead outside,
// `unwritable` ("name: reason") for names that cannot be written on this road. `all` is set
// when every entry of the archive is taken (arj and pkunzip then get no names at all).
// `arjWithFolders`: arj unpacks with the stored folders whatever the options say (the
// files are flattened when they are placed), so a dot name is no danger.
QList<Chosen> ChooseEntries(const ExtractOptions &options, const Listing &state, bool arj, bool arjWithFolders,
                            bool &all, QStringList &refused, QStringList &unwritable)
{
    QList<Chosen> chosen;
    // Rows, not files: a StuffIt file has a row for each fork.
    const int entries = state.RowCount();
    QList<int> rows = options.rows;
    if (options.wholeArchive) {
        rows.clear();
        for (int k = 0; k < entries; ++k)
            rows << k;
    }
    const bool flatten = !(options.includePath || options.recurse) && !arjWithFolders;
    int merged = 0;
    for (const int row : std::as_const(rows)) {
        if (row < 0 || row >= entries)
            continue;
        const ArchiveEntry &entry = state.Entries.at(row + 1);
        // A file's resource fork comes out with the file; its row counts once, with the
        // data fork's row when both are chosen.
        if (entry.Layout == RowLayout::ResourceFork && !chosen.isEmpty() && chosen.last().number == row
            && chosen.last().stored == entry.StoredName) {
            ++merged;
            continue;
        }
        const QString name = EntryFullName(entry);
        const bool folder = entry.IsDirectory || name.endsWith(QLatin1Char('/'));
        if (!UnsafePathReason(name).isEmpty()) {
            refused << name;
        } else if (const QString why = folder ? QString() : UnwritableReason(entry, name, arj, flatten); !why.isEmpty()) {
            unwritable << name + QStringLiteral(": ") + why;
        } else {
            chosen << Chosen{row + 1, name, folder, entry.StoredName};
        }
    }
    // A TAR listing shows no row for an empty member: every row is not the whole archive.
    const bool hidesMembers = !state.Entries.isEmpty()
                              && (state.Entries.at(0).Kind == KindTar || state.Entries.at(0).Kind == KindDeb);
    all = refused.isEmpty() && unwritable.isEmpty()
          && (options.wholeArchive || (entries > 0 && chosen.size() + merged == entries && !hidesMembers));
    return chosen;
}

// Whether a large selection is taken from one run over the whole archive, so that it costs
// what the archive costs and not its size times the archive's (see RunArjRoad and
// RunZipRoad). Only where nothing was refused: the archiver then writes every entry, and
// none of them may lead outside or be unwritable. On the ARJ road the entries are chosen
// again for arj unpacking with folders, where a dot name is no danger.
bool TakesWholeArchive(const ExtractOptions &options, const Listing &state, bool arj, QList<Chosen> &chosen,
                       bool &all, const QStringList &refused, QStringList &unwritable)
{
    if (all || !refused.isEmpty())
        return false;
    if (!arj || chosen.size() + unwritable.size() <= kNumbersPerRun)
        return false;
    bool allWhole = false;
    QStringList refusedWhole;
    QStringList unwritableWhole;
    QList<Chosen> chosenWhole = ChooseEntries(options, state, true, true, allWhole, refusedWhole, unwritableWhole);
    if (!refusedWhole.isEmpty() || !unwritableWhole.isEmpty() || chosenWhole.size() <= kNumbersPerRun)
        return false;
    chosen = std::move(chosenWhole);
    all = allWhole;
    unwritable.clear();
    return true;
}

// The chosen entries' paths as the archiver writes them below the work folder.
QSet<QByteArray> ChosenPaths(const QList<Chosen> &chosen)
{
    QSet<QByteArray> paths;
    paths.reserve(chosen.size());
    for (const Chosen &c : chosen)
        paths.insert(ChosenPathKey(c.stored));
    return paths;
}

int CountFiles(const QList<Chosen> &chosen)
{
    int files = 0;
    for (const Chosen &c : chosen)
        files += c.folder ? 0 : 1;
    return files;
}

struct RunState {
    QString failureLine;     // the first failing run's result line
    PlaceReport placed;      // summed over the runs
    bool cancelled = false;
    QStringList rooted;      // names the unpacking met that began with "/"
    QString destination;     // where the files are placed
    QString writing;         // the file the archiver was writing last, as far as it was seen
};

void AddPlaced(RunState &state, const PlaceReport &report)
{
    state.placed.placed += report.placed;
    state.placed.errors += report.errors;
    if (!report.lastError.isEmpty())
        state.placed.lastError = report.lastError;
    state.placed.refused += report.refused;
    state.placed.kept += report.kept;
    state.placed.madeFolders += report.madeFolders;
    for (const QString &name : report.placedNames) {
        if (state.placed.placedNames.size() < kPlacedNamesKept)
            state.placed.placedNames << name;
    }
}

// What the listing says of the chosen files' data (ExpectedFilesOf, after the unpacking's
// names are known), and the check of what a run wrote against it before anything is placed.
// `flatToo`: the run may have written the files without their folders.
QList<ExpectedFile> ExpectedFilesOf(const QList<Chosen> &chosen, const Listing &listing,
                                    const QString &archivePath, bool flatToo);
void RemoveUnsound(RunState &state, const QString &work, const QList<ExpectedFile> &expected);

// The archive path as arj gets it: relative to the work folder when that is shorter.
QString ArjArchivePath(const QString &archive, const QString &work)
{
    const QString relative = QDir(work).relativeFilePath(archive);
    return relative.size() < archive.size() ? relative : archive;
}

// Whether the user cancelled: the events pending are handled first, so that a Cancel
// pressed while the archiver was ending is seen before anything is placed.
bool CancelSeen(const JobContext &context)
{
    context.host.ProcessEvents();
    return context.Cancelled();
}

// Whether the listing shows a volume of a set: arj goes on into the next volumes only with
// its volume switch, and without it writes the file that goes on there cut short.
bool ListedAsVolume(const Listing &state)
{
    if (state.Entries.isEmpty() || state.Entries.at(0).Kind != KindArj)
        return false;
    if (state.Entries.at(0).Flags & kArjVolume)
        return true;
    for (int k = 1; k < state.Entries.size(); ++k) {
        if (state.Entries.at(k).Flags & (kArjVolume | kArjContinued))
            return true;
    }
    return false;
}

// The chosen files whose start stands in an earlier volume: this volume alone holds only
// their ends (arj passes over them). They are taken out of `chosen` and named.
QStringList TakeCutFiles(QList<Chosen> &chosen, const Listing &state)
{
    QStringList cut;
    for (auto c = chosen.begin(); c != chosen.end();) {
        if (c->number < state.Entries.size() && (state.Entries.at(c->number).Flags & kArjContinued)) {
            cut << c->name;
            c = chosen.erase(c);
        } else {
            ++c;
        }
    }
    return cut;
}

// `wholeRun`: a selection that would take more than one run of numbers (each of which walks
// the whole archive) is taken from one run of "x" over the whole archive instead; only the
// chosen entries are then placed, flattened when the job keeps no folders. A selection from
// a volume set goes so too: arj applies entry numbers to every volume anew, so a file that
// goes on into the next volume would stop there, and another file of that volume come out.
void RunArjRoad(const ExtractOptions &options, const JobContext &context, QList<Chosen> chosen, bool all,
                bool wholeRun, const QString &work, const Listing &listing, RunState &state)
{
    JobHost &host = context.host;
    const QString archive = ArjArchivePath(options.archivePath, work);
    const QString listedName = FileNamePart(options.archivePath);
    const bool removable = DriveTypeOf(options.archivePath) == 2;
    const bool volumes = ListedAsVolume(listing);
    const bool multiple = options.multiple || volumes;
    // arj goes on into the later volumes and writes the files that begin there too: rows
    // chosen from a volume, even all of them, are placed by name.
    all = all && (options.wholeArchive || !volumes);
    const QStringList cut = TakeCutFiles(chosen, listing);
    if (!cut.isEmpty()) {
        state.failureLine = QStringLiteral(" Files that begin on an earlier volume of the set were not extracted "
                                           "(extract from the first volume): ")
                            + cut.join(QStringLiteral(", ")) + QLatin1Char(' ');
        state.placed.errors += cut.size();
        state.placed.lastError = QStringLiteral("begins on an earlier volume: ") + cut.last();
        // Taken whole, a volume that holds only such ends still leads arj on into the later
        // volumes, to the files that begin there.
        if (chosen.isEmpty() && !all)
            return;
    }
    // Whether arj can only pass over what this volume holds: a run that then fails has lost
    // nothing that was asked for beyond the files already named.
    const bool onlyCut = chosen.isEmpty();
    wholeRun = wholeRun || (volumes && !all);
    QList<int> numbers;
    if (!all && !wholeRun) {
        for (const Chosen &c : chosen)
            numbers << c.number;
    }
    QSet<QByteArray> only;
    if (wholeRun && !all)
        only = ChosenPaths(chosen);
    const bool keepFolders = options.includePath || options.recurse || options.includeDir;
    SetJobOutputHandler([listedName, &host, &state](const QString &line) {
        if (line.startsWith(QLatin1String("Extracting "))) {
            state.writing = line.mid(11).section(QLatin1String("  "), 0, 0).trimmed();
            host.SetStatus(QStringLiteral("  Extracting from  \" ") + listedName + QStringLiteral(" \"  ") + state.writing);
        }
    });
    // The command file (it may hold the password), the batch and its result: the job's own.
    const JobFolder job(context.privateRoot);
    int next = 0;
    do {
        const QList<int> piece = numbers.mid(next, kNumbersPerRun);
        next += piece.size();
        const QString commandFile = job.NewTempFile();
        if (commandFile.isEmpty()) {
            state.failureLine = ResString(116);
            break;
        }
        const QString part = wholeRun ? ExtractCommandPart(true, options.recurse, true, false, multiple, removable,
                                                           job.Path())
                                      : ExtractCommandPart(all, options.recurse, options.includePath,
                                                           options.includeDir, multiple, removable, job.Path());
        QFile file(commandFile);
        const QByteArray text = ExtractCommandFile(part, archive, piece, removable, options.password);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
            file.remove();
            state.failureLine = ResString(116);
            break;
        }
        file.close();
        if (context.cancelRequested) {
            EndCancelledJob(context, job.Path(), commandFile);
            state.cancelled = true;
            break;
        }
        host.SetStatus(QStringLiteral("  Extracting from  \" ") + listedName + QStringLiteral(" \" "));
        if (!WriteJobBatch(JobVariant::Extract, context.arjDir, job.Path()) || !StartJob(commandFile, work, job.Path())) {
            QFile::remove(commandFile);
            state.failureLine = QStringLiteral(" The archiver could not be started. ");
            break;
        }
        if (WaitForJob(context, commandFile, job.Path()) == JobWait::Cancelled) {
            QFile::remove(commandFile);
            state.cancelled = true;
            break;
        }
        QFile::remove(commandFile);
        const QString line = ReadJobResult();
        if (CancelSeen(context)) {
            EndCancelledJob(context, job.Path(), QString());
            state.cancelled = true;
            break;
        }
        // What a run that failed wrote may be cut short: it never replaces a file that stands
        // in the destination. The failure is told even when a later run of the same job succeeds.
        const bool succeeded = JobSucceeded(line);
        if (!succeeded && state.failureLine.isEmpty())
            state.failureLine = line.isEmpty() ? QStringLiteral(" The archiver ended without a result. ") : line;
        if (!succeeded && volumes) {
            // A file that goes on into a volume that is missing or damaged came out cut short,
            // and which one it is the listing of this volume cannot tell.
            if (!onlyCut) {
                state.placed.errors += 1;
                state.placed.lastError = QStringLiteral("a volume of the set could not be read; nothing was placed");
            }
            continue;
        }
        RemoveUnsound(state, work, ExpectedFilesOf(chosen, listing, options.archivePath, !wholeRun));
        AddPlaced(state, PlaceWorkFolder(work, options.destination, keepFolders, succeeded,
                                         wholeRun && !all ? &only : nullptr));
    } while (next < numbers.size());
    SetJobOutputHandler(nullptr);
}

// The line the ZIP road shows for pkunzip's exit status (unzip's codes).
QString PkunzipResultLine(int code)
{
    switch (code) {
    case 0:
        return kNoErrors;
    case 1:
    case 11:
        return QStringLiteral("'Warning' specified file(s) not found ");
    case 82:
        return QStringLiteral("'Fatal Error' Archive is Password protected ");
    case 9:
        return QStringLiteral("This is NO 'Zip' Archive ");
    case 50:
        return QStringLiteral("The Disk is Full or Write Error ");
    default:
        return QStringLiteral("Error %1 while unpacking ").arg(code);
    }
}

// unzip's exit status for an archive whose methods it cannot decode.
constexpr int kUnzipUnsupportedMethod = 81;
// unzip's exit status for warnings: it went on, and may have written everything.
constexpr int kUnzipWarning = 1;
// unzip's exit status for a disk that is full or cannot be written.
constexpr int kUnzipDiskFull = 50;

// Whether unzip wrote every chosen file below `work` (it keeps the stored folders there). A
// warning alone (leading bytes before the archive, as a self-extractor has) costs nothing;
// a file it passed over does. Without a listing nothing can be judged.
// `missing` gets the names of the files it did not write.
bool WroteEveryChosenFile(const QString &work, const QList<Chosen> &chosen, QStringList &missing)
{
    if (chosen.isEmpty())
        return false;
    const QByteArray root = QFile::encodeName(work) + '/';
    for (const Chosen &c : chosen) {
        if (c.folder)
            continue;
        struct stat st;
        const QByteArray path = root + QByteArray(c.stored).replace('\\', '/');
        if (::lstat(path.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            missing << c.name;
    }
    return missing.isEmpty();
}

void RunUnpackRoad(const ExtractOptions &options, const JobContext &context, const QList<Chosen> &chosen, bool all,
                   const QString &work, const Listing &state, RunState &run, bool readOnce = false);

// unzip could not decode a method: the program unpacks the same entries itself, into a work
// folder of its own, so that nothing unzip wrote is placed.
void UnpackWhatUnzipCannot(const ExtractOptions &options, const JobContext &context, const QList<Chosen> &chosen,
                           bool all, const Listing &listing, RunState &state)
{
    QString reason;
    const QString work = MakeWorkFolder(options.destination, &reason);
    if (work.isEmpty()) {
        state.failureLine = QStringLiteral(" Files cannot be written into ") + options.destination + QStringLiteral(": ")
                            + reason + QLatin1Char(' ');
        return;
    }
    RunUnpackRoad(options, context, chosen, all, work, listing, state);
    RemoveWorkFolder(work);
}

// Whether unzip wrote the chosen entry whole below `work`: a file (checked already) or a
// link at its stored path, a folder as a folder. A folder is not asked for when the job
// keeps no folders.
bool WrittenWhole(const QString &work, const Chosen &chosen, bool keepFolders)
{
    if (chosen.folder && !keepFolders)
        return true;
    struct stat st;
    const QByteArray path = QFile::encodeName(work) + '/' + QByteArray(chosen.stored).replace('\\', '/');
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return chosen.folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

// unzip refused the archive or some of its entries (a name field it does not read, a
// header it takes for damage, a folder it writes as a file): what it did not write whole is
// taken out in the program (libarchive, then unar), as every other kind is, and checked
// as every run is. An archive taken whole is taken whole again, for its names may be read
// otherwise there (a Unicode path field unzip passed over) and what unzip wrote there can
// stand in the way of what comes out; of a selection, the files unzip wrote whole are kept.
void TakeWhatUnzipLeft(const ExtractOptions &options, const JobContext &context, const QList<Chosen> &chosen,
                       bool all, const QString &work, const Listing &listing, RunState &state)
{
    if (all) {
        UnpackWhatUnzipCannot(options, context, chosen, true, listing, state);
        return;
    }
    const bool keepFolders = options.includePath || options.recurse || options.includeDir;
    RemoveUnsoundFiles(work, ExpectedFilesOf(chosen, listing, options.archivePath, false));
    QList<Chosen> whole;
    QList<Chosen> left;
    for (const Chosen &c : chosen)
        (WrittenWhole(work, c, keepFolders) ? whole : left) << c;
    if (!whole.isEmpty()) {
        const QSet<QByteArray> named = ChosenPaths(whole);
        AddPlaced(state, PlaceWorkFolder(work, options.destination, keepFolders, true, &named));
    }
    if (!left.isEmpty())
        UnpackWhatUnzipCannot(options, context, left, false, listing, state);
}

void RunZipRoad(const ExtractOptions &options, const JobContext &context, const QList<Chosen> &chosen, bool all,
                const QString &work, const Listing &listing, RunState &state)
{
    const bool keepFolders = options.includePath || options.recurse || options.includeDir;
    QStringList arguments{QStringLiteral("-d"), QStringLiteral("-o"), options.archivePath, work + QLatin1Char('/')};
    const JobFolder job(context.privateRoot);
    QString listFile;
    if (all) {
        arguments << QStringLiteral("*.*");
    } else {
        // The names go one a line into a list file, so that one run takes them all; as the
        // archive stores them, so that a name in an old code page still matches.
        listFile = job.NewTempFile();
        if (listFile.isEmpty()) {
            state.failureLine = ResString(116);
            return;
        }
        QByteArray names;
        for (const Chosen &c : chosen) {
            if (!keepFolders && c.folder)
                continue;
            QByteArray stored = c.stored;
            stored.replace('\\', '/');
            names += stored + '\n';
        }
        QFile list(listFile);
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(names) != names.size()) {
            list.remove();
            state.failureLine = ResString(116);
            return;
        }
        list.close();
        arguments << QStringLiteral("@") + listFile;
    }
    const QString listedName = FileNamePart(options.archivePath);
    bool cancelled = false;
    const int code =
        RunPkunzip(context, arguments, &cancelled, QFileInfo(work).canonicalFilePath(), [&](const QString &file) {
            state.writing = file;
            context.host.SetStatus(QStringLiteral("  Extracting from  \" ") + listedName + QStringLiteral(" \"  ")
                                   + file);
        });
    if (!cancelled && CancelSeen(context))
        cancelled = true;
    if (cancelled) {
        // A cancel seen here is reported here; the Cancel button reports its own.
        state.cancelled = true;
        EndCancelledJob(context, work, QString());
        return;
    }
    if (code == kUnzipUnsupportedMethod) {
        UnpackWhatUnzipCannot(options, context, chosen, all, listing, state);
        return;
    }
    // Judged by what was asked against what was written, not by the warning; and a folder
    // that DOS attributes alone mark unzip writes as an empty file.
    QStringList missing;
    const bool succeeded = (code == 0 || (code == kUnzipWarning && WroteEveryChosenFile(work, chosen, missing)))
                           && std::all_of(chosen.cbegin(), chosen.cend(), [&](const Chosen &c) {
                                  return !c.folder || WrittenWhole(work, c, keepFolders || all);
                              });
    // A full disk stops the program's unpacking as it stopped unzip.
    if (!succeeded && code >= 0 && code != kUnzipDiskFull) {
        TakeWhatUnzipLeft(options, context, chosen, all, work, listing, state);
        return;
    }
    // What a failed run half-wrote never replaces a file that stands in the destination.
    if (!succeeded)
        state.failureLine = code < 0 ? QStringLiteral(" pkunzip could not be started. ") : PkunzipResultLine(code);
    RemoveUnsound(state, work, ExpectedFilesOf(chosen, listing, options.archivePath, false));
    const bool ok = succeeded && state.failureLine.isEmpty();
    // A run that failed places only what the listing names: a name unzip cut short or changed
    // is no entry's.
    const QSet<QByteArray> named = ChosenPaths(chosen);
    AddPlaced(state, PlaceWorkFolder(work, options.destination, keepFolders, ok, !ok && !chosen.isEmpty() ? &named : nullptr));
}

// A stored name as the unpackers name the entry: "/" between the levels; an LZH link
// ("name|target") by its name alone, and an LZH name without the comment that Amiga and
// MorphOS archivers keep after a 0 byte.
QByteArray UnpackName(QByteArray stored, qint16 kind)
{
    stored.replace('\\', '/');
    if (kind == KindLzh) {
        if (const int end = int(stored.indexOf('\0')); end >= 0)
            stored.truncate(end);
        if (const int bar = int(stored.indexOf('|')); bar >= 0)
            stored.truncate(bar);
    }
    return stored;
}

QList<ExpectedFile> ExpectedFilesOf(const QList<Chosen> &chosen, const Listing &listing,
                                    const QString &archivePath, bool flatToo)
{
    QList<ExpectedFile> expected;
    if (listing.Entries.isEmpty())
        return expected;
    const qint16 kind = listing.Entries.at(0).Kind;
    // The kinds whose headers keep a CRC of each file's data (a TAR's checks its header only,
    // a GZIP trailer its last member only).
    const int crcBits = kind == KindArj || kind == KindZip ? 32 : kind == KindLzh || kind == KindArc || kind == KindZoo ? 16 : 0;
    if (kind == KindLibarchive) {
        // RAR keeps them too, where libarchive does not check a stored member's.
        const QHash<QByteArray, RarFileCheck> rar = RarFileChecks(archivePath);
        for (auto it = rar.cbegin(); it != rar.cend(); ++it) {
            ExpectedFile file;
            file.path = ChosenPathKey(it.key());
            file.name = NameText(it.key());
            file.size = it.value().size;
            file.crcBits = 32;
            file.crc = it.value().crc;
            expected << file;
        }
        return expected;
    }
    if (crcBits == 0)
        return expected;
    // Where each entry's data end at the least: the packed sizes of it and all before it. An
    // archive shorter than that was cut before the entry's data.
    const qint64 archiveSize = QFileInfo(archivePath).size();
    QVector<qint64> dataEndsAfter(listing.Entries.size(), 0);
    qint64 packed = 0;
    for (int k = 1; k < listing.Entries.size(); ++k) {
        packed += qint64(qMin(listing.Entries.at(k).PackedSize, quint64(1) << 50));
        dataEndsAfter[k] = packed;
    }
    for (const Chosen &c : chosen) {
        if (c.folder || c.number <= 0 || c.number >= listing.Entries.size())
            continue;
        const ArchiveEntry &entry = listing.Entries.at(c.number);
        if (entry.IsDirectory || entry.Layout == RowLayout::SingleFile || entry.Layout == RowLayout::DataFork
            || entry.Layout == RowLayout::ResourceFork)
            continue;
        // A file split over ARJ volumes keeps each part's size and CRC, not the whole file's.
        if (kind == KindArj && (entry.Flags & (kArjVolume | kArjContinued)))
            continue;
        ExpectedFile file;
        file.name = c.name;
        file.size = entry.UnpackedKnown ? qint64(qMin(entry.UnpackedSize, quint64(1) << 62)) : -1;
        file.crcBits = crcBits;
        file.crc = entry.Crc;
        file.archiveEnds = dataEndsAfter.at(c.number) > archiveSize;
        file.path = ChosenPathKey(UnpackName(c.stored, kind));
        expected << file;
        if (flatToo) {
            file.path = file.path.mid(file.path.lastIndexOf('/') + 1);
            expected << file;
        }
    }
    return expected;
}

void RemoveUnsound(RunState &state, const QString &work, const QList<ExpectedFile> &expected)
{
    QStringList names;
    const QStringList failures = RemoveUnsoundFiles(work, expected, &names);
    if (failures.isEmpty())
        return;
    // A file cut short is the one being written when the archiver stopped.
    state.writing = names.last();
    state.placed.errors += failures.size();
    state.placed.lastError = UnsoundFilesText(failures);
    if (state.failureLine.isEmpty())
        state.failureLine = QStringLiteral(" Files whose data did not come out whole were not placed. ");
}

// Every other kind (and a ZIP with a password, or with names in an old code page that unzip
// would not find): unpacked in the program into the work folder, then placed.
void RunUnpackRoad(const ExtractOptions &options, const JobContext &context, const QList<Chosen> &chosen, bool all,
                   const QString &work, const Listing &state, RunState &run, bool readOnce)
{
    const bool keepFolders = options.includePath || options.recurse || options.includeDir;
    UnpackRequest request;
    request.archivePath = options.archivePath;
    request.workFolder = work;
    request.keepFolders = true;
    request.convertCrLf = options.convertCrLf && !state.Entries.isEmpty() && state.Entries.at(0).Kind == KindTar;
    request.password = options.password;
    if (state.EntryCount == 1)
        request.singleName = state.Entries.at(1).FullName();
    request.singleFile = state.RowCount() == 1 && state.Entries.at(1).Layout == RowLayout::SingleFile;
    // A kind taken whole without a listing first (ChooseRoad) has its kind alone.
    if (!state.Entries.isEmpty() && (state.EntryCount > 0 || readOnce))
        request.listedKind = state.Entries.at(0).Kind;
    const qint16 kind = state.Entries.isEmpty() ? qint16(KindUnknown) : state.Entries.at(0).Kind;
    if (all && !request.singleFile) {
        // Every entry listed must come out: an archive cut where libarchive sees a clean end
        // would otherwise pass for one with fewer entries.
        for (int k = 1; k < state.Entries.size(); ++k)
            request.promised << UnpackName(state.Entries.at(k).StoredName, kind);
    }
    if (!all) {
        for (const Chosen &c : chosen) {
            if (c.folder && !keepFolders)
                continue;
            request.names << UnpackName(c.stored, kind);
        }
    }
    request.notice = [&context](const QString &text) {
        context.host.ShowMessage(text, StyleInformation, ResString(TitleArchiverMessage));
    };
    const QString listedName = FileNamePart(options.archivePath);
    const UnpackResult result = UnpackArchive(
        request, CancelCheckWhileUnpacking(context),
        [&](const QString &name) {
            // TAR members often start with "./", which says nothing to the user.
            const QString shown = name.startsWith(QLatin1String("./")) ? name.mid(2) : name;
            context.host.SetStatus(QStringLiteral("  Extracting from  \" ") + listedName + QStringLiteral(" \"  ")
                                   + shown);
        });
    if (result.cancelled || CancelSeen(context)) {
        run.cancelled = true;
        EndCancelledJob(context, work, QString());
        return;
    }
    run.placed.refused += result.refused;
    run.rooted = result.rooted;
    if (!result.skipped.isEmpty()) {
        // Devices, fifos and sockets are never made: each is named, and the job is no success.
        run.placed.errors += result.skipped.size();
        run.placed.lastError = QStringLiteral("special files were not extracted: ") + result.skipped.join(QStringLiteral(", "));
        if (result.ok)
            run.failureLine = NamesText(QStringLiteral(" Special files (devices, fifos, sockets) were not extracted: "),
                                        result.skipped);
    }
    if (!result.ok) {
        QString line = result.error;
        if (line.isEmpty() && !result.failed.isEmpty())
            line = result.failed.first();
        if (!line.isEmpty())
            run.failureLine = QLatin1Char(' ') + line + QLatin1Char(' ');
        run.placed.errors += result.failed.size();
        if (!result.failed.isEmpty())
            run.placed.lastError = result.failed.last();
    }
    RemoveUnsound(run, work, ExpectedFilesOf(chosen, state, options.archivePath, false));
    // What a failed run wrote never replaces a file that stands in the destination.
    AddPlaced(run, PlaceWorkFolder(work, options.destination, keepFolders, result.ok && run.failureLine.isEmpty()));
}

// ZIP methods unzip cannot decode and libarchive can: LZMA, Zstandard, XZ and PPMd.
constexpr qint16 kZipMethodsUnzipLacks[] = {14, 93, 95, 98};

// Whether the ZIP road must unpack in the program: a password (unzip would ask for it on
// a terminal), a method unzip lacks, a large selection, or a selected name in an old code
// page (unzip matches names it converted) or with a line break.
bool ZipNeedsUnpack(const QByteArray &password, const QList<Chosen> &chosen, bool all, const Listing &state)
{
    if (!password.isEmpty())
        return true;
    // An encrypted entry without a password: unzip would ask on a terminal and fail with a
    // bare code; the program says that a password is needed, and for which file.
    constexpr qint16 kZipEncrypted = 0x0001;
    for (const Chosen &c : chosen) {
        if (c.number < state.Entries.size() && (state.Entries.at(c.number).Flags & kZipEncrypted))
            return true;
    }
    for (const Chosen &c : chosen) {
        const qint16 method = c.number < state.Entries.size() ? state.Entries.at(c.number).Method : 0;
        if (std::find(std::begin(kZipMethodsUnzipLacks), std::end(kZipMethodsUnzipLacks), method)
            != std::end(kZipMethodsUnzipLacks))
            return true;
    }
    if (all)
        return false;
    // unzip matches every name it is given against every entry; the program picks a large
    // selection in one pass over the archive and writes only what was chosen.
    if (chosen.size() > kZipNamesByName)
        return true;
    // pkunzip's list file holds one name a line: a name with a line break in it cannot go there.
    for (const Chosen &c : chosen) {
        if (QString::fromUtf8(c.stored).toUtf8() != c.stored || c.stored.contains('\n') || c.stored.contains('\r'))
            return true;
    }
    return false;
}

struct PkunzipRun {
    std::unique_ptr<QProcess> process;
    bool stopped = false;
};

PkunzipRun &ThePkunzip()
{
    static PkunzipRun run;
    return run;
}

// The file below `folder` that a child of `pid` (unzip under pkunzip) has open for writing
// now, relative to `folder`; empty when none.
QString FileBeingWritten(qint64 pid, const QByteArray &folder)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &child : children.readAll().split(' ')) {
        if (child.trimmed().isEmpty())
            continue;
        const QByteArray fdDir = "/proc/" + child.trimmed() + "/fd";
        DIR *dir = ::opendir(fdDir.constData());
        if (!dir)
            continue;
        QString found;
        while (const dirent *entry = ::readdir(dir)) {
            char target[PATH_MAX];
            const QByteArray link = fdDir + '/' + entry->d_name;
            const ssize_t length = ::readlink(link.constData(), target, sizeof target);
            if (length > folder.size() && QByteArray::fromRawData(target, int(length)).startsWith(folder + '/')) {
                found = DecodeName(QByteArray(target + folder.size() + 1, int(length) - folder.size() - 1),
                                   NameCoding::Utf8);
                break;
            }
        }
        ::closedir(dir);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

void SignalGroup(qint64 pid, int signal)
{
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}
} // namespace

std::function<bool()> CancelCheckWhileUnpacking(const JobContext &context)
{
    auto sinceEvents = std::make_shared<QElapsedTimer>();
    sinceEvents->start();
    return [sinceEvents, &context] {
        // The window stays live (Cancel among it) without costing the unpacking its speed.
        if (sinceEvents->elapsed() > 50) {
            sinceEvents->restart();
            context.host.ProcessEvents();
        }
        return context.Cancelled();
    };
}

ExtractRoad RoadOfArchiveName(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 >= fileName.size())
        return ExtractRoad::None;
    const QChar first = fileName.at(dot + 1).toUpper();
    if (first.isDigit() || first == QLatin1Char('A') || first == QLatin1Char('E') || first == QLatin1Char('J'))
        return ExtractRoad::Arj;
    if (first == QLatin1Char('Z'))
        return ExtractRoad::Zip;
    return ExtractRoad::None;
}

QString ExtractCommandPart(bool allEntries, bool recurse, bool includePath, bool includeDir, bool multiple,
                           bool removable, const QString &tempDir)
{
    const QString number = allEntries ? QString() : QStringLiteral(" -#");
    const QString recurseSwitch = recurse ? QStringLiteral(" -r") : QString();
    const QString volume = multiple ? QStringLiteral(" -v") : QString();
    const QString extraVolume = removable && multiple ? QStringLiteral("v") : QString();
    // The work switch takes the folder as one word: the command file's first line is
    // split at blanks, so no quotes are needed around it.
    QString work;
    if (removable) {
        QString dir = tempDir;
        if (dir.endsWith(QLatin1Char('/')) && dir.size() > 1)
            dir.chop(1);
        work = QStringLiteral(" -w") + dir;
    }
    if (includePath || recurse)
        return QStringLiteral(" x") + number + recurseSwitch + volume + extraVolume + work + QStringLiteral(" -y ");
    if (includeDir)
        return QStringLiteral(" e") + number + recurseSwitch + QStringLiteral(" -jf1") + volume + extraVolume + work
               + QStringLiteral(" -y ");
    if (removable)
        return QStringLiteral(" e") + number + recurseSwitch + QStringLiteral(" -vv -y ");
    return QStringLiteral(" e") + number + recurseSwitch + volume + QStringLiteral(" -y ");
}

QByteArray ExtractCommandFile(const QString &commandPart, const QString &archive, const QList<int> &numbers,
                              bool removable, const QByteArray &password)
{
    QByteArray text = (commandPart + QStringLiteral("-@")).toLocal8Bit() + '\n';
    text += QFile::encodeName(archive) + '\n';
    for (const int n : numbers)
        text += QByteArray::number(n) + '\n';
    text += QByteArray("-jyco") + (removable ? "" : "v") + "y\n";
    // Inside the one-word-a-line section a password keeps its blanks.
    if (!password.isEmpty())
        text += "-g" + password + '\n';
    text += "-@\n";
    return text;
}

QString ShortForm83(const QString &name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return name.left(8);
    return name.left(qMin(dot, 8)) + QLatin1Char('.') + name.mid(dot + 1, 3);
}

int RunPkunzip(const JobContext &context, const QStringList &arguments, bool *cancelled, const QString &watched,
               const std::function<void(const QString &file)> &onFile)
{
    PkunzipRun &run = ThePkunzip();
    if (cancelled)
        *cancelled = false;
    run.process = std::make_unique<QProcess>();
    run.stopped = false;
    QProcess &process = *run.process;
    process.setProgram(context.arjDir + QStringLiteral("pkunzip"));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that Cancel stops unzip with it.
    PrepareChild(process);
    process.start();
    if (!process.waitForStarted(10000)) {
        run.process.reset();
        return -1;
    }
    const qint64 pid = process.processId();
    RegisterChild(pid);
    struct Forget {
        qint64 pid;
        ~Forget() { ForgetChild(pid); }
    } forget{pid};
    const QByteArray folder = QFile::encodeName(watched);
    QElapsedTimer sinceLook;
    sinceLook.start();
    QString shown;
    while (process.state() != QProcess::NotRunning) {
        if (context.cancelRequested)
            CancelPkunzip();
        // Stopped here or by the Cancel button.
        if (run.stopped)
            break;
        context.host.ProcessEvents();
        process.waitForFinished(20);
        if (onFile && !folder.isEmpty() && sinceLook.elapsed() > 200) {
            sinceLook.restart();
            const QString file = FileBeingWritten(pid, folder);
            if (!file.isEmpty() && file != shown)
                onFile(shown = file);
        }
    }
    process.waitForFinished(kStopGraceMs);
    process.readAll();
    // A Cancel raised while pkunzip was finishing still ends the job: nothing is placed.
    context.host.ProcessEvents();
    const bool stopped = run.stopped || context.Cancelled();
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.process.reset();
    if (cancelled)
        *cancelled = stopped;
    return stopped ? -1 : code;
}

bool PkunzipRunning()
{
    const PkunzipRun &run = ThePkunzip();
    return run.process && run.process->state() != QProcess::NotRunning;
}

void CancelPkunzip()
{
    PkunzipRun &run = ThePkunzip();
    if (!PkunzipRunning())
        return;
    run.stopped = true;
    const qint64 pid = run.process->processId();
    SignalGroup(pid, SIGTERM);
    if (!run.process->waitForFinished(kStopGraceMs))
        SignalGroup(pid, SIGKILL);
    SignalGroup(pid, SIGKILL);
    // unzip writes into the work folder until it has gone.
    WaitForGroupEnd(pid, 5000);
}

namespace {
ExtractOutcome Finish(ExtractOutcome outcome, JobHost &host, const RunState &state, const QStringList &refused,
                      const QStringList &unwritable)
{
    const int errors = state.placed.errors + state.placed.refused.size();
    QString line = state.failureLine;
    if (line.isEmpty() && !refused.isEmpty())
        line = QStringLiteral(" Entries with paths outside the destination were not extracted. ");
    if (line.isEmpty() && !unwritable.isEmpty())
        line = QStringLiteral(" Entries whose names cannot be written were not extracted. ");
    if (line.isEmpty() && outcome.expected >= 0 && outcome.written < outcome.expected)
        line = QStringLiteral(" Only %1 of %2 files were written. ").arg(outcome.written).arg(outcome.expected);
    if (line.isEmpty() && errors == 0)
        line = kNoErrors;
    // The archiver's success is no success of the job while files could not be placed.
    if (line.isEmpty() || (line == kNoErrors && errors > 0))
        line = QStringLiteral(" Some files could not be placed in the destination. ");
    outcome.success = line == kNoErrors && errors == 0;
    host.Beep();
    if (outcome.success) {
        outcome.message = ResString(144);
    } else {
        QString lastError = state.placed.lastError;
        if (lastError.isEmpty() && !state.placed.refused.isEmpty())
            lastError = QStringLiteral("a link leads outside the destination: ") + state.placed.refused.last();
        // The count of entries that went wrong, where there are any: a bare "(0)" says nothing.
        const QString count = errors > 0 ? QStringLiteral(" (%1)").arg(errors) : QString();
        outcome.message = line + CrLf + ResString(117) + CrLf2 + lastError + count + CrLf;
        // A full disk (or one that cannot be written) is told with the file and the folder.
        const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
        if (line.contains(QLatin1String("Disk is Full")) || line.contains(noSpace) || lastError.contains(noSpace)) {
            outcome.message += CrLf
                               + (state.writing.isEmpty()
                                      ? QStringLiteral(" The disk that holds %1 is full or cannot be written. ")
                                            .arg(EscapedName(state.destination))
                                      : QStringLiteral(" %1 could not be written whole into %2: the disk is full or "
                                                       "cannot be written. ")
                                            .arg(EscapedName(state.writing), EscapedName(state.destination)))
                               + CrLf;
        }
        // What the failed job made and left empty goes; what came out whole is named.
        if (!state.destination.isEmpty())
            RemoveEmptyFolders(state.destination, state.placed.madeFolders);
        if (const QString placed = PlacedFilesText(state.placed.placedNames, state.placed.placed); !placed.isEmpty())
            outcome.message += CrLf + placed;
    }
    host.ShowMessage(outcome.message, StyleExclamation, ResString(TitleArchiverMessage));
    EndJob(host);
    return outcome;
}

QString UnwritableEntriesText(const QStringList &names)
{
    return NamesText(QStringLiteral(" These entries were not extracted: "), names);
}

void Refuse(JobHost &host, ExtractOutcome &outcome, const QString &text)
{
    host.Beep();
    outcome.message = text;
    host.ShowMessage(text, StyleExclamation, ResString(TitleArchiverMessage));
    EndJob(host);
}

// The road the job takes and the listing it goes by. "Extract Archive" reads the archive
// again: what it turns out to be decides where the name alone would mislead (an ARC
// archive's extension begins with "A", a ZOO archive's with "Z"). False (the user told)
// when there is nothing to take or no way to take it.
struct Road {
    bool zip = false;
    bool unpack = false;
    bool readOnce = false; // taken whole by the unpacking without a listing first
    const Listing *state = nullptr;
};

bool ChooseRoad(const ExtractOptions &options, const JobContext &context, ExtractOutcome &outcome,
                Listing &reread, Road &road)
{
    JobHost &host = context.host;
    const QFileInfo archiveInfo(options.archivePath);
    static const Listing kNoListing;
    const Listing &listed = options.listing ? *options.listing : kNoListing;
    road.zip = listed.ZipListed;
    road.unpack = !road.zip && !listed.Entries.isEmpty() && listed.Entries.at(0).Kind != KindArj;
    road.state = &listed;
    const ArchiveKind readOnce = options.wholeArchive && !options.listedNow ? ReadOnceKind(options.archivePath) : KindUnknown;
    if (readOnce != KindUnknown) {
        // libarchive's unpacking walks the archive as its listing would, and says what the
        // listing would say of damage: a listing first would only read it twice.
        reread.Entries = {ArchiveEntry()};
        reread.Entries[0].Kind = readOnce;
        road.state = &reread;
        road.unpack = true;
        road.zip = false;
        road.readOnce = true;
    } else if (options.wholeArchive) {
        // What the listing finds decides; the name only where nothing could be read.
        QuietSink sink;
        if (!options.listedNow) {
            // Read off the host's thread: a large compressed archive takes seconds.
            if (!ListWhileLive({archiveInfo.fileName(), archiveInfo.absolutePath(), true}, sink, reread, context)) {
                outcome.cancelled = true;
                EndCancelledJob(context, QString(), QString());
                return false;
            }
            road.state = &reread;
        }
        const Listing &state = *road.state;
        // A listing of no rows that met no trouble read an archive of empty members only.
        const bool read = !state.Entries.isEmpty()
                          && (state.EntryCount > 0 || (!sink.troubled && !options.listedNow) || options.listedClean);
        if (read) {
            road.zip = state.ZipListed;
            road.unpack = !road.zip && state.Entries.at(0).Kind != KindArj;
        } else {
            const ExtractRoad byName = RoadOfArchiveName(archiveInfo.fileName());
            if (byName == ExtractRoad::None && !CanUnpack(options.archivePath)) {
                // The text the window has always shown, and why in plain words.
                Refuse(host, outcome, ResString(131) + CrLf + options.archivePath + CrLf
                                          + (archiveInfo.isFile() ? QStringLiteral("It is no archive of a kind Zarvel can read.")
                                                                  : QStringLiteral("There is no file of this name."))
                                          + CrLf);
                return false;
            }
            road.zip = byName == ExtractRoad::Zip;
            road.unpack = byName == ExtractRoad::None;
        }
    } else if (options.rows.isEmpty()) {
        Refuse(host, outcome, QStringLiteral(" No file of the list is selected. ") + CrLf);
        return false;
    }
    if (!archiveInfo.isFile()) {
        Refuse(host, outcome, ResString(108) + CrLf + options.archivePath + CrLf);
        return false;
    }
    return true;
}
} // namespace

ExtractOutcome ExtractJob(const ExtractOptions &options, const JobContext &context)
{
    ExtractOutcome outcome;
    JobHost &host = context.host;
    host.ShowBusyPicture();
    const QString archiveName = QFileInfo(options.archivePath).fileName();
    Listing reread;
    Road road;
    if (!ChooseRoad(options, context, outcome, reread, road))
        return outcome;
    bool &zip = road.zip;
    bool &unpack = road.unpack;
    const Listing *state = road.state;

    bool all = false;
    QStringList refused;
    QStringList unwritable;
    const bool arj = !zip && !unpack;
    QList<Chosen> chosen = ChooseEntries(options, *state, arj, false, all, refused, unwritable);
    if (zip && ZipNeedsUnpack(options.password, chosen, all, *state)) {
        zip = false;
        unpack = true;
    }
    // Only the ARJ road needs arj and only the ZIP road pkunzip; the user learns what is missing.
    const QString needed = zip ? QStringLiteral("pkunzip") : QStringLiteral("arj");
    if (const QString problem = unpack ? QString() : ArchiverFolderProblem(context.arjDir, needed); !problem.isEmpty()) {
        Refuse(host, outcome, QStringLiteral(" The archive cannot be extracted: ") + CrLf + problem + CrLf);
        return outcome;
    }
    const bool wholeRun = TakesWholeArchive(options, *state, arj, chosen, all, refused, unwritable);
    // A whole archive that could not be read is still handed to the archiver whole. The
    // program's own unpacking takes every member of a whole archive, those the listing shows
    // no row for too (a TAR's empty files, folders and links); it refuses the paths that
    // lead outside itself.
    if (options.wholeArchive && (state->EntryCount == 0 || unpack))
        all = true;
    outcome.expected = all && state->EntryCount == 0 ? -1 : CountFiles(chosen);
    if (!refused.isEmpty())
        host.ShowMessage(RefusedEntriesText(refused), StyleExclamation, ResString(TitleArchiverMessage));
    if (!unwritable.isEmpty())
        host.ShowMessage(UnwritableEntriesText(unwritable), StyleExclamation, ResString(TitleArchiverMessage));
    if (chosen.isEmpty() && !all) {
        RunState none;
        return Finish(outcome, host, none, refused, unwritable);
    }
    // The work folder's name has this length; arj is handed the archive relative to it.
    const QString workLike = options.destination + QStringLiteral("~zvtemXXXXXX");
    if (!zip && !unpack && QFile::encodeName(options.archivePath).size() > kArjPathLimit
        && QFile::encodeName(ArjArchivePath(options.archivePath, workLike)).size() > kArjPathLimit) {
        Refuse(host, outcome, QStringLiteral(" The archive's path is too long for the archiver (512 bytes or more). ") + CrLf);
        return outcome;
    }
    // arj reads the archive's path and the password as lines of its command file, and the
    // archive's name as a pattern.
    if (!zip && !unpack && ArjReadsAsPattern(options.archivePath)) {
        Refuse(host, outcome, QStringLiteral(" The archiver would read the archive's name as a pattern (\"*\" or \"?\"): ")
                                  + CrLf + EscapedName(options.archivePath) + CrLf);
        return outcome;
    }
    if (!zip && !unpack && !CarriesAsOneLine(QFile::encodeName(options.archivePath))) {
        Refuse(host, outcome, QStringLiteral(" The archive's path holds a line break or another control character, "
                                             "which the archiver cannot take: ")
                                  + CrLf + EscapedName(options.archivePath) + CrLf);
        return outcome;
    }
    if (!zip && !unpack && !CarriesAsOneLine(options.password)) {
        Refuse(host, outcome, QStringLiteral(" The password holds a control character, which the archiver cannot take. ") + CrLf);
        return outcome;
    }
    QString reason;
    const QString work = MakeWorkFolder(options.destination, &reason);
    if (work.isEmpty()) {
        // The user's folder and the system's reason; the work folder's name means nothing to them.
        Refuse(host, outcome, QStringLiteral(" Files cannot be written into ") + options.destination + CrLf + reason + CrLf);
        return outcome;
    }
    context.cancelRequested = false;
    ClearJobCancel();
    host.SetBusy(true);
    // The red status line with the animation, as the archive job shows it.
    host.ShowProgress(QStringLiteral("Extracting from \"") + archiveName + QLatin1Char('"'));
    RunState run;
    run.destination = options.destination;
    outcome.started = true;
    if (unpack)
        RunUnpackRoad(options, context, chosen, all, work, *state, run, road.readOnce);
    else if (zip)
        RunZipRoad(options, context, chosen, all, work, *state, run);
    else
        RunArjRoad(options, context, chosen, all, wholeRun, work, *state, run);
    RemoveWorkFolder(work);
    host.SetBusy(false);
    outcome.written = run.placed.placed;
    // Told once: the refusals the listing showed come again from the unpacking.
    for (const QString &name : std::as_const(refused))
        run.placed.refused.removeAll(name);
    if (!run.placed.refused.isEmpty())
        host.ShowMessage(RefusedEntriesText(run.placed.refused), StyleExclamation, ResString(TitleArchiverMessage));
    if (run.cancelled) {
        outcome.cancelled = true;
        return outcome;
    }
    // Read once, the archive named its entries only to the unpacking, which tells the rooted ones.
    QStringList rooted = run.rooted;
    if (!road.readOnce) {
        QStringList names;
        for (const Chosen &c : std::as_const(chosen))
            names << c.name;
        rooted = RootedNames(names);
    }
    if (!rooted.isEmpty())
        host.ShowMessage(NamesText(QStringLiteral(" These names began with \"/\"; they were extracted below the "
                                                  "destination without it: "),
                                   rooted),
                         StyleInformation, ResString(TitleArchiverMessage));
    return Finish(outcome, host, run, refused, unwritable);
}
