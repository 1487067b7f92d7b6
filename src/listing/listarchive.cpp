#include "listing/listarchive.h"
#include "listing/listingerror.h"
#include "listing/readers.h"
#include "platform/pathutils.h"


#include <new>

const QString ViewerTitle = QStringLiteral("Zarvel Viewer");

namespace {
using Reader = void (*)(const QString &, ListingRun &);

struct ReaderChoice {
    const char *extension;
    Reader reader;     // nullptr: leave the list as it is
    bool showsCrCheck; // TAR entries may have their line ends converted on extraction
};

const ReaderChoice kReaders[] = {
    {"arc", ReadArcArchive, false},
    {"pak", ReadArcArchive, false},
    {"arj", ReadArjArchive, false},
    {"gz", ReadGzipFamily, false},
    {"z", ReadGzipFamily, false},
    {"lzh", ReadLzhArchive, false},
    {"lha", ReadLzhArchive, false},
    {"pit", nullptr, false}, // PackIt: nothing to read, the list keeps what it showed
    {"sit", ReadStuffItArchive, false},
    {"tar", ReadTarArchive, true},
    {"zip", ReadZipArchive, false},
    {"zoo", ReadZooArchive, false},
};

// Volumes (a01 ... a99, 100 ...) and self-extracting programs (exe, e01 ...) are ARJ.
bool LooksLikeArjVolume(const QString &path)
{
    if (path.size() < 3 || path.endsWith(QLatin1Char('_')))
        return false;
    const QChar thirdLast = path.at(path.size() - 3).toLower();
    const QChar secondLast = path.at(path.size() - 2).toLower();
    static const QString kFirst = QStringLiteral("123456789ea");
    static const QString kSecond = QStringLiteral("aerx0123456789");
    return kFirst.contains(thirdLast) && kSecond.contains(secondLast);
}

void RunReaders(const QString &extension, const QString &archivePath, ListingRun &run)
{
    bool known = false;
    for (const ReaderChoice &choice : kReaders) {
        if (extension != QLatin1String(choice.extension))
            continue;
        known = true;
        if (choice.showsCrCheck)
            run.sink.SetCrVisible(true);
        if (choice.reader)
            choice.reader(archivePath, run);
        break;
    }
    if (!known) {
        run.sink.SetBusyPointer(false);
        run.HideListing();
    }
    if (extension.contains(QLatin1Char('_')))
        ReadExpandFormat(archivePath, run);
    if (extension.contains(QLatin1String("lz")) && extension != QLatin1String("lzh"))
        ReadLzhArchive(archivePath, run);
}
} // namespace

void ListingRun::BeginTable(ArchiveKind kind, int expectedEntries)
{
    state.Entries.clear();
    state.Entries.reserve(qBound(1, expectedEntries + 1, 1 << 20));
    ArchiveEntry head;
    head.Kind = kind;
    state.Entries.append(head);
    state.EntryCount = 0;
}

void ListingRun::ShowList()
{
    sink.ClearList();
    if (!sink.ListVisible())
        sink.ShowListing();
}

void ListingRun::AddEntry(ArchiveEntry entry, const QString &row)
{
    sink.AddRow(row);
    state.Entries.append(std::move(entry));
    ++state.EntryCount;
}

void ListingRun::WriteTotals(quint64 packedTotal, quint64 unpackedTotal)
{
    sink.SetTotalsLabel(1, FileCountLabel(quint64(state.EntryCount)));
    sink.SetTotalsLabel(2, PackedTotalLabel(packedTotal));
    sink.SetTotalsLabel(3, UnpackedTotalLabel(unpackedTotal));
}

void ListingRun::HideListing()
{
    state.ZipListed = false;
    if (sink.ListVisible())
        sink.HideListing();
}

void ListArchive(ListingSink &sink, ListingState &state)
{
    ListingRun run(sink, state);
    state.ZipListed = false;
    try {
        // The file system is case-sensitive: the box keeps the name's case, and the
        // reader is chosen by the lower-case extension.
        const QString spec = TrimmedRight(sink.SourceSpec());
        if (spec != sink.SourceSpec())
            sink.SetSourceSpec(spec);
        if (spec == QLatin1String("*.*"))
            return;
        state.ListedName = spec.toLower();

        if (!sink.ListModeSelected()) {
            sink.SetBusyPointer(false);
            run.HideListing();
            return;
        }

        sink.SetCrVisible(false);
        QString extension = spec.contains(QLatin1Char('.')) ? ExtensionOf(spec) : spec.toLower();

        state.ListedDir = sink.SourceDirPath();
        const QString archivePath = WithBackslash(state.ListedDir) + spec;
        state.ListedPath = archivePath;
        sink.SetTotalsLabel(0, ArchiveNameLabel(archivePath));
        sink.SetBusyPointer(true);

        if (extension != QLatin1String("arc") && LooksLikeArjVolume(archivePath))
            extension = QStringLiteral("arj");

        RunReaders(extension, archivePath, run);
        sink.SetBusyPointer(false);
    } catch (const ListingError &error) {
        sink.SetBusyPointer(false);
        sink.Beep();
        sink.ShowMessage(error.text(), 48, ViewerTitle);
    } catch (const std::bad_alloc &) {
        sink.SetBusyPointer(false);
        sink.Beep();
        sink.ShowMessage(QStringLiteral("Out of memory"), 48, ViewerTitle);
    }
}

bool ClickCopiesName(bool updating, bool specEmpty, bool listMode, bool hasName)
{
    if (!hasName)
        return false;
    if (!updating)
        return true;
    // The program itself runs the click (operation selection): only fill an empty box in
    // list mode, or take the name for the other operations.
    return specEmpty ? true : !listMode;
}
