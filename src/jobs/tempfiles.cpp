#include "jobs/tempfiles.h"
#include "app/session.h"
#include "jobs/jobdisplay.h"
#include "jobs/jobui.h"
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

void EndJob()
{
    // The default pointer whatever the nesting was.
    Session().BusyCount = 0;
    CurrentJobUi().SetBusy(0);
    CurrentJobDisplay().ResetBusyDisplay();
}

void EndCancelledJob(bool &cancelRequested, const QString &dir, const QString &file)
{
    if (cancelRequested) {
        CurrentJobUi().ShowMessage(ResString(149), StyleInformation + StyleOk, ResString(TitleArchiverMessage));
        if (!file.isEmpty())
            QFile::remove(file);
        DeleteArjWorkFiles(dir);
    }
    cancelRequested = false;
    EndJob();
}
