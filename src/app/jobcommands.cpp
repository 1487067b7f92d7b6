// The window's side of the archive jobs: Continue's "Archive Files" work, "Self Ext",
// Cancel and "Enter Password", and the context every job of the window runs with.

#include "app/findbox.h"
#include "app/frmzarvel.h"
#include "app/messages.h"
#include "jobs/destination.h"
#include "jobs/tempfiles.h"
#include "jobs/archivejob.h"
#include "extract/extractjob.h"
#include "extract/viewfile.h"
#include "jobs/jobfolder.h"
#include "jobs/jobrunner.h"
#include "jobs/password.h"
#include "jobs/selfext.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QApplication>
#include <QFileInfo>

namespace {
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

JobContext frmZarvel::Job()
{
    SessionState &session = Session();
    return JobContext{*m_jobHost, session.ArjDir, QString(), session.CancelRequested};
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
    request.sfxPresent = session.SfxPresent;
    request.destination = session.DestPath;
    request.password = session.Password.toLocal8Bit();
    request.existsProceed = session.ExistsProceed;
    request.previousCompletion = m_lastCompletion;
    return request;
}

void frmZarvel::ArchiveFiles_Continue()
{
    SessionState &session = Session();
    QString destination = DestSpec->Text();
    DestinationResult result = CheckDestination(destination, *m_jobHost);
    if (result == DestinationResult::Accepted) {
        session.DestPath = destination;
        QPalette palette = Label13->palette();
        palette.setColor(QPalette::Window, Qt::red);
        Label13->setPalette(palette);
        session.VolumeSwitch.clear();
        session.JobWindowStyle = 2;
        const ArchiveJobOutcome outcome = RunArchiveJob(ArchiveRequest(), Job());
        session.ExistsProceed = outcome.existsProceed;
        if (outcome.result == ArchiveJobResult::Done)
            m_lastCompletion = outcome.completionText;
        session.VolumeSwitch = outcome.volumeSwitch;
        if (!outcome.archiveBase.isEmpty())
            session.ArchiveBase = outcome.archiveBase;
        if (outcome.selectedNames)
            session.SelectedNames = *outcome.selectedNames;
        SourceFile->Refresh();
    }
    while (result == DestinationResult::DriveNotReady) {
        session.MsgText = CrLf + ResString(402, {QStringLiteral("|1"), CrLf, QStringLiteral("|2"), CrLf});
        if (ShowMessage(session.MsgText, StyleExclamation + StyleRetryCancel, ResString(TitleDiskError)) != AnswerRetry)
            break;
        // Retry checks the destination again; it does not start the job.
        destination = DestSpec->Text();
        result = CheckDestination(destination, *m_jobHost);
        if (result == DestinationResult::Accepted)
            session.DestPath = destination;
    }
}

frmZarvel::JobScope::JobScope(frmZarvel &window) : m_window(window), m_owner(!window.m_jobActive)
{
    if (!m_owner)
        return;
    window.m_jobActive = true;
    // A Cancel pressed before this job (with no job running) does not stop it.
    window.m_cancelPending = false;
    Session().CancelRequested = false;
    ClearJobCancel();
    // Everything whose change would alter the running job or the listing it reads: the
    // buttons that start a job, the option frames (with the volume size and the password
    // button), the source and destination, the archive name and the option boxes. The
    // frames are locked whole, so that what the job's own steps enable or disable inside
    // them stands when the lock goes.
    const QWidget *const locked[] = {window.Command2, window.Cmd_View,    window.Command5,   window.Frame1,
                                     window.Frame2,   window.Frame3,      window.Frame4,     window.SourceDrive,
                                     window.SourceDir, window.SourceFile, window.SourceSpec, window.DestDrive,
                                     window.DestDir,  window.DestSpec,    window.Label3,     window.ArchiveName,
                                     window.Check1,   window.Check2,      window.Check3,     window.Chk_CR};
    for (const QWidget *control : locked) {
        auto *widget = const_cast<QWidget *>(control);
        window.m_jobLocked.insert(widget, !widget->testAttribute(Qt::WA_ForceDisabled));
        widget->setEnabled(false);
    }
}

frmZarvel::JobScope::~JobScope()
{
    if (!m_owner)
        return;
    // However the job ended, the controls come back as they were.
    const QHash<QWidget *, bool> locked = std::exchange(m_window.m_jobLocked, {});
    for (auto it = locked.cbegin(); it != locked.cend(); ++it)
        it.key()->setEnabled(it.value());
    m_window.m_jobActive = false;
    // The cancel is reported once the job has stopped and removed what it made; not when
    // the window closes after it.
    if (std::exchange(m_window.m_cancelPending, false)) {
        Session().CancelRequested = !m_window.m_closeAfterJob;
        EndCancelledJob(m_window.Job(), QString(), QString());
    }
    if (m_window.m_closeAfterJob) {
        m_window.m_closeAfterJob = false;
        QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
    }
}

bool frmZarvel::OptionEnabled(const QWidget *control) const
{
    for (const QWidget *w = control; w && w != this; w = w->parentWidget()) {
        const auto locked = m_jobLocked.constFind(const_cast<QWidget *>(w));
        if (locked != m_jobLocked.cend() ? !locked.value() : w->testAttribute(Qt::WA_ForceDisabled))
            return false;
    }
    return true;
}

void frmZarvel::Command1_Click()
{
    // A new archive's password is typed twice: a typing error would lock the archive.
    SessionState &session = Session();
    session.Password = EnterPassword(*m_jobHost, bicOption[3]->Value(), session.Password);
    ShowPasswordState();
}

void frmZarvel::Command4_Click()
{
    // Every program of the job is stopped before anything is shown, and the latch tells
    // the job's own loops (the in-program unpacking and its child, unar, lhasa, gzip, the
    // listing's reader) to stop at their next look.
    RaiseJobCancel();
    CancelJob();
    CancelPkunzip();
    CancelView();
    if (Finder)
        Finder->StopSearch();
    if (m_jobActive) {
        // The job's wait loop runs below this handler: a box shown here would hold it while
        // the work went on. The job ends first, removing what it made, and its scope then
        // reports the cancel.
        m_cancelPending = true;
        return;
    }
    Session().CancelRequested = true;
    EndCancelledJob(Job(), QString(), QString());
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
    ConvertToSelfExtracting(SourceDir->Path(), source, Job());
    SourceFile->Refresh();
    Command5->setEnabled(true);
}
