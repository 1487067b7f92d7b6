// The nomarch road: the ARC and PAK entries unar could not take (unar 1.10 fails on every
// squeezed entry) are taken out by nomarch.
//
// nomarch extracts into its working folder. It clears the high bit of every byte of a
// stored name, matches the names it is given against the names so cleared, and writes each
// file under that name with every "/" turned into "_": it makes no folders and writes
// nothing outside its working folder. With -U it keeps the stored letter case (without it,
// it writes lower case and matches only lower case). A file whose CRC fails is written all
// the same, with a warning and exit status 1.

#include "extract/unpackroutes.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace {
// The name nomarch matches a stored name by, and the name it writes it under.
QByteArray MatchedName(const QByteArray &stored)
{
    QByteArray name = stored;
    for (char &c : name)
        c = char(uchar(c) & 0x7F);
    return name;
}

QByteArray WrittenName(const QByteArray &stored)
{
    return MatchedName(stored).replace('/', '_');
}

QStringList Arguments(const UnpackContext &context)
{
    // "--": a name that begins with "-" is a name, not an option.
    return {QStringLiteral("-U"), QStringLiteral("--"), QFileInfo(context.request.archivePath).absoluteFilePath()};
}

// The names of `nomarch -l`: a line each, the name (blanks after it to 12 characters), a
// tab, the size and the date. The names come cleared of their high bits.
QList<QByteArray> ListedNames(const QByteArray &listing)
{
    QList<QByteArray> names;
    for (const QByteArray &line : listing.split('\n')) {
        const int tab = int(line.lastIndexOf('\t'));
        if (tab <= 0)
            continue;
        QByteArray name = line.left(tab);
        while (name.endsWith(' '))
            name.chop(1);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// The stored names to take: the ones left by the unpacker before, or, when it could read
// nothing of the archive, every name nomarch lists. False when nomarch cannot list it.
bool NamesToTake(UnpackContext &context, QList<QByteArray> &names)
{
    if (!context.wanted.isEmpty()) {
        names = QList<QByteArray>(context.wanted.cbegin(), context.wanted.cend());
        std::sort(names.begin(), names.end());
        return true;
    }
    const ToolRun run = RunChainTool(context, QStringLiteral("nomarch"), QStringList{QStringLiteral("-l")} + Arguments(context));
    if (!run.succeeded) {
        if (run.ended && context.result.error.isEmpty())
            context.result.error = QStringLiteral("nomarch cannot read the archive: %1").arg(run.complaint);
        return false;
    }
    names = ListedNames(run.output);
    return true;
}

// What nomarch said of the file after its name: "ok", "warning, bad CRC",
// "unsupported compression method 10" ...
QString Said(const ToolRun &run)
{
    const QByteArray line = run.output.left(run.output.indexOf('\n'));
    const int tab = int(line.lastIndexOf('\t'));
    const QString said = tab >= 0 ? QString::fromLatin1(line.mid(tab + 1)).trimmed() : QString();
    return said.isEmpty() ? run.complaint : said;
}
} // namespace

void UnpackWithNomarch(UnpackContext &context)
{
    UnpackResult &result = context.result;
    const UnpackRequest &request = context.request;
    QList<QByteArray> names;
    if (!NamesToTake(context, names))
        return;
    QByteArray staging;
    QString stagingPath;
    for (const QByteArray &stored : std::as_const(names)) {
        if (context.Cancelled() || context.writesStopped)
            break;
        context.seen.insert(SelectionKey(stored));
        if (!context.Take(stored))
            continue;
        const EntryPath path = SplitStoredName(stored);
        if (!path.refusal.isEmpty() || path.levels.isEmpty()) {
            context.Refuse(stored);
            continue;
        }
        if (stored.contains('*') || stored.contains('?')) {
            result.failed.append(NameText(stored) + QStringLiteral(": nomarch would read the name as a pattern"));
            continue;
        }
        if (staging.isEmpty()) {
            do {
                staging = "~zvnomarch" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
                stagingPath = request.workFolder + QLatin1Char('/') + QString::fromLatin1(staging);
            } while (QFileInfo(stagingPath).exists() || QFileInfo(stagingPath).isSymLink());
            if (context.Note(staging, context.writer.MakeFolder({staging}, 0700, context.archiveTime)))
                break;
        }
        // One run a file, into an empty folder: the exit status speaks of this file alone, and
        // a file written with a bad CRC goes with the folder.
        context.Progress(stored);
        const ToolRun run = RunChainTool(context, QStringLiteral("nomarch"),
                                         Arguments(context) << QString::fromLatin1(MatchedName(stored)), stagingPath);
        const QList<QByteArray> staged{staging, WrittenName(stored)};
        if (!run.succeeded || context.writer.FileSize(staged) < 0) {
            if (run.ended)
                result.failed.append(NameText(stored)
                                     + QStringLiteral(": not unpacked by nomarch (%1)")
                                           .arg(run.succeeded ? QStringLiteral("it wrote no such file") : Said(run)));
            context.writer.RemoveTree({staging});
            staging.clear();
            if (!run.ended)
                break;
            continue;
        }
        const WorkWriter::Step step = context.writer.MoveFile(staged, WorkWriter::Placement(path.levels, request.keepFolders));
        if (context.Note(stored, step))
            break;
        if (step.outcome == WorkWriter::Outcome::Done)
            context.Wrote(stored);
    }
    if (!staging.isEmpty())
        context.writer.RemoveTree({staging});
}
