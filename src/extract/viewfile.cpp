#include "extract/viewfile.h"

#include "extract/extractjob.h"
#include "extract/expandjob.h"
#include "extract/unpack.h"
#include "jobs/archivecommand.h"
#include "jobs/jobfolder.h"
#include "jobs/jobhost.h"
#include "listing/headerhelpers.h"
#include "resources/strings.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
const QString kViewName = QStringLiteral("~CVview.tmp");

// The arj unpacking an entry for the viewer, while it runs, and whether Cancel stopped it.
// Cancel lowers CancelRequested again before the wait below sees it, so the stop is kept here.
QProcess *gViewProcess = nullptr;
bool gViewStopped = false;
// True while the engine unpacks an entry for the viewer.
bool gEngineViewing = false;

// Runs arj while events turn; its exit code, -1 when it could not run or was cancelled.
int RunArjForView(const JobContext &context, const QStringList &arguments, bool *cancelled)
{
    QProcess process;
    process.setProgram(context.arjDir + QStringLiteral("arj"));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    PrepareChild(process);
    process.start();
    if (!process.waitForStarted(10000))
        return -1;
    const qint64 pid = process.processId();
    RegisterChild(pid);
    gViewProcess = &process;
    gViewStopped = false;
    struct Forget {
        qint64 pid;
        ~Forget()
        {
            gViewProcess = nullptr;
            ForgetChild(pid);
        }
    } forget{pid};
    while (process.state() != QProcess::NotRunning) {
        if (context.cancelRequested || gViewStopped) {
            *cancelled = true;
            StopProcessGroup(process, 2000);
            return -1;
        }
        context.host.ProcessEvents();
        process.waitForFinished(20);
    }
    // A Cancel that came while the events turned counts even when arj has ended by now.
    if (context.cancelRequested || gViewStopped) {
        *cancelled = true;
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The file the engine wrote for the entry into `work` (with no folders); for a StuffIt row
// its data fork, or the resource fork that unar writes beside it with the extension
// ".rsrc". Links and anything else are no file to show. Empty when there is none.
QString UnpackedFile(const QString &work, ViewEntry::Fork fork)
{
    QStringList files;
    QDirIterator it(work, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isFile())
            files << it.filePath();
    }
    if (fork == ViewEntry::Fork::None)
        return files.size() == 1 ? files.first() : QString();
    for (const QString &file : std::as_const(files)) {
        if (file.endsWith(QLatin1String(".rsrc")) == (fork == ViewEntry::Fork::Resource))
            return file;
    }
    return QString();
}

// Unpacks the entry through the engine into `work`; its file moves to `target`. The
// window stays live meanwhile, so that Cancel can be pressed.
QString UnpackWithEngine(const JobContext &context, const QString &archive, const ViewEntry &entry,
                         const QString &work, const QString &target, bool *cancelled)
{
    UnpackRequest request;
    request.archivePath = archive;
    request.workFolder = work;
    request.keepFolders = false;
    request.convertCrLf = entry.convertCrLf;
    request.password = entry.password;
    request.singleName = entry.singleName;
    request.singleFile = entry.singleFile;
    request.listedKind = entry.listedKind;
    request.notice = [&context](const QString &text) {
        context.host.ShowMessage(text, StyleInformation, ResString(TitleArchiverMessage));
    };
    if (!entry.singleFile) {
        QByteArray stored = entry.stored;
        stored.replace('\\', '/');
        request.names << stored;
    }
    ClearJobCancel();
    gEngineViewing = true;
    const UnpackResult result = UnpackArchive(request, CancelCheckWhileUnpacking(context), nullptr);
    gEngineViewing = false;
    if (result.cancelled || JobCancelRaised()) {
        *cancelled = true;
        return QString();
    }
    if (!result.ok)
        return ResString(117);
    const QString file = UnpackedFile(work, entry.fork);
    if (file.isEmpty() && entry.fork != ViewEntry::Fork::None && result.written > 0) {
        // The file came out, but not this fork of it: unar writes no empty fork.
        QFile empty(target);
        return empty.open(QIODevice::WriteOnly) ? QString() : ResString(117);
    }
    if (file.isEmpty() || !QFile::rename(file, target))
        return ResString(117);
    return QString();
}
} // namespace

void CancelView()
{
    if (!gViewProcess || gViewProcess->state() == QProcess::NotRunning)
        return;
    gViewStopped = true;
    // Stopped now, not when the wait loop next looks: the cancel report that follows waits
    // for the user while events turn, and arj would write on (and end) meanwhile.
    const qint64 pid = gViewProcess->processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
}

bool ViewUnpacking()
{
    return gEngineViewing || (gViewProcess && gViewProcess->state() != QProcess::NotRunning);
}

bool IsProgramName(const QString &name)
{
    const QString tail = name.trimmed().right(3).toUpper();
    return tail == QLatin1String("EXE") || tail == QLatin1String("DLL");
}

ViewUnpack UnpackForView(const JobContext &context, ViewKind kind, const QString &archive, int number,
                         const QString &storedName, const ViewEntry &entry)
{
    ViewUnpack result;
    // An archive deleted or replaced since it was listed: the user learns which file and
    // why, where the archiver would only call it no archive of its kind.
    struct stat st;
    const bool gone = ::stat(QFile::encodeName(archive).constData(), &st) != 0;
    if (gone || !S_ISREG(st.st_mode)) {
        result.archiveGone = true;
        result.error = ResString(117) + CrLf + QStringLiteral(" The archive cannot be read: ") + EscapedName(archive)
                       + CrLf + QLatin1Char(' ')
                       + (gone ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("It is no regular file."))
                       + QLatin1Char(' ');
        return result;
    }
    // A private folder (owner only) holds the unpacked entry until it is loaded.
    // Known to the clean-up from its making, so that a stop or a kill leaves nothing of it.
    const QString parent = context.privateRoot.isEmpty() ? QDir::tempPath() : context.privateRoot;
    const QString dir = MakePrivateFolder(parent + QLatin1Char('/'), QStringLiteral("~CV"));
    if (dir.isEmpty()) {
        result.error = ResString(116);
        return result;
    }
    const QString target = dir + QLatin1Char('/') + kViewName;
    result.file = target;
    switch (kind) {
    case ViewKind::Expand:
        result.error = RestoreFile(archive, target);
        break;
    case ViewKind::Arj: {
        if (IsProgramName(storedName)) {
            result.refused = true;
            break;
        }
        // arj would read "*" or "?" in the archive's name as a pattern and open others too.
        if (ArjReadsAsPattern(archive)) {
            result.error = ResString(117);
            break;
        }
        const int code = RunArjForView(context, {QStringLiteral("e"), QStringLiteral("-#"), archive, QString::number(number),
                                        QStringLiteral("-jw") + target, QStringLiteral("-y"), QStringLiteral("-+")},
                                       &result.cancelled);
        if (code != 0 && !result.cancelled)
            result.error = ResString(117);
        break;
    }
    case ViewKind::Zip: {
        bool cancelled = false;
        const QString work = dir + QStringLiteral("/unpack");
        QDir().mkpath(work);
        // pkunzip takes "*" or "*.*" given as an argument for every entry, and a line of its
        // list file always as the one stored name; a name with a line break fits no line.
        QString names = storedName;
        if (!storedName.contains(QLatin1Char('\n')) && !storedName.contains(QLatin1Char('\r'))) {
            QFile list(dir + QStringLiteral("/names"));
            const QByteArray line = storedName.toUtf8() + '\n';
            if (!list.open(QIODevice::WriteOnly | QIODevice::NewOnly) || list.write(line) != line.size()) {
                result.error = ResString(116);
                break;
            }
            names = QLatin1Char('@') + list.fileName();
        }
        const int code = RunPkunzip(context, {QStringLiteral("-e"), QStringLiteral("-o"), archive, work + QLatin1Char('/'),
                                     names},
                                    &cancelled);
        result.cancelled = cancelled;
        if (code == 0) {
            // The one regular file unzip wrote; a link, nothing or more than one file (which
            // would be other entries than the one asked for) is an error.
            const QString file = UnpackedFile(work, ViewEntry::Fork::None);
            if (!file.isEmpty())
                QFile::rename(file, target);
        }
        if ((code != 0 || !QFileInfo(target).isFile()) && !cancelled)
            result.error = ResString(117);
        QDir(work).removeRecursively();
        break;
    }
    case ViewKind::Unpack: {
        // The engine writes below a folder of its own, owner only, inside the private folder.
        const QString work = dir + QStringLiteral("/unpack");
        if (!QDir().mkdir(work) || !QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            result.error = ResString(116);
            break;
        }
        result.error = UnpackWithEngine(context, archive, entry, work, target, &result.cancelled);
        RemoveTree(work);
        break;
    }
    }
    if (!result.error.isEmpty() || result.refused || result.cancelled) {
        RemoveViewFile(result);
        result.file.clear();
    } else {
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return result;
}

void RemoveViewFile(const ViewUnpack &unpacked)
{
    if (unpacked.file.isEmpty())
        return;
    RemoveTree(QFileInfo(unpacked.file).absolutePath());
}

QByteArray LoadViewBytes(const QString &path, bool *tooLong, QString *error)
{
    *tooLong = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return QByteArray();
    }
    const qint64 length = file.size();
    *tooLong = length > kViewLimit;
    QByteArray bytes = file.read(qMin(length, kViewLimit));
    if (bytes.size() < qMin(length, kViewLimit))
        *error = file.errorString();
    return bytes;
}

namespace {
// How many of `bytes` are whole characters when the file was cut after them: a UTF-8
// lead byte among the last three whose character the cut left unfinished stays out.
qsizetype WholeLength(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, size); ++back) {
        const auto b = uchar(bytes.at(size - back));
        if (b < 0x80)
            return size;
        if (b >= 0xC0) {
            const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return length > back ? size - back : size;
        }
    }
    return size;
}
} // namespace

QString ViewText(const QByteArray &bytes, bool cut, bool *utf8)
{
    // Plain ASCII stays with the code page, which shows control bytes as DOS did.
    const qsizetype whole = cut ? WholeLength(bytes) : bytes.size();
    const QByteArrayView text(bytes.constData(), whole);
    const bool isUtf8 = Utf8FormOf(text) == Utf8Form::Utf8;
    if (utf8)
        *utf8 = isUtf8;
    return isUtf8 ? QString::fromUtf8(text) : DecodeName(bytes, NameCoding::Cp437);
}
