#include "extract/extractcommand.h"

#include "jobs/destination.h"
#include "extract/entrypaths.h"
#include "extract/expandjob.h"
#include "extract/extractjob.h"
#include "jobs/archiverfolder.h"
#include "jobs/jobhost.h"
#include "listing/entries.h"
#include "listing/listarchive.h"
#include "listing/listingpresenter.h"
#include "platform/pathutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

namespace {
constexpr int kUsage = 2;

void Error(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// A listing without a screen; its messages go to standard error.
class CommandSink : public ListingSink {
public:
    // The job reads the entry table; no row is shown.
    bool UsesRowFields() const override { return false; }
    void NotThisFormat(NotFormat format) override
    {
        troubled = true;
        Error(NotFormatMessage(format).text.trimmed());
    }
    void Damaged(const QString &text, qint64) override
    {
        troubled = true;
        Error(text.trimmed());
    }
    bool troubled = false;
};

// The rows of the entries named (a backslash taken as "/"); each name not in the listing
// is told on standard error and counted in `missing`.
QList<int> RowsNamed(const Listing &listing, const QStringList &names, int &missing)
{
    QHash<QString, QList<int>> rowsByName;
    for (int k = 0; k < listing.RowCount(); ++k)
        rowsByName[EntryFullName(listing.Entries.at(k + 1))] << k;
    QList<int> rows;
    for (QString name : names) {
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const auto found = rowsByName.constFind(name);
        if (found == rowsByName.constEnd()) {
            Error(QStringLiteral("Not in the archive: ") + name);
            ++missing;
            continue;
        }
        rows += *found;
    }
    return rows;
}
} // namespace

int RunExtractCommand(const ExtractCommandOptions &command)
{
    if (command.destination.isEmpty() || command.archive.isEmpty()) {
        Error(QStringLiteral("usage: zarvel32 --extract-to DIR ARCHIVE [ENTRY...] [--include-path] [--password-stdin]"));
        return kUsage;
    }
    const bool includePath = command.includePath;
    // arj and pkunzip are asked for by the job, on the roads that need them.
    const QString arjDir = PrepareHeadlessArchiverFolder();
    ConsoleJobHost host;
    bool cancelRequested = false;
    const JobContext context{host, arjDir, QString(), cancelRequested};
    // The destination is made only for an archive that can be read: a wrong name leaves
    // no new empty folder behind.
    QString destination = QFileInfo(command.destination).absoluteFilePath();
    const QFileInfo archive(command.archive);
    if (!archive.isFile()) {
        Error(QStringLiteral("Could not open file ") + command.archive);
        return 1;
    }
    const QStringList &wanted = command.entries;

    if (archive.fileName().endsWith(QLatin1Char('_'))) {
        if (CheckDestination(destination, host) != DestinationResult::Accepted)
            return 1;
        ExpandOptions options;
        options.sourceDir = archive.absolutePath();
        options.selectedFiles = {archive.fileName()};
        options.destination = destination;
        return ExpandJob(options, context).restored.size() == 1 ? 0 : 1;
    }

    // A libarchive kind or a compressed TAR taken whole is read once, by the unpacking (see
    // ExtractJob): the job is handed an empty listing.
    const bool readOnce = wanted.isEmpty() && ReadOnceKind(archive.absoluteFilePath()) != KindUnknown;
    CommandSink sink;
    const auto listing = std::make_shared<const Listing>(
        readOnce ? Listing{} : ReadListing({archive.fileName(), archive.absolutePath(), true}, sink));
    const Listing &state = *listing;
    if (!readOnce) {
        // An archive read cleanly that shows no row holds only empty members (a TAR of
        // folders, links and empty files): taken whole, it gives them.
        const bool emptyMembers = state.EntryCount == 0 && !sink.troubled && !state.Entries.isEmpty() && wanted.isEmpty();
        if (state.EntryCount == 0 && !emptyMembers) {
            Error(QStringLiteral("No entries were read from ") + archive.filePath());
            return 1;
        }
    }
    ExtractOptions options;
    options.archivePath = archive.absoluteFilePath();
    options.listing = listing;
    options.rowCount = readOnce ? 0 : state.RowCount();
    options.includePath = includePath;
    options.password = command.password;
    int missing = 0;
    if (wanted.isEmpty()) {
        options.wholeArchive = true;
        options.listedNow = !readOnce;
        options.listedClean = !sink.troubled;
    } else {
        options.rows = RowsNamed(state, wanted, missing);
        if (options.rows.isEmpty())
            return 1;
    }
    if (CheckDestination(destination, host) != DestinationResult::Accepted)
        return 1;
    options.destination = destination;
    const ExtractOutcome outcome = ExtractJob(options, context);
    return outcome.success && missing == 0 ? 0 : 1;
}
