#pragma once
// What the archive-exists choice does to the files: a single archive moves into a
// rotation of up to 20 numbered backups beside it; a multi-volume archive loses its
// volume files.

#include "jobs/jobhost.h"

#include <QString>
#include <QStringList>

constexpr int kBackupSlots = 20;

// Backup slot k (1 to 20) of `path`: the path less its last three characters, then the
// first three characters of k's digits followed by those three (BACKUP.arj: slot 1
// BACKUP.1ar, slot 10 BACKUP.10a).
QString BackupSlot(const QString &path, int k);
// Moves `path` into slot 1, shifting the backups up to the first free slot (the oldest,
// slot 20, is dropped when all are taken).
void RotateBackups(const QString &path);

// The archive `path` and its volume files: the path less its last three characters,
// `letter` ('a', or 'e' for a self-extracting archive) and a volume number of two or
// more digits. Nothing else that shares the name.
QStringList ArchiveVolumeFiles(const QString &path, QChar letter);
void DeleteArchiveVolumes(const QString &path, QChar letter);

// Carries out `choice` for the existing archive `path` and sets `proceed` (Add and
// OverWrite go on, Re-Name stops, closing the question leaves the last decision).
// `selfExtractingVolumes`: the volumes are named "ARCHIVE.e01" ..., else "ARCHIVE.a01" ...
void ApplyExistsChoice(ExistsChoice choice, const QString &path, bool multiVolume, bool selfExtractingVolumes,
                       bool &proceed);
