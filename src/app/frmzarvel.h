#pragma once
// The main window: every control under its own name, the start-up and shutdown
// sequences, the hints, the busy display and the listing display. The handlers of the
// option buttons, Continue, the browsing lists and the Multi Volum box are defined in
// selection.cpp, browsing.cpp and volumesize.cpp.

#include "app/controls.h"
#include "app/session.h"
#include "jobs/archivejob.h"
#include "jobs/jobhost.h"
#include "listing/listingsink.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <array>

class QListView;
class ListingModel;
class frmAbout;
class HelpWindow;
class FindBox;
class View_Frm;

class frmZarvel : public QWidget {
    Q_OBJECT
public:
    // `commandLine` is the program's argument text (empty for none); the start runs at once.
    explicit frmZarvel(const QString &commandLine = QString(), QWidget *parent = nullptr);
    ~frmZarvel() override;

    // --- Source side ---
    QLabel *Label1 = nullptr;              // " Source Drive and Files"
    DriveListBox *SourceDrive = nullptr;
    DirListBox *SourceDir = nullptr;
    FileListBox *SourceFile = nullptr;
    TextCombo *SourceSpec = nullptr;

    // --- Destination side ---
    QLabel *Label2 = nullptr;              // " Destination Drive"
    DriveListBox *DestDrive = nullptr;
    DirListBox *DestDir = nullptr;
    TextCombo *DestSpec = nullptr;
    ClickLabel *Label3 = nullptr;          // " Extract Files or Archive to:"
    QLabel *Label5 = nullptr;              // "Archive Name:"
    TextCombo *ArchiveName = nullptr;

    // --- Operations and options ---
    QGroupBox *Frame1 = nullptr;           // "Extract Files": options 6, 1, 2, 3 and Command1
    QGroupBox *Frame2 = nullptr;           // "Multi Volumes"
    QGroupBox *Frame3 = nullptr;           // options 4 and 5
    QGroupBox *Frame4 = nullptr;           // "Extract": options 7 and 8
    QGroupBox *Frame5 = nullptr;           // options 0 and 13, inside Frame2
    std::array<OptionButton *, 15> bicOption{};
    QPushButton *Command1 = nullptr;       // "Enter Password"
    CheckBox *Check1 = nullptr;            // "Recurse Subs"
    CheckBox *Check2 = nullptr;            // "Include Path"
    CheckBox *Check3 = nullptr;            // "Include Dir"
    CheckBox *MultiVolum = nullptr;        // "Multi Volum"
    QScrollBar *mvScroll = nullptr;
    QLabel *Label8 = nullptr;              // "  Archives from"
    QLabel *Label9 = nullptr;              // "OR"
    QLabel *Label10 = nullptr;             // "Disk's"

    // --- Buttons ---
    QPushButton *Command2 = nullptr;       // "Continue"
    QPushButton *Command3 = nullptr;       // "E&xit", the wide one over View and Exit
    QPushButton *Cmd_View = nullptr;       // "View"
    QPushButton *Command3a = nullptr;      // "Exit"
    QPushButton *Command5 = nullptr;       // "Self Ext"
    QPushButton *Command4 = nullptr;       // "&Cancel"
    QPushButton *Help = nullptr;           // "?"

    // --- Listing area ---
    QListView *Lst_Files = nullptr;
    ListingModel *ListModel = nullptr;
    std::array<QLabel *, 7> Lbl_Cap{};
    std::array<QLabel *, 4> Lbl_ArcName{};
    CheckBox *Chk_CR = nullptr;            // "Con <cr> to <cr><lf>"
    QLabel *Image10 = nullptr;             // background of the listing area
    PictureButton *Image3 = nullptr;       // opens the about box
    QPixmap Image1, Image2;                // the two designed backgrounds

    // --- Hints and the busy display ---
    QLabel *Label7 = nullptr;              // hint line
    QLabel *Label13 = nullptr;             // busy and job status line
    QTimer *Timer1 = nullptr;              // 400 ms animation
    std::array<QLabel *, 1> picStage{};
    std::array<QPixmap, 4> imgFrame;

    // --- Hidden lists ---
    DirListBox *dirList = nullptr;
    FileListBox *FilList = nullptr;
    DriveListBox *drvList = nullptr;

    // 99 while "Archive Files" or "List Archive" rearranges the window.
    qint16 SelectionGuard = 0;
    // The help topic that F1 opens.
    int WindowHelpTopic = 0;
    // The help file that F1 opens.
    QString HelpFile;

    // The splash and about box while it is loaded.
    QPointer<frmAbout> About;
    QPointer<HelpWindow> HelpViewer;
    QPointer<FindBox> Finder;

    // --- Start-up and shutdown (frmzarvel.cpp) ---
    void Form_Load();
    void Form_QueryUnload();
    // True once the window was closed (also when that happened during the start).
    bool Unloaded() const { return m_unloaded; }

    // Only one job runs at a time: a job's waits turn the event loop, so every handler that
    // starts a job (Continue, View, a double click on a row, Self Ext) holds a JobScope and
    // returns at once when another job holds one. While it is held those buttons and every
    // control that would change the job's inputs are off; Cancel, Exit, the listing, the
    // hints and the animation stay live.
    class JobScope {
    public:
        explicit JobScope(frmZarvel &window);
        ~JobScope();
        JobScope(const JobScope &) = delete;
        JobScope &operator=(const JobScope &) = delete;
        // False when another job runs: the handler returns.
        bool Owns() const { return m_owner; }

    private:
        frmZarvel &m_window;
        bool m_owner;
    };
    bool JobActive() const { return m_jobActive; }
    // Whether `control` is enabled as the options and the listing left it: the lock a running
    // job puts on the controls does not count. The settings and the job's inputs read this,
    // never isEnabled(), so that the lock changes nothing but what can be clicked.
    bool OptionEnabled(const QWidget *control) const;
    // Searches the tree below the volume of `root` for `fileName`; empty when not found
    // (and the " Can not find one File " message was shown).
    QString FindFileInTree(const QString &root, const QString &fileName);
    // The program directory: the executable's folder when it is writable, else the
    // per-user data folder; ends in "/".
    static QString ProgramDir();
    // The help file and the archiver in the program directory (Form_Load); `recover` runs
    // when one of them could not be put there.
    void PrepareProgramFolder(const std::function<void()> &recover);
    // The option buttons, the check boxes and the frames as the settings left them (Form_Load).
    void ShowLoadedOptions();
    // Lists the archive named on the command line (a name without a folder stands in
    // `startDir`).
    void OpenCommandLineArchive(const QString &archive, const QString &startDir);

    // --- Settings (settings.cpp) ---
    void LoadSettings();
    void SaveSettings();
    void StoreOptions();
    void RestoreOptions();
    void ReadCheckSettings();
    void SaveCheckSettings();
    void LoadWindowPlace();
    // The settings items that the start writes: where the help file and the archiver are.
    void StoreHelpDirSetting(const QString &dir);
    void StoreArjDirSetting(const QString &dir);
    void StoreWindowPlace();
    void StoreScrollSettings();

    // --- Hints, help and busy display (hints.cpp) ---
    void ShowHint(int context, const QString &text);
    // The hint of `control` (the control itself or the frame or window it lies on).
    void ControlHint(QWidget *control);
    // The help topic and hint text of `control` itself; none for a control without one.
    std::optional<std::pair<int, QString>> HintOf(QWidget *control) const;
    void ShowHelp(int topic);
    // "Enter Password" says whether a password is set.
    void ShowPasswordState();
    void Timer1_Timer();
    void Image3_MouseDown();
    void Image3_MouseUp();
    void Image3_Click();
    void Help_Click();
    void Command3_Click();
    void Command3a_Click();

    // --- Listing display (listwindow.cpp) ---
    void SourceFile_Click();

    // --- Find in archives (findwindow.cpp) ---
    // Opens the find box on the source folder (Ctrl+F, or the source file list's menu).
    void ShowFindBox();
    // Lists the archive of a hit and selects its entry (for a hit inside an inner archive,
    // the inner archive's row). False, with a message, when it cannot be shown.
    bool ShowFoundEntry(const QString &archive, const QString &entry);
    // The find action, with its shortcut, for the window and the source file list.
    void SetUpFind();
    void Lst_Files_MouseDown();
    // The text of the current row of Lst_Files, empty when nothing is listed.
    QString ListCurrentText() const;
    int ListCount() const;
    // Rows selected in Lst_Files, by row number.
    QList<int> ListSelectedRows() const;
    void FlushRows();
    // The listing display; the window's listing presenter forwards to these.
    bool ListVisible() const;
    void ClearList();
    void AddRow(const QString &row);
    // A row for the next entry of the listing shown (drawn from the entry when shown).
    void AddEntryRow();
    void ShowListing();
    void HideListing();
    void SetTotalsLabel(int index, const QString &text);
    void SetCrVisible(bool visible);
    // Lists the archive named in SourceSpec (the dispatcher reporting to this window).
    void ListArchive();
    // The listing the window shows (the session keeps it).
    const Listing &Listed() const { return *Session().Listed; }
    // Shows `listing` from now on: the session keeps it and the list draws its rows from it.
    void SetListed(std::shared_ptr<const Listing> listing);
    ListingSink &Sink();

    // --- Operation selection and Continue (selection.cpp) ---
    void bicOption_Click(int index);
    void Label3_Click();
    void Check2_MouseDown();
    void Check3_MouseDown();
    void ComposeArchiveName(const QString &extension);
    void Command2_Click();

    // --- Archive jobs (jobcommands.cpp) ---
    // Continue's "Archive Files" work once the name is settled: the destination check,
    // then the archive job; a drive that does not answer is asked about again.
    void ArchiveFiles_Continue();
    // The job's inputs as the window shows them.
    ArchiveJobRequest ArchiveRequest() const;
    void Command1_Click();                 // "Enter Password"
    void Command4_Click();                 // "&Cancel"
    void Command5_Click();                 // "Self Ext"
    // What the jobs of this window run with: its host, the archiver folder, the Cancel flag.
    JobContext Job();

    // --- Browsing (browsing.cpp) ---
    void SourceDrive_Change();
    void SourceDir_Change();
    void SourceDir_Click();
    void SourceFile_DblClick();
    void SourceSpec_Change();
    void SourceSpec_Click();
    // Enter in the file name box.
    void SourceSpec_KeyEnter();
    void DestDrive_Change();
    void DestDir_Change();
    void DestDir_Click();
    void DestSpec_GotFocus();
    void ArchiveName_Change();
    void ArchiveName_Click();
    bool DriveReady(const QString &driveText);

    // --- Extraction and viewing (extractcommands.cpp) ---
    // View: the entry of the current list row, or the source file without a listing.
    void Cmd_View_Click();
    // The entry of the current list row unpacked into the viewer; its shown name in
    // `shownName`. nullptr when there is nothing to show (the user has been told).
    View_Frm *ViewListedEntry(QString &shownName);
    // A double click on a list row views it.
    void Lst_Files_DblClick();
    // Continue's extraction: the destination check, then ExpandJob or ExtractJob with
    // Label13 red while it runs and light grey after.
    void ContinueExtraction();
    // Label13's background: red (255) or light grey (&HC0C0C0).
    void SetStatusLineColor(bool red);

    // --- Multi-volume size (volumesize.cpp) ---
    void MultiVolum_Click();
    void mvScroll_Change();

    // --- Window layout (windowlayout.cpp) ---
    // The designed size, the smallest the window can be.
    static QSize DesignedSize();
    // Places the controls in the window's current size: the upper part and the listing
    // area below it share the room beyond the designed size.
    void LayoutListingArea();
    // Where a window whose frame was at `frame` goes back: there, when its title can be
    // reached on one of `screens` (their available areas); otherwise onto the screen it
    // covers most (the nearest without one), as far in as its size lets it.
    static QPoint PlaceOnScreen(const QRect &frame, const QList<QRect> &screens);
    // Lbl_ArcName(0) at the right end of its line, sized to its text.
    void PlaceArchiveNameLabel();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The controls in their designed places, in the order they stack.
    void CreateControls();
    void CreateSourceAndDestination();
    void CreateOperations();
    void CreateVolumesAndButtons();
    void CreateListingArea();
    void NameControls();
    // The folder and file lists, the destination and the options in the window's size.
    void LayoutUpperPart();
    // How much taller than designed the upper part is.
    int UpperGrowth() const;
    // Where the controls of the upper part were designed.
    QHash<const QWidget *, QRect> m_designedPlaces;
    void ConnectHandlers();
    void DrawPictures();
    void CreateAbout();
    // The effects of the option buttons (selection.cpp); false ends the click there.
    bool SelectArchiveKind(int index);
    bool SelectExtractFiles(int index);
    bool SelectExtractArchive(int index);
    bool SelectArchiveFiles(int index);
    bool SelectByExtension(int index);
    bool SelectSelectedFiles(int index);
    bool SelectListArchive(int index);
    bool SelectDiskStyle(int index);
    bool SelectVolumeSize(int index);
    void ShowExtractDestination(const QString &caption);
    QStringList m_pendingRows;
    int m_pendingEntries = 0;
    std::unique_ptr<ListingSink> m_sink;
    std::unique_ptr<JobHost> m_jobHost;
    QString m_lastCompletion;   // the archive job's last completion summary
    bool m_unloaded = false;
    bool m_jobActive = false;
    // The controls a running job has locked, each with whether it was enabled of its own.
    QHash<QWidget *, bool> m_jobLocked;
    bool m_closeAfterJob = false; // the user chose to stop the running job and close
    bool m_cancelPending = false; // Cancel was pressed during the job: reported at its end
};

// The main window of this run (the jobs and dialogs reach it through here).
frmZarvel *MainWindow();
