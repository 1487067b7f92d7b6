#include "extract/viewfile.h"

#include "app/session.h"
#include "extract/extractjob.h"
#include "extract/expandjob.h"
#include "jobs/jobfolder.h"
#include "jobs/jobui.h"
#include "listing/headerhelpers.h"
#include "resources/strings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {
const QString kViewName = QStringLiteral("~CVview.tmp");

// The arj unpacking an entry for the viewer, while it runs, and whether Cancel stopped it.
// Cancel lowers CancelRequested again before the wait below sees it, so the stop is kept here.
QProcess *gViewProcess = nullptr;
bool gViewStopped = false;

// Runs arj while events turn; its exit code, -1 when it could not run or was cancelled.
int RunArjForView(const QStringList &arguments, bool *cancelled)
{
    QProcess process;
    process.setProgram(Session().ArjDir + QStringLiteral("arj"));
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
        if (Session().CancelRequested || gViewStopped) {
            *cancelled = true;
            StopProcessGroup(process, 2000);
            return -1;
        }
        CurrentJobUi().ProcessEvents();
        process.waitForFinished(20);
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

void CancelView()
{
    if (gViewProcess && gViewProcess->state() != QProcess::NotRunning)
        gViewStopped = true;
}

bool ViewUnpacking()
{
    return gViewProcess && gViewProcess->state() != QProcess::NotRunning;
}

bool IsProgramName(const QString &name)
{
    const QString tail = name.trimmed().right(3).toUpper();
    return tail == QLatin1String("EXE") || tail == QLatin1String("DLL");
}

ViewUnpack UnpackForView(ViewKind kind, const QString &archive, int number, const QString &storedName)
{
    ViewUnpack result;
    // A private folder (owner only) holds the unpacked entry until it is loaded.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/~CVXXXXXX"));
    if (!folder.isValid()) {
        result.error = ResString(116);
        return result;
    }
    folder.setAutoRemove(false);
    const QString dir = folder.path();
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
        const int code = RunArjForView({QStringLiteral("e"), QStringLiteral("-#"), archive, QString::number(number),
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
        const int code = RunPkunzip({QStringLiteral("-e"), QStringLiteral("-o"), archive, work + QLatin1Char('/'),
                                     storedName},
                                    &cancelled);
        result.cancelled = cancelled;
        if (code == 0) {
            // The one regular file unzip wrote; a link or nothing is an error.
            QDirIterator it(work, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
            if (it.hasNext())
                QFile::rename(it.next(), target);
        }
        if ((code != 0 || !QFileInfo(target).isFile()) && !cancelled)
            result.error = ResString(117);
        QDir(work).removeRecursively();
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
    QDir(QFileInfo(unpacked.file).absolutePath()).removeRecursively();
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

QString ViewText(const QByteArray &bytes)
{
    return DecodeName(bytes, NameCoding::Cp437);
}
