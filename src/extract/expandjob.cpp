#include "extract/expandjob.h"

#include "app/session.h"
#include "extract/extractui.h"
#include "extract/tempfiles.h"
#include "jobs/jobdisplay.h"
#include "jobs/jobui.h"
#include "listing/entries.h"
#include "listing/expandedname.h"
#include "listing/headerhelpers.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mspack.h>

namespace {
const QString kFileErrorTitle = QStringLiteral("File Error");
const QString kPathErrorTitle = QStringLiteral("Path Error");

// Makes the destination folder, asking for another one while it cannot be made. Empty
// when the user gave up.
QString EnsureDestination(QString dir)
{
    while (!QDir().mkpath(dir)) {
        CurrentJobDisplay().Beep();
        bool cancelled = false;
        dir = CurrentJobUi().InputBox(QStringLiteral("Could not create path: ") + dir + QStringLiteral(" Enter new path name"),
                                      kPathErrorTitle, dir, false, &cancelled);
        if (cancelled || dir.trimmed().isEmpty())
            return QString();
    }
    return WithBackslash(dir);
}

// Creates `target` empty, asking for another name while it cannot be made; `target`
// becomes the name used. False when the user gave up.
bool CreateTarget(const QString &dest, QString &name)
{
    for (;;) {
        QFile file(dest + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        CurrentJobDisplay().Beep();
        bool cancelled = false;
        name = CurrentJobUi().InputBox(QStringLiteral("Could not create file: ") + name
                                           + QStringLiteral(" Enter new file name"),
                                       kFileErrorTitle, name, false, &cancelled);
        if (cancelled || name.trimmed().isEmpty())
            return false;
        // The answer is a file name in the destination, never a path out of it.
        name = FileNamePart(name.trimmed());
    }
}
// Whether `dest` + `name` can be written (an existing file is asked about later).
bool Creatable(const QString &path)
{
    if (QFileInfo::exists(path))
        return QFileInfo(path).isFile() && QFileInfo(path).isWritable();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.remove();
    return true;
}

// Exist_Frm while the file cannot be created: Yes tries again, Yes to All tries again
// and asks no more (a file that still fails is left out), Rename takes the new name,
// Cancel (3 in `answer`) stops the job before its next file. False when the file is
// left out.
bool AskWhileNotCreatable(const QString &dest, QString &name, int &answer)
{
    while (!Creatable(dest + name)) {
        if (answer == 1)
            return false;
        CurrentJobDisplay().Beep();
        QString newName = name;
        answer = CurrentExtractUi().AskFileCreation(QStringLiteral(" Could not create ") + dest + name, &newName);
        if (answer == 3)
            return false;
        if (answer == 2 && !FileNamePart(newName.trimmed()).isEmpty())
            name = FileNamePart(newName.trimmed());
    }
    return true;
}
} // namespace

QString RestoreFile(const QString &source, const QString &target)
{
    const ExpandedName header = ExpandedNameOf(source);
    if (!header.compressed) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return in.errorString();
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return out.errorString();
        while (!in.atEnd()) {
            const QByteArray piece = in.read(1 << 20);
            if (piece.isEmpty() && in.error() != QFile::NoError)
                return in.errorString();
            if (out.write(piece) != piece.size())
                return out.errorString();
        }
        return out.commit() ? QString() : out.errorString();
    }
    msszdd_decompressor *decompressor = mspack_create_szdd_decompressor(nullptr);
    if (!decompressor)
        return QStringLiteral("out of memory");
    // Decoded beside the target first, so that a failure leaves no half file.
    const QString part = target + QStringLiteral(".~part");
    const int error = decompressor->decompress(decompressor, QFile::encodeName(source).constData(),
                                               QFile::encodeName(part).constData());
    mspack_destroy_szdd_decompressor(decompressor);
    if (error != MSPACK_ERR_OK) {
        QFile::remove(part);
        return QStringLiteral("the file is damaged (decoder error %1)").arg(error);
    }
    // The decoder stops quietly at the end of a cut file; the header says how long the
    // restored file must be.
    if (const qint64 written = QFileInfo(part).size(); quint64(written) != header.length) {
        QFile::remove(part);
        return QStringLiteral("the file is cut short (%1 of %2 bytes)").arg(written).arg(header.length);
    }
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return QStringLiteral("cannot write ") + target;
    }
    return QString();
}

void ReadExpandedName(const QString &path)
{
    ListingState &state = Listing();
    state.Entries = QVector<ArchiveEntry>(2);
    state.Entries[0].Kind = KindExpanded;
    const QString expanded = FileNamePart(ExpandedNameOf(path).path);
    // The whole expanded name: the restored file is written under it.
    ArchiveEntry &entry = state.Entries[1];
    entry.Layout = RowLayout::Expanded;
    entry.Coding = NameCoding::Utf8;
    entry.StoredName = expanded.toUtf8();
    entry.Name = expanded;
}

bool FileExists(const QString &path)
{
    QString p = path;
    if (p.endsWith(QLatin1Char('/')) && p.size() > 1)
        p.chop(1);
    QFile file(p);
    return QFileInfo(p).isFile() && file.open(QIODevice::ReadOnly);
}

int ConfirmOverwrite(const QString &path)
{
    if (!FileExists(path))
        return 0;
    // Shown in upper case as a message only; the file keeps its name.
    const int answer = CurrentJobUi().ShowMessage(ResString(134) + CrLf2 + path.toUpper() + CrLf2 + ResString(235)
                                                      + ResString(133),
                                                  StyleOkCancel + StyleExclamation + StyleSecondDefault,
                                                  ResString(TitleArchiverMessage));
    return answer == AnswerCancel ? 2 : 1;
}

bool ExpandFile(const QString &sourceDir, const QString &destDir, const QString &sourceName,
                const QString &destName)
{
    const QString source = WithBackslash(sourceDir) + sourceName;
    const QString dest = WithBackslash(destDir);
    if (ConfirmOverwrite(dest + destName) == 2)
        return false;
    const QString error = RestoreFile(source, dest + destName);
    if (!error.isEmpty()) {
        CurrentJobUi().ShowMessage(ResString(117) + CrLf2 + sourceName + QStringLiteral(": ") + error,
                                   StyleExclamation, ResString(TitleArchiverMessage));
        return false;
    }
    return true;
}

ExpandOutcome ExpandJob(const ExpandOptions &options)
{
    ExpandOutcome outcome;
    SessionState &session = Session();
    session.CancelRequested = false;
    const QString dest = EnsureDestination(options.destination);
    bool flag = false;
    if (dest.isEmpty()) {
        outcome.stopped = true;
        EndJob(flag, QString(), QString());
        return outcome;
    }
    const QString sourceDir = WithBackslash(options.sourceDir);
    if (!options.listingShown) {
        int existAnswer = 0;
        for (const QString &file : options.selectedFiles) {
            if (existAnswer == 3)
                break;
            ReadExpandedName(sourceDir + file);
            QString name = Listing().Entries.at(1).FullName();
            if (!AskWhileNotCreatable(dest, name, existAnswer))
                continue;
            CurrentJobUi().SetStatus(QStringLiteral(" Extracting ") + name);
            CurrentJobUi().ProcessEvents();
            if (session.CancelRequested) {
                EndJob(session.CancelRequested, QString(), QString());
                outcome.stopped = true;
                return outcome;
            }
            if (ExpandFile(sourceDir, dest, file, name))
                outcome.restored << name.toUpper();
        }
        EndJob(flag, QString(), QString());
        CurrentExtractUi().ShowRestoredFiles(outcome.restored, dest.toLower());
        return outcome;
    }
    // The listing of one compressed file: its one entry is restored from the archive-name box.
    ReadExpandedName(sourceDir + options.archiveName);
    QString name = Listing().Entries.at(1).FullName();
    CurrentJobUi().SetStatus(QStringLiteral("Extracting ") + name + QStringLiteral(" to ") + dest + name);
    CurrentJobUi().ProcessEvents();
    // A new target is created first, so that a name that cannot be made is asked for
    // before any work (an existing one gets the overwrite question instead).
    if (!QFileInfo::exists(dest + name)) {
        if (!CreateTarget(dest, name)) {
            outcome.stopped = true;
            EndJob(flag, QString(), QString());
            return outcome;
        }
        QFile::remove(dest + name);
    }
    if (!ExpandFile(sourceDir, dest, options.archiveName, name)) {
        outcome.stopped = true;
        EndJob(flag, QString(), QString());
        return outcome;
    }
    outcome.restored << name.toUpper();
    CurrentJobUi().ShowMessage(ResString(134) + CrLf2 + (dest + name).toUpper() + CrLf + ResString(234),
                               StyleExclamation, ResString(TitleArchiverMessage));
    EndJob(flag, QString(), QString());
    return outcome;
}
