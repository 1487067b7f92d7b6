#pragma once
// What an archiver or unpacker wrote is checked before anything is placed: a file whose
// length or CRC is not what the archive's headers say came out cut or damaged, whichever
// tool wrote it (and however it ended), and is removed from the work folder, so that no such
// file ever stands in the destination looking whole.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the archive says of one file's data.
struct ExpectedFile {
    QByteArray path;          // where it stands in the work folder: relative, "/" between the levels
    QString name;             // the stored name, for messages
    qint64 size = -1;         // the unpacked size; -1 when the archive does not say
    int crcBits = 0;          // 32 (CRC-32), 16 (CRC-16 as ARC, LZH and ZOO keep it), 0: none kept
    quint32 crc = 0;
    bool archiveEnds = false; // the archive file ends before this entry's data could
};

// Checks the regular files of `workFolder` that `expected` names (files that are not there are
// passed over) and removes each whose data do not hold. Several entries may name one path (a
// run that keeps no folders writes same-named files over each other): the file holds when it
// matches one of them. Returns "name: reason" for each file removed; `names` gets the names.
QStringList RemoveUnsoundFiles(const QString &workFolder, const QList<ExpectedFile> &expected,
                               QStringList *names = nullptr);

// The CRC-32 and unpacked size each file header of a RAR 4 or RAR 5 archive keeps, by stored
// name ("\" read as "/"). Files split over volumes, encrypted RAR 5 files (their check is keyed)
// and headers without a CRC are left out; empty when the file is no RAR archive.
struct RarFileCheck {
    qint64 size = 0;
    quint32 crc = 0;
};
QHash<QByteArray, RarFileCheck> RarFileChecks(const QString &archivePath);

// The text that names the files removed, for a job's message: the first few, then a count.
QString UnsoundFilesText(const QStringList &failures);
