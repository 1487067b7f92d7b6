// The window's side of the archive jobs: Continue's "Archive Files" work, "Self Ext",
// Cancel and "Enter Password", and the busy display and dialogs the jobs ask for.

#include "app/frmzarvel.h"
#include "app/messages.h"
#include "jobs/destination.h"
#include "jobs/tempfiles.h"
#include "jobs/archivejob.h"
#include "extract/extractjob.h"
#include "extract/viewfile.h"
#include "jobs/forms/arjmsg.h"
#include "jobs/jobfolder.h"
#include "jobs/jobdisplay.h"
#include "jobs/jobrunner.h"
#include "jobs/password.h"
#include "jobs/selfext.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QApplication>
#include <QFileInfo>

namespace {
const QColor kLightGrey(0xC0, 0xC0, 0xC0);
const QColor kBrightGreen(0x00, 0xFF, 0x00);

void SetBackground(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
}

class WindowJobDisplay : public JobDisplay {
public:
    explicit WindowJobDisplay(frmZarvel *window) : m_window(window) {}
    void ResetBusyDisplay() override
    {
        m_window->Timer1->stop();
        m_window->picStage[0]->hide();
        m_window->Label13->hide();
        SetBackground(m_window->Label13, kLightGrey);
        m_window->Label7->show();
    }
    void ShowBusyPicture() override { m_window->picStage[0]->show(); }
    void ShowProgress(const QString &caption) override
    {
        m_window->Timer1->start();
        m_window->picStage[0]->hide();
        m_window->Label13->setText(caption);
        m_window->Label13->show();
        m_window->Label7->hide();
    }
    void ShowFinished() override
    {
        m_window->Timer1->stop();
        SetBackground(m_window->Label13, kBrightGreen);
    }
    void HideStatus() override { m_window->Label13->hide(); }
    void SelectDestinationDrive(const QString &root) override
    {
        for (int i = 0; i < m_window->DestDrive->count(); ++i) {
            const QString text = m_window->DestDrive->itemText(i);
            if (text == root || text.startsWith(root + QLatin1Char(' '))) {
                if (m_window->DestDrive->currentIndex() != i)
                    m_window->DestDrive->setCurrentIndex(i);
                return;
            }
        }
    }
    void Beep() override { QApplication::beep(); }
    ExistsChoice AskArchiveExists(const QString &path) override { return ArjMsg::Ask(path, m_window); }

private:
    frmZarvel *m_window;
};

// The selected option among the volume sizes, in the order they are tested.
int VolumeOption(const frmZarvel &window)
{
    for (int option : {9, 10, 11, 12, 14}) {
        if (window.bicOption[option]->Value())
            return option;
    }
    return 0;
}
} // namespace

void frmZarvel::InstallJobDisplay()
{
    static std::unique_ptr<WindowJobDisplay> display;
    display = std::make_unique<WindowJobDisplay>(this);
    SetJobDisplay(display.get());
    connect(this, &QObject::destroyed, [] { SetJobDisplay(nullptr); });
}

ArchiveJobRequest frmZarvel::ArchiveRequest() const
{
    const SessionState &session = Session();
    ArchiveJobRequest request;
    request.sourcePath = session.SourcePath;
    request.byExtension = bicOption[4]->Value();
    request.sourcePattern = session.SourcePattern;
    for (int i = 0; i < SourceFile->count(); ++i) {
        request.listEntries.append(SourceFile->item(i)->text());
        if (SourceFile->item(i)->isSelected())
            request.selectedRows.append(i);
    }
    request.sourceSpecText = session.SourceSpecText;
    request.archiveName = ArchiveName->Text().trimmed();
    request.archiveExt = session.ArchiveExt;
    request.recurse = Check1->Value() == 1;
    request.includePath = Check2->Value() == 1;
    request.includeDir = Check3->Value() == 1;
    request.multiVolume = MultiVolum->Value() == 1;
    request.volume = VolumeChoiceOfButton(VolumeOption(*this));
    request.customValue = mvScroll->value();
    request.selfExtracting = bicOption[13]->Value();
    return request;
}

void frmZarvel::ArchiveFiles_Continue()
{
    SessionState &session = Session();
    QString destination = DestSpec->Text();
    DestinationResult result = CheckDestination(destination);
    if (result == DestinationResult::Accepted) {
        QPalette palette = Label13->palette();
        palette.setColor(QPalette::Window, Qt::red);
        Label13->setPalette(palette);
        RunArchiveJob(ArchiveRequest());
        SourceFile->Refresh();
    }
    while (result == DestinationResult::DriveNotReady) {
        session.MsgText = CrLf + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf});
        if (ShowMessage(session.MsgText, StyleExclamation + StyleRetryCancel, ResString(TitleDiskError)) != AnswerRetry)
            break;
        // Retry checks the destination again; it does not start the job.
        destination = DestSpec->Text();
        result = CheckDestination(destination);
    }
}

frmZarvel::JobScope::JobScope(frmZarvel &window) : m_window(window), m_owner(!window.m_jobActive)
{
    if (!m_owner)
        return;
    window.m_jobActive = true;
    for (QWidget *button : {static_cast<QWidget *>(window.Command2), static_cast<QWidget *>(window.Cmd_View),
                            static_cast<QWidget *>(window.Command5)}) {
        m_enabled.append({button, button->isEnabled()});
        button->setEnabled(false);
    }
}

frmZarvel::JobScope::~JobScope()
{
    if (!m_owner)
        return;
    // However the job ended, the controls come back as they were.
    for (const auto &[button, enabled] : std::as_const(m_enabled))
        button->setEnabled(enabled);
    m_window.m_jobActive = false;
}

void frmZarvel::Command1_Click()
{
    EnterPassword();
}

void frmZarvel::Command4_Click()
{
    SessionState &session = Session();
    session.CancelRequested = true;
    // Every process of the job is stopped before the report is shown: while the box waits,
    // nothing of the job may go on.
    RaiseJobCancel();
    CancelJob();
    CancelPkunzip();
    CancelView();
    EndCancelledJob(session.CancelRequested, QString(), QString());
}

void frmZarvel::Command5_Click()
{
    const JobScope job(*this);
    if (!job.Owns())
        return;
    const QString source = SourceSpec->Text().trimmed();
    if (source.isEmpty() || source == QLatin1String("*.*") || source.contains(QLatin1Char(';'))) {
        QApplication::beep();
        ShowMessage(QStringLiteral(" Choose one archive in the source file list first.") + CrLf,
                    StyleOk + StyleExclamation, ResString(TitleError));
        return;
    }
    Command5->setEnabled(false);
    if (!QFileInfo(Session().ArjDir + QStringLiteral("arj")).isExecutable())
        return;
    ArchiveName->SetText(source);
    Session().CancelRequested = false;
    ConvertToSelfExtracting(SourceDir->Path(), source);
    SourceFile->Refresh();
    Command5->setEnabled(true);
}
