// libFuzzer target: any bytes, listed under every extension the dispatcher knows, so that
// every reader meets them through ListArchive exactly as a click in the window would.
// A crash, a hang or a sanitizer report is a finding; damage must only ever end a
// listing with a message.

#include "listing/listarchive.h"
#include "listing/rows.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {
// Every extension that chooses a reader: the named ones, the expand format (a "_" in
// the extension), the LZH family ("lz" in it), ARJ volumes and self-extracting programs,
// a TAR archive compressed as a whole (by gzip or compress, and by the compressions
// libarchive's filters decode), a Debian package, the kinds listed through libarchive (which
// bids on the content whatever the extension: "7z" stands for them all) and a single file
// it decompresses, and a name that says nothing, listed by its first bytes.
const char *const kExtensions[] = {"arj", "zip", "lzh", "arc", "pak", "zoo", "tar", "gz",  "z",  "sit",
                                   "ex_", "lzs", "a01", "exe", "tgz", "txz", "deb", "7z", "xz", "bin"};

// Discards the listing; only what the readers do to memory matters here. The row text
// of each entry is still made, as the printed listing makes it.
class DiscardSink : public ListingSink {
public:
    void AddEntry(const ArchiveEntry &entry, const Listing &state,
                  const RowFields &fields) override
    {
        QString row;
        AppendRowText(row, entry, fields, state.ArchiveSize);
        AddNote(row);
    }
    void AddNote(const QString &row) override { rowChars += size_t(row.size()); }

    size_t rowChars = 0;
};

// The inputs are written to a folder in memory when there is one.
QString WorkFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) {
        const QString shm = QStringLiteral("/dev/shm");
        folder = std::make_unique<QTemporaryDir>(
            QDir(shm).exists() && QFileInfo(shm).isWritable() ? shm + "/zarvel-fuzz-XXXXXX"
                                                              : QString());
        if (!folder->isValid())
            folder = std::make_unique<QTemporaryDir>();
    }
    return folder->path();
}

// The kinds listed through libarchive are read in a child process, whose sanitizer reports
// libFuzzer does not see. scripts/fuzz.sh has the sanitizers write their reports into the
// folder ZARVEL_FUZZ_REPORTS names: a report there (the parent's own crash ends the run
// before this) stops the run here, so that libFuzzer keeps the input.
void StopOnChildReport()
{
    static const QString reports = qEnvironmentVariable("ZARVEL_FUZZ_REPORTS");
    if (reports.isEmpty())
        return;
    const QStringList found = QDir(reports).entryList(QDir::Files);
    if (found.isEmpty())
        return;
    std::fprintf(stderr, "a child process of the listing wrote a sanitizer report: %s/%s\n",
                 qPrintable(reports), qPrintable(found.first()));
    std::abort();
}

bool WriteInput(const QString &path, const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = WorkFolder();
    for (const char *extension : kExtensions) {
        const QString fileName = QStringLiteral("input.") + QLatin1String(extension);
        const QString path = folder + QLatin1Char('/') + fileName;
        if (!WriteInput(path, data, size))
            std::abort(); // the disk, not the readers: stop rather than fuzz nothing
        DiscardSink sink;
        Listing state;
        ListArchive({fileName, folder, true}, sink, state);
        QFile::remove(path);
        StopOnChildReport();
    }
    return 0;
}
