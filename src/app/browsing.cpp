// Source and destination browsing: the drive, directory and file lists of both sides, the
// file name and archive name boxes, and the check that a drive answers before it is used.
// Drives are mounted volumes known by their root; names keep their case on disk.

#include "app/frmzarvel.h"
#include "app/messages.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace {
const QString kAllFiles = QStringLiteral("*.*");

// Network volumes get the network path's message.
bool IsNetworkDrive(const QString &driveText, const QString &root)
{
    return driveText.startsWith(QLatin1String("//")) || Drives().TypeOf(root) == DriveRemote;
}

// The system's words for why a root cannot be read.
QString FailureDescription(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (DIR *dir = ::opendir(name.constData())) {
        ::closedir(dir);
        return QStringLiteral("The drive is not ready");
    }
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder whose contents can be listed.
bool FolderReadable(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

// Tells the user that a folder cannot be opened; the lists then go back.
void ReportUnreadableFolder(const QString &path)
{
    SessionState &session = Session();
    session.MsgText = FailureDescription(path) + CrLf + QLatin1Char(' ') + path + CrLf
                      + ResString(450, {QStringLiteral("|1"), CrLf});
    session.MsgAnswer = ShowMessage(session.MsgText, StyleExclamation + StyleOk, ResString(TitleDiskError));
}

// Where a list goes back to after a folder it could not open.
QString FallbackFolder(const QString &previous, const QString &failed)
{
    if (!previous.isEmpty() && previous != failed && FolderReadable(previous))
        return previous;
    const QString current = QDir::currentPath();
    if (current != failed && FolderReadable(current))
        return current;
    return HomeDir();
}
} // namespace

bool frmZarvel::DriveReady(const QString &driveText)
{
    SessionState &session = Session();
    SetBusy(PointerHourglass);
    const QString root = RootOfDriveText(driveText);
    const bool network = IsNetworkDrive(driveText, root);
    bool ready = false;
    for (;;) {
        if (Drives().IsReady(root)) {
            ready = true;
            break;
        }
        session.MsgText = FailureDescription(root) + CrLf;
        if (network)
            session.MsgText += ResString(449) + driveText.toUpper() + CrLf + ResString(450, {QStringLiteral("|1"), CrLf});
        else
            session.MsgText += ResString(401) + driveText.toUpper() + CrLf
                               + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf});
        // Only Retry tries again; any other answer gives the drive up.
        if (ShowMessage(session.MsgText, StyleExclamation + StyleRetryCancel, ResString(TitleDiskError)) != AnswerRetry)
            break;
    }
    SetBusy(PointerDefault);
    return ready;
}

void frmZarvel::SourceDrive_Change()
{
    SessionState &session = Session();
    // The folder to go back to when the new drive does not answer.
    const QString before = QDir::currentPath();
    if (!session.SavedSourceDir.isEmpty()) {
        const QString saved = session.SavedSourceDir;
        {
            // This handling goes on for the saved folder's drive itself.
            const QSignalBlocker blocker(SourceDrive);
            SourceDrive->SetDrive(saved);
        }
        SourceDir->SetPath(saved);
    }
    session.SavedSourceDir.clear();
    session.DriveText = SourceDrive->Drive();
    if (DriveReady(session.DriveText)) {
        const QString root = SourceDrive->DriveRoot();
        ChangeDirectory(CurrentDirOfDrive(root));
        SourceDir->SetDrive(session.DriveText);
    } else {
        // Runs this handling again for the drive of the folder we came from.
        SourceDrive->SetDrive(before);
    }
}

void frmZarvel::SourceDir_Change()
{
    SessionState &session = Session();
    const QString path = SourceDir->Path();
    if (!FolderReadable(path)) {
        ReportUnreadableFolder(path);
        SourceDir->SetPath(FallbackFolder(session.SourcePath, path));
        return;
    }
    SourceFile->SetPath(path);
    if (!bicOption[3]->Value() && path != session.SourcePath)
        SourceSpec->SetText(QString());
    session.SourcePath = path;
    // A folder on another volume (a mounted stick, a share) moves the drive list along.
    if (Drives().RootOf(path) != SourceDrive->DriveRoot()) {
        ChangeDirectory(path);
        SourceDrive->SetDrive(path);
    }
    session.SavedSourceDir.clear();
    session.ArchiveNameText.clear();
    if (bicOption[3]->Value()) {
        if (bicOption[0]->Value()) {
            ComposeArchiveName(QStringLiteral(".arj"));
            ArchiveName->SetText(session.ArchiveNameText);
        } else if (bicOption[13]->Value()) {
            ComposeArchiveName(QStringLiteral(".exe"));
            ArchiveName->SetText(session.ArchiveNameText);
        }
    }
    if (!ChangeDirectory(path))
        SourceDrive->SetDrive(QDir::currentPath());
}

void frmZarvel::SourceDir_Click()
{
    SourceFile->Refresh();
    SourceDir_Change();
    SourceSpec->SetText(kAllFiles);
}

void frmZarvel::SourceFile_DblClick()
{
    SourceSpec->SetText(kAllFiles);
}

void frmZarvel::SourceSpec_Change()
{
    SessionState &session = Session();
    if (session.Updating)
        return;
    const QString spec = SourceSpec->Text();
    if (bicOption[3]->Value()) {
        if (bicOption[4]->Value()) {
            // The whole extension: names here often have more than three letters after
            // the dot (.html, .docx).
            const int dot = spec.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                SourceFile->SetPattern(QLatin1Char('*') + spec.mid(dot));
        } else {
            SourceFile->SetPattern(kAllFiles);
        }
    }
    session.SourcePattern = SourceFile->Pattern();
    session.SourceSpecText = spec;
    if (!bicOption[3]->Value())
        ArchiveName->SetText(spec);
    else if (session.ArchiveNameText.isEmpty())
        session.ArchiveNameText = ArchiveName->Text();
}

void frmZarvel::SourceSpec_Click()
{
    SourceSpec_Change();
}

void frmZarvel::SourceSpec_KeyEnter()
{
    if (m_jobActive)
        return;
    const QString spec = SourceSpec->Text().trimmed();
    if (spec.isEmpty())
        return;
    // "Archive Files" takes its files from the box as it is typed; Enter adds nothing.
    if (bicOption[3]->Value())
        return;
    // A pattern chooses the files the source list shows.
    if (spec.contains(QLatin1Char('*')) || spec.contains(QLatin1Char('?')) || spec.contains(QLatin1Char(';'))) {
        SourceFile->SetPattern(spec);
        Session().SourcePattern = SourceFile->Pattern();
        return;
    }
    // A name: listed, as Continue lists it, or made the source list's current file.
    if (bicOption[6]->Value())
        Command2_Click();
    else
        SourceFile->SetFileName(spec);
}

void frmZarvel::DestDrive_Change()
{
    SessionState &session = Session();
    const QString before = QDir::currentPath();
    if (!session.SavedDestDir.isEmpty()) {
        const QString saved = session.SavedDestDir;
        {
            const QSignalBlocker blocker(DestDrive);
            DestDrive->SetDrive(saved);
        }
        DestDir->SetPath(saved);
    }
    session.SavedDestDir.clear();
    session.DriveText = DestDrive->Drive();
    if (DriveReady(session.DriveText))
        DestDir->SetDrive(session.DriveText);
    else
        DestDrive->SetDrive(before);
}

void frmZarvel::DestDir_Change()
{
    SessionState &session = Session();
    const QString path = DestDir->Path();
    if (!FolderReadable(path)) {
        ReportUnreadableFolder(path);
        DestDir->SetPath(FallbackFolder(session.DestPath, path));
        return;
    }
    session.DestPath = path;
    DestSpec->SetText(path);
    // A folder that went away meanwhile: the list shows the current directory.
    if (!ChangeDirectory(path))
        DestDir->SetPath(QDir::currentPath());
}

void frmZarvel::DestDir_Click()
{
    DestDir_Change();
}

void frmZarvel::DestSpec_GotFocus()
{
    // After the mouse press has placed the cursor, so that the selection stays.
    QTimer::singleShot(0, DestSpec, [box = DestSpec] { box->selectAll(); });
}

void frmZarvel::ArchiveName_Change()
{
    SessionState &session = Session();
    if (session.Updating || !bicOption[3]->Value())
        return;
    if (session.MultiVolume == 1 || bicOption[0]->Value())
        session.ArchiveExt = QStringLiteral(".arj");
    if (bicOption[13]->Value())
        session.ArchiveExt = QStringLiteral(".exe");
    // A name that is an extension alone names nothing.
    if (ArchiveName->Text().startsWith(QLatin1Char('.')))
        ArchiveName->SetText(QString());
}

void frmZarvel::ArchiveName_Click()
{
    ArchiveName_Change();
}
