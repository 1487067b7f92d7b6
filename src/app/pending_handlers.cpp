// Temporary handlers of operation selection, browsing and the volume size, so that the
// window lists archives and keeps its places until selection.cpp, browsing.cpp and
// volumesize.cpp define the full ones (this file goes away then).

#include "app/frmzarvel.h"
#include "app/controls.h"

void frmZarvel::bicOption_Click(int index)
{
    SessionState &session = Session();
    // Clicks do nothing while the program itself is changing controls or while SelectionGuard
    // holds 99, so control changes made in code are not taken as the user's choices.
    if (session.Updating || SelectionGuard == 99)
        return;
    // Option 6 lists only when the spec names something other than nothing or "*.*"; Updating is
    // set before the pattern changes, so handlers that check it ignore the changes this causes.
    if (index == 6 && !SourceSpec->Text().isEmpty() && SourceSpec->Text() != QLatin1String("*.*")) {
        session.Updating = true;
        SourceFile->SetPattern(session.ArchivePattern);
        SourceFile_Click();
    } else if (index == 3) {
        // Option 3 drops any listing on screen and shows every file.
        HideListing();
        SourceFile->SetPattern(QStringLiteral("*.*"));
    }
}

void frmZarvel::Label3_Click() {}
void frmZarvel::Check2_MouseDown() {}
void frmZarvel::Check3_MouseDown() {}
void frmZarvel::ComposeArchiveName(const QString &) {}

void frmZarvel::Command2_Click()
{
    // A cancel left over from an earlier run must not stop this one.
    Session().CancelRequested = false;
    Session().SourcePath = SourceDir->Path();
    // Only "List Archive" does anything here.
    if (bicOption[6]->Value())
        ListArchive();
}

void frmZarvel::SourceDrive_Change()
{
    SessionState &session = Session();
    // The saved directory is used once, on the first drive change, then cleared, so later changes
    // go to the chosen drive's root.
    if (!session.SavedSourceDir.isEmpty()) {
        SourceDrive->SetDrive(session.SavedSourceDir);
        SourceDir->SetPath(session.SavedSourceDir);
        session.SavedSourceDir.clear();
    } else {
        SourceDir->SetDrive(SourceDrive->DriveRoot());
    }
    // Source and destination write the same field, so it holds whichever drive changed last.
    session.DriveText = SourceDrive->Drive();
}

void frmZarvel::SourceDir_Change()
{
    // The file list, the session and the current directory all follow the new folder.
    SourceFile->SetPath(SourceDir->Path());
    Session().SourcePath = SourceDir->Path();
    ChangeDirectory(SourceDir->Path());
}

void frmZarvel::SourceDir_Click() {}
void frmZarvel::SourceFile_DblClick() {}
void frmZarvel::SourceSpec_Change() {}
void frmZarvel::SourceSpec_Click() {}

void frmZarvel::DestDrive_Change()
{
    SessionState &session = Session();
    if (!session.SavedDestDir.isEmpty()) {
        DestDrive->SetDrive(session.SavedDestDir);
        DestDir->SetPath(session.SavedDestDir);
        session.SavedDestDir.clear();
    } else {
        DestDir->SetDrive(DestDrive->DriveRoot());
    }
    session.DriveText = DestDrive->Drive();
}

void frmZarvel::DestDir_Change()
{
    Session().DestPath = DestDir->Path();
    DestSpec->SetText(DestDir->Path());
    ChangeDirectory(DestDir->Path());
}

void frmZarvel::DestDir_Click() {}
void frmZarvel::DestSpec_GotFocus() {}
void frmZarvel::ArchiveName_Change() {}
void frmZarvel::ArchiveName_Click() {}

bool frmZarvel::DriveReady(const QString &)
{
    // Every drive counts as ready.
    return true;
}

void frmZarvel::MultiVolum_Click() {}

void frmZarvel::mvScroll_Change()
{
    // The scroll position is multiplied by ten: position 50 gives 500.
    Session().CustomVolumeSize = mvScroll->value() * 10;
}
