/*
 * Builds and runs the main window of an archiver front end: source and destination pickers, option
 * buttons, frames for volumes and extraction, a listing area, and hidden helper lists. Controls
 * are placed in designed twip coordinates, given pictures drawn at run time, named, and wired to
 * handler slots before `Form_Load` restores saved settings, prepares the help file and archiver in
 * the program folder, and optionally opens an archive named on the command line. Most state is
 * kept in the shared `Session()` object, which the constructor resets and every step reads or
 * writes. `closeEvent` refuses to close while a job runs and writes the settings exactly once.
 */
#include "app/frmzarvel.h"
#include "about/frmabout.h"
#include "app/helpwindow.h"
#include "app/listview.h"
#include "app/messages.h"
#include "app/responsive.h"
#include "app/windowjobhost.h"
#include "jobs/archiverfolder.h"
#include "extract/extractjob.h"
#include "extract/viewfile.h"
#include "platform/drives.h"
#include "platform/installplaces.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStandardPaths>
#include <QStorageInfo>
#include <sys/stat.h>

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that window;
// `MainWindow()` returns null before any window is built and after it is destroyed.
frmZarvel *gMainWindow = nullptr;

// Places and sizes are designed in twips, 15 to a pixel.
constexpr int kTwipsPerPixel = 15;

// Each value is divided by 15 with integer division, which truncates: a width of 2670 twips
// becomes 178 pixels and a left edge of 75 becomes 5.
void Place(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                         height / kTwipsPerPixel);
}

// The settings application "Corvane\Zarvel32": the window caption is the part after the
// backslash.
const QString kSettingsApplication = QStringLiteral("Corvane\\Zarvel32");

// The designed pattern of the source file list, and the formats that are listed but that
// pattern did not show.
const QString kDesignedArchivePattern = QStringLiteral(
    "*.??_;*.ex?;*.ar?;*.1??;*.2??;*.3;*.4??;*.5??;*.6??;*.7??;*.8??;*.9??;*.zip;*.zoo;*.lha;*.lz?;*.arc");
// Starts with a semicolon so that appending it to the designed pattern yields one
// semicolon-separated list.
const QString kListedFormatsPattern = QStringLiteral(
    ";*.tar;*.tgz;*.taz;*.gz;*.z;*.sit;*.pak;*.pma;*.com;*.run;*.tos;*.7z;*.rar;*.cab;*.iso;*.cpio;*.deb;*.xz;*.bz2;"
    "*.zst;*.lz;*.lzma;*.tbz;*.tbz2;*.txz;*.tzst;*.tlz;*.xar");

// Both names are looked up by `FindFileInTree`; the help file is also copied into the program
// folder and the archiver folder is prepared from the archiver name.
const QString kHelpFileName = QStringLiteral("Zarvel32.hlp");
const QString kArchiverName = QStringLiteral("arj");
} // namespace

frmZarvel *MainWindow()
{
    return gMainWindow;
}

// The help file built into the library.
static void InitResources()
{
    // A resource compiled into a library must be registered before use; without this the `:/help/`
    // path tried by `LikelyPlaces` would not resolve.
    Q_INIT_RESOURCE(zarvel);
}

// The order matters: the session is reset before anything reads it, the controls exist before
// layout, pictures and connections use them, and `Form_Load` runs last because it sets control
// values and calls handlers directly.
frmZarvel::frmZarvel(const QString &commandLine, QWidget *parent) : QWidget(parent)
{
    InitResources();
    gMainWindow = this;
    Session() = SessionState();
    // Kept for `Form_Load`, which decides whether the text names an archive to open at start.
    Session().CommandLineArchive = commandLine;
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The designed size is the smallest; the listing area takes whatever is added.
    setMinimumSize(DesignedSize());
    resize(DesignedSize());
    // The designed 8-point captions, in the system's sans-serif font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // 7.5 points stands for the designed 8-point captions.
    font.setPointSizeF(7.5);
    setFont(font);
    CreateControls();
    LayoutListingArea();
    DrawPictures();
    ConnectHandlers();
    // The filter is installed on the whole application, so it sees events for every widget; the
    // destructor removes it.
    qApp->installEventFilter(this);
    // Created before `Form_Load`, so a job started while loading already has its host.
    m_jobHost = std::make_unique<WindowJobHost>(this);
    Form_Load();
}

frmZarvel::~frmZarvel()
{
    qApp->removeEventFilter(this);
    // The about box and help viewer are separate windows that are deleted here only while they
    // still exist.
    if (About)
        delete About.data();
    if (HelpViewer)
        delete HelpViewer.data();
    // Another window may have registered itself since; its registration is left in place.
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

// The source and destination sides.
void frmZarvel::CreateSourceAndDestination()
{
    // Source side.
    Label1 = new QLabel(QStringLiteral(" Source Drive and Files"), this);
    Place(Label1, 75, 60, 2670, 225);
    SourceDrive = new DriveListBox(this);
    Place(SourceDrive, 75, 300, 2670, 330);
    SourceDir = new DirListBox(this);
    Place(SourceDir, 75, 675, 2670, 1425);
    SourceFile = new FileListBox(this);
    Place(SourceFile, 75, 2145, 2670, 1350);
    // The source list shows the designed archive pattern followed by the extra formats;
    // `Form_Load` saves this combined pattern as the session's archive pattern.
    SourceFile->SetPattern(kDesignedArchivePattern + kListedFormatsPattern);
    SourceSpec = new TextCombo(this);
    Place(SourceSpec, 75, 3540, 2670, 330);

    // Destination side.
    Label2 = new QLabel(QStringLiteral(" Destination Drive"), this);
    Place(Label2, 2820, 60, 2670, 225);
    DestDrive = new DriveListBox(this);
    Place(DestDrive, 2820, 300, 2670, 330);
    DestDir = new DirListBox(this);
    Place(DestDir, 2820, 675, 2670, 1425);
    Label3 = new ClickLabel(QStringLiteral(" Extract Files or Archive to:"), this);
    Place(Label3, 2820, 2145, 2670, 225);
    DestSpec = new TextCombo(this);
    Place(DestSpec, 2820, 2385, 2670, 330);
    Label5 = new QLabel(QStringLiteral("Archive Name:"), this);
    Place(Label5, 2820, 2760, 2670, 225);
    ArchiveName = new TextCombo(this);
    Place(ArchiveName, 2820, 3000, 2670, 330);
    Check1 = new CheckBox(QStringLiteral("Recurse Subs"), this);
    // "Recurse Subs" and "Include Path" share the row by their captions' widths.
    Place(Check1, 2820, 3390, 1395, 240);
    Check2 = new CheckBox(QStringLiteral("Include Path"), this);
    Place(Check2, 4215, 3390, 1305, 240);
    Check3 = new CheckBox(QStringLiteral("Include Dir"), this);
    Place(Check3, 2820, 3630, 1320, 240);
}

// The operation choices and the password button.
void frmZarvel::CreateOperations()
{
    // Operations. What lies in a frame begins below the frame's title and border line.
    Frame1 = new QGroupBox(QStringLiteral("Extract Files"), this);
    Place(Frame1, 5565, 0, 3240, 1380);
    // The array index, not the order of creation, identifies each option: handlers receive it
    // through `bicOption_Click(i)`, and the session's saved option arrays use the same indices.
    bicOption[6] = new OptionButton(QStringLiteral("List Archive"), Frame1);
    Place(bicOption[6], 120, 285, 1560, 255);
    bicOption[1] = new OptionButton(QStringLiteral("Extract Files"), Frame1);
    Place(bicOption[1], 120, 540, 1560, 255);
    bicOption[2] = new OptionButton(QStringLiteral("Extract Archive"), Frame1);
    Place(bicOption[2], 120, 795, 1620, 255);
    bicOption[3] = new OptionButton(QStringLiteral("Archive Files"), Frame1);
    Place(bicOption[3], 120, 1050, 1560, 255);
    Command1 = new QPushButton(QStringLiteral("Enter Password"), Frame1);
    Place(Command1, 1770, 960, 1380, 360);

    // An untitled frame holding the two selection modes, indices 4 and 5.
    Frame3 = new QGroupBox(this);
    Place(Frame3, 5565, 1395, 3240, 390);
    bicOption[4] = new OptionButton(QStringLiteral("sel Extension"), Frame3);
    Place(bicOption[4], 90, 75, 1560, 255);
    bicOption[5] = new OptionButton(QStringLiteral("selected Files"), Frame3);
    Place(bicOption[5], 1650, 75, 1560, 255);
}

// The volume choices, the extract-from-disks frame and the buttons.
void frmZarvel::CreateVolumesAndButtons()
{
    // Volumes; Frame4 takes the same place for "Extract Archive".
    Frame2 = new QGroupBox(QStringLiteral("Multi Volumes"), this);
    Place(Frame2, 5565, 1800, 3240, 1380);
    MultiVolum = new CheckBox(QStringLiteral("Multi Volum"), Frame2);
    Place(MultiVolum, 120, 300, 1500, 255);
    bicOption[9] = new OptionButton(QStringLiteral(" 360 k"), Frame2);
    // Two columns of sizes, as wide as " 1.44 M" needs, and Frame5 as wide as
    // "SelfExt Arch." needs, side by side in the frame.
    Place(bicOption[9], 45, 555, 855, 255);
    bicOption[10] = new OptionButton(QStringLiteral(" 720 k"), Frame2);
    Place(bicOption[10], 900, 555, 945, 255);
    bicOption[11] = new OptionButton(QStringLiteral(" 1.2 M"), Frame2);
    Place(bicOption[11], 45, 810, 855, 255);
    bicOption[12] = new OptionButton(QStringLiteral(" 1.44 M"), Frame2);
    Place(bicOption[12], 900, 810, 945, 255);
    // Index 14 governs the scroll bar: `ShowLoadedOptions` enables `mvScroll` only when this
    // option is enabled.
    bicOption[14] = new OptionButton(QStringLiteral("  00 k"), Frame2);
    Place(bicOption[14], 45, 1080, 1020, 255);
    mvScroll = new QScrollBar(Qt::Horizontal, Frame2);
    // The scale runs from 1 to 499; `mvScroll_Change` is connected to its value changes and is
    // also called once during load.
    mvScroll->setRange(1, 499);
    // A drag changes the value once, when the thumb is let go, as the arrows and the
    // track do with each click.
    mvScroll->setTracking(false);
    // The scale runs under Frame5 to the frame's right edge, so that its thumb has room.
    Place(mvScroll, 1080, 1095, 2100, 225);
    Frame5 = new QGroupBox(Frame2);
    Place(Frame5, 1845, 300, 1365, 735);
    bicOption[0] = new OptionButton(QStringLiteral("Archive"), Frame5);
    Place(bicOption[0], 15, 90, 1335, 255);
    bicOption[13] = new OptionButton(QStringLiteral("SelfExt Arch."), Frame5);
    Place(bicOption[13], 15, 405, 1335, 255);
    // These start disabled; `ShowLoadedOptions` and `Form_Load` enable them from the saved state
    // or when "Archive Files" is chosen.
    for (int i : {0, 9, 10, 11, 12, 13})
        bicOption[i]->setEnabled(false);
    MultiVolum->setEnabled(false);

    // Shares `Frame2`'s exact rectangle; `ShowLoadedOptions` hides `Frame2` and shows this frame
    // when option 2 is set.
    Frame4 = new QGroupBox(QStringLiteral("Extract"), this);
    Place(Frame4, 5565, 1800, 3240, 1380);
    Label8 = new QLabel(QStringLiteral("  Archives from"), Frame4);
    Place(Label8, 120, 300, 1800, 225);
    bicOption[7] = new OptionButton(QStringLiteral("single Disk"), Frame4);
    Place(bicOption[7], 120, 600, 1500, 255);
    Label9 = new QLabel(QStringLiteral("OR"), Frame4);
    Place(Label9, 1740, 615, 450, 225);
    bicOption[8] = new OptionButton(QStringLiteral("multiple"), Frame4);
    Place(bicOption[8], 120, 930, 1500, 255);
    Label10 = new QLabel(QStringLiteral("Disk's"), Frame4);
    Place(Label10, 1740, 945, 900, 225);
    Frame4->hide();

    // Buttons.
    Command2 = new QPushButton(QStringLiteral("Continue"), this);
    Place(Command2, 5565, 3225, 1050, 330);
    Command5 = new QPushButton(QStringLiteral("Self Ext"), this);
    Place(Command5, 6660, 3225, 1050, 330);
    Command4 = new QPushButton(QStringLiteral("&Cancel"), this);
    Place(Command4, 7755, 3225, 1050, 330);
    Help = new QPushButton(QStringLiteral("?"), this);
    Place(Help, 5565, 3585, 1050, 330);
    Cmd_View = new QPushButton(QStringLiteral("View"), this);
    Place(Cmd_View, 6660, 3585, 1050, 330);
    // `Command3` covers the places of both `Cmd_View` and `Command3a` (6660 to 8805 twips);
    // `Form_Load` hides it and shows the other two.
    Command3a = new QPushButton(QStringLiteral("Exit"), this);
    Place(Command3a, 7755, 3585, 1050, 330);
    Command3 = new QPushButton(QStringLiteral("E&xit"), this);
    Place(Command3, 6660, 3585, 2145, 330);
}

// The listing area: the status line, the column heads, the totals and the list.
void frmZarvel::CreateListingArea()
{
    // Listing area: the background first, so that the rest lies on it.
    Image10 = new QLabel(this);
    // 8880 by 2430 twips is 592 by 162 pixels, the size of the background pictures drawn in
    // `DrawPictures`, so scaling does not distort them.
    Place(Image10, 0, 3930, 8880, 2430);
    Image10->setScaledContents(true);
    Image10->lower();

    // `Label7` and `Label13` occupy the same place; `Label13` is the red line with white text and
    // `Form_Load` hides it.
    Label7 = new QLabel(this);
    Place(Label7, 75, 3960, 5400, 240);
    Label7->setAutoFillBackground(true);
    Label7->hide();
    Label13 = new QLabel(this);
    Place(Label13, 75, 3960, 5400, 240);
    Label13->setAutoFillBackground(true);
    {
        QPalette palette = Label13->palette();
        palette.setColor(QPalette::Window, Qt::red);
        palette.setColor(QPalette::WindowText, Qt::white);
        Label13->setPalette(palette);
    }
    picStage[0] = new QLabel(this);
    Place(picStage[0], 5520, 3945, 300, 255);
    picStage[0]->setScaledContents(true);
    picStage[0]->hide();
    Timer1 = new QTimer(this);
    // Fires every 400 ms into `Timer1_Timer` once started; `Form_Load` makes sure it is stopped.
    Timer1->setInterval(400);

    static const char *const kCaps[7] = {"File Name", "Packed", "Unpacked", "Date", "Time", "Method", "Path"};
    // Left edges in twips, so "Packed" begins at 2040 / 15 = 136 pixels.
    static const int kCapLefts[7] = {120, 2040, 2880, 3960, 4680, 5250, 6900};
    for (int i = 0; i < 7; ++i) {
        Lbl_Cap[i] = new QLabel(QString::fromLatin1(kCaps[i]), this);
        Place(Lbl_Cap[i], kCapLefts[i], 4200, 1500, 195);
        // The numbers' heads stand right-aligned over the numbers.
        Lbl_Cap[i]->setAlignment((i == 1 || i == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        Lbl_Cap[i]->hide();
    }
    static const char *const kTotals[4] = {"Archive File Name:  ", "# of Files: ", "Packed Size: ",
                                           "Unpacked Size:  "};
    static const int kTotalLefts[4] = {6810, 150, 1395, 3705};
    static const int kTotalTops[4] = {3960, 6105, 6105, 6105};
    for (int i = 0; i < 4; ++i) {
        // Only the archive-name slot is a `CaptionPathLabel`; it sits on the status row at 3960,
        // right-aligned, while the three totals share the bottom row at 6105.
        Lbl_ArcName[i] = i == 0 ? new CaptionPathLabel(QString::fromLatin1(kTotals[i]), this)
                                : new QLabel(QString::fromLatin1(kTotals[i]), this);
        Place(Lbl_ArcName[i], kTotalLefts[i], kTotalTops[i], 2250, 225);
        Lbl_ArcName[i]->hide();
    }
    Lbl_ArcName[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Lst_Files = new QListView(this);
    Place(Lst_Files, 75, 4395, 8700, 1635);
    // The model shows `Session().Listed`, so the listing is shared with the session and not copied
    // into the view.
    ListModel = new ListingModel(this);
    ListModel->SetListing(Session().Listed);
    Lst_Files->setModel(ListModel);
    Lst_Files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lst_Files->setUniformItemSizes(true);
    // The delegate places columns under the heads at fixed positions, so horizontal scrolling is
    // turned off.
    Lst_Files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Lst_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // 8 points: the seven columns fit the designed width with room for names and paths.
    fixed.setPointSize(8);
    Lst_Files->setFont(fixed);
    auto *delegate = new TabStopDelegate(Lst_Files);
    Lst_Files->setItemDelegate(delegate);
    // The columns stand under the heads, wherever the layout puts them.
    delegate->SetHeads(Lbl_Cap);
    Lst_Files->hide();

    Chk_CR = new CheckBox(QStringLiteral("Con <cr> to <cr><lf>"), this);
    Place(Chk_CR, 5400, 6075, 2200, 255);
    Chk_CR->hide();
    Image3 = new PictureButton(this);
    // 1005 by 270 twips is 67 by 18 pixels, matching the logo pictures.
    Place(Image3, 7800, 6060, 1005, 270);
}

// Every control answers to its own name.
void frmZarvel::NameControls()
{
    // Each pointer must already exist: `CreateControls` calls this last, after the hidden lists
    // are built, since a null entry would be dereferenced below.
    const std::pair<QWidget *, const char *> names[] = {
        {Label1, "Label1"}, {SourceDrive, "SourceDrive"}, {SourceDir, "SourceDir"}, {SourceFile, "SourceFile"},
        {SourceSpec, "SourceSpec"}, {Label2, "Label2"}, {DestDrive, "DestDrive"}, {DestDir, "DestDir"},
        {Label3, "Label3"}, {DestSpec, "DestSpec"}, {Label5, "Label5"}, {ArchiveName, "ArchiveName"},
        {Check1, "Check1"}, {Check2, "Check2"}, {Check3, "Check3"}, {Frame1, "Frame1"}, {Frame2, "Frame2"},
        {Frame3, "Frame3"}, {Frame4, "Frame4"}, {Frame5, "Frame5"}, {Command1, "Command1"},
        {MultiVolum, "MultiVolum"}, {mvScroll, "mvScroll"}, {Label8, "Label8"}, {Label9, "Label9"},
        {Label10, "Label10"}, {Command2, "Command2"}, {Command3, "Command3"}, {Cmd_View, "Cmd_View"},
        {Command3a, "Command3a"}, {Command5, "Command5"}, {Command4, "Command4"}, {Help, "Help"},
        {Lst_Files, "Lst_Files"}, {Chk_CR, "Chk_CR"}, {Image10, "Image10"}, {Image3, "Image3"},
        {Label7, "Label7"}, {Label13, "Label13"}, {picStage[0], "picStage(0)"}, {dirList, "dirList"},
        {FilList, "FilList"}, {drvList, "drvList"}};
    for (const auto &[control, name] : names)
        control->setObjectName(QLatin1String(name));
    // Array members are named with their index in parentheses, as in `bicOption(3)`.
    for (int i = 0; i < int(bicOption.size()); ++i)
        bicOption[i]->setObjectName(QStringLiteral("bicOption(%1)").arg(i));
    for (int i = 0; i < int(Lbl_Cap.size()); ++i)
        Lbl_Cap[i]->setObjectName(QStringLiteral("Lbl_Cap(%1)").arg(i));
    for (int i = 0; i < int(Lbl_ArcName.size()); ++i)
        Lbl_ArcName[i]->setObjectName(QStringLiteral("Lbl_ArcName(%1)").arg(i));
}

void frmZarvel::CreateControls()
{
    // Each part creates its controls in order so that later siblings stack above earlier ones.
    CreateSourceAndDestination();
    CreateOperations();
    CreateVolumesAndButtons();
    CreateListingArea();
    // Hidden lists.
    dirList = new DirListBox(this);
    dirList->OpenOnFocusOut = true;
    dirList->hide();
    FilList = new FileListBox(this);
    FilList->hide();
    drvList = new DriveListBox(this);
    drvList->hide();

    // The pictures lie on the background, the rest over them.
    Image10->lower();
    NameControls();
}

void frmZarvel::DrawPictures()
{
    // The two backgrounds of the listing area: a soft gradient with the program's name.
    auto background = [](const QColor &top, const QColor &bottom) {
        // Drawn at 592 by 162 pixels, the listing area's own size.
        QPixmap picture(592, 162);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 0, picture.height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(picture.rect(), gradient);
        // The fourth argument sets italic.
        QFont font(QStringLiteral("Sans Serif"), 28, QFont::Bold, true);
        painter.setFont(font);
        // White at alpha 110 of 255, so the name shows faintly over the gradient.
        painter.setPen(QColor(255, 255, 255, 110));
        // The text area is moved down 30 pixels and pulled in 20 from the right before
        // right-aligning.
        painter.drawText(picture.rect().adjusted(0, 30, -20, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Zarvel32"));
        return picture;
    };
    // Grey-to-blue and teal backgrounds; `Form_Load` picks one from `IsWin95Family()`.
    Image1 = background(QColor(0xC0, 0xC0, 0xC0), QColor(0x80, 0x80, 0xA0));
    Image2 = background(QColor(0x00, 0x80, 0x80), QColor(0x00, 0x40, 0x60));

    // The logo button, released and pressed.
    auto logo = [](bool pressed) {
        QPixmap picture(67, 18);
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0x00, 0x00, 0x80));
        // Pressed swaps the light and dark edges and shifts the text one pixel down and right, so
        // the button looks sunken.
        painter.setPen(pressed ? Qt::black : Qt::white);
        painter.drawLine(0, 0, picture.width() - 1, 0);
        painter.drawLine(0, 0, 0, picture.height() - 1);
        painter.setPen(pressed ? Qt::white : Qt::black);
        painter.drawLine(picture.width() - 1, 0, picture.width() - 1, picture.height() - 1);
        painter.drawLine(0, picture.height() - 1, picture.width() - 1, picture.height() - 1);
        QFont font(QStringLiteral("Sans Serif"), 8, QFont::Bold);
        painter.setFont(font);
        painter.setPen(QColor(0xFF, 0xFF, 0x80));
        painter.drawText(picture.rect().translated(pressed ? 1 : 0, pressed ? 1 : 0), Qt::AlignCenter,
                         QStringLiteral("About"));
        return picture;
    };
    Image3->UpPicture = logo(false);
    Image3->DownPicture = logo(true);

    // The busy animation: a disk whose quarter turns a step at each frame.
    for (int frame = 0; frame < int(imgFrame.size()); ++frame) {
        QPixmap picture(20, 17);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        painter.setBrush(QColor(0xFF, 0xFF, 0x00));
        const QRectF disk(2, 1, 15, 15);
        painter.drawEllipse(disk);
        painter.setBrush(QColor(0xC0, 0x00, 0x00));
        painter.drawPie(disk, (90 - frame * 90) * 16, 90 * 16);
        imgFrame[frame] = picture;
    }
}

void frmZarvel::ConnectHandlers()
{
    // The index is captured by value, so each button's lambda calls `bicOption_Click` with its own
    // index.
    for (int i = 0; i < int(bicOption.size()); ++i)
        connect(bicOption[i], &OptionButton::Click, this, [this, i] { bicOption_Click(i); });
    connect(Label3, &ClickLabel::Click, this, &frmZarvel::Label3_Click);
    connect(Check2, &CheckBox::MouseDown, this, &frmZarvel::Check2_MouseDown);
    connect(Check3, &CheckBox::MouseDown, this, &frmZarvel::Check3_MouseDown);
    connect(Command2, &QPushButton::clicked, this, &frmZarvel::Command2_Click);

    connect(SourceDrive, &DriveListBox::Change, this, &frmZarvel::SourceDrive_Change);
    connect(SourceDir, &DirListBox::Change, this, &frmZarvel::SourceDir_Change);
    connect(SourceDir, &DirListBox::Click, this, &frmZarvel::SourceDir_Click);
    connect(SourceFile, &FileListBox::Click, this, &frmZarvel::SourceFile_Click);
    connect(SourceFile, &FileListBox::DblClick, this, &frmZarvel::SourceFile_DblClick);
    connect(SourceSpec, &QLineEdit::textChanged, this, &frmZarvel::SourceSpec_Change);
    connect(SourceSpec, &TextCombo::Click, this, &frmZarvel::SourceSpec_Click);
    // A double click goes to the same handler as a single click.
    connect(SourceSpec, &TextCombo::DblClick, this, &frmZarvel::SourceSpec_Click);
    connect(SourceSpec, &QLineEdit::returnPressed, this, &frmZarvel::SourceSpec_KeyEnter);
    connect(DestDrive, &DriveListBox::Change, this, &frmZarvel::DestDrive_Change);
    connect(DestDir, &DirListBox::Change, this, &frmZarvel::DestDir_Change);
    connect(DestDir, &DirListBox::Click, this, &frmZarvel::DestDir_Click);
    connect(DestSpec, &TextCombo::GotFocus, this, &frmZarvel::DestSpec_GotFocus);
    connect(ArchiveName, &QLineEdit::textChanged, this, &frmZarvel::ArchiveName_Change);
    connect(ArchiveName, &TextCombo::Click, this, &frmZarvel::ArchiveName_Click);
    connect(MultiVolum, &QCheckBox::toggled, this, &frmZarvel::MultiVolum_Click);
    connect(mvScroll, &QScrollBar::valueChanged, this, &frmZarvel::mvScroll_Change);

    connect(Command3, &QPushButton::clicked, this, &frmZarvel::Command3_Click);
    connect(Command3a, &QPushButton::clicked, this, &frmZarvel::Command3a_Click);
    connect(Help, &QPushButton::clicked, this, &frmZarvel::Help_Click);
    connect(Image3, &PictureButton::MouseDown, this, &frmZarvel::Image3_MouseDown);
    connect(Image3, &PictureButton::MouseUp, this, &frmZarvel::Image3_MouseUp);
    connect(Image3, &PictureButton::Click, this, &frmZarvel::Image3_Click);
    connect(Timer1, &QTimer::timeout, this, &frmZarvel::Timer1_Timer);
    connect(Lst_Files, &QAbstractItemView::pressed, this, &frmZarvel::Lst_Files_MouseDown);
    connect(Lst_Files, &QAbstractItemView::doubleClicked, this, &frmZarvel::Lst_Files_DblClick);
    connect(Cmd_View, &QPushButton::clicked, this, &frmZarvel::Cmd_View_Click);
    connect(Command1, &QPushButton::clicked, this, &frmZarvel::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &frmZarvel::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmZarvel::Command5_Click);

    // The hidden lists follow each other.
    connect(dirList, &DirListBox::Change, this, [this] { FilList->SetPath(dirList->Path()); });
    SetUpFind();
}

QString frmZarvel::ProgramDir()
{
    return ProgramFolder();
}

namespace {
// The places where a file is most likely to be, before the tree below the volume's root.
QStringList LikelyPlaces(const QString &fileName)
{
    QStringList places;
    if (fileName == kHelpFileName) {
        // The installed help file, then the copy built into the program.
        places << DataFolderOf(QCoreApplication::applicationDirPath()) + fileName;
        places << QStringLiteral(":/help/") + fileName;
        for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::AppDataLocation))
            places << WithBackslash(dir) + fileName;
    } else {
        const QString onPath = QStandardPaths::findExecutable(fileName);
        if (!onPath.isEmpty())
            places << onPath;
    }
    return places;
}

bool IsSkippedTree(const QString &dir)
{
    // Compared by exact path only; anything beneath them is never reached, since the parent is not
    // queued.
    static const char *const kSkipped[] = {"/proc", "/sys", "/dev", "/run"};
    for (const char *skipped : kSkipped) {
        if (dir == QLatin1String(skipped))
            return true;
    }
    return false;
}

// The first file named `fileName` in the tree below `root`, on the volume of `root`;
// empty when there is none or when `stop` was set.
QString SearchTree(const QString &root, const QString &fileName, const std::atomic<bool> &stop)
{
    struct stat rootStat;
    // An unreadable root ends the search with an empty result.
    if (::stat(QFile::encodeName(root).constData(), &rootStat) != 0)
        return {};
    QStringList pending{QDir::cleanPath(root)};
    while (!pending.isEmpty() && !stop) {
        const QString dir = pending.takeFirst();
        const QString candidate = WithBackslash(dir) + fileName;
        if (QFileInfo(candidate).isFile())
            return candidate;
        const QFileInfoList subs =
            QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &sub : subs) {
            const QString path = sub.absoluteFilePath();
            struct stat subStat;
            // A folder whose device differs from the root's, such as a mount point, is skipped
            // along with unreadable ones.
            if (IsSkippedTree(path) || ::stat(QFile::encodeName(path).constData(), &subStat) != 0
                || subStat.st_dev != rootStat.st_dev)
                continue;
            pending.append(path);
        }
    }
    return {};
}
} // namespace

// Tries the likely places first and walks the volume only when none holds the file. Returns the
// path found, or empty after showing a message, or empty silently when the window has been closed.
QString frmZarvel::FindFileInTree(const QString &root, const QString &fileName)
{
    for (const QString &place : LikelyPlaces(fileName)) {
        if (QFileInfo(place).isFile())
            return place;
    }
    // The walk runs off the user-interface thread: the window answers meanwhile, and a
    // close ends the walk without a message.
    const QString volumeRoot = Drives().RootOf(root);
    // The second function tells the wait to stop once the window is unloaded.
    const QString found = StripAtNull(RunWhileResponsive(
        [&](const std::atomic<bool> &stop) { return SearchTree(volumeRoot, fileName, stop); },
        [this] { return m_unloaded; }));
    if (!found.isEmpty())
        return found;
    // The window closed during the walk: no message is shown.
    if (m_unloaded)
        return {};
    SessionState &session = Session();
    // The text and the answer are kept in the session.
    session.MsgText = ResString(103) + fileName + CrLf;
    session.MsgAnswer = ::ShowMessage(session.MsgText, StyleExclamation + StyleOk, ResString(TitleArchiverMessage));
    return {};
}

// Worked example: `foo.zip` started from `/home/u` gives full `/home/u/foo.zip`, slash at 7, name
// `foo.zip`, folder `/home/u`. For `/a.zip` the slash is at 0, so the folder becomes `/`.
void frmZarvel::OpenCommandLineArchive(const QString &archive, const QString &startDir)
{
    SessionState &session = Session();
    // A name without a folder is looked up where the program was started.
    const QString full = QDir::cleanPath(QDir(startDir).absoluteFilePath(archive.trimmed()));
    // The full path is shown first; the name alone replaces it once the folder has been changed
    // to.
    SourceSpec->SetText(full);
    const int p = full.lastIndexOf(QLatin1Char('/'));
    const QString namePart = full.mid(p + 1);
    const QString dirPart = p > 0 ? full.left(p) : QStringLiteral("/");
    ChangeDirectory(dirPart);
    session.SavedSourceDir = dirPart;
    SourceDrive->SetDrive(session.SavedSourceDir);
    SourceDir->SetPath(session.SavedSourceDir);
    SourceSpec->SetText(namePart);
    SourceDrive_Change();
    show();
    // The window answers from here while the archive is read: the splash would only hide it.
    if (About)
        About->UnloadForm();
    // Selects "List Archive", writes the name again after the drive change and option click have
    // run, then runs Continue to list it.
    bicOption[6]->SetValue(true);
    SourceSpec->SetText(namePart);
    Command2_Click();
}

// Restores the saved option state to the controls. A button is enabled when its saved flag is
// nonzero, but its value is set only when the flag equals `True16` and the saved value is nonzero.
void frmZarvel::ShowLoadedOptions()
{
    const SessionState &session = Session();
    for (int i = 0; i < int(bicOption.size()); ++i) {
        bicOption[i]->setEnabled(session.OptionEnabled[i] != 0);
        if (session.OptionEnabled[i] == True16 && session.OptionValue[i] != 0)
            bicOption[i]->SetValue(true);
    }
    // Listing an archive takes no recursion or path choices.
    const bool listMode = bicOption[6]->Value();
    Check1->setEnabled(!listMode);
    Check2->setEnabled(!listMode);
    Check3->setEnabled(!listMode);
    if (bicOption[4]->Value())
        SourceSpec->SetText(QStringLiteral("*.*"));
    if (OptionEnabled(MultiVolum))
        MultiVolum->SetValue(session.MultiVolume);
    // Without multiple volumes and with neither archive kind chosen, a plain archive is the
    // default.
    if (session.MultiVolume == 0 && !bicOption[13]->Value() && !bicOption[0]->Value()) {
        bicOption[0]->SetValue(true);
        bicOption[13]->SetValue(false);
    }
    if (bicOption[2]->Value()) {
        Frame2->hide();
        Frame4->show();
    }
    // These three operations are always available, whatever was saved.
    for (int i : {6, 2, 3})
        bicOption[i]->setEnabled(true);
    mvScroll->setEnabled(OptionEnabled(bicOption[14]));
}

// Points the help and archiver folders at the program folder and stores both settings. If the help
// file is missing there, a copy found elsewhere is copied in; a failed copy, or a failed archiver
// placement, runs `recover`.
void frmZarvel::PrepareProgramFolder(const std::function<void()> &recover)
{
    SessionState &session = Session();
    // The help file and the archiver belong in the program directory.
    const QString programDir = ProgramDir();
    if (session.HelpDir != programDir) {
        session.HelpDir = programDir;
        // `LongPath` may give no value; the path is then stored as it stands.
        StoreHelpDirSetting(LongPath(session.HelpDir).value_or(session.HelpDir));
    }
    if (!QFileInfo(session.HelpDir + kHelpFileName).isFile()) {
        const QString found = FindFileInTree(programDir, kHelpFileName);
        if (!found.isEmpty()) {
            const QString target = session.HelpDir + kHelpFileName;
            // Owner read and write, group and others read only.
            if (QFile::copy(found, target))
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                  | QFile::ReadOther);
            else
                recover();
        }
        // Stored again whether or not a copy was found.
        StoreHelpDirSetting(LongPath(session.HelpDir).value_or(session.HelpDir));
    }
    HelpFile = session.HelpDir + kHelpFileName;

    if (session.ArjDir != programDir)
        session.ArjDir = programDir;
    session.ArjDir = WithBackslash(ShortPath(session.ArjDir));
    bool placingFailed = false;
    // The archiver search is passed as a function rather than as its result.
    const bool archiverReady = PrepareArchiverFolder(
        session.ArjDir, [&] { return FindFileInTree(programDir, kArchiverName); }, &placingFailed);
    if (placingFailed)
        recover();
    StoreArjDirSetting(LongPath(session.ArjDir).value_or(session.ArjDir));
    // The self-extractor modules live inside the archiver.
    session.SfxPresent = archiverReady;
}

// Restores the window from saved settings while the about box shows as a splash.
// `session.Updating` stays true until the end of loading; settings are loaded before the saved
// destination folder is entered, and options are restored before the handlers that read them run.
void frmZarvel::Form_Load()
{
    SessionState &session = Session();
    const QString startDir = QDir::currentPath();

    session.Updating = true;
    session.SfxPresent = false;
    Image3->ShowPicture(Image3->UpPicture);
    Image10->setPixmap(IsWin95Family() ? Image2 : Image1);

    // The about box as the splash, shown without taking the focus.
    CreateAbout();
    About->setAttribute(Qt::WA_ShowWithoutActivating);
    About->LoadForm();
    About->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    About->show();

    Timer1->stop();
    Label13->hide();
    // Saved before any mode change replaces the pattern; used below to switch between archives
    // only and all files.
    session.ArchivePattern = SourceFile->Pattern();
    ClearList();

    QString archive;
    // The literal text `App.Path` counts as no archive.
    if (!session.CommandLineArchive.isEmpty()
        && session.CommandLineArchive.trimmed() != QLatin1String("App.Path"))
        archive = session.CommandLineArchive;

    setWindowTitle(kSettingsApplication.mid(kSettingsApplication.indexOf(QLatin1Char('\\')) + 1));
    LoadSettings();

    // The recovery of the steps below: the home folder stands in for the root of drive C.
    auto recover = [&session] {
        ChangeDirectory(HomeDir());
        session.SavedDestDir = QDir::currentPath();
    };
    // `ChangeDirectory` returns false when the folder cannot be entered.
    if (!ChangeDirectory(session.SavedDestDir))
        recover();

    ShowLoadedOptions();
    mvScroll_Change();
    DestDrive_Change();
    // The destination text keeps the case of the folder on disk.
    DestSpec->SetText(QDir::currentPath());

    LoadWindowPlace();
    Command3->hide();
    Cmd_View->show();
    Command3a->show();

    PrepareProgramFolder(recover);

    // In "Archive Files" mode both archive kinds become choosable and take their saved values.
    if (bicOption[3]->Value()) {
        bicOption[0]->setEnabled(true);
        bicOption[13]->setEnabled(true);
        if (session.OptionValue[0] != 0)
            bicOption[0]->SetValue(true);
        if (session.OptionValue[13] != 0)
            bicOption[13]->SetValue(true);
    }

    if (!archive.isEmpty()) {
        OpenCommandLineArchive(archive, startDir);
    } else {
        SourceDrive_Change();
        // Listing shows only archive files; the other operations show every file.
        SourceFile->SetPattern(bicOption[6]->Value() ? session.ArchivePattern : QStringLiteral("*.*"));
    }

    ArchiveName->SetText(session.LastArchiveName);
    session.Updating = false;
    SetMousePointer(PointerDefault);
    // "Extract Files" stays disabled after loading, whatever `ShowLoadedOptions` restored.
    bicOption[1]->setEnabled(false);
    // On the command-line path the splash is already gone; the check keeps this call harmless.
    if (About)
        About->UnloadForm();
}

// Writes scroll, options and window place, then the folders. The destination comes from the typed
// text when it is non-empty and resolves, otherwise it keeps the earlier value, and only an empty
// value falls back to the destination list's path.
void frmZarvel::Form_QueryUnload()
{
    SessionState &session = Session();
    if (About)
        About->UnloadForm();
    StoreScrollSettings();
    StoreOptions();
    StoreWindowPlace();
    if (const auto source = LongPath(SourceDir->Path()))
        session.SavedSourceDir = *source;
    if (const auto dest = LongPath(DestSpec->Text().trimmed()); dest && !DestSpec->Text().trimmed().isEmpty())
        session.SavedDestDir = *dest;
    if (session.SavedDestDir.isEmpty()) {
        if (const auto dest = LongPath(DestDir->Path()))
            session.SavedDestDir = *dest;
    }
    SaveSettings();
}

void frmZarvel::closeEvent(QCloseEvent *event)
{
    // A job never goes on unseen behind a closed window: the user decides whether it stops.
    // Yes cancels it as Cancel does; the window closes once the job has ended.
    if (m_jobActive) {
        event->ignore();
        if (m_closeAfterJob)
            return;
        const int answer = ::ShowMessage(QStringLiteral(" A job is running. Stop it and close Zarvel? "),
                                         StyleYesNo + StyleQuestion + StyleSecondDefault,
                                         ResString(TitleArchiverMessage));
        // `m_jobActive` is checked again because the job may have ended while the modal question
        // was showing.
        if (answer == AnswerYes && m_jobActive) {
            // Set first so that a further close attempt while cancelling returns without asking
            // again.
            m_closeAfterJob = true;
            Command4_Click();
        } else if (answer == AnswerYes) {
            // The job ended by itself while the question was up.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        return;
    }
    // Otherwise closing is never refused; the settings are written once.
    if (!m_unloaded) {
        m_unloaded = true;
        Form_QueryUnload();
    }
    if (About)
        About->UnloadForm();
    if (HelpViewer)
        HelpViewer->close();
    event->accept();
}

void frmZarvel::Command3_Click()
{
    // Both exit buttons go through `closeEvent`, so the running-job check and the settings write
    // apply to them as well.
    close();
}

void frmZarvel::Command3a_Click()
{
    close();
}
