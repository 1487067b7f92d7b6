#include "extract/extractcommand.h"

#include "app/session.h"
#include "extract/destination.h"
#include "extract/entrypaths.h"
#include "extract/expandjob.h"
#include "extract/extractjob.h"
#include "jobs/headlessarjdir.h"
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
#include <iostream>
#include <string>

namespace {
constexpr int kUsage = 2;

void Error(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// A listing without a screen; its messages go to standard error.
class CommandSink : public ListingSink {
public:
    void NotThisFormat(NotFormat format) override { Error(NotFormatMessage(format).text.trimmed()); }
    void Damaged(const QString &text, qint64) override { Error(text.trimmed()); }
};

} // namespace

int RunExtractCommand(const QStringList &arguments)
{
    SessionState &session = Session();
    session.Updating = false;
    QStringList positional;
    bool includePath = false;
    bool passwordStdin = false;
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("--include-path"))
            includePath = true;
        else if (arg == QLatin1String("--password-stdin"))
            passwordStdin = true;
        else
            positional << arg;
    }
    if (positional.size() < 2) {
        Error(QStringLiteral("usage: zarvel32 --extract-to DIR ARCHIVE [ENTRY...] [--include-path] [--password-stdin]"));
        return kUsage;
    }
    if (passwordStdin) {
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        session.Password = QString::fromLocal8Bit(line.c_str());
    }
    session.ArjDir = PrepareHeadlessArjDir();
    if (session.ArjDir.isEmpty() || !QFileInfo(session.ArjDir + QStringLiteral("pkunzip")).isExecutable()) {
        Error(QStringLiteral("The archiver (arj) or pkunzip cannot be found or linked beside the program."));
        return 1;
    }
    QString destination = QFileInfo(positional.at(0)).absoluteFilePath();
    if (CheckDestination(destination) != DestinationResult::Accepted)
        return 1;
    const QFileInfo archive(positional.at(1));
    if (!archive.isFile()) {
        Error(QStringLiteral("Could not open file ") + positional.at(1));
        return 1;
    }
    const QStringList wanted = positional.mid(2);

    if (archive.fileName().endsWith(QLatin1Char('_'))) {
        ExpandOptions options;
        options.sourceDir = archive.absolutePath();
        options.selectedFiles = {archive.fileName()};
        options.destination = session.DestPath;
        return ExpandJob(options).restored.size() == 1 ? 0 : 1;
    }

    CommandSink sink;
    ListArchive({archive.fileName(), archive.absolutePath(), true}, sink, Listing());
    const ListingState &state = Listing();
    if (state.EntryCount == 0) {
        Error(QStringLiteral("No entries were read from ") + archive.filePath());
        return 1;
    }
    ExtractOptions options;
    options.archivePath = archive.absoluteFilePath();
    options.rowCount = state.EntryCount;
    options.includePath = includePath;
    options.destination = session.DestPath;
    int missing = 0;
    if (wanted.isEmpty()) {
        for (int k = 0; k < state.EntryCount; ++k)
            options.rows << k;
    } else {
        QHash<QString, QList<int>> rowsByName;
        for (int k = 0; k < state.EntryCount; ++k)
            rowsByName[EntryFullName(state.Entries.at(k + 1))] << k;
        for (QString name : wanted) {
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const auto found = rowsByName.constFind(name);
            if (found == rowsByName.constEnd()) {
                Error(QStringLiteral("Not in the archive: ") + name);
                ++missing;
                continue;
            }
            options.rows += *found;
        }
        if (options.rows.isEmpty())
            return 1;
    }
    const ExtractOutcome outcome = ExtractJob(options);
    return outcome.success && missing == 0 ? 0 : 1;
}
