// The window's side of extraction and viewing: Continue's extraction branch, the View
// button and the double click on a list row.

#include "app/frmzarvel.h"
#include "app/messages.h"
#include "jobs/destination.h"
#include "extract/entrypaths.h"
#include "extract/expandjob.h"
#include "extract/extractjob.h"
#include "app/forms/view_frm.h"
#include "jobs/jobfolder.h"
#include "jobs/tempfiles.h"
#include "extract/viewfile.h"
#include "listing/entries.h"
#include "platform/drives.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QPlainTextEdit>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
const QString kViewerTitle = QStringLiteral("Zarvel Viewer");

// How the viewer gets an entry out: arj for ARJ listings, pkunzip for ZIP listings unless
// the entry is encrypted (unzip would ask for the password on a terminal) or its name is
// in an old code page (unzip matches the names it converted), the engine for every other
// kind.
ViewKind ViewKindOf(const Listing &listing, const ArchiveEntry &entry)
{
    const qint16 kind = listing.Entries.at(0).Kind;
    if (kind == KindExpanded)
        return ViewKind::Expand;
    if (listing.ZipListed) {
        constexpr qint16 kZipEncrypted = 0x0001;
        const bool oldCodePage = QString::fromUtf8(entry.StoredName).toUtf8() != entry.StoredName;
        return (entry.Flags & kZipEncrypted) || oldCodePage ? ViewKind::Unpack : ViewKind::Zip;
    }
    return kind == KindArj ? ViewKind::Arj : ViewKind::Unpack;
}

// Loads `path` into the viewer: text 102 first when it is longer than the viewer holds.
// False (and the error told) when it cannot be read.
bool LoadIntoViewer(View_Frm *viewer, const QString &path)
{
    bool tooLong = false;
    QString error;
    const QByteArray bytes = LoadViewBytes(path, &tooLong, &error);
    if (!error.isEmpty()) {
        QApplication::beep();
        ShowMessage(error, StyleExclamation, kViewerTitle);
        return false;
    }
    if (tooLong) {
        QApplication::beep();
        ShowMessage(ResString(102), StyleExclamation, ResString(TitleArchiverMessage));
    }
    bool utf8 = false;
    viewer->SetText(ViewText(bytes, tooLong, &utf8));
    viewer->Utf8 = utf8;
    return true;
}
} // namespace

void frmZarvel::SetStatusLineColor(bool red)
{
    QPalette palette = Label13->palette();
    palette.setColor(QPalette::Window, red ? QColor(Qt::red) : QColor(0xC0, 0xC0, 0xC0));
    Label13->setPalette(palette);
}

void frmZarvel::ContinueExtraction()
{
    SessionState &session = Session();
    QString destination = DestSpec->Text();
    if (CheckDestination(destination, *m_jobHost) != DestinationResult::Accepted)
        return;
    session.DestPath = destination;
    SetStatusLineColor(true);
    const QString spec = SourceSpec->Text().trimmed();
    if (spec.endsWith(QLatin1Char('_'))) {
        ExpandOptions options;
        const Listing &listing = Listed();
        options.listingShown = ListVisible() && listing.EntryCount > 0 && !listing.Entries.isEmpty()
                               && listing.Entries.at(0).Kind == KindExpanded;
        options.sourceDir = SourceDir->Path();
        options.selectedFiles = SourceFile->SelectedNames();
        if (options.selectedFiles.isEmpty() && !options.listingShown)
            options.selectedFiles = {spec};
        options.archiveName = ArchiveName->Text().trimmed().isEmpty() ? spec : ArchiveName->Text().trimmed();
        options.destination = session.DestPath;
        ExpandJob(options, Job());
    } else {
        ExtractOptions options;
        options.wholeArchive = bicOption[2]->Value();
        options.archivePath = options.wholeArchive ? WithBackslash(SourceDir->Path()) + spec : Listed().ListedPath;
        if (options.wholeArchive && !QFileInfo(options.archivePath).isFile()) {
            // The archive is taken from the source folder: say where it was looked for and
            // what stands there.
            struct stat st;
            const bool missing = ::stat(QFile::encodeName(options.archivePath).constData(), &st) != 0;
            const QString reason = missing ? QString::fromLocal8Bit(std::strerror(errno))
                                           : QStringLiteral("It is no regular file.");
            QApplication::beep();
            ShowMessage(ResString(131) + CrLf + QStringLiteral(" The archive is taken from the source folder: ")
                            + EscapedName(options.archivePath) + CrLf + QLatin1Char(' ') + reason + QLatin1Char(' '),
                        StyleExclamation, ResString(TitleArchiverMessage));
            EndJob(*m_jobHost);
            SetStatusLineColor(false);
            return;
        }
        if (!options.wholeArchive && !ListCurrentText().isEmpty())
            options.rows = ListSelectedRows();
        options.rowCount = ListCount();
        options.recurse = Check1->Value() == 1;
        options.includePath = Check2->Value() == 1;
        options.includeDir = Check3->Value() == 1;
        options.multiple = bicOption[8]->Value();
        // The line-end choice; the job applies it to the members of TAR archives only.
        options.convertCrLf = Chk_CR->Value() == 1;
        options.destination = session.DestPath;
        options.password = session.Password.toLocal8Bit();
        options.listing = session.Listed;
        ExtractJob(options, Job());
    }
    SetStatusLineColor(false);
    SetMousePointer(PointerDefault);
}

void frmZarvel::Lst_Files_DblClick()
{
    Cmd_View_Click();
}

View_Frm *frmZarvel::ViewListedEntry(QString &shownName)
{
    // Held here: the window may show another listing before the view is over.
    const std::shared_ptr<const Listing> shown = Session().Listed;
    const Listing &listing = *shown;
    const QString sourceDir = WithBackslash(SourceDir->Path());
    if (QString::compare(listing.ListedPath, sourceDir + SourceSpec->Text().trimmed(), Qt::CaseInsensitive) != 0) {
        ShowMessage(ResString(147), StyleExclamation, ResString(TitleArchiverMessage));
        return nullptr;
    }
    const QModelIndex current = Lst_Files->currentIndex();
    if (!current.isValid() || current.row() >= listing.RowCount())
        return nullptr;
    const int n = current.row() + 1;
    ArchiveEntry entry = listing.Entries.at(n);
    const qint16 kind = listing.Entries.at(0).Kind;
    if (kind == KindTar)
        entry.Flags = Chk_CR->Value() == 1 ? 1 : 0;
    // A Cancel pressed before this View (with no job, or during another) does not stop it.
    Session().CancelRequested = false;
    ClearJobCancel();
    // The red status line with the animation, as an extraction shows it, over the hint line.
    SetStatusLineColor(true);
    m_jobHost->SetBusy(true);
    m_jobHost->ShowProgress(QStringLiteral("  Extracting from  \" ") + QFileInfo(listing.ListedPath).fileName()
                            + QStringLiteral(" \"  ") + entry.Name().trimmed());
    QCoreApplication::processEvents();
    ViewEntry described;
    described.stored = entry.StoredName;
    described.singleFile = entry.Layout == RowLayout::SingleFile;
    described.singleName = entry.FullName();
    described.fork = entry.Layout == RowLayout::ResourceFork ? ViewEntry::Fork::Resource
                     : entry.Layout == RowLayout::DataFork   ? ViewEntry::Fork::Data
                                                             : ViewEntry::Fork::None;
    described.convertCrLf = kind == KindTar && entry.Flags == 1;
    described.password = Session().Password.toLocal8Bit();
    described.listedKind = kind;
    const ViewKind how = ViewKindOf(listing, entry);
    const ViewUnpack unpacked = UnpackForView(Job(), how, listing.ListedPath, n, EntryFullName(entry), described);
    EndJob(*m_jobHost);
    Label13->clear();
    if (unpacked.cancelled || unpacked.refused || !unpacked.error.isEmpty()) {
        RemoveViewFile(unpacked);
        if (unpacked.refused) {
            ShowMessage(QStringLiteral(" This is NO Text-File "), StyleExclamation, kViewerTitle);
        } else if (!unpacked.cancelled) {
            QApplication::beep();
            ShowMessage(unpacked.error, StyleExclamation, ResString(TitleArchiverMessage));
            // A missing archive is no archive of another kind: its message said all.
            if (!unpacked.archiveGone)
                ShowMessage(CrLf + ResString(146) + CrLf, StyleExclamation, ResString(TitleMessage));
        }
        EndJob(*m_jobHost);
        return nullptr;
    }
    View_Frm *viewer = View_Frm::Instance();
    const bool loaded = LoadIntoViewer(viewer, unpacked.file);
    // The unpacked copy goes at once, read or not.
    RemoveViewFile(unpacked);
    if (!loaded) {
        viewer->Cmd_Save->hide();
        return nullptr;
    }
    QString path = entry.Path().trimmed();
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('\\');
    shownName = path + entry.Name().trimmed();
    viewer->TargetFile = shownName;
    return viewer;
}

void frmZarvel::Cmd_View_Click()
{
    const JobScope job(*this);
    if (!job.Owns())
        return;
    const QString sourceDir = WithBackslash(SourceDir->Path());
    const QString spec = SourceSpec->Text().trimmed();
    View_Frm *viewer = nullptr;
    QString shownName;
    if (ListVisible()) {
        viewer = ViewListedEntry(shownName);
        if (!viewer)
            return;
    } else {
        if (spec.isEmpty() || spec == QLatin1String("*.*"))
            return;
        // Without a listing the source file itself is shown and can be saved back; Save
        // writes the file that is shown, wherever the current folder is.
        viewer = View_Frm::Instance();
        if (!LoadIntoViewer(viewer, sourceDir + spec)) {
            viewer->Cmd_Save->hide();
            return;
        }
        viewer->TargetFile = sourceDir + spec;
        viewer->Cmd_Save->show();
        shownName = spec;
    }
    const QString root = WithBackslash(Drives().RootOf(SourceDir->Path()));
    viewer->setWindowTitle(QStringLiteral("Zarvel_Viewer [") + root + shownName.toLower() + QStringLiteral("]"));
    viewer->show();
    if (viewer->isMinimized())
        viewer->showNormal();
    viewer->raise();
    viewer->activateWindow();
}
