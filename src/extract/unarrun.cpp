// The roads that run an outside tool: unar (with lsar to read its entry list) for ARC,
// PAK, ZOO and StuffIt, gzip for pack and SCO LZH single files, lhasa for what is left of
// an LZH archive, and 7zz for the encrypted members of 7z and ZIP archives, which takes
// the password on its standard input.

#include "extract/unpackroutes.h"
#include "jobs/jobfolder.h"
#include "listing/entries.h"
#include "listing/headerhelpers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <zlib.h>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// unar and lsar decode names as Latin-1 when told to: every byte becomes the character of
// the same number, so the stored bytes come back whole from the decoded text.
const QString kByteEncoding = QStringLiteral("ISO-8859-1");
// How long a tool may take to end after TERM before it is killed.
constexpr int kGraceMs = 500;
constexpr int kPollMs = 50;
constexpr qint64 kOutputChunk = 1024 * 1024;
// unar writes a resource fork beside its file, as an AppleDouble file of this extension.
const QByteArray kResourceSuffix = ".rsrc";

// How a tool's run ended.
enum class ToolEnd {
    Ended,     // by itself (Succeeded and Errors say how)
    Stopped,   // cancelled, or the output handler said stop
    Stalled,   // no output and nothing written for the stall limit: ended
};

// One run of an outside tool: an argument list, no shell, standard input from /dev/null
// (or a file), in a process group of its own so that Cancel ends it and all it started,
// killed by the kernel should Zarvel die first, and with a limited address space.
class ToolProcess {
public:
    explicit ToolProcess(const UnpackBounds &bounds, const QString &input = QString()) : m_bounds(bounds)
    {
        m_process.setStandardInputFile(input.isEmpty() ? QProcess::nullDevice() : input);
        const rlim_t memory = rlim_t(bounds.memoryBytes);
        m_process.setChildProcessModifier([memory] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            LimitChild();
            if (memory > 0) {
                const rlimit limit{memory, memory};
                ::setrlimit(RLIMIT_AS, &limit);
            }
        });
    }
    ~ToolProcess()
    {
        if (m_process.state() != QProcess::NotRunning)
            KillGroup();
        if (m_registered > 0)
            ForgetChild(m_registered);
    }

    // The tool's standard input is `bytes` (a password line), then its end: a secret goes
    // through a pipe, where no other user can read it, never on the command line.
    void SetInput(const QByteArray &bytes)
    {
        m_input = bytes;
        m_process.setStandardInputFile(QString());
    }
    void SetEnvironment(const QProcessEnvironment &environment) { m_process.setProcessEnvironment(environment); }

    bool Start(const QString &program, const QStringList &arguments, QString *error,
               const QString &workingDirectory = QString())
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            *error = QStringLiteral("%1 is not installed; it is needed to unpack this kind of archive "
                                    "(Debian package %2).")
                         .arg(program, program == QLatin1String("gzip") || program == QLatin1String("lhasa")
                                               || program == QLatin1String("nomarch")
                                           ? program
                                       : program == QLatin1String("7zz") ? QStringLiteral("7zip")
                                                                         : QStringLiteral("unar"));
            return false;
        }
        m_program = program;
        if (!workingDirectory.isEmpty())
            m_process.setWorkingDirectory(workingDirectory);
        m_process.start(path, arguments);
        if (!m_process.waitForStarted(10000)) {
            *error = QStringLiteral("%1 could not be started: %2").arg(program, m_process.errorString());
            return false;
        }
        // A stop signal ends the tool's group with the job.
        m_registered = m_process.processId();
        RegisterChild(m_registered);
        if (!m_input.isNull()) {
            m_process.write(m_input);
            m_process.waitForBytesWritten(kGraceMs);
            m_process.closeWriteChannel();
        }
        return true;
    }

    // Waits for the end, handing standard output on as it comes. The tool's whole group is
    // ended when the context is cancelled, when `onOutput` says stop, or when the tool
    // neither prints nor writes anything for the stall limit.
    ToolEnd Wait(UnpackContext &context, const std::function<bool(const QByteArray &)> &onOutput)
    {
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        qint64 written = -1;
        for (;;) {
            if (context.Cancelled()) {
                KillGroup();
                return ToolEnd::Stopped;
            }
            if (m_process.bytesAvailable() == 0 && m_process.state() != QProcess::NotRunning)
                m_process.waitForReadyRead(kPollMs);
            const QByteArray chunk = m_process.read(kOutputChunk);
            if (!chunk.isEmpty() && onOutput && !onOutput(chunk)) {
                KillGroup();
                return ToolEnd::Stopped;
            }
            if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
                break;
            const qint64 nowWritten = BytesWritten();
            if (!chunk.isEmpty() || nowWritten != written)
                sinceProgress.restart();
            written = nowWritten;
            if (m_bounds.stallSeconds > 0 && sinceProgress.elapsed() > qint64(m_bounds.stallSeconds) * 1000) {
                KillGroup();
                return ToolEnd::Stalled;
            }
        }
        m_errors += m_process.readAllStandardError();
        return ToolEnd::Ended;
    }

    bool Succeeded(int warningCode = -1) const
    {
        return m_process.exitStatus() == QProcess::NormalExit
               && (m_process.exitCode() == 0 || m_process.exitCode() == warningCode);
    }

    // The tool's complaint, its last lines, for a message.
    QString Errors()
    {
        m_errors += m_process.readAllStandardError();
        QStringList lines = QString::fromLocal8Bit(m_errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() > 3)
            lines = lines.mid(lines.size() - 3);
        QString text = lines.join(QStringLiteral("; ")).trimmed();
        if (m_process.exitStatus() != QProcess::NormalExit)
            text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("the tool crashed");
        else if (text.isEmpty())
            text = QStringLiteral("exit code %1").arg(m_process.exitCode());
        return text;
    }

    // Whether the tool ended as one that ran out of its address space does: killed by a
    // signal, or telling of memory it could not get.
    bool OutOfMemory()
    {
        const QString errors = Errors();
        return m_bounds.memoryBytes > 0
               && (m_process.exitStatus() != QProcess::NormalExit
                   || errors.contains(QLatin1String("memory"), Qt::CaseInsensitive)
                   || errors.contains(QLatin1String("alloc"), Qt::CaseInsensitive));
    }

    // The message for a run that had to be ended, or that ran out of memory.
    QString DamageText(ToolEnd end)
    {
        if (end == ToolEnd::Stalled)
            return QStringLiteral("The archive is damaged: %1 made no progress for %2 seconds and was ended.")
                .arg(m_program)
                .arg(m_bounds.stallSeconds);
        return QStringLiteral("The archive is damaged: %1 needed more than the %2 MiB of memory it may use (%3).")
            .arg(m_program)
            .arg(m_bounds.memoryBytes >> 20)
            .arg(Errors());
    }

private:
    // What the tool has written so far (its files and its output), from /proc.
    qint64 BytesWritten() const
    {
        QFile io(QStringLiteral("/proc/%1/io").arg(m_process.processId()));
        if (!io.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("wchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
        return -1;
    }

    void KillGroup()
    {
        const qint64 pid = m_process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGTERM);
        if (!m_process.waitForFinished(kGraceMs) && pid > 0) {
            ::kill(-pid_t(pid), SIGKILL);
            m_process.waitForFinished(2000);
        }
    }

    QProcess m_process;
    qint64 m_registered = 0;
    QByteArray m_input;
    QByteArray m_errors;
    QString m_program;
    UnpackBounds m_bounds;
};

// One entry as lsar lists it.
struct ToolEntry {
    int index = 0;
    QByteArray stored;
    bool isFolder = false;
    bool isResource = false;
    bool isLink = false;
    bool encrypted = false;
    QByteArray linkTarget;
    qint64 mtime = 0;
    qint64 size = -1; // the size the archive declares; -1 when it does not say
};

// "1990-02-03 04:05:06 +0000" as seconds since 1970.
qint64 ToolTime(const QString &text, qint64 fallback)
{
    QDateTime time = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return fallback;
    time.setTimeSpec(Qt::UTC);
    qint64 seconds = time.toSecsSinceEpoch();
    const QString zone = text.mid(20).trimmed();
    if (zone.size() == 5 && (zone.at(0) == QLatin1Char('+') || zone.at(0) == QLatin1Char('-'))) {
        const int offset = zone.mid(1, 2).toInt() * 3600 + zone.mid(3, 2).toInt() * 60;
        seconds += zone.at(0) == QLatin1Char('+') ? -offset : offset;
    }
    return seconds;
}

// How the names of an archive are turned into the names written. StuffIt archives store
// Macintosh Roman and are written in UTF-8; the other kinds keep their bytes as stored.
QByteArray WrittenName(const QByteArray &stored, bool macRoman)
{
    return macRoman ? DecodeName(stored, NameCoding::MacRoman).toUtf8() : stored;
}

QList<QByteArray> StagedLevels(const QByteArray &staging, const ToolEntry &entry, bool macRoman)
{
    // unar writes the decoded name in UTF-8: bytes taken as Latin-1, or Macintosh Roman.
    QList<QByteArray> levels =
        SplitStoredName(macRoman ? WrittenName(entry.stored, true) : QString::fromLatin1(entry.stored).toUtf8()).levels;
    if (entry.isResource && !levels.isEmpty())
        levels.last() += kResourceSuffix;
    levels.prepend(staging);
    return levels;
}
} // namespace

ToolRun RunChainTool(UnpackContext &context, const QString &program, const QStringList &arguments,
                     const QString &workingDirectory)
{
    ToolRun run;
    ToolProcess tool(context.request.bounds);
    if (!tool.Start(program, arguments, &context.result.error, workingDirectory))
        return run;
    run.started = true;
    const ToolEnd end = tool.Wait(context, [&run](const QByteArray &chunk) {
        run.output += chunk;
        return true;
    });
    if (end == ToolEnd::Stalled)
        context.result.error = tool.DamageText(end);
    run.ended = end == ToolEnd::Ended;
    run.succeeded = run.ended && tool.Succeeded();
    if (run.ended && !run.succeeded)
        run.complaint = tool.OutOfMemory() ? tool.DamageText(end) : tool.Errors();
    return run;
}

namespace {
// StuffIt names are Macintosh Roman.
bool MacNames(const UnpackContext &context)
{
    return context.request.listedKind == KindStuffIt;
}


// The options unar and lsar share: no opening of archives inside the archive (except the
// one a MacBinary wrapper holds), and names byte for byte; Mac names as Macintosh Roman,
// which the tools turn into UTF-8 (lsar's JSON garbles some Latin-1 characters).
// unar takes a password only as an argument, which other users may read in the process
// table while it runs: it is given only to the runs that need it, for encrypted entries
// or encrypted names, never for the kinds 7zz decrypts (7z, ZIP), and the user is told
// before the first such run.
bool UnarTakesPassword(const UnpackContext &context)
{
    return !context.request.password.isEmpty() && SevenZipType(context.request).isEmpty();
}

QStringList ToolOptions(UnpackContext &context, bool withPassword = false)
{
    QStringList options{QStringLiteral("-e"), MacNames(context) ? QStringLiteral("macintosh") : kByteEncoding};
    if (withPassword && UnarTakesPassword(context)) {
        if (!context.passwordNoticed && context.request.notice)
            context.request.notice(QStringLiteral(
                "%1 is decrypted by unar, which takes the password only on its command line: while it runs, "
                "other users of this computer can read the password in the list of processes.")
                                       .arg(QFileInfo(context.request.archivePath).fileName()));
        context.passwordNoticed = true;
        options += QStringList{QStringLiteral("-p"), QString::fromLocal8Bit(context.request.password)};
    }
    if (!InsideMacBinary(context.request.archivePath))
        options.prepend(QStringLiteral("-nr"));
    return options;
}

// A name lsar gave back to the bytes the archive stores.
QByteArray StoredBytes(const QString &name, bool macRoman)
{
    if (!macRoman)
        return name.toLatin1();
    static const QHash<char16_t, char> byCharacter = [] {
        QHash<char16_t, char> table;
        for (int b = 0x80; b <= 0xFF; ++b)
            table.insert(DecodeName(QByteArray(1, char(b)), NameCoding::MacRoman).at(0).unicode(), char(b));
        return table;
    }();
    QByteArray bytes;
    bytes.reserve(name.size());
    for (const QChar c : name)
        bytes += c.unicode() < 0x80 ? char(c.unicode()) : byCharacter.value(c.unicode(), '?');
    return bytes;
}

// The entry list as lsar gives it, names decoded byte for byte. False (the error in the
// result) when lsar could not read the archive or was cancelled.
// `withPassword`: lsar is given the password (it reads encrypted names only with it); set
// when it needed it.
bool ReadToolListing(UnpackContext &context, qint64 archiveTime, QVector<ToolEntry> &entries, bool &withPassword)
{
    UnpackResult &result = context.result;
    QByteArray listing;
    ToolProcess lsar(context.request.bounds);
    if (!lsar.Start(QStringLiteral("lsar"),
                    QStringList{QStringLiteral("-j")} + ToolOptions(context, withPassword)
                        + QStringList{context.request.archivePath},
                    &result.error))
        return false;
    const ToolEnd end = lsar.Wait(context, [&](const QByteArray &chunk) {
        listing += chunk;
        return true;
    });
    if (end != ToolEnd::Ended) {
        if (end == ToolEnd::Stalled)
            result.error = lsar.DamageText(end);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(listing, &parseError);
    if ((document.isNull() || !lsar.Succeeded()) && !withPassword && UnarTakesPassword(context)
        && !lsar.OutOfMemory()) {
        // Encrypted names (RAR -hp): lsar reads them only with the password.
        withPassword = true;
        return ReadToolListing(context, archiveTime, entries, withPassword);
    }
    if (document.isNull() || !lsar.Succeeded()) {
        const QString complaint = lsar.Errors();
        const QString archiveName = QFileInfo(context.request.archivePath).fileName();
        // lsar's own words would send the user to an option of its command line.
        if (lsar.OutOfMemory())
            result.error = lsar.DamageText(end);
        else if (!complaint.contains(QLatin1String("password"), Qt::CaseInsensitive))
            result.error = QStringLiteral("unar cannot read the archive: %1").arg(complaint);
        else if (context.request.password.isEmpty())
            result.error = QStringLiteral("%1 is encrypted: a password is needed to read it (Enter Password in the "
                                          "window, --password-stdin on the command line).")
                               .arg(archiveName);
        else if (withPassword)
            result.error = QStringLiteral("The password is wrong for %1: unar cannot read the archive with it.").arg(archiveName);
        else
            result.error = QStringLiteral("%1 is encrypted in a way libarchive and 7zz cannot decrypt.").arg(archiveName);
        return false;
    }
    const QJsonArray contents = document.object().value(QStringLiteral("lsarContents")).toArray();
    // A compressed TAR that lsar reads only as its one compressed stream (it could not make
    // out the archive inside): unar would write the container as one file, never its members.
    static const QStringList streamFormats{QStringLiteral("XZ"),       QStringLiteral("Gzip"),
                                           QStringLiteral("Bzip2"),    QStringLiteral("LZMA_Alone"),
                                           QStringLiteral("Compress"), QStringLiteral("Zstandard"),
                                           QStringLiteral("LZip"),     QStringLiteral("LZMA")};
    if (!context.request.singleFile && contents.size() == 1
        && contents.at(0).toObject().value(QStringLiteral("XADIsArchive")).toInt() != 0
        && streamFormats.contains(document.object().value(QStringLiteral("lsarFormatName")).toString(),
                                  Qt::CaseInsensitive)) {
        result.error = QStringLiteral("unar reads the archive only as one compressed file, not as its members: "
                                      "the archive inside is damaged.");
        return false;
    }
    entries.reserve(contents.size());
    for (const QJsonValue &value : contents) {
        const QJsonObject item = value.toObject();
        ToolEntry entry;
        entry.index = item.value(QStringLiteral("XADIndex")).toInt();
        entry.stored = StoredBytes(item.value(QStringLiteral("XADFileName")).toString(), MacNames(context));
        entry.isFolder = item.value(QStringLiteral("XADIsDirectory")).toInt() != 0;
        entry.isResource = item.value(QStringLiteral("XADIsResourceFork")).toInt() != 0;
        entry.isLink = item.value(QStringLiteral("XADIsLink")).toInt() != 0;
        entry.encrypted = item.value(QStringLiteral("XADIsEncrypted")).toInt() != 0;
        entry.linkTarget = StoredBytes(item.value(QStringLiteral("XADLinkDestination")).toString(), MacNames(context));
        entry.mtime = ToolTime(item.value(QStringLiteral("XADLastModificationDate")).toString(), archiveTime);
        if (item.contains(QStringLiteral("XADFileSize")))
            entry.size = qint64(item.value(QStringLiteral("XADFileSize")).toDouble());
        context.seen.insert(SelectionKey(entry.stored));
        entries.append(entry);
    }
    return true;
}

// Folders and links are made here; unar gets only the files (in `files`), so it never
// meets a link it could write through. False when the unpacking is to stop.
bool MakeFoldersAndLinks(UnpackContext &context, const QVector<ToolEntry> &entries,
                         QVector<const ToolEntry *> &files)
{
    UnpackResult &result = context.result;
    const bool keepFolders = context.request.keepFolders;
    for (const ToolEntry &entry : entries) {
        if (!context.Take(entry.stored))
            continue;
        const EntryPath path = SplitStoredName(WrittenName(entry.stored, MacNames(context)));
        if (!path.refusal.isEmpty() || (path.levels.isEmpty() && !entry.isFolder)) {
            if (!entry.isResource)
                context.Refuse(entry.stored);
            continue;
        }
        if (path.levels.isEmpty())
            continue;
        if (entry.isFolder) {
            const WorkWriter::Step step = keepFolders ? context.writer.MakeFolder(path.levels, 0755, entry.mtime)
                                                      : WorkWriter::Step();
            if (step.outcome == WorkWriter::Outcome::Done)
                context.done.insert(SelectionKey(entry.stored));
            if (context.Note(entry.stored, step))
                return false;
        } else if (entry.encrypted && context.request.password.isEmpty()) {
            FailForPassword(result, entry.stored);
        } else if (entry.encrypted && !UnarTakesPassword(context)) {
            // Neither libarchive nor 7zz could decrypt it; unar is not given the password.
            result.failed.append(NameText(entry.stored) + QStringLiteral(": encrypted in a way libarchive and 7zz cannot decrypt"));
        } else if (entry.isLink) {
            context.Progress(entry.stored);
            const WorkWriter::Step step = context.writer.MakeSymlink(WorkWriter::Placement(path.levels, keepFolders),
                                                                     entry.linkTarget, entry.mtime);
            if (context.Note(entry.stored, step))
                return false;
            if (step.outcome == WorkWriter::Outcome::Done)
                context.Wrote(entry.stored);
        } else {
            files.append(&entry);
        }
    }
    return true;
}

// Runs unar over `files` into the work folder's `staging` folder and returns the files it
// reported whole. unar reports each file on a line of its own, in the order of the
// indexes: "  name  (13 B)... OK." or "... Failed! (reason)". Only files reported OK are
// taken. unar 1.10 sometimes crashes inside an archive (crunched ARC entries): the files
// not yet reported then get another run, as long as runs make progress.
QVector<const ToolEntry *> RunUnar(UnpackContext &context, const QByteArray &staging,
                                   const QVector<const ToolEntry *> &files, bool namesEncrypted)
{
    constexpr int kRunsWithoutProgress = 3;
    UnpackResult &result = context.result;
    const UnpackRequest &request = context.request;
    QVector<const ToolEntry *> remaining = files;
    QVector<const ToolEntry *> whole;
    int fruitless = 0;
    while (!remaining.isEmpty()) {
        QStringList arguments{QStringLiteral("-D"), QStringLiteral("-f"), QStringLiteral("-k"),
                              QStringLiteral("visible")};
        const bool encrypted = std::any_of(remaining.cbegin(), remaining.cend(),
                                           [](const ToolEntry *entry) { return entry->encrypted; });
        arguments += ToolOptions(context, encrypted || namesEncrypted);
        arguments += QStringList{QStringLiteral("-o"),
                                 request.workFolder + QLatin1Char('/') + QString::fromLatin1(staging),
                                 QStringLiteral("-i"), request.archivePath};
        for (const ToolEntry *entry : std::as_const(remaining))
            arguments.append(QString::number(entry->index));
        ToolProcess unar(request.bounds);
        if (!unar.Start(QStringLiteral("unar"), arguments, &result.error))
            break;
        int reported = 0;
        const int wholeBefore = whole.size();
        QByteArray pending;
        const ToolEnd finished = unar.Wait(context, [&](const QByteArray &chunk) {
            pending += chunk;
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end).trimmed();
                const bool fileLine = pending.startsWith("  ") && line.contains("... ");
                pending.remove(0, end + 1);
                if (!fileLine || reported >= remaining.size())
                    continue;
                const ToolEntry *entry = remaining.at(reported++);
                context.Progress(entry->stored);
                if (line.endsWith("... OK.")) {
                    whole.append(entry);
                } else {
                    const int reason = line.lastIndexOf("... ");
                    const QString said = QString::fromUtf8(line.mid(reason + 4));
                    if (entry->encrypted && result.error.isEmpty()) {
                        // unar cannot tell a wrong password from damage: both fail the decoding.
                        result.error = QStringLiteral("The password is wrong for %1, or its data are damaged "
                                                      "(unar: %2).")
                                           .arg(NameText(entry->stored), said);
                    }
                    result.failed.append(NameText(entry->stored) + QStringLiteral(": ") + said);
                }
            }
            return true;
        });
        if (finished != ToolEnd::Ended) {
            if (finished == ToolEnd::Stalled)
                result.error = unar.DamageText(finished);
            break; // cancelled, or ended
        }
        const QVector<const ToolEntry *> left = remaining.mid(reported);
        const bool crashed = !unar.Succeeded(1) && !left.isEmpty();

        if (!crashed || left.isEmpty() || (whole.size() == wholeBefore && ++fruitless >= kRunsWithoutProgress)) {
            const QString complaint = left.isEmpty() ? QString() : unar.Errors();
            for (const ToolEntry *entry : left)
                result.failed.append(NameText(entry->stored)
                                     + QStringLiteral(": not unpacked by unar (%1)").arg(complaint));
            break;
        }
        if (whole.size() > wholeBefore)
            fruitless = 0;
        remaining = left;
    }
    return whole;
}

// Moves the files unar wrote whole from `staging` to their places.
void PlaceToolFiles(UnpackContext &context, const QByteArray &staging, const QVector<const ToolEntry *> &whole,
                    int files)
{
    UnpackResult &result = context.result;
    for (const ToolEntry *entry : whole) {
        const bool mac = MacNames(context);
        QList<QByteArray> to = WorkWriter::Placement(SplitStoredName(WrittenName(entry->stored, mac)).levels,
                                                     context.request.keepFolders);
        if (entry->isResource)
            to.last() += kResourceSuffix;
        // unar reports a stored entry whose data end early as whole: its size tells.
        const QList<QByteArray> staged = StagedLevels(staging, *entry, mac);
        const qint64 size = context.writer.FileSize(staged);
        if (entry->size >= 0 && size < entry->size) {
            result.failed.append(NameText(entry->stored)
                                 + QStringLiteral(": the data end after %1 of the %2 bytes the archive declares")
                                       .arg(qMax(size, qint64(0)))
                                       .arg(entry->size));
            continue;
        }
        const WorkWriter::Step step = context.writer.MoveFile(staged, to);
        if (context.Note(entry->stored, step))
            break;
        if (step.outcome == WorkWriter::Outcome::Done)
            context.Wrote(entry->stored);
    }
    const int notUnpacked = files - whole.size();
    if (notUnpacked > 0 && result.error.isEmpty())
        result.error = QStringLiteral("unar could not unpack %1 of the %2 files; the archive may be damaged.")
                           .arg(notUnpacked)
                           .arg(files);
}
} // namespace

void UnpackWithUnar(UnpackContext &context)
{
    const UnpackRequest &request = context.request;
    const qint64 archiveTime = QFileInfo(request.archivePath).lastModified().toSecsSinceEpoch();
    QVector<ToolEntry> entries;
    bool namesEncrypted = false;
    if (!ReadToolListing(context, archiveTime, entries, namesEncrypted))
        return;
    QVector<const ToolEntry *> files;
    if (!MakeFoldersAndLinks(context, entries, files) || files.isEmpty() || context.Cancelled())
        return;

    // unar writes into a folder of its own inside the work folder; the files move from
    // there to their places.
    QByteArray staging;
    do {
        staging = "~zvunar" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    } while (QFileInfo(request.workFolder + QLatin1Char('/') + QString::fromLatin1(staging)).exists()
             || QFileInfo(request.workFolder + QLatin1Char('/') + QString::fromLatin1(staging)).isSymLink());
    if (context.Note(staging, context.writer.MakeFolder({staging}, 0700, archiveTime)))
        return;
    const QVector<const ToolEntry *> whole = RunUnar(context, staging, files, namesEncrypted);
    if (!context.result.cancelled)
        PlaceToolFiles(context, staging, whole, files.size());
    context.writer.RemoveTree({staging});
}

void UnpackWithGzip(UnpackContext &context)
{
    UnpackResult &result = context.result;
    const UnpackRequest &request = context.request;
    const QByteArray name = context.SingleName();
    const QList<QByteArray> levels{name};
    context.found = context.wanted;

    ToolProcess gzip(request.bounds, request.archivePath);
    // gzip decodes pack and SCO LZH files by their magic bytes, from its standard input.
    if (!gzip.Start(QStringLiteral("gzip"), {QStringLiteral("-dc")}, &result.error))
        return;
    context.Progress(name);
    int fd = -1;
    const WorkWriter::Step created = context.writer.CreateFile(levels, &fd);
    if (context.Note(name, created) || created.outcome != WorkWriter::Outcome::Done)
        return;
    int writeError = 0;
    const ToolEnd finished = gzip.Wait(context, [&](const QByteArray &chunk) {
        const char *data = chunk.constData();
        qint64 left = chunk.size();
        while (left > 0) {
            const ssize_t done = ::write(fd, data, size_t(left));
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0) {
                writeError = errno;
                return false;
            }
            data += done;
            left -= done;
        }
        return true;
    });
    // Exit code 2 is a warning only (such as trailing bytes after the data).
    if (finished != ToolEnd::Ended || !gzip.Succeeded(2)) {
        context.writer.AbandonFile(levels, fd);
        if (finished == ToolEnd::Stalled || (finished == ToolEnd::Ended && gzip.OutOfMemory())) {
            result.error = gzip.DamageText(finished);
            result.failed.append(NameText(name) + QStringLiteral(": not unpacked"));
        } else if (writeError) {
            WorkWriter::Step step;
            step.outcome = WorkWriter::Outcome::Failed;
            step.error = writeError;
            step.reason = QString::fromLocal8Bit(std::strerror(writeError));
            context.Note(name, step);
        } else if (!result.cancelled) {
            result.error = QStringLiteral("The file is damaged or cut short: gzip says %1").arg(gzip.Errors());
            result.failed.append(NameText(name) + QStringLiteral(": ") + gzip.Errors());
        }
        return;
    }
    // These formats keep no time and no mode: the file gets the archive's.
    const QFileInfo archive(request.archivePath);
    struct stat info;
    const mode_t mode = ::stat(QFile::encodeName(request.archivePath).constData(), &info) == 0
                            ? (info.st_mode & 0666)
                            : 0644;
    const qint64 mtime = archive.lastModified().toSecsSinceEpoch();
    const WorkWriter::Step step = context.writer.FinishFile(levels, fd, mode, mtime, mtime);
    context.Note(name, step);
    if (step.outcome == WorkWriter::Outcome::Done)
        context.Wrote(name);
}

namespace {
// One entry as `lhasa l` lists it.
struct LhasaEntry {
    QByteArray stored;
    QByteArray linkTarget;
    bool isFolder = false;
    bool isLink = false;
};

// The entries of `lhasa l`: the lines between its two rules. A line is the permissions (or
// "[MS-DOS]" and the like for headers without them), owner, size, ratio ("38.7%" or
// "******"), the time stamp ("Jan  1  2010", "Jul 24 12:00", or blanks for none), and the
// name; a link's name ends in " -> target".
QVector<LhasaEntry> ParseLhasaListing(const QByteArray &text)
{
    static const QRegularExpression line(QStringLiteral(
        "^(\\S+)\\s.*?(?:[0-9]+\\.[0-9]%|\\*{6}) (?:[A-Z][a-z]{2} [ 0-9][0-9] (?: [0-9]{4}|[0-9]{2}:[0-9]{2})| {12}) (.*)$"));
    QVector<LhasaEntry> entries;
    int rules = 0;
    for (const QByteArray &raw : text.split('\n')) {
        if (raw.startsWith("---------- ")) {
            ++rules;
            continue;
        }
        if (rules != 1)
            continue;
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(raw));
        if (!match.hasMatch())
            continue;
        LhasaEntry entry;
        const QString permissions = match.captured(1);
        entry.stored = match.captured(2).toLatin1();
        entry.isLink = permissions.startsWith(QLatin1Char('l')) && entry.stored.contains(" -> ");
        if (entry.isLink) {
            const int arrow = int(entry.stored.indexOf(" -> "));
            entry.linkTarget = entry.stored.mid(arrow + 4);
            entry.stored.truncate(arrow);
        }
        entry.isFolder = permissions.startsWith(QLatin1Char('d')) || entry.stored.endsWith('/');
        entries.append(entry);
    }
    return entries;
}
} // namespace

void UnpackWithLhasa(UnpackContext &context)
{
    UnpackResult &result = context.result;
    const UnpackRequest &request = context.request;
    QByteArray listing;
    {
        ToolProcess lhasa(request.bounds);
        if (!lhasa.Start(QStringLiteral("lhasa"), {QStringLiteral("l"), request.archivePath}, &result.error))
            return;
        const ToolEnd end = lhasa.Wait(context, [&](const QByteArray &chunk) {
            listing += chunk;
            return true;
        });
        if (end != ToolEnd::Ended) {
            if (end == ToolEnd::Stalled)
                result.error = lhasa.DamageText(end);
            return;
        }
    }
    const QVector<LhasaEntry> entries = ParseLhasaListing(listing);
    const qint64 archiveTime = context.archiveTime;
    // lhasa shows the upper-case names of DOS archivers in lower case: the names asked for
    // are found again whatever their case.
    QHash<QByteArray, QByteArray> byLowerKey;
    for (const QByteArray &key : std::as_const(context.wanted))
        byLowerKey.insert(key.toLower(), key);
    QByteArray staging;
    for (const LhasaEntry &listed : entries) {
        if (context.Cancelled() || context.writesStopped)
            break;
        LhasaEntry entry = listed;
        if (const QByteArray key = SelectionKey(listed.stored); !context.wanted.contains(key))
            entry.stored = byLowerKey.value(key.toLower(), listed.stored);
        context.seen.insert(SelectionKey(entry.stored));
        if (!context.Take(entry.stored))
            continue;
        const EntryPath path = SplitStoredName(entry.stored);
        if (!path.refusal.isEmpty() || path.levels.isEmpty()) {
            if (!entry.isFolder || !path.refusal.isEmpty())
                context.Refuse(entry.stored);
            continue;
        }
        const QList<QByteArray> to = WorkWriter::Placement(path.levels, request.keepFolders);
        if (entry.isFolder) {
            const WorkWriter::Step step = request.keepFolders ? context.writer.MakeFolder(path.levels, 0755, archiveTime)
                                                              : WorkWriter::Step();
            if (step.outcome == WorkWriter::Outcome::Done)
                context.done.insert(SelectionKey(entry.stored));
            context.Note(entry.stored, step);
            continue;
        }
        context.Progress(entry.stored);
        if (entry.isLink) {
            const WorkWriter::Step step = context.writer.MakeSymlink(to, entry.linkTarget, archiveTime);
            if (!context.Note(entry.stored, step) && step.outcome == WorkWriter::Outcome::Done)
                context.Wrote(entry.stored);
            continue;
        }
        // lhasa matches the names it is given as patterns: such a name could take others.
        if (entry.stored.contains('*') || entry.stored.contains('?')) {
            result.failed.append(NameText(entry.stored) + QStringLiteral(": lhasa would read the name as a pattern"));
            continue;
        }
        if (staging.isEmpty()) {
            do {
                staging = "~zvlhasa" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            } while (QFileInfo(request.workFolder + QLatin1Char('/') + QString::fromLatin1(staging)).exists());
            if (context.Note(staging, context.writer.MakeFolder({staging}, 0700, archiveTime)))
                break;
        }
        // One run a file: lhasa's exit status then speaks of this file alone (a CRC error
        // leaves the damaged file written, with status 1).
        ToolProcess lhasa(request.bounds);
        const QString into = QStringLiteral("-xqfw=") + request.workFolder + QLatin1Char('/') + QString::fromLatin1(staging);
        if (!lhasa.Start(QStringLiteral("lhasa"), {into, request.archivePath, QFile::decodeName(listed.stored)},
                         &result.error))
            break;
        const ToolEnd end = lhasa.Wait(context, nullptr);
        QList<QByteArray> staged = SplitStoredName(listed.stored).levels;
        staged.prepend(staging);
        if (end != ToolEnd::Ended || !lhasa.Succeeded() || context.writer.FileSize(staged) < 0) {
            if (end == ToolEnd::Stalled)
                result.error = lhasa.DamageText(end);
            else if (end == ToolEnd::Ended)
                result.failed.append(NameText(entry.stored) + QStringLiteral(": not unpacked by lhasa (%1)").arg(lhasa.Errors()));
            context.writer.RemoveTree({staging});
            staging.clear();
            if (end != ToolEnd::Ended)
                break;
            continue;
        }
        const WorkWriter::Step step = context.writer.MoveFile(staged, to);
        if (!context.Note(entry.stored, step) && step.outcome == WorkWriter::Outcome::Done)
            context.Wrote(entry.stored);
    }
    if (!staging.isEmpty())
        context.writer.RemoveTree({staging});
}

namespace {
// One entry as `7zz l -slt` lists it.
struct SevenZipEntry {
    QByteArray stored;
    bool isFolder = false;
    bool isLink = false;
    bool encrypted = false;
    qint64 size = 0;
    bool hasCrc = false;
    quint32 crc = 0;
    qint64 mtime = 0;
    mode_t mode = 0;
    bool hasMode = false; // the archive keeps a Unix mode
};

// 7zz takes "*" and "?" in an archive's name as a pattern (and would read every archive it
// names), and "@" or "-" at its start as a list file or a switch: it is given this name of
// a link in the work folder, which it opens from there, and the archive through it.
QByteArray SevenZipLinkName()
{
    return "~zv7z" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
}

// The run's settings: names in UTF-8 whatever the user's locale, the archive's type fixed
// (a file is never read as another kind), the password, if any, on standard input.
void PrepareSevenZip(ToolProcess &tool, const UnpackContext &context)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tool.SetEnvironment(environment);
    if (!context.request.password.isEmpty())
        tool.SetInput(context.request.password + '\n');
}

QStringList SevenZipArguments(const QString &command, const QString &type, const QByteArray &link)
{
    QStringList arguments{command};
    if (command == QLatin1String("l"))
        arguments << QStringLiteral("-slt");
    else
        arguments << QStringLiteral("-so");
    arguments << QStringLiteral("-bd") << QStringLiteral("-sccUTF-8") << QStringLiteral("-t") + type << QStringLiteral("--")
              << QString::fromLatin1(link);
    return arguments;
}

// "2026-12-14 18:57:25.2388109" (this computer's time) as seconds since 1970.
qint64 SevenZipTime(const QByteArray &text, qint64 fallback)
{
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(text.left(19)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return time.isValid() ? time.toSecsSinceEpoch() : fallback;
}

// The entries of `7zz l -slt`: after the line of dashes, one block of "Key = value" lines
// each. A folder has "D" among its attributes or "Folder = +"; a Unix mode, where the
// archive keeps one, ends the attributes ("A -rw-r--r--", "A lrwxrwxrwx").
QVector<SevenZipEntry> ParseSevenZipListing(const QByteArray &text, qint64 archiveTime)
{
    QVector<SevenZipEntry> entries;
    bool inEntries = false;
    SevenZipEntry entry;
    bool open = false;
    const auto close = [&] {
        if (open)
            entries.append(entry);
        entry = SevenZipEntry();
        open = false;
    };
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!inEntries) {
            inEntries = line == "----------";
            continue;
        }
        if (line.isEmpty()) {
            close();
            continue;
        }
        const int equals = int(line.indexOf(" = "));
        const QByteArray key = equals > 0 ? line.left(equals) : line.endsWith(" =") ? line.chopped(2) : QByteArray();
        const QByteArray value = equals > 0 ? line.mid(equals + 3) : QByteArray();
        if (key == "Path") {
            close();
            open = true;
            entry.stored = value;
            entry.mtime = archiveTime;
        } else if (key == "Folder") {
            entry.isFolder = entry.isFolder || value == "+";
        } else if (key == "Size") {
            entry.size = value.toLongLong();
        } else if (key == "Encrypted") {
            entry.encrypted = value == "+";
        } else if (key == "CRC") {
            bool ok = false;
            entry.crc = value.toUInt(&ok, 16);
            entry.hasCrc = ok && !value.isEmpty();
        } else if (key == "Modified") {
            entry.mtime = SevenZipTime(value, archiveTime);
        } else if (key == "Attributes") {
            const QList<QByteArray> parts = value.simplified().split(' ');
            const QByteArray unixMode = parts.last();
            if (parts.size() > 1 && parts.first().contains('D'))
                entry.isFolder = true;
            if (unixMode.size() == 10 && QByteArray("-dlcbps").contains(unixMode.at(0))) {
                entry.isFolder = entry.isFolder || unixMode.at(0) == 'd';
                entry.isLink = unixMode.at(0) == 'l';
                mode_t mode = 0;
                for (int i = 1; i < 10; ++i)
                    mode = (mode << 1) | (unixMode.at(i) != '-' ? 1 : 0);
                entry.mode = mode;
                entry.hasMode = true;
            } else if (parts.size() == 1 && parts.first().contains('D')) {
                entry.isFolder = true;
            }
        }
    }
    close();
    return entries;
}

// The password line or its lack, as 7zz's complaint shows it.
bool SaysWrongPassword(const QString &complaint)
{
    return complaint.contains(QLatin1String("Wrong password"), Qt::CaseInsensitive);
}

// The entry list as 7zz gives it. False (the error in the result) when 7zz could not read
// the archive, was cancelled, or needs the password that names are encrypted with.
bool ReadSevenZipListing(UnpackContext &context, const QString &type, const QByteArray &link,
                         QVector<SevenZipEntry> &entries)
{
    UnpackResult &result = context.result;
    const QString archiveName = QFileInfo(context.request.archivePath).fileName();
    ToolProcess sevenZip(context.request.bounds);
    PrepareSevenZip(sevenZip, context);
    QByteArray listing;
    if (!sevenZip.Start(QStringLiteral("7zz"), SevenZipArguments(QStringLiteral("l"), type, link), &result.error,
                        context.request.workFolder))
        return false;
    const ToolEnd end = sevenZip.Wait(context, [&](const QByteArray &chunk) {
        listing += chunk;
        return true;
    });
    if (end != ToolEnd::Ended) {
        if (end == ToolEnd::Stalled)
            result.error = sevenZip.DamageText(end);
        return false;
    }
    if (sevenZip.Succeeded())
        entries = ParseSevenZipListing(listing, context.archiveTime);
    if (sevenZip.Succeeded() && (!entries.isEmpty() || listing.contains("----------")))
        return true;
    const QString complaint = sevenZip.Errors();
    if (listing.contains("Enter password") && context.request.password.isEmpty())
        result.error = QStringLiteral("%1 is encrypted, its names too: a password is needed to read it (Enter "
                                      "Password in the window, --password-stdin on the command line).")
                           .arg(archiveName);
    else if (SaysWrongPassword(complaint))
        result.error = QStringLiteral("The password is wrong for %1: its names cannot be decrypted with it.").arg(archiveName);
    else
        result.error = sevenZip.OutOfMemory() ? sevenZip.DamageText(end)
                                              : QStringLiteral("7zz cannot read the archive: %1").arg(complaint);
    return false;
}

// One entry's share of what `7zz x -so` writes: the data of every entry that has any, one
// after the other in the order of the listing.
struct SevenZipPiece {
    const SevenZipEntry *entry = nullptr;
    QList<QByteArray> target; // where it goes; empty: not wanted, its bytes are passed
};

// Takes 7zz's output apart into the wanted entries' files and links, checking each
// against its CRC: an entry whose data do not match is not kept.
class SevenZipSplitter {
public:
    SevenZipSplitter(UnpackContext &context, const QVector<SevenZipPiece> &pieces) : m_context(context), m_pieces(pieces) {}
    ~SevenZipSplitter() { Abandon(); }

    // False when the unpacking is to stop (a write that no later one would pass).
    bool Take(const char *data, qint64 size)
    {
        while (size > 0) {
            if (m_index >= m_pieces.size()) {
                m_surplus += size;
                return true;
            }
            if (!Begin())
                return false;
            const SevenZipPiece &piece = m_pieces.at(m_index);
            const qint64 step = qMin(size, piece.entry->size - m_done);
            m_crc = crc32(m_crc, reinterpret_cast<const Bytef *>(data), uInt(step));
            if (m_fd >= 0) {
                const int error = WriteBytes(m_fd, data, step);
                if (error && !Fail(piece, error))
                    return false;
            } else if (piece.entry->isLink && !piece.target.isEmpty() && m_linkTarget.size() < kLinkTargetLimit) {
                m_linkTarget.append(data, int(qMin<qint64>(step, kLinkTargetLimit - m_linkTarget.size())));
            }
            m_done += step;
            data += step;
            size -= step;
            m_context.Active();
            if (m_done == piece.entry->size && !Finish())
                return false;
        }
        return true;
    }

    // After the run: the entries whose data did not all come fail, with the tool's words.
    void End(const QString &complaint)
    {
        Abandon();
        for (; m_index < m_pieces.size(); ++m_index) {
            const SevenZipPiece &piece = m_pieces.at(m_index);
            if (!piece.target.isEmpty())
                Failed(piece, QStringLiteral("not unpacked by 7zz (%1)").arg(complaint));
        }
    }

    qint64 Surplus() const { return m_surplus; }
    const QStringList &FailedNames() const { return m_failedNames; }

private:
    static constexpr int kLinkTargetLimit = 64 * 1024;

    static int WriteBytes(int fd, const char *data, qint64 size)
    {
        while (size > 0) {
            const ssize_t done = ::write(fd, data, size_t(size));
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0)
                return errno;
            data += done;
            size -= done;
        }
        return 0;
    }

    // Opens the current piece's file on its first byte.
    bool Begin()
    {
        const SevenZipPiece &piece = m_pieces.at(m_index);
        if (m_done > 0 || m_started || piece.target.isEmpty() || piece.entry->isLink)
            return true;
        m_started = true;
        m_context.Progress(piece.entry->stored);
        const WorkWriter::Step created = m_context.writer.CreateFile(piece.target, &m_fd);
        if (created.outcome != WorkWriter::Outcome::Done) {
            m_fd = -1;
            m_writeFailed = true;
            return !m_context.Note(piece.entry->stored, created);
        }
        return true;
    }

    bool Fail(const SevenZipPiece &piece, int error)
    {
        m_context.writer.AbandonFile(piece.target, m_fd);
        m_fd = -1;
        m_writeFailed = true;
        WorkWriter::Step step;
        step.outcome = WorkWriter::Outcome::Failed;
        step.error = error;
        step.reason = QString::fromLocal8Bit(std::strerror(error));
        return !m_context.Note(piece.entry->stored, step);
    }

    // The current piece is whole: kept when its CRC holds.
    bool Finish()
    {
        const SevenZipPiece &piece = m_pieces.at(m_index);
        const SevenZipEntry &entry = *piece.entry;
        const bool crcHolds = !entry.hasCrc || m_crc == entry.crc;
        bool go = true;
        if (!piece.target.isEmpty() && !m_writeFailed) {
            if (!crcHolds) {
                if (m_fd >= 0)
                    m_context.writer.AbandonFile(piece.target, m_fd);
                Failed(piece, entry.encrypted ? QStringLiteral("its data do not match their CRC (a wrong password, or damage)")
                                              : QStringLiteral("its data do not match their CRC (damage)"));
            } else if (entry.isLink) {
                m_context.Progress(entry.stored);
                const WorkWriter::Step step = m_context.writer.MakeSymlink(piece.target, m_linkTarget, entry.mtime);
                go = !m_context.Note(entry.stored, step);
                if (step.outcome == WorkWriter::Outcome::Done)
                    m_context.Wrote(entry.stored);
            } else {
                const WorkWriter::Step step =
                    m_context.writer.FinishFile(piece.target, m_fd, entry.hasMode ? entry.mode : 0644, entry.mtime, entry.mtime);
                go = !m_context.Note(entry.stored, step);
                if (step.outcome == WorkWriter::Outcome::Done)
                    m_context.Wrote(entry.stored);
            }
        }
        m_fd = -1;
        m_done = 0;
        m_crc = crc32(0, nullptr, 0);
        m_started = false;
        m_writeFailed = false;
        m_linkTarget.clear();
        ++m_index;
        return go;
    }

    void Failed(const SevenZipPiece &piece, const QString &reason)
    {
        m_context.result.failed.append(NameText(piece.entry->stored) + QStringLiteral(": ") + reason);
        if (piece.entry->encrypted)
            m_failedNames << NameText(piece.entry->stored);
    }

    // A file begun and not finished goes.
    void Abandon()
    {
        if (m_fd >= 0 && m_index < m_pieces.size())
            m_context.writer.AbandonFile(m_pieces.at(m_index).target, m_fd);
        else if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    UnpackContext &m_context;
    const QVector<SevenZipPiece> &m_pieces;
    qsizetype m_index = 0;
    qint64 m_done = 0;     // bytes of the current piece taken
    uLong m_crc = crc32(0, nullptr, 0);
    int m_fd = -1;
    bool m_started = false;
    bool m_writeFailed = false;
    QByteArray m_linkTarget;
    qint64 m_surplus = 0;
    QStringList m_failedNames; // encrypted entries that did not come out whole
};

// Folders are made, empty files written, and the entries whose data 7zz is to give are
// lined up in the order it gives them. Encrypted entries without a password fail here.
// False when the unpacking is to stop.
bool LineUpSevenZip(UnpackContext &context, const QVector<SevenZipEntry> &entries, const QByteArray &link,
                    QVector<SevenZipPiece> &pieces)
{
    UnpackResult &result = context.result;
    const bool keepFolders = context.request.keepFolders;
    for (const SevenZipEntry &entry : entries) {
        const bool hasData = !entry.isFolder && entry.size > 0;
        context.seen.insert(SelectionKey(entry.stored));
        SevenZipPiece piece{&entry, {}};
        const EntryPath path = SplitStoredName(entry.stored);
        const bool take = context.Take(entry.stored);
        if (!take || (path.levels.isEmpty() && entry.isFolder) || (!path.levels.isEmpty() && path.levels.first() == link)) {
            // Not wanted (or the archive's own top folder): its data are passed.
        } else if (!path.refusal.isEmpty() || path.levels.isEmpty()) {
            context.Refuse(entry.stored);
        } else if (entry.isFolder) {
            const WorkWriter::Step step = keepFolders ? context.writer.MakeFolder(path.levels, entry.hasMode ? entry.mode : 0755, entry.mtime)
                                                      : WorkWriter::Step();
            if (step.outcome == WorkWriter::Outcome::Done)
                context.done.insert(SelectionKey(entry.stored));
            if (context.Note(entry.stored, step))
                return false;
        } else if (entry.encrypted && context.request.password.isEmpty()) {
            FailForPassword(result, entry.stored);
        } else if (!hasData && entry.isLink) {
            result.failed.append(NameText(entry.stored) + QStringLiteral(": a link without a target"));
        } else if (!hasData) {
            int fd = -1;
            const QList<QByteArray> target = WorkWriter::Placement(path.levels, keepFolders);
            WorkWriter::Step step = context.writer.CreateFile(target, &fd);
            if (step.outcome == WorkWriter::Outcome::Done)
                step = context.writer.FinishFile(target, fd, entry.hasMode ? entry.mode : 0644, entry.mtime, entry.mtime);
            if (context.Note(entry.stored, step))
                return false;
            if (step.outcome == WorkWriter::Outcome::Done)
                context.Wrote(entry.stored);
        } else {
            piece.target = WorkWriter::Placement(path.levels, keepFolders);
        }
        if (hasData)
            pieces.append(piece);
    }
    return true;
}
} // namespace

void UnpackWithSevenZip(UnpackContext &context)
{
    UnpackResult &result = context.result;
    const QString type = SevenZipType(context.request);
    const QByteArray link = SevenZipLinkName();
    if (context.Note(link, context.writer.MakeSymlink({link}, QFile::encodeName(QFileInfo(context.request.archivePath).absoluteFilePath()),
                                                      context.archiveTime)))
        return;
    struct RemoveLink {
        UnpackContext &context;
        QByteArray link;
        ~RemoveLink() { context.writer.RemoveTree({link}); }
    } removeLink{context, link};

    QVector<SevenZipEntry> entries;
    if (!ReadSevenZipListing(context, type, link, entries))
        return;
    QVector<SevenZipPiece> pieces;
    if (!LineUpSevenZip(context, entries, link, pieces) || context.Cancelled())
        return;
    if (std::none_of(pieces.cbegin(), pieces.cend(), [](const SevenZipPiece &piece) { return !piece.target.isEmpty(); }))
        return;

    ToolProcess sevenZip(context.request.bounds);
    PrepareSevenZip(sevenZip, context);
    if (!sevenZip.Start(QStringLiteral("7zz"), SevenZipArguments(QStringLiteral("x"), type, link), &result.error,
                        context.request.workFolder))
        return;
    SevenZipSplitter splitter(context, pieces);
    const ToolEnd end = sevenZip.Wait(context, [&](const QByteArray &chunk) {
        return splitter.Take(chunk.constData(), chunk.size());
    });
    if (end != ToolEnd::Ended) {
        if (end == ToolEnd::Stalled)
            result.error = sevenZip.DamageText(end);
        splitter.End(QStringLiteral("ended"));
        return;
    }
    // 7zz's first complaint without the name it ends in: "ERROR: Data Error in encrypted
    // file. Wrong password? : secret.txt".
    QString complaint = sevenZip.Succeeded() ? QStringLiteral("its data end early")
                                             : sevenZip.Errors().section(QStringLiteral("; "), 0, 0);
    if (complaint.startsWith(QLatin1String("ERROR: ")))
        complaint = complaint.mid(7).section(QStringLiteral(" : "), 0, 0);
    splitter.End(complaint);
    if (!splitter.FailedNames().isEmpty() && SaysWrongPassword(complaint) && result.error.isEmpty())
        result.error = QStringLiteral("The password is wrong for %1, or the data are damaged (7zz: %2).")
                           .arg(splitter.FailedNames().join(QStringLiteral(", ")), complaint);
    else if (splitter.Surplus() > 0 && result.error.isEmpty())
        result.error = QStringLiteral("7zz gave %1 bytes more than the archive lists; the archive may be damaged.")
                           .arg(splitter.Surplus());
    else if (!sevenZip.Succeeded() && result.error.isEmpty() && !result.failed.isEmpty())
        result.error = sevenZip.OutOfMemory() ? sevenZip.DamageText(end)
                                              : QStringLiteral("7zz could not unpack every file: %1").arg(complaint);
}
