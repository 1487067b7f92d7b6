#pragma once
// The disk side of an archive job: volume sizes and the free space a disk must offer,
// the prompt that offers to empty a too-full removable disk, the copy of a work archive
// arj left in the work folder, and the completion summary.

#include "jobs/jobhost.h"
#include <QString>

// The size of the volumes a job makes: one of the floppy sizes, or a size of the user's
// own in tens of kilobytes.
enum class VolumeChoice { None, K360, K720, M12, M144, Custom };
// The window's volume-size buttons: 9 to 12 the floppy sizes, 14 the custom size.
VolumeChoice VolumeChoiceOfButton(int button);

struct VolumeSize {
    QString sizeSwitch;  // start of the volume switch
    qint64 minimum = 0;  // free bytes a disk must offer
    QString sizeText;    // the size in the summary
};
VolumeSize VolumeSizeFor(VolumeChoice choice, int customValue);

// Free bytes on the volume of `path`, 64-bit. While the volume does not answer the user
// is asked (OK measures again); -1 when the user cancels.
qint64 FreeSpace(const QString &path, JobHost &host);

// For a removable destination: until `destPath` offers `minimum` free bytes, offers to
// empty the disk. False when the user ended the job (it has then been ended).
bool PlanFreeSpace(const QString &destPath, qint64 minimum, JobHost &host);

// "#,##0.00" and "#,###" as the messages show numbers.
QString FormatThousands(double value, int decimals);

// What the summary needs to know.
struct SummaryInput {
    QString destPath;        // ends in "/"
    QString archiveName;     // file name with extension
    QString archiveBase;     // the name before its first "."
    QString archiveExt;      // ".arj" or ".exe"
    bool multiVolume = false;
    bool selfExtracting = false;
    QString sizeText;        // VolumeSize::sizeText
    bool removable = false;
};
// The completion text; `previous` is kept when the archive has no length. `hideStatus`
// tells that the archive has a length (the status line is then hidden).
QString CompletionText(const SummaryInput &input, const QString &previous, JobHost &host,
                       bool *hasLength = nullptr);

// Copies the work archive arj left in `tempDir` ("ArjTemp.$??") to the destination,
// asking for a disk with room; the destination's archive is replaced only by a complete
// copy. False when the user ended the job: the work archive is then kept (KeepWorkArchive)
// and the user told where.
bool CopyWorkArchive(const QString &tempDir, const QString &destPath, const QString &archiveName, JobHost &host);
// Moves a work archive out of the job's folder into a folder of its own in the temporary
// directory that outlives the job; its new path, or empty when it could not be kept.
QString KeepWorkArchive(const QString &work, const QString &archiveName);
// The work archive arj left in `tempDir`, empty for none.
QString WorkArchiveIn(const QString &tempDir);
