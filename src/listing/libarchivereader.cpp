// The kinds Zarvel does not read itself, listed through libarchive: 7z, RAR 4 and 5, CAB,
// ISO 9660 (with Rock Ridge and Joliet names), cpio, ar (and Debian packages), and TAR
// compressed by xz, bzip2, zstd, lzip or lzma; also a single file compressed by one of
// these, as one row like a GZIP file's. The archive is read as a stream, once: a compressed
// TAR is decompressed as its members are passed, and the memory stays that of one block.

#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/listingerror.h"
#include "listing/readers.h"
#include "platform/pathutils.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {
constexpr size_t kReadBlock = 64 * 1024;
// A reader that asks this many times in a row to be called again makes no progress.
constexpr int kRetriesInARow = 1 << 16;

struct ArchiveFree {
    void operator()(archive *a) const { archive_read_free(a); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

QString ErrorText(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// The format's name as a method column shows it: short, as the usual listers say it.
QString FormatText(int format)
{
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_7ZIP:
        return QStringLiteral("7z");
    case ARCHIVE_FORMAT_RAR:
        return QStringLiteral("RAR");
    case ARCHIVE_FORMAT_RAR_V5:
        return QStringLiteral("RAR5");
    case ARCHIVE_FORMAT_CAB:
        return QStringLiteral("CAB");
    case ARCHIVE_FORMAT_ISO9660:
        return QStringLiteral("ISO 9660");
    case ARCHIVE_FORMAT_CPIO:
        return QStringLiteral("cpio");
    case ARCHIVE_FORMAT_AR:
        return QStringLiteral("ar");
    case ARCHIVE_FORMAT_TAR:
        return format == ARCHIVE_FORMAT_TAR_GNUTAR ? QStringLiteral("gnutar")
               : format == ARCHIVE_FORMAT_TAR_USTAR ? QStringLiteral("ustar")
                                                    : QStringLiteral("pax");
    default:
        return QStringLiteral("archive");
    }
}

// Formats whose members are stored as they are: a member's packed size is its size.
bool Stored(int format)
{
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_AR:
    case ARCHIVE_FORMAT_ISO9660:
        return true;
    default:
        return false;
    }
}

// The size of the whole archive as its header gives it (a cabinet's "cbCabinet"; an ISO
// image's volume space size in logical blocks), or 0 where the format keeps none.
qint64 DeclaredSize(const QString &path, int format)
{
    constexpr qint64 kIsoDescriptor = 0x8000; // the primary volume descriptor
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_CAB: {
        const QByteArray head = file.read(12);
        return head.size() == 12 && head.startsWith("MSCF") ? qint64(qFromLittleEndian<quint32>(head.constData() + 8)) : 0;
    }
    case ARCHIVE_FORMAT_ISO9660: {
        if (!file.seek(kIsoDescriptor))
            return 0;
        const QByteArray descriptor = file.read(130);
        if (descriptor.size() < 130 || descriptor.at(0) != 1 || descriptor.mid(1, 5) != "CD001")
            return 0;
        const quint32 blocks = qFromLittleEndian<quint32>(descriptor.constData() + 80);
        const quint16 blockSize = qFromLittleEndian<quint16>(descriptor.constData() + 128);
        return qint64(blocks) * blockSize;
    }
    default:
        return 0;
    }
}

ArchiveHandle OpenArchive(const QString &path, bool single)
{
    ArchiveHandle a(archive_read_new());
    archive_read_support_filter_all(a.get());
    if (single) {
        archive_read_support_format_raw(a.get());
    } else {
        archive_read_support_format_7zip(a.get());
        archive_read_support_format_ar(a.get());
        archive_read_support_format_cab(a.get());
        archive_read_support_format_cpio(a.get());
        archive_read_support_format_iso9660(a.get());
        archive_read_support_format_rar(a.get());
        archive_read_support_format_rar5(a.get());
        archive_read_support_format_tar(a.get());
        // Not xar: libarchive's reader loops for ever on a link named twice (its test
        // suite's test_read_format_xar_doublelink.xar), and the listing runs in the program.
    }
    const QByteArray name = QFile::encodeName(path);
    if (archive_read_open_filename(a.get(), name.constData(), kReadBlock) != ARCHIVE_OK)
        throw ListingError(QStringLiteral("This file cannot be read as an archive: %1").arg(ErrorText(a.get())));
    return a;
}

// The row of one member.
ArchiveEntry EntryOf(archive *a, archive_entry *member)
{
    ArchiveEntry entry;
    entry.Layout = RowLayout::Standard;
    entry.Coding = NameCoding::Utf8;
    const char *name = archive_entry_pathname(member);
    entry.StoredName = name ? QByteArray(name) : QByteArray();
    entry.IsDirectory = archive_entry_filetype(member) == AE_IFDIR;
    if (entry.IsDirectory && !entry.StoredName.endsWith('/'))
        entry.StoredName += '/';
    const int format = archive_format(a);
    entry.UnpackedKnown = archive_entry_size_is_set(member) != 0;
    // A folder's size (an ISO 9660 directory's extent) is no file's data.
    entry.UnpackedSize = entry.UnpackedKnown && !entry.IsDirectory
                             ? quint64(qMax<la_int64_t>(archive_entry_size(member), 0))
                             : 0;
    entry.PackedSize = Stored(format) ? entry.UnpackedSize : 0;
    if (archive_entry_mtime_is_set(member)) {
        entry.StampKind = StampForm::Unix;
        entry.Stamp = qint64(archive_entry_mtime(member));
    }
    const int filter = archive_filter_code(a, 0);
    entry.MethodText = filter == ARCHIVE_FILTER_NONE
                           ? FormatText(format)
                           : QString::fromLatin1(archive_filter_name(a, 0)) + QLatin1Char('/') + FormatText(format);
    return entry;
}
} // namespace

void ReadLibarchiveArchive(const QString &path, ListingRun &run)
{
    run.BeginTable(KindLibarchive, RowLayout::Standard);
    const ArchiveHandle a = OpenArchive(path, false);
    run.ShowList();
    bool compressed = false;
    int retries = 0;
    for (;;) {
        archive_entry *member = nullptr;
        const int r = archive_read_next_header(a.get(), &member);
        if (r == ARCHIVE_EOF)
            break;
        if (r == ARCHIVE_RETRY && ++retries < kRetriesInARow)
            continue;
        retries = 0;
        if (r < ARCHIVE_WARN) {
            throw ListingError(run.state.EntryCount == 0
                                   ? QStringLiteral("This archive cannot be read: %1").arg(ErrorText(a.get()))
                                   : QStringLiteral("The archive is damaged or cut short after its %1 entries: %2")
                                         .arg(run.state.EntryCount)
                                         .arg(ErrorText(a.get())));
        }
        compressed = compressed || !Stored(archive_format(a.get())) || archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_NONE;
        run.AddEntry(EntryOf(a.get(), member));
        // A compressed TAR is decompressed here, as far as the next header; the formats
        // with a directory of their own pass the data without reading it.
        if (archive_read_data_skip(a.get()) < ARCHIVE_WARN) {
            throw ListingError(QStringLiteral("The archive is damaged or cut short in %1: %2")
                                   .arg(QString::fromUtf8(run.state.Entries.isEmpty() ? QByteArray()
                                                                                      : run.state.Entries.last().StoredName),
                                        ErrorText(a.get())));
        }
    }
    // Formats that pack members together (a solid 7z or RAR block, a CAB folder, a TAR
    // compressed as a whole) say no packed size for one member: the archive's bytes are the
    // packed total.
    const qint64 size = QFileInfo(path).size();
    if (compressed)
        run.state.PackedTotal = quint64(size);
    // A cabinet and an ISO image list their files up front, and the listing reads none of
    // their data: one cut short shows in the size its header gives.
    const qint64 declared = DeclaredSize(path, archive_format(a.get()));
    if (declared > size) {
        throw ListingError(QStringLiteral("The archive is cut short: its header gives %1 bytes, the file has %2.")
                               .arg(declared)
                               .arg(size));
    }
}

void ReadLibarchiveSingle(const QString &path, ListingRun &run)
{
    run.BeginTable(KindPacked, RowLayout::SingleFile, 1);
    const ArchiveHandle a = OpenArchive(path, true);
    archive_entry *member = nullptr;
    const int r = archive_read_next_header(a.get(), &member);
    if (r < ARCHIVE_WARN || archive_filter_code(a.get(), 0) == ARCHIVE_FILTER_NONE)
        throw ListingError(QStringLiteral("This is not a compressed file that can be read here."));
    const QFileInfo info(path);
    run.state.ArchiveSize = quint64(info.size());
    run.ShowList();
    ArchiveEntry entry;
    entry.Layout = RowLayout::SingleFile;
    entry.Coding = NameCoding::Utf8;
    entry.StoredName = NameFromArchivePath(path).toUtf8();
    // These formats keep no name and no time: the row shows the file's own.
    entry.StampKind = StampForm::Unix;
    entry.Stamp = info.lastModified().toSecsSinceEpoch();
    entry.PackedSize = quint64(info.size());
    entry.UnpackedKnown = false;
    entry.MethodText = QString::fromLatin1(archive_filter_name(a.get(), 0));
    run.AddEntry(std::move(entry));
}

bool LibarchiveRecognises(const QString &path)
{
    try {
        const ArchiveHandle a = OpenArchive(path, false);
        archive_entry *member = nullptr;
        const int r = archive_read_next_header(a.get(), &member);
        return r == ARCHIVE_OK || r == ARCHIVE_WARN;
    } catch (const ListingError &) {
        return false;
    }
}
