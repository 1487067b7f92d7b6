#include "listing/listarchive.h"
#include "listing/archivefile.h"
#include "listing/expandedname.h"
#include "listing/headerhelpers.h"
#include "listing/listingerror.h"
#include "listing/listingsink.h"
#include "listing/readers.h"
#include "listing/listingpresenter.h"
#include "listing/rows.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstring>
#include <new>
#include <unistd.h>

const QString ViewerTitle = QStringLiteral("Zarvel Viewer");

namespace {
using Step = void (*)(const QString &, ListingRun &);

// Every central directory header takes at least this many bytes.
constexpr quint64 kZipCentralHeaderSize = 46;
// The most entries a table is sized for before it is read.
constexpr int kMaxReservedEntries = 1 << 20;

// The row an ARJ listing ends with when its headers stop making sense (or when the file
// held no ARJ archive and was listed as ZIP).
const QString kInvalidHeaderRow = QStringLiteral("Invalid header ID");

// Lets the run release the pages of the file that the reader has passed.
class FileInRun {
public:
    FileInRun(ListingRun &run, ArchiveFile &file) : m_run(run) { run.SetFile(&file); }
    ~FileInRun() { m_run.SetFile(nullptr); }
    FileInRun(const FileInRun &) = delete;
    FileInRun &operator=(const FileInRun &) = delete;

private:
    ListingRun &m_run;
};

// A format whose header either starts the file or it is not that format.
void ReadPlainArchive(const QString &path, ListingRun &run, ArchiveKind kind,
                      bool (*starts)(const ArchiveFile &),
                      void (*read)(const ArchiveFile &, EntryReport &), const QString &notThis)
{
    ArchiveFile file(path);
    FileInRun inRun(run, file);
    run.BeginTable(kind, RowLayout::Standard);
    run.ShowList();
    if (!starts(file))
        throw ListingError(notThis);
    read(file, run);
}

void ReadLzhFrom(const ArchiveFile &file, EntryReport &report)
{
    ReadLzhEntries(file, 0, report);
}

// Other names with "lz" in their extension: an LZH archive only when it starts as one.
void ReadLzhAtStart(const QString &path, ListingRun &run)
{
    ReadPlainArchive(path, run, KindLzh, StartsAsLzh, ReadLzhFrom,
                     QStringLiteral("This is not an LZH archive: it does not begin with an LZH "
                                    "header."));
}

// An LZH archive, or a self-extracting one kept under the archive's name.
void ReadLzhArchive(const QString &path, ListingRun &run)
{
    ArchiveFile file(path);
    FileInRun inRun(run, file);
    run.BeginTable(KindLzh, RowLayout::Standard);
    run.ShowList();
    const qint64 start = FindLzhArchive(file);
    if (start < 0)
        throw ListingError(QStringLiteral("This is not an LZH archive: no LZH header stands at "
                                          "its start or behind a self-extractor's code."));
    ReadLzhEntries(file, start, run);
}

void ReadArcArchive(const QString &path, ListingRun &run)
{
    ReadPlainArchive(path, run, KindArc, StartsAsArc, ReadArcEntries,
                     QStringLiteral("This is not an ARC or PAK archive: it does not begin with "
                                    "an ARC header."));
}

void ReadZooArchive(const QString &path, ListingRun &run)
{
    ReadPlainArchive(path, run, KindZoo, StartsAsZoo, ReadZooEntries,
                     QStringLiteral("This is not a ZOO archive: its header lacks the ZOO tag."));
}

void ReadTarArchive(const QString &path, ListingRun &run)
{
    ArchiveFile file(path);
    FileInRun inRun(run, file);
    run.BeginTable(KindTar, RowLayout::Tar);
    run.ShowList();
    ReadTarEntries(file, run);
}

void ReadStuffItArchive(const QString &path, ListingRun &run)
{
    ArchiveFile file(path);
    FileInRun inRun(run, file);
    run.BeginTable(KindStuffIt, RowLayout::DataFork);
    const qint64 base = FindStuffItArchive(file);
    const qint64 base5 = base < 0 ? FindStuffIt5Archive(file) : -1;
    if (base < 0 && base5 < 0) {
        run.DropList();
        run.sink.NotThisFormat(NotFormat::StuffIt);
        return;
    }
    run.ShowList();
    if (base >= 0)
        ReadStuffItEntries(file, base, run);
    else
        ReadStuffIt5Entries(file, base5, run);
}

void ReadGzipFamily(const QString &path, ListingRun &run)
{
    ArchiveFile file(path);
    const SingleKind kind = SingleKindOf(file);
    if (kind == SingleKind::Zip) {
        // A ZIP archive under another name.
        ReadZipArchive(path, run);
        return;
    }
    FileInRun inRun(run, file);
    run.BeginTable(KindPacked, RowLayout::SingleFile, 1);
    run.state.ArchiveSize = quint64(file.size());
    run.ShowList();
    run.state.Entries[0].Kind = ReadSingleFile(file, kind, path, run);
}

// Whether the file holds a TAR archive under a compression it decodes as it reads.
bool DecodesToTarFile(const QString &path)
{
    try {
        return DecodesToTar(ArchiveFile(path));
    } catch (const ListingError &) {
        return false;
    }
}

// The TAR archive inside a compressed file, decoded as it is read.
void ListCompressedTar(ArchiveFile &file, ListingRun &run)
{
    // The members are TAR members, whose line ends extraction may convert.
    run.sink.CrChoiceApplies();
    FileInRun inRun(run, file);
    run.BeginTable(KindTar, RowLayout::Tar);
    run.ShowList();
    ReadCompressedTarEntries(file, run);
}

// A TAR archive compressed as a whole lists as the TAR archive it holds. A file that does
// not start as gzip or compress data is listed as the GZIP family lists it.
void ReadCompressedTar(const QString &path, ListingRun &run)
{
    ArchiveFile file(path);
    if (!StartsAsCompressedTar(file)) {
        ReadGzipFamily(path, run);
        return;
    }
    ListCompressedTar(file, run);
}

// A TAR archive compressed by xz, bzip2, zstd, lzip or lzma lists as the TAR archive it
// holds. What these decode to when it is no TAR (a cpio archive, say), and what they do not
// decode, libarchive lists as it lists any archive.
void ReadFilteredTar(const QString &path, ListingRun &run)
{
    {
        ArchiveFile file(path);
        if (DecodesToTar(file)) {
            ListCompressedTar(file, run);
            return;
        }
    }
    ReadLibarchiveArchive(path, run);
}

// A Debian package lists as the TAR archive of the files it installs, with its control
// files below DEBIAN/. Another ar archive under that name is listed by libarchive.
void ReadDebArchive(const QString &path, ListingRun &run)
{
    {
        ArchiveFile file(path);
        if (StartsAsDebianPackage(file)) {
            FileInRun inRun(run, file);
            run.BeginTable(KindDeb, RowLayout::Tar);
            run.ShowList();
            ReadDebianPackage(file, run);
            return;
        }
    }
    ReadLibarchiveArchive(path, run);
}

bool IsDebianPackageFile(const QString &path)
{
    try {
        return StartsAsDebianPackage(ArchiveFile(path));
    } catch (const ListingError &) {
        return false;
    }
}

void ReadExpandFormat(const QString &path, ListingRun &run)
{
    ArchiveFile file(path);
    run.BeginTable(KindExpanded, RowLayout::Expanded, 1);
    run.state.ArchiveSize = quint64(file.size());
    run.ShowList();
    // The file is unpacked as a whole, never entry by entry.
    run.sink.ExtractFilesUnavailable();
    ReadExpandedFile(file, path, run);
}

// The ARJ archive whose main header was searched (-1: none found).
void ReadArjFound(const QString &path, ArchiveFile &file, qint64 mainHeader, ListingRun &run)
{
    FileInRun inRun(run, file);
    run.BeginTable(KindArj, RowLayout::Arj);
    if (mainHeader < 0) {
        // Perhaps a self-extracting ZIP program.
        ReadZipArchive(path, run);
        if (run.ListShown())
            run.WriteTotals();
        run.AddNote(kInvalidHeaderRow);
        return;
    }
    run.ShowList();
    // A volume of a set: the jobs take the next volumes with it.
    run.state.Entries[0].Flags = ArjHeaderFlags(file, mainHeader);
    ReadArjEntries(file, mainHeader, run);
}

// A self-extracting program (.exe, .com): an ARJ archive behind its code stays ARJ; else a
// ZIP archive, found from its end, an LZH archive behind the code, or a 7z or RAR archive
// libarchive finds there. None: the ARJ reader's own outcome (its ZIP attempt and its
// "Invalid header ID" row).
void ReadSelfExtractor(const QString &path, ListingRun &run)
{
    if (run.spec.isEmpty())
        return;
    ArchiveFile file(path);
    const qint64 mainHeader = FindArjMainHeader(file);
    ZipDirectory dir;
    if (mainHeader < 0 && !FindZipDirectory(file, dir)) {
        const qint64 lzh = FindLzhArchive(file);
        if (lzh >= 0) {
            FileInRun inRun(run, file);
            run.BeginTable(KindLzh, RowLayout::Standard);
            run.ShowList();
            ReadLzhEntries(file, lzh, run);
            return;
        }
        // 7z and RAR self-extractors: libarchive finds the archive behind the code.
        if (LibarchiveRecognises(path)) {
            ReadLibarchiveArchive(path, run);
            return;
        }
    }
    ReadArjFound(path, file, mainHeader, run);
}

struct ReaderChoice {
    const char *extension; // with a dot inside: the end of the file name ("tar.gz")
    Step step;         // nullptr: leave the list as it is
    bool showsCrCheck; // TAR entries may have their line ends converted on extraction
};

// Names that end in two extensions ("tar.gz") come first: the first choice that fits is taken.
const ReaderChoice kReaders[] = {
    {"tar.gz", ReadCompressedTar, false}, // the reader tells the line-end choice itself
    {"tar.bz2", ReadFilteredTar, false},
    {"tar.lz", ReadFilteredTar, false},
    {"tar.lzma", ReadFilteredTar, false},
    {"tar.xz", ReadFilteredTar, false},
    {"tar.zst", ReadFilteredTar, false},
    {"tar.z", ReadCompressedTar, false},
    {"7z", ReadLibarchiveArchive, false},
    {"ar", ReadLibarchiveArchive, false},
    {"arc", ReadArcArchive, false},
    {"pak", ReadArcArchive, false},
    {"arj", ReadArjArchive, false},
    {"bz2", ReadLibarchiveSingle, false},
    {"cab", ReadLibarchiveArchive, false},
    {"com", ReadSelfExtractor, false},
    {"cpio", ReadLibarchiveArchive, false},
    {"deb", ReadDebArchive, false},
    {"exe", ReadSelfExtractor, false},
    {"iso", ReadLibarchiveArchive, false},
    {"gz", ReadGzipFamily, false},
    {"z", ReadGzipFamily, false},
    {"lz", ReadLibarchiveSingle, false},
    {"lzh", ReadLzhArchive, false},
    {"lha", ReadLzhArchive, false},
    {"lzma", ReadLibarchiveSingle, false},
    {"pit", nullptr, false}, // PackIt: nothing to read, the list keeps what it showed
    {"pma", ReadLzhArchive, false}, // PMarc, an LZH archiver of CP/M
    {"prg", ReadSelfExtractor, false}, // self-extracting programs of the Atari ST (also tos, ttp),
    {"rar", ReadLibarchiveArchive, false},
    {"run", ReadSelfExtractor, false}, // the Amiga
    {"tos", ReadSelfExtractor, false},
    {"ttp", ReadSelfExtractor, false},
    {"sit", ReadStuffItArchive, false},
    {"tar", ReadTarArchive, true},
    {"taz", ReadCompressedTar, false},
    {"tbz", ReadFilteredTar, false},
    {"tbz2", ReadFilteredTar, false},
    {"tgz", ReadCompressedTar, false},
    {"tlz", ReadFilteredTar, false},
    {"txz", ReadFilteredTar, false},
    {"tzst", ReadFilteredTar, false},
    {"x", ReadSelfExtractor, false}, // and the X68000
    {"xar", ReadLibarchiveArchive, false},
    {"xz", ReadLibarchiveSingle, false},
    {"zip", ReadZipArchive, false},
    {"zoo", ReadZooArchive, false},
    {"zst", ReadLibarchiveSingle, false},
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

// One step, and the totals of the rows it listed.
void RunStep(Step step, const QString &archivePath, ListingRun &run)
{
    step(archivePath, run);
    if (run.ListShown())
        run.WriteTotals();
}

// Whether the choice is made for this extension, or for how the file's name ends.
bool Chooses(const ReaderChoice &choice, const QString &extension, const QString &fileName)
{
    const QLatin1String key(choice.extension);
    if (!key.contains(QLatin1Char('.')))
        return extension == key;
    return fileName.endsWith(QLatin1Char('.') + key, Qt::CaseInsensitive);
}

// The reader a file's first bytes call for among the kinds Zarvel reads itself, whatever
// its name. nullptr: none.
Step OwnStepByContent(const QString &path)
{
    constexpr int kTarMagicOffset = 257;
    constexpr int kZooMagicOffset = 20;
    // Only a plain file is read: opening a FIFO would wait for a writer for ever.
    const int fd = OpenRegularFile(path);
    QFile file;
    if (fd < 0)
        return nullptr;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    const QByteArray head = file.read(512);
    if (head.startsWith("\x60\xEA"))
        return ReadArjArchive;
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return ReadZipArchive;
    if (head.startsWith("\x1F\x8B") || head.startsWith("\x1F\x9D"))
        return ReadCompressedTar;
    if (head.startsWith("SIT!") || head.startsWith("StuffIt (c)1997"))
        return ReadStuffItArchive;
    if (head.mid(kZooMagicOffset, 4) == QByteArray("\xDC\xA7\xC4\xFD", 4))
        return ReadZooArchive;
    if (head.size() > 7 && head.at(2) == '-' && head.at(3) == 'l' && head.at(6) == '-')
        return ReadLzhArchive;
    if (head.mid(kTarMagicOffset, 5) == "ustar")
        return ReadTarArchive;
    if (head.startsWith("!<arch>\ndebian-binary"))
        return ReadDebArchive;
    // A TAR archive compressed by xz, bzip2, zstd, lzip or lzma, when it decodes to one; a
    // single compressed file of another kind is no archive.
    const ArchiveFile start(reinterpret_cast<const uchar *>(head.constData()), head.size());
    if (TarCompressionOf(start) != TarCompression::None && DecodesToTarFile(path))
        return ReadFilteredTar;
    return nullptr;
}

// The reader a file's first bytes call for: a kind Zarvel reads itself, then whatever
// libarchive recognises. nullptr: none.
Step StepByContent(const QString &path)
{
    if (const Step own = OwnStepByContent(path))
        return own;
    if (!QFileInfo(path).isFile())
        return nullptr; // a FIFO or a device: libarchive's child would wait on it
    return LibarchiveRecognises(path) ? ReadLibarchiveArchive : nullptr;
}

// The extension the reader table is searched with, as ListArchive takes it.
QString ReaderExtension(const QString &path)
{
    const QString fileName = FileNamePart(path);
    const QString extension = fileName.contains(QLatin1Char('.')) ? ExtensionOf(fileName) : fileName.toLower();
    if (extension != QLatin1String("arc") && extension != QLatin1String("exe") && LooksLikeArjVolume(path))
        return QStringLiteral("arj");
    return extension;
}

// The reader table's choice for a file name; nullptr when the table does not know it.
const ReaderChoice *ChoiceFor(const QString &path)
{
    const QString fileName = FileNamePart(path);
    const QString extension = ReaderExtension(path);
    for (const ReaderChoice &choice : kReaders) {
        if (Chooses(choice, extension, fileName))
            return &choice;
    }
    return nullptr;
}

void RunReaders(const QString &extension, const QString &archivePath, ListingRun &run)
{
    bool known = false;
    const QString fileName = FileNamePart(archivePath);
    for (const ReaderChoice &choice : kReaders) {
        if (!Chooses(choice, extension, fileName))
            continue;
        known = true;
        if (choice.showsCrCheck)
            run.sink.CrChoiceApplies();
        if (choice.step)
            RunStep(choice.step, archivePath, run);
        break;
    }
    // An expand-format file and LArc's .lzs (and the like) go by their names; any other
    // name the reader table does not know is tried by the file's first bytes.
    const bool expanded = extension.contains(QLatin1Char('_'));
    const bool lzRule = !known && extension.contains(QLatin1String("lz"));
    Step byContent = nullptr;
    if (!known && !expanded && !lzRule)
        byContent = StepByContent(archivePath);
    if (byContent) {
        RunStep(byContent, archivePath, run);
    } else if (!known) {
        run.DropList();
        run.sink.NotListed();
    }
    if (expanded)
        RunStep(ReadExpandFormat, archivePath, run);
    // LArc's .lzs and the like are LZH; lzip and lzma files were chosen above.
    if (lzRule)
        RunStep(ReadLzhAtStart, archivePath, run);
}

// What is wrong with a ZIP archive that lacks the end of its central directory, in the
// words of the message a ZIP file without it always gave, and where it ends.
QString CutZipText(const QString &name, qint64 size, const ZipWalk &walk)
{
    QString text = ResString(TextNotZipArchive).trimmed()
                   + QStringLiteral(": \"%1\" ends after %2 bytes, before the end of its central directory; "
                                    "the archive was cut short.")
                         .arg(name, QLocale::c().toString(size));
    if (!walk.cutMember.isEmpty()) {
        QString member = QString::fromUtf8(walk.cutMember);
        // A control character in a name from the archive never reaches the screen as it is.
        for (QChar &c : member) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char('?');
        }
        text += QStringLiteral(" The data of \"%1\" are cut.").arg(member);
    }
    if (walk.entries == 0)
        text += QStringLiteral(" No entry before the cut is whole.");
    else if (walk.entries == 1)
        text += QStringLiteral(" The one entry before the cut is listed.");
    else
        text += QStringLiteral(" The %1 entries before the cut are listed.").arg(walk.entries);
    return text;
}

void ReportNotZip(ListingRun &run)
{
    run.DropList();
    run.sink.NotThisFormat(NotFormat::Zip);
}
} // namespace

void ReadArjArchive(const QString &path, ListingRun &run)
{
    if (run.spec.isEmpty())
        return;
    ArchiveFile file(path);
    ReadArjFound(path, file, FindArjMainHeader(file), run);
}

void ReadZipArchive(const QString &path, ListingRun &run)
{
    ArchiveFile file(path);
    FileInRun inRun(run, file);
    // Only a file that opened makes the list a ZIP listing: the jobs choose the ZIP tool by it.
    run.state.ZipListed = true;
    run.BeginTable(KindZip, RowLayout::Zip);
    run.ShowList();
    ZipDirectory dir;
    if (!FindZipDirectory(file, dir)) {
        if (!StartsAsZipMember(file)) {
            ReportNotZip(run);
            return;
        }
        // Cut short: the members before the cut are listed from their own headers.
        const ZipWalk walk = ReadZipLocalEntries(file, run);
        throw ListingError(CutZipText(QFileInfo(path).fileName(), file.size(), walk), walk.end);
    }
    // A count beyond what the bytes can hold is not believed when sizing.
    const quint64 room = quint64(file.size() - dir.start) / kZipCentralHeaderSize;
    run.BeginTable(KindZip, RowLayout::Zip,
                   int(qMin<quint64>(qMin(dir.entries, room), kMaxReservedEntries)));
    ReadZipEntries(file, dir, run);
}

ListingRun::ListingRun(ListingSink &sink, Listing &state, QString spec, ListingControl *control)
    : sink(sink), state(state), spec(std::move(spec)), m_control(control), m_keepEntries(sink.KeepsEntries()),
      m_usesFields(sink.UsesRowFields())
{
}

ListingRun::~ListingRun() = default;

void ListingRun::BeginTable(ArchiveKind kind, RowLayout layout, int expectedEntries)
{
    state.Entries.clear();
    if (m_keepEntries)
        ReserveEntries(state.Entries, qBound(1, expectedEntries + 1, kMaxReservedEntries));
    ArchiveEntry head;
    head.Kind = kind;
    head.Layout = layout;
    state.Entries.append(head);
    state.EntryCount = 0;
    state.PackedTotal = 0;
    state.UnpackedTotal = 0;
    state.ArchiveSize = 0;
    state.Layout = layout;
    state.UnpackedKnown = true;
}

void ListingRun::ShowList()
{
    sink.ListBegins();
    m_listShown = true;
}

void ListingRun::AddEntry(ArchiveEntry entry)
{
    state.PackedTotal += entry.PackedSize;
    // A TAR member is stored: its size counts as packed and as unpacked.
    state.UnpackedTotal += entry.Layout == RowLayout::Tar ? entry.PackedSize : entry.UnpackedSize;
    state.UnpackedKnown = state.UnpackedKnown && entry.UnpackedKnown;
    // A StuffIt file has two rows and counts once.
    if (entry.Layout != RowLayout::ResourceFork)
        ++state.EntryCount;
    if (m_control) {
        m_control->entries.fetch_add(1, std::memory_order_relaxed);
        CheckStop();
    }

    // The name and folder columns are made from the stored name when they are shown: the
    // table keeps only the stored name, in the table's blocks of names.
    if (m_keepEntries) {
        entry.StoredName = m_names.Keep(entry.StoredName);
        state.Entries.append(std::move(entry));
        const ArchiveEntry &kept = state.Entries.last();
        sink.AddEntry(kept, state, m_usesFields ? EntryFields(kept) : RowFields());
    } else {
        sink.AddEntry(entry, state, m_usesFields ? EntryFields(entry) : RowFields());
    }
}

QByteArray ListingRun::KeepName(QByteArrayView bytes)
{
    return m_keepEntries ? m_names.Keep(bytes) : bytes.toByteArray();
}

void ListingRun::Passed(qint64 offset)
{
    if (offset >= 0) {
        if (m_file)
            m_file->Release(offset);
        if (m_control)
            m_control->bytesPassed.store(offset, std::memory_order_relaxed);
    }
    CheckStop();
}

void ListingRun::CheckStop() const
{
    if (m_control && m_control->stop.load(std::memory_order_relaxed))
        throw ListingStopped{};
}

void ListingRun::WriteTotals()
{
    sink.Totals(state);
}

void ListingRun::DropList()
{
    m_listShown = false;
    state.ZipListed = false;
}

void ListArchive(const ListRequest &request, ListingSink &sink, Listing &state)
{
    // The file system is case-sensitive: the box keeps the name's case, and the reader is
    // chosen by the lower-case extension.
    const QString spec = TrimmedRight(request.spec);
    ListingRun run(sink, state, spec, request.control);
    state.ZipListed = false;
    TakeFileChangedMark();
    // Damage ends a reader; the rows read so far stay, with their totals, and the sink is
    // told what happened.
    const auto fail = [&](const QString &text, qint64 offset) {
        if (run.ListShown())
            run.WriteTotals();
        sink.Damaged(text, offset);
    };
    try {
        if (spec != request.spec)
            sink.SpecTrimmed(spec);
        if (spec == QLatin1String("*.*"))
            return;
        state.ListedName = spec.toLower();

        if (!request.listMode) {
            run.DropList();
            sink.NotListed();
            return;
        }

        QString extension = spec.contains(QLatin1Char('.')) ? ExtensionOf(spec) : spec.toLower();
        state.ListedDir = request.sourceDir;
        const QString archivePath = WithBackslash(state.ListedDir) + spec;
        state.ListedPath = archivePath;
        sink.Started(archivePath);
        if (request.control)
            request.control->bytesTotal.store(QFileInfo(archivePath).size(), std::memory_order_relaxed);

        if (extension != QLatin1String("arc") && extension != QLatin1String("exe")
            && LooksLikeArjVolume(archivePath))
            extension = QStringLiteral("arj");

        RunReaders(extension, archivePath, run);
        // A file cut short under the reader read as zeros: whatever they looked like is
        // not what the file holds.
        if (TakeFileChangedMark())
            throw ListingError(FileChangedMessage());
        sink.Finished();
    } catch (const ListingError &error) {
        if (TakeFileChangedMark())
            fail(FileChangedMessage(), -1);
        else
            fail(error.text(), error.offset());
    } catch (const std::bad_alloc &) {
        fail(QStringLiteral("Out of memory"), -1);
    } catch (const ListingStopped &) {
        request.control->stopped.store(true);
        sink.Stopped();
    }
}

Listing ReadListing(const ListRequest &request, ListingSink &sink)
{
    Listing listing;
    ListArchive(request, sink, listing);
    return listing;
}

bool ListsInChild(const QString &path)
{
    if (const ReaderChoice *choice = ChoiceFor(path)) {
        if (choice->step == ReadFilteredTar)
            return !DecodesToTarFile(path);
        if (choice->step == ReadDebArchive)
            return !IsDebianPackageFile(path);
        return choice->step == ReadLibarchiveArchive || choice->step == ReadLibarchiveSingle;
    }
    const QString extension = ReaderExtension(path);
    if (extension.contains(QLatin1Char('_')) || extension.contains(QLatin1String("lz")))
        return false;
    return OwnStepByContent(path) == nullptr;
}

ArchiveKind ReadOnceKind(const QString &path)
{
    const ReaderChoice *choice = ChoiceFor(path);
    if (!choice || (choice->step != ReadLibarchiveArchive && choice->step != ReadCompressedTar
                    && choice->step != ReadFilteredTar))
        return KindUnknown;
    try {
        const ArchiveFile file(path);
        // A file of no bytes is no archive, which its listing says and an unpacking would not.
        if (file.size() == 0)
            return KindUnknown;
        if (choice->step == ReadCompressedTar)
            return StartsAsCompressedTar(file) ? KindTar : KindUnknown;
        if (choice->step == ReadFilteredTar && DecodesToTar(file))
            return KindTar;
        // A RAR archive's listing says more than libarchive's walk: which volumes of a set
        // are missing, and which RAR 5 members are encrypted.
        return file.has(0, 4) && std::memcmp(file.data(), "Rar!", 4) == 0 ? KindUnknown : KindLibarchive;
    } catch (const ListingError &) {
        return KindUnknown; // the listing says why the file cannot be read
    }
}

bool NamesProgram(const QString &path)
{
    const ReaderChoice *choice = ChoiceFor(path);
    return choice && choice->step == ReadSelfExtractor;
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
