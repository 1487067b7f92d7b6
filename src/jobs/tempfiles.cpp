#include "jobs/tempfiles.h"
#include "jobs/jobhost.h"
#include "platform/drives.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void MakeTempFile(QString &tempDir, QString &name)
{
    const QString dir = TempDir();
    tempDir.clear();
    name.clear();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = QStringLiteral("~CV")
                                  + QString::number(QRandomGenerator::global()->generate() & 0xFFFFF, 16).toUpper()
                                  + QStringLiteral(".tmp");
        const QByteArray path = QFile::encodeName(dir + candidate);
        // Exclusive creation: a name someone else made (or planted as a link) is never reused.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            tempDir = dir;
            name = candidate;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

void DeleteArjWorkFiles(const QString &dir)
{
    QDir folder(dir.isEmpty() ? QDir::currentPath() : dir);
    const QStringList files =
        folder.entryList({QStringLiteral("arjtemp.$*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : files)
        folder.remove(file);
}

void EndJob(JobHost &host)
{
    // The default pointer whatever the nesting was.
    host.ClearBusy();
    host.ResetBusyDisplay();
}

void EndCancelledJob(const JobContext &context, const QString &dir, const QString &file)
{
    if (context.cancelRequested) {
        context.host.ShowMessage(ResString(149), StyleInformation + StyleOk, ResString(TitleArchiverMessage));
        if (!file.isEmpty())
            QFile::remove(file);
        DeleteArjWorkFiles(dir);
    }
    context.cancelRequested = false;
    EndJob(context.host);
}
