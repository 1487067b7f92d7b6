/*
 * Maps the window's volume buttons to choices, and each choice to an arj volume switch, the free
 * bytes a disk must offer and a summary text. FreeSpace asks the user while the destination's
 * volume does not answer, and PlanFreeSpace builds on it, offering to empty the destination's
 * files until there is room. CopyWorkArchive moves a work archive arj left in the temporary folder
 * to the destination through a complete copy, or keeps it with KeepWorkArchive when the user
 * stops. CompletionText sums the archive and its numbered volumes for the closing message. Every
 * path that ends the job goes through Ended.
 */
#include "jobs/diskplan.h"
#include "jobs/jobfolder.h"
#include "jobs/tempfiles.h"
#include "jobs/jobhost.h"
#include "platform/drives.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace {
// One row per floppy size: the choice, its window button, the switch given to arj, the free bytes
// a disk must offer and the size shown in the summary.
struct FixedSize {
    VolumeChoice choice;
    int button;
    const char *sizeSwitch;
    qint64 minimum;
    const char *sizeText;
};
// Each minimum lies a little below the nominal size of its disk.
const FixedSize kFixedSizes[] = {
    {VolumeChoice::K360, 9, " -v360 -y", 362494, " 360 k "},
    {VolumeChoice::K720, 10, " -v720 -y", 730110, " 720 k "},
    {VolumeChoice::M12, 11, " -v1200 -y", 1213950, " 1.2 m "},
    {VolumeChoice::M144, 12, " -v1440 -y", 1457662, " 1.44 m "},
};
// Free bytes asked for each custom unit: a custom value of 5 asks 5 * 10121 = 50605 bytes.
constexpr qint64 kCustomUnitMinimum = 10121;

// Ends the job and yields false, so a caller can write "return Ended(host)" to reset the display
// and report the end in one step.
bool Ended(JobHost &host)
{
    EndJob(host);
    return false;
}
} // namespace

VolumeChoice VolumeChoiceOfButton(int button)
{
    for (const FixedSize &size : kFixedSizes) {
        if (size.button == button)
            return size.choice;
    }
    // Buttons 9 to 12 are matched in the table above; 14 is the custom size, and any other button,
    // such as 13, gives None.
    return button == 14 ? VolumeChoice::Custom : VolumeChoice::None;
}

VolumeSize VolumeSizeFor(VolumeChoice choice, int customValue)
{
    for (const FixedSize &size : kFixedSizes) {
        if (size.choice == choice)
            return {QString::fromLatin1(size.sizeSwitch), size.minimum, QString::fromLatin1(size.sizeText)};
    }
    // The value counts tens of kilobytes: 36 gives the switch " -v360K -y" and a minimum of 36 *
    // 10121 = 364356 bytes, with no summary text.
    if (choice == VolumeChoice::Custom)
        return {QStringLiteral(" -v%1") .arg(customValue) + QStringLiteral("0K -y"), customValue * kCustomUnitMinimum,
                QString()};
    // None gives an empty switch and a minimum of 0.
    return {};
}

qint64 FreeSpace(const QString &path, JobHost &host)
{
    // Each OK measures again; Cancel gives -1, which callers tell apart from a full disk (0).
    for (;;) {
        const QString root = Drives().RootOf(path);
        if (Drives().IsReady(root))
            return Drives().FreeSpace(path);
        const QString text = ResString(111) + QStringLiteral(" \"") + root + QStringLiteral("\" ") + ResString(132);
        if (host.ShowMessage(text, StyleOkCancel + StyleExclamation, ResString(TitleError)) != AnswerOk)
            return -1;
    }
}

bool PlanFreeSpace(const QString &destPath, qint64 minimum, JobHost &host)
{
    for (;;) {
        const qint64 free = FreeSpace(destPath, host);
        if (free >= minimum)
            return true;
        // -1 can only come from a cancel in FreeSpace.
        if (free < 0)
            return Ended(host);
        const QString root = Drives().RootOf(destPath);
        const QString text = CrLf + ResString(141, {QStringLiteral("|1"), root})
                             + ResString(123, {QStringLiteral("|1"), CrLf}) + CrLf2 + ResString(133);
        if (host.ShowMessage(text, StyleOkCancel + StyleExclamation, ResString(TitleMessage)) != AnswerOk)
            return Ended(host);
        // Empties the disk: the files of the destination folder, folders stay.
        for (;;) {
            // The folder is read again on each pass, so after OK only what would not go before is
            // tried again; subfolders are never touched, and the outer loop then measures the free
            // space anew.
            QDir dir(destPath);
            bool failed = false;
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (!dir.remove(name))
                    failed = true;
            }
            if (!failed)
                break;
            const QString error = QStringLiteral("Permission denied") + CrLf + ResString(111) + QStringLiteral(" \"")
                                  + destPath.toUpper() + QStringLiteral("\" ") + ResString(132) + CrLf2
                                  + ResString(136);
            if (host.ShowMessage(error, StyleOkCancel + StyleExclamation, ResString(TitleError)) != AnswerOk)
                return Ended(host);
        }
    }
}

QString FormatThousands(double value, int decimals)
{
    QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(value, 'f', decimals);
}

QString CompletionText(const SummaryInput &input, const QString &previous, JobHost &host, bool *hasLength)
{
    QString text = input.destPath + input.archiveName;
    qint64 size = QFileInfo(text).size();
    if (input.multiVolume) {
        // The last three characters are dropped: "backup.arj" gives "backup.", and the volumes are
        // "backup.a01", "backup.a02" (or ".e01" when self-extracting).
        const QString stem = input.archiveName.left(input.archiveName.size() - 3);
        const QString letter = input.selfExtracting ? QStringLiteral("e") : QStringLiteral("a");
        int n = 1;
        for (;; ++n) {
            const QFileInfo volume(input.destPath + stem + letter + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
            if (!volume.exists())
                break;
            size += volume.size();
        }
        // `n` stops at the first missing volume: with .a01 and .a02 present, n is 3, the main
        // archive and two volumes.
        const QString count = QString::number(n).right(2);
        text = CrLf + QStringLiteral(" You will need  \" ") + count + QStringLiteral(" \"  ") + input.sizeText
               + QStringLiteral("   Disk's ") + CrLf2 + QStringLiteral("The Archive  ") + input.destPath
               + input.archiveBase + input.archiveExt;
    }
    QString freeLine;
    if (input.removable) {
        const qint64 free = FreeSpace(input.destPath, host);
        const QString root = Drives().RootOf(input.destPath);
        // Up to 1024 bytes are shown as bytes, more in k with two decimals; -1 (cancelled) shows
        // no line.
        if (free >= 0 && free <= 1024)
            freeLine = CrLf2 + QStringLiteral("Disk \"") + root + QStringLiteral("\" has  ") + QString::number(free)
                       + QStringLiteral("  bytes FREE Disk-Space.");
        else if (free > 1024)
            freeLine = CrLf2 + QStringLiteral("Disk \"") + root + QStringLiteral("\" has  ")
                       + FormatThousands(free / 1024.0, 2) + QStringLiteral("  k FREE Disk-Space.");
    }
    // Counts the volumes too, so a multi-volume job whose main file is tiny still has a length.
    if (hasLength)
        *hasLength = size > 0;
    if (size > 1024)
        return text + QStringLiteral(" is  ") + FormatThousands(size / 1024.0, 2) + QStringLiteral(" k  long.  ")
               + freeLine;
    if (size > 0)
        return text + QStringLiteral(" is  ") + QString::number(size) + QStringLiteral("  bytes  long.") + freeLine;
    // A missing or empty archive leaves the earlier text unchanged.
    return previous;
}

QString WorkArchiveIn(const QString &tempDir)
{
    const QStringList found = QDir(tempDir).entryList({QStringLiteral("arjtemp.$??")}, QDir::Files);
    // Only the first match is taken.
    return found.isEmpty() ? QString() : tempDir + found.first();
}

bool CopyWorkArchive(const QString &tempDir, const QString &destPath, const QString &archiveName, JobHost &host)
{
    const QString work = WorkArchiveIn(tempDir);
    // No work archive means there is nothing to move, and the job goes on.
    if (work.isEmpty())
        return true;
    host.Beep();
    for (;;) {
        const qint64 free = FreeSpace(destPath, host);
        const qint64 length = QFileInfo(work).size();
        const QString root = Drives().RootOf(destPath);
        // A negative free space (cancelled) is shown as 0 k.
        const QString text = ResString(141, {QStringLiteral("|1"), root}) + ResString(118)
                             + FormatThousands(qMax<qint64>(free, 0) / 1024, 0) + ResString(125) + CrLf2
                             + archiveName.toUpper() + ResString(122) + FormatThousands(double(length), 0)
                             + QStringLiteral(" byte long") + CrLf2 + ResString(121)
                             + FormatThousands(double(length / 1024), 0) + ResString(125) + CrLf2;
        if (host.ShowMessage(text, StyleOkCancel + StyleQuestion, ResString(TitleArchiverMessage))
            != AnswerOk) {
            // The new archive is kept where the user can reach it; the destination's stays too.
            const QString kept = KeepWorkArchive(work, archiveName);
            host.ShowMessage(kept.isEmpty() ? QStringLiteral(" The new archive could not be kept. ")
                                            : QStringLiteral(" The new archive stays in ") + kept,
                             StyleOk + StyleInformation, ResString(TitleArchiverMessage));
            return Ended(host);
        }
        // Measured again after OK: a disk still too small brings the same question back.
        if (FreeSpace(destPath, host) < length)
            continue;
        // Copied beside the archive under a name of its own first: the archive on the disk is
        // replaced only by a complete copy.
        QString error;
        // The copy folder lies inside the destination, so the rename below stays in one folder
        // tree and either replaces the archive whole or not at all; if the folder cannot be made,
        // the user is asked again.
        const QString part = MakePrivateFolder(destPath, QStringLiteral(".~zvcopy"), &error);
        if (part.isEmpty())
            continue;
        const QString copy = part + QStringLiteral("/") + archiveName;
        // A short copy is never renamed over the archive.
        const bool copied = QFile::copy(work, copy) && QFileInfo(copy).size() == length
                            && ::rename(QFile::encodeName(copy).constData(),
                                        QFile::encodeName(destPath + archiveName).constData()) == 0;
        // Removes the leftover copy after a failure, and the then empty folder after success.
        RemoveTree(part);
        if (copied) {
            // The work archive goes only once the destination holds a complete copy.
            QFile::remove(work);
            return true;
        }
    }
}

QString KeepWorkArchive(const QString &work, const QString &archiveName)
{
    const QString folder = MakePrivateFolder(TempDir(), QStringLiteral("zarvel-archive-"));
    if (folder.isEmpty())
        return QString();
    // No longer a job's: it stays after the job.
    ForgetPrivateFolder(folder);
    const QString kept = folder + QLatin1Char('/') + archiveName;
    // A rename fails across file systems; a copy followed by a removal is tried then.
    if (QFile::rename(work, kept) || (QFile::copy(work, kept) && QFile::remove(work)))
        return kept;
    return QString();
}
