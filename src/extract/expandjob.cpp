#include "extract/expandjob.h"

#include "jobs/jobfolder.h"
#include "jobs/tempfiles.h"
#include "jobs/jobhost.h"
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

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

const QString kFileErrorTitle = QStringLiteral("File Error");
const QString kPathErrorTitle = QStringLiteral("Path Error");

// Makes the destination folder, asking for another one while it cannot be made. Empty
// when the user gave up.
QString EnsureDestination(QString dir, JobHost &host)
{
    while (!QDir().mkpath(dir)) {
        host.Beep();
        bool cancelled = false;
        dir = host.InputBox(QStringLiteral("Could not create path: ") + dir + QStringLiteral(" Enter new path name"),
                            kPathErrorTitle, dir, false, &cancelled);
        if (cancelled || dir.trimmed().isEmpty())
            return QString();
    }
    return WithBackslash(dir);
}

// Whether anything stands at `path` itself: a file, a folder, or a link (dangling or not).
bool StandsThere(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Whether a new file can be made at `path`: one is made there and removed again. Made
// exclusively and never through a link, so that a link planted at the name (dangling or
// not) is neither followed nor removed.
bool TryCreate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

// Creates `target` empty, asking for another name while it cannot be made; `target`
// becomes the name used. False when the user gave up.
bool CreateTarget(const QString &dest, QString &name, JobHost &host)
{
    for (;;) {
        if (TryCreate(dest + name))
            return true;
        host.Beep();
        bool cancelled = false;
        name = host.InputBox(QStringLiteral("Could not create file: ") + name + QStringLiteral(" Enter new file name"),
                             kFileErrorTitle, name, false, &cancelled);
        if (cancelled || name.trimmed().isEmpty())
            return false;
        // The answer is a file name in the destination, never a path out of it.
        name = FileNamePart(name.trimmed());
    }
}
// Whether `dest` + `name` can be written (an existing file is asked about later). What
// stands there is judged as itself: a link is no file to write.
bool Creatable(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode) && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    return TryCreate(path);
}

// Exist_Frm while the file cannot be created: Yes tries again, Yes to All tries again
// and asks no more (a file that still fails is left out), Rename takes the new name,
// Cancel (in `answer`) stops the job before its next file. False when the file is
// left out.
bool AskWhileNotCreatable(const QString &dest, QString &name, FileCreation &answer, JobHost &host)
{
    while (!Creatable(dest + name)) {
        if (answer == FileCreation::YesToAll)
            return false;
        host.Beep();
        QString newName = name;
        answer = host.AskFileCreation(QStringLiteral(" Could not create ") + dest + name, &newName);
        if (answer == FileCreation::Cancel)
            return false;
        if (answer == FileCreation::Rename && !FileNamePart(newName.trimmed()).isEmpty())
            name = FileNamePart(newName.trimmed());
    }
    return true;
}
// A new file beside `target`, "NAME.~part" + random characters (WatchedNewFile), so that a
// failure or a kill leaves no half file. Its descriptor (-1 with errno set) and path.
class PartFile {
public:
    explicit PartFile(const QString &target)
    {
        const QByteArray full = QFile::encodeName(target);
        const int slash = full.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : full.left(slash);
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return;
        m_file.emplace(folderFd, full.mid(slash + 1) + ".~part");
        const int error = errno;
        ::close(folderFd);
        errno = error;
        if (m_file->Fd() >= 0)
            m_path = full.left(slash + 1) + m_file->Name();
    }

    int Fd() const { return m_file ? m_file->Fd() : -1; }
    const QByteArray &Path() const { return m_path; }

private:
    std::optional<WatchedNewFile> m_file;
    QByteArray m_path;
};
} // namespace

QString RestoreFile(const QString &source, const QString &target)
{
    const ExpandedName header = ExpandedNameOf(source);
    if (!header.compressed) {
        // Not compressed: copied as it is, the same way beside the target first.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return in.errorString();
        const PartFile partFile(target);
        const QByteArray &part = partFile.Path();
        const int fd = partFile.Fd();
        if (fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + target;
        QFile out;
        bool ok = out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        while (ok && !in.atEnd()) {
            const QByteArray piece = in.read(1 << 20);
            ok = !(piece.isEmpty() && in.error() != QFile::NoError) && out.write(piece) == piece.size();
        }
        ok = ok && out.flush();
        const QString error = out.error() != QFile::NoError ? out.errorString() : in.errorString();
        out.close();
        ::fchmodat(AT_FDCWD, part.constData(), 0666 & ~CurrentUmask(), 0);
        if (!ok || ::rename(part.constData(), QFile::encodeName(target).constData()) != 0) {
            ::unlink(part.constData());
            return ok ? QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + target : error;
        }
        return QString();
    }
    msszdd_decompressor *decompressor = mspack_create_szdd_decompressor(nullptr);
    if (!decompressor)
        return QStringLiteral("out of memory");
    // Decoded beside the target first, into a file made here and now under a name of its own
    // (never one that may already stand there as a link), so that a failure leaves no half file.
    const PartFile partFile(target);
    const QByteArray &part = partFile.Path();
    const int fd = partFile.Fd();
    if (fd < 0) {
        mspack_destroy_szdd_decompressor(decompressor);
        return QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + target;
    }
    ::close(fd);
    const int error = decompressor->decompress(decompressor, QFile::encodeName(source).constData(), part.constData());
    mspack_destroy_szdd_decompressor(decompressor);
    if (error != MSPACK_ERR_OK) {
        ::unlink(part.constData());
        return QStringLiteral("the file is damaged (decoder error %1)").arg(error);
    }
    // The decoder stops quietly at the end of a cut file; the header says how long the
    // restored file must be.
    struct stat st;
    if (::lstat(part.constData(), &st) != 0 || quint64(st.st_size) != header.length) {
        const qint64 written = ::lstat(part.constData(), &st) == 0 ? qint64(st.st_size) : 0;
        ::unlink(part.constData());
        return QStringLiteral("the file is cut short (%1 of %2 bytes)").arg(written).arg(header.length);
    }
    ::fchmodat(AT_FDCWD, part.constData(), 0666 & ~CurrentUmask(), 0);
    // rename() replaces a file or a link at the target itself, never what a link points to.
    if (::rename(part.constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(part.constData());
        return reason + QStringLiteral(": ") + target;
    }
    return QString();
}

Listing ReadExpandedName(const QString &path)
{
    Listing state;
    state.Entries = QVector<ArchiveEntry>(2);
    state.Entries[0].Kind = KindExpanded;
    const QString expanded = FileNamePart(ExpandedNameOf(path).path);
    // The whole expanded name: the restored file is written under it.
    ArchiveEntry &entry = state.Entries[1];
    entry.Layout = RowLayout::Expanded;
    entry.Coding = NameCoding::Utf8;
    entry.StoredName = expanded.toUtf8();
    entry.SetName(expanded);
    return state;
}

bool FileExists(const QString &path)
{
    QString p = path;
    if (p.endsWith(QLatin1Char('/')) && p.size() > 1)
        p.chop(1);
    QFile file(p);
    return QFileInfo(p).isFile() && file.open(QIODevice::ReadOnly);
}

int ConfirmOverwrite(const QString &path, JobHost &host)
{
    if (!FileExists(path))
        return 0;
    // Shown in upper case as a message only; the file keeps its name.
    const int answer = host.ShowMessage(ResString(134) + CrLf2 + path.toUpper() + CrLf2 + ResString(235)
                                            + ResString(133),
                                        StyleOkCancel + StyleExclamation + StyleSecondDefault,
                                        ResString(TitleArchiverMessage));
    return answer == AnswerCancel ? 2 : 1;
}

bool ExpandFile(const QString &sourceDir, const QString &destDir, const QString &sourceName,
                const QString &destName, JobHost &host)
{
    const QString source = WithBackslash(sourceDir) + sourceName;
    const QString dest = WithBackslash(destDir);
    if (ConfirmOverwrite(dest + destName, host) == 2)
        return false;
    const QString error = RestoreFile(source, dest + destName);
    if (!error.isEmpty()) {
        host.ShowMessage(ResString(117) + CrLf2 + sourceName + QStringLiteral(": ") + error, StyleExclamation,
                         ResString(TitleArchiverMessage));
        return false;
    }
    return true;
}

ExpandOutcome ExpandJob(const ExpandOptions &options, const JobContext &context)
{
    ExpandOutcome outcome;
    JobHost &host = context.host;
    context.cancelRequested = false;
    const QString dest = EnsureDestination(options.destination, host);
    if (dest.isEmpty()) {
        outcome.stopped = true;
        EndJob(host);
        return outcome;
    }
    const QString sourceDir = WithBackslash(options.sourceDir);
    if (!options.listingShown) {
        FileCreation existAnswer = FileCreation::Yes;
        for (const QString &file : options.selectedFiles) {
            if (existAnswer == FileCreation::Cancel)
                break;
            QString name = ReadExpandedName(sourceDir + file).Entries.at(1).FullName();
            if (!AskWhileNotCreatable(dest, name, existAnswer, host))
                continue;
            host.SetStatus(QStringLiteral(" Extracting ") + name);
            host.ProcessEvents();
            if (context.Cancelled()) {
                EndCancelledJob(context, QString(), QString());
                outcome.stopped = true;
                return outcome;
            }
            if (ExpandFile(sourceDir, dest, file, name, host))
                outcome.restored << name.toUpper();
        }
        EndJob(host);
        host.ShowRestoredFiles(outcome.restored, dest.toLower());
        return outcome;
    }
    // The listing of one compressed file: its one entry is restored from the archive-name box.
    QString name = ReadExpandedName(sourceDir + options.archiveName).Entries.at(1).FullName();
    host.SetStatus(QStringLiteral("Extracting ") + name + QStringLiteral(" to ") + dest + name);
    host.ProcessEvents();
    // A new target is tried first, so that a name that cannot be made is asked for
    // before any work (an existing one gets the overwrite question instead).
    if (!StandsThere(dest + name) && !CreateTarget(dest, name, host)) {
        outcome.stopped = true;
        EndJob(host);
        return outcome;
    }
    if (!ExpandFile(sourceDir, dest, options.archiveName, name, host)) {
        outcome.stopped = true;
        EndJob(host);
        return outcome;
    }
    outcome.restored << name.toUpper();
    host.ShowMessage(ResString(134) + CrLf2 + (dest + name).toUpper() + CrLf + ResString(234), StyleExclamation,
                     ResString(TitleArchiverMessage));
    EndJob(host);
    return outcome;
}
