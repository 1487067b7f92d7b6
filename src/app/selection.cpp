// Operation selection and Continue: what each option button shows, hides, enables,
// captions and remembers, how the archive name is composed from the source folder, and
// the checks Continue makes before it hands over to a job.

#include "app/archivenames.h"
#include "app/frmzarvel.h"
#include "app/messages.h"
#include "jobs/diskplan.h"
#include "listing/entries.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QFileInfo>

namespace {
const QString kAllFiles = QStringLiteral("*.*");
const QString kArjExt = QStringLiteral(".arj");
const QString kExeExt = QStringLiteral(".exe");

// The name of the source folder that the last composition found; a root has none, and
// then this one stays.
QString &LastFolderName()
{
    static QString name;
    return name;
}

// The archiver's program file in ArjDir; its self-extractor modules live inside it.
bool ArchiverPresent()
{
    return QFileInfo(Session().ArjDir + QStringLiteral("arj")).isExecutable();
}

// The project's pkunzip stand-in beside the archiver.
bool PkunzipPresent()
{
    return QFileInfo(Session().ArjDir + QStringLiteral("pkunzip")).isExecutable();
}

} // namespace

void frmZarvel::bicOption_Click(int index)
{
    SessionState &session = Session();
    if (session.Updating || SelectionGuard == 99 || index < 0 || index >= int(bicOption.size()))
        return;

    // What each option does when it is selected; an effect that returns false ends the
    // click there. The custom size (14) keeps itself (volumesize.cpp).
    using Effect = bool (frmZarvel::*)(int);
    static const Effect kEffects[15] = {
        &frmZarvel::SelectArchiveKind,     // 0 "Archive"
        &frmZarvel::SelectExtractFiles,    // 1 "Extract Files"
        &frmZarvel::SelectExtractArchive,  // 2 "Extract Archive"
        &frmZarvel::SelectArchiveFiles,    // 3 "Archive Files"
        &frmZarvel::SelectByExtension,     // 4 "sel Extension"
        &frmZarvel::SelectSelectedFiles,   // 5 "selected Files"
        &frmZarvel::SelectListArchive,     // 6 "List Archive"
        &frmZarvel::SelectDiskStyle,       // 7 "single Disk"
        &frmZarvel::SelectDiskStyle,       // 8 "multiple"
        &frmZarvel::SelectVolumeSize,      // 9 " 360 k"
        &frmZarvel::SelectVolumeSize,      // 10 " 720 k"
        &frmZarvel::SelectVolumeSize,      // 11 " 1.2 M"
        &frmZarvel::SelectVolumeSize,      // 12 " 1.44 M"
        &frmZarvel::SelectArchiveKind,     // 13 "SelfExt Arch."
        nullptr,                           // 14 the custom size
    };
    if (kEffects[index] && !(this->*kEffects[index])(index))
        return;

    // Without the self-extractor modules only 360 k self-extracting volumes can be made.
    if (!session.SfxPresent && !bicOption[0]->Value() && !bicOption[9]->Value() && OptionEnabled(MultiVolum))
        bicOption[9]->SetValue(true);
}

bool frmZarvel::SelectArchiveKind(int index)
{
    SessionState &session = Session();
    const bool plain = index == 0;
    if (!ArchiveName->Text().isEmpty())
        session.ArchiveNameText = ArchiveName->Text();
    if (plain) {
        MultiVolum->setEnabled(true);
        MultiVolum->SetValue(session.MultiVolume);
        session.VolumeSwitch.clear();
    } else {
        session.VolumeSwitch = QStringLiteral(" -je1");
    }
    session.ArchiveNameText = NameBeforeExtension(session.ArchiveNameText);
    ComposeArchiveName(plain ? kArjExt : kExeExt);
    ArchiveName->SetText(session.ArchiveNameText);
    StoreOptions();
    return true;
}

void frmZarvel::ShowExtractDestination(const QString &caption)
{
    Label3->setText(caption);
    DestSpec->SetText(DestDir->Path());
    Check3->SetValue(0);
    Check1->setEnabled(true);
    Check2->setEnabled(true);
    Check3->setEnabled(false);
}

bool frmZarvel::SelectExtractFiles(int)
{
    Frame2->show();
    Frame4->hide();
    if (ListCurrentText().isEmpty()) {
        // Nothing listed, nothing to pick from.
        bicOption[1]->setEnabled(false);
        return false;
    }
    StoreOptions();
    ShowExtractDestination(QStringLiteral("Extract Files to: "));
    RestoreOptions();
    return true;
}

bool frmZarvel::SelectExtractArchive(int)
{
    SourceFile->SetPattern(SourceSpec->Text().endsWith(QLatin1Char('_')) ? QStringLiteral("*.??_")
                                                                         : Session().ArchivePattern);
    Frame4->show();
    Frame2->hide();
    ArchiveName->SetText(SourceSpec->Text());
    StoreOptions();
    bicOption[7]->setEnabled(true);
    bicOption[8]->setEnabled(true);
    for (int i : {4, 5}) {
        bicOption[i]->SetValue(false);
        bicOption[i]->setEnabled(false);
    }
    ShowExtractDestination(QStringLiteral("Extract Archive to: "));
    RestoreOptions();
    return true;
}

bool frmZarvel::SelectArchiveFiles(int)
{
    SessionState &session = Session();
    Frame2->show();
    Frame4->hide();
    StoreOptions();
    // A listing left on screen would not belong to the archive being made.
    if (ListVisible() || !ListCurrentText().isEmpty())
        HideListing();
    SourceFile->SetPattern(kAllFiles);
    SourceSpec->SetText(SourceFile->Pattern());
    Label3->setText(QStringLiteral("Install Archive To: "));
    if (DestSpec->Text().isEmpty())
        DestSpec->SetText(DestDir->Path());
    SelectionGuard = 99;
    MultiVolum->setEnabled(true);
    MultiVolum->SetValue(session.MultiVolume);
    for (int i : {0, 13, 4, 5})
        bicOption[i]->setEnabled(true);
    MultiVolum_Click();
    Check1->setEnabled(true);
    Check2->setEnabled(true);
    Check3->setEnabled(true);
    RestoreOptions();
    SourceFile->SetPattern(kAllFiles);
    if (session.ArchiveNameText.isEmpty() || session.ArchiveNameText == kAllFiles) {
        session.ArchiveExt = bicOption[0]->Value() ? kArjExt : kExeExt;
        ComposeArchiveName(session.ArchiveExt);
    }
    ArchiveName->SetText(session.ArchiveNameText);
    if (ListCurrentText().isEmpty())
        bicOption[1]->setEnabled(false);
    SelectionGuard = 0;
    return true;
}

bool frmZarvel::SelectByExtension(int)
{
    SourceFile->SetPattern(kAllFiles);
    Session().SourcePattern = SourceFile->Pattern();
    SourceSpec_Change();
    StoreOptions();
    return true;
}

bool frmZarvel::SelectSelectedFiles(int)
{
    SourceFile->SetPattern(kAllFiles);
    Session().SourceSpecText = Session().SelectedNames;
    StoreOptions();
    return true;
}

bool frmZarvel::SelectListArchive(int)
{
    SessionState &session = Session();
    if (SourceSpec->Text().isEmpty() || SourceSpec->Text() == kAllFiles)
        return false;
    Frame2->show();
    Frame4->hide();
    session.Updating = true;
    SourceFile->SetPattern(session.ArchivePattern);
    // Lists the archive the box names and sets Updating back.
    SourceFile_Click();
    StoreOptions();
    for (int i : {0, 13, 4, 5}) {
        bicOption[i]->SetValue(false);
        bicOption[i]->setEnabled(false);
    }
    for (CheckBox *box : {Check1, Check2, Check3}) {
        box->SetValue(0);
        box->setEnabled(false);
    }
    SelectionGuard = 99;
    MultiVolum->SetValue(0);
    MultiVolum->setEnabled(false);
    Label3->setText(QStringLiteral("List Archive "));
    DestSpec->SetText(QString());
    ArchiveName->SetText(QString());
    RestoreOptions();
    ArchiveName->SetText(SourceSpec->Text());
    SelectionGuard = 0;
    return true;
}

bool frmZarvel::SelectDiskStyle(int index)
{
    // "single Disk" runs the job window in style 2, "multiple" in style 1.
    Session().JobWindowStyle = index == 7 ? 2 : 1;
    return true;
}

bool frmZarvel::SelectVolumeSize(int index)
{
    // The floppy size's switch from the one table of volume sizes, for a removable disk.
    Session().VolumeSwitch = VolumeSizeFor(VolumeChoiceOfButton(index), 0).sizeSwitch + QStringLiteral(" -vv");
    return true;
}

void frmZarvel::Label3_Click()
{
    update();
    if (bicOption[3]->Value()) {
        Label3->setText(QStringLiteral("Install Archive To: "));
    } else {
        Session().OptionValue[3] = False16;
        Label3->setText(QStringLiteral("Extract Files or Archive to: "));
    }
}

// "Include Path" and "Include Dir" exclude each other under the mouse.
void frmZarvel::Check2_MouseDown()
{
    Check3->SetValue(0);
}

void frmZarvel::Check3_MouseDown()
{
    Check2->SetValue(0);
}

void frmZarvel::ComposeArchiveName(const QString &extension)
{
    SessionState &session = Session();
    if (!bicOption[3]->Value()) {
        ArchiveName->SetText(QString());
        return;
    }
    if (const QString folder = LastFolderNameOf(SourceDir->Path()); !folder.isEmpty())
        LastFolderName() = folder;
    const QString &folder = LastFolderName();
    if (!session.ArchiveNameText.isEmpty() && session.ArchiveNameText != kAllFiles)
        session.ArchiveNameText += extension;
    else
        session.ArchiveNameText = folder + extension;
    session.ArchiveBase = folder;
    ArchiveName->SetText(session.ArchiveNameText);
}

void frmZarvel::Command2_Click()
{
    const JobScope job(*this);
    if (!job.Owns())
        return;
    SessionState &session = Session();
    session.CancelRequested = false;
    if (bicOption[6]->Value())
        session.SourceSpecText = SourceSpec->Text();
    session.SourcePath = SourceDir->Path();

    if (bicOption[6]->Value()) {
        ListArchive();
        SetMousePointer(PointerDefault);
        return;
    }

    if (bicOption[1]->Value() || bicOption[2]->Value()) {
        if (bicOption[1]->Value())
            session.JobWindowStyle = 2;
        else
            session.JobWindowStyle = bicOption[7]->Value() ? 2 : 1;
        if (Listed().ZipListed && !PkunzipPresent()) {
            session.MsgAnswer = ShowMessage(CrLf + ResString(146) + CrLf, StyleExclamation + StyleOk,
                                            ResString(TitleArchiverMessage));
            return;
        }
        ContinueExtraction();
        SetMousePointer(PointerDefault);
        return;
    }

    if (bicOption[3]->Value()) {
        if (!ArchiverPresent())
            session.SfxPresent = false;
        if (MultiVolum->Value() == 1 && bicOption[13]->Value() && !session.SfxPresent && !bicOption[9]->Value()) {
            session.MsgAnswer = ShowMessage(ResString(145, {QStringLiteral("|1"), CrLf2}),
                                            StyleInformation + StyleOkCancel, ResString(TitleArchiverMessage));
            if (session.MsgAnswer == AnswerCancel) {
                SetMousePointer(PointerDefault);
                return;
            }
            bicOption[0]->SetValue(true);
        }
        if (session.ArchiveExt.isEmpty())
            ArchiveName_Change();
        // The extension's place is taken only now: choosing "Archive" above renames the
        // archive, and an extension noted before would be appended a second time.
        QString name = ArchiveName->Text();
        const int dot = ExtensionDot(name); // -1 without an extension
        if (name.isEmpty()) {
            session.MsgText = ResString(150) + CrLf;
            ShowMessage(session.MsgText, StyleExclamation + StyleOk, ResString(TitleMessage));
            SetMousePointer(PointerDefault);
            return;
        }
        if (dot < 0)
            name += session.ArchiveExt;
        if (!name.endsWith(session.ArchiveExt, Qt::CaseSensitive))
            name = name.left(dot) + session.ArchiveExt;
        ArchiveName->SetText(name);

        ArchiveFiles_Continue();
    }
    SetMousePointer(PointerDefault);
}
