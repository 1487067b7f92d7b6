/*
 * Carries out the archive-exists choice on disk. Overwriting a single archive rotates it into
 * numbered backup slots beside it. Overwriting a multi-volume archive deletes the archive and
 * every volume file matching its stem and letter.
 */
#include "jobs/archiveexists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString BackupSlot(const QString &path, int k)
{
    const QString extension = path.right(3);
    // Digits and extension are cut to three characters together: slot 12 of X.arj gives "12a", so
    // X.12a.
    return path.left(path.size() - 3) + (QString::number(k) + extension).left(3);
}

void RotateBackups(const QString &path)
{
    int free = 0;
    // The search ends at the first free slot, so any later gaps stay.
    for (int k = 1; k <= kBackupSlots; ++k) {
        if (!QFileInfo::exists(BackupSlot(path, k))) {
            free = k;
            break;
        }
    }
    if (free == 0) {
        QFile::remove(BackupSlot(path, kBackupSlots));
        free = kBackupSlots;
    }
    // Works top-down so each rename lands on the slot just emptied: with free slot 3, slot 2 moves
    // to 3, then 1 to 2.
    for (int j = free; j >= 2; --j)
        QFile::rename(BackupSlot(path, j - 1), BackupSlot(path, j));
    QFile::rename(path, BackupSlot(path, 1));
}

QStringList ArchiveVolumeFiles(const QString &path, QChar letter)
{
    QStringList files;
    const QFileInfo archive(path);
    if (archive.exists())
        files.append(path);
    const QString stem = archive.fileName().left(archive.fileName().size() - 3);
    // Either case of the letter, then two or more digits: stem "B." with 'a' matches "B.A01" and
    // "B.a100".
    const QRegularExpression volume(QStringLiteral("^") + QRegularExpression::escape(stem) + QStringLiteral("[")
                                    + letter.toLower() + letter.toUpper() + QStringLiteral("][0-9]{2,}$"));
    const QDir dir = archive.absoluteDir();
    // Hidden and system entries are listed so such volumes are found too.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (volume.match(name).hasMatch())
            files.append(dir.filePath(name));
    }
    return files;
}

void DeleteArchiveVolumes(const QString &path, QChar letter)
{
    for (const QString &file : ArchiveVolumeFiles(path, letter))
        QFile::remove(file);
}

void ApplyExistsChoice(ExistsChoice choice, const QString &path, bool multiVolume, bool selfExtractingVolumes,
                       bool &proceed)
{
    switch (choice) {
    case ExistsChoice::Add:
        proceed = true;
        break;
    case ExistsChoice::OverWrite:
        if (multiVolume)
            DeleteArchiveVolumes(path, selfExtractingVolumes ? QLatin1Char('e') : QLatin1Char('a'));
        else
            RotateBackups(path);
        proceed = true;
        break;
    case ExistsChoice::ReName:
        proceed = false;
        break;
    // Leaves `proceed` untouched, keeping the last decision.
    case ExistsChoice::Closed:
        break;
    }
}
