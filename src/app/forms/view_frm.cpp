#include "app/forms/view_frm.h"

#include "app/messages.h"
#include "listing/headerhelpers.h"
#include "resources/strings.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextDocument>

namespace {
constexpr int kTwipsPerPixel = 15;
const QString kViewerTitle = QStringLiteral("Zarvel Viewer");
// The code page 437 pictures of bytes 0D and 0A.
constexpr QChar kLoneCr(0x266A);
constexpr QChar kLoneLf(0x25D9);

int Px(int twips)
{
    return twips / kTwipsPerPixel;
}
} // namespace

QString View_Frm::PrintFileName(const QString &docName)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    // The caption names the file in brackets: "Zarvel_Viewer [/folder/name.txt]".
    QString viewed = docName;
    const qsizetype open = viewed.lastIndexOf(QLatin1Char('['));
    if (open >= 0)
        viewed = viewed.mid(open + 1).chopped(viewed.endsWith(QLatin1Char(']')) ? 1 : 0);
    // An entry's folders are stored with backslashes ("notes\cr.txt"); the name is what
    // follows the last separator of either kind.
    viewed = viewed.mid(qMax(viewed.lastIndexOf(QLatin1Char('/')), viewed.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString base = QFileInfo(viewed).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("view");
    return QDir(dir).filePath(base + QStringLiteral(".pdf"));
}

namespace {
QPointer<View_Frm> &TheViewer()
{
    static QPointer<View_Frm> viewer;
    return viewer;
}

// The text back in code page 437, as it was loaded; a character the code page lacks
// becomes "?".
QByteArray Cp437Bytes(const QString &text)
{
    static const QHash<QChar, char> table = [] {
        QHash<QChar, char> map;
        QByteArray high(128, '\0');
        for (int i = 0; i < 128; ++i)
            high[i] = char(128 + i);
        const QString decoded = DecodeName(high, NameCoding::Cp437);
        for (int i = 0; i < 128; ++i)
            map.insert(decoded.at(i), char(128 + i));
        return map;
    }();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 128)
            bytes += char(c.unicode());
        else
            bytes += table.value(c, '?');
    }
    return bytes;
}
} // namespace

View_Frm::View_Frm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("View_Frm"));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(grey);
    setMinimumSize(1, 1);

    Txt_File = new QPlainTextEdit(this);
    Txt_File->setLineWrapMode(QPlainTextEdit::NoWrap);
    Txt_File->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Txt_File->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Txt_File->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(Txt_File, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_saved = false;
    });

    QFont bold = font();
    bold.setBold(true);
    auto button = [&](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setFont(bold);
        // The designed width, or wider when the caption needs it in this font.
        b->resize(qMax(Px(735), b->sizeHint().width()), Px(375));
        return b;
    };
    Cmd_Save = button(QStringLiteral("Save"), "Cmd_Save");
    Cmd_Cnvrt[0] = button(QStringLiteral("<cr> -> <cr><lf>"), "Cmd_Cnvrt0");
    Cmd_Cnvrt[1] = button(QStringLiteral("<lf> -> <cr><lf>"), "Cmd_Cnvrt1");
    for (QPushButton *b : Cmd_Cnvrt)
        b->resize(qMax(Px(1695), b->sizeHint().width()), Px(375));
    Cmd_Copy = button(QStringLiteral("C&opy"), "Cmd_Copy");
    Cmd_Print = button(QStringLiteral("&Print"), "Cmd_Print");
    Cmd_Close = button(QStringLiteral("&Close"), "Cmd_Close");
    Cmd_Close->setShortcut(QKeySequence(Qt::Key_Escape));
    Cmd_Save->hide();

    connect(Cmd_Save, &QPushButton::clicked, this, [this] { Cmd_Save_Click(); });
    connect(Cmd_Cnvrt[0], &QPushButton::clicked, this, [this] { Cmd_Cnvrt_Click(0); });
    connect(Cmd_Cnvrt[1], &QPushButton::clicked, this, [this] { Cmd_Cnvrt_Click(1); });
    connect(Cmd_Copy, &QPushButton::clicked, this, [this] { Cmd_Copy_Click(); });
    connect(Cmd_Print, &QPushButton::clicked, this, [this] { Cmd_Print_Click(); });
    connect(Cmd_Close, &QPushButton::clicked, this, [this] { Cmd_Close_Click(); });

    // Load: 9000 x 4000 twips, centred on the screen.
    resize(Px(9000), Px(4000));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    Layout();
    m_saved = true;
}

View_Frm *View_Frm::Instance()
{
    if (!TheViewer())
        TheViewer() = new View_Frm();
    return TheViewer();
}

bool View_Frm::Loaded()
{
    return !TheViewer().isNull();
}

// The box breaks lines at CR LF only, as the old text box did; a lone CR or LF shows as
// its code page 437 picture (the note and the ringed square), so the conversions show.
QString View_Frm::ToDisplay(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QChar(13) && i + 1 < text.size() && text.at(i + 1) == QChar(10)) {
            shown += QChar(10);
            ++i;
        } else if (c == QChar(13)) {
            shown += kLoneCr;
        } else if (c == QChar(10)) {
            shown += kLoneLf;
        } else {
            shown += c;
        }
    }
    return shown;
}

QString View_Frm::FromDisplay(const QString &shown)
{
    QString text;
    text.reserve(shown.size() + shown.size() / 16);
    for (const QChar c : shown) {
        if (c == QChar(10) || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            text += QStringLiteral("\r\n");
        else if (c == kLoneCr)
            text += QChar(13);
        else if (c == kLoneLf)
            text += QChar(10);
        else
            text += c;
    }
    return text;
}

QString View_Frm::Text() const
{
    return FromDisplay(Txt_File->toPlainText());
}

void View_Frm::SetText(const QString &text)
{
    m_loading = true;
    Txt_File->setPlainText(ToDisplay(text));
    m_loading = false;
}

void View_Frm::AppendText(const QString &text)
{
    m_loading = true;
    QTextCursor cursor(Txt_File->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToDisplay(text));
    m_loading = false;
}

void View_Frm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void View_Frm::Layout()
{
    // Twips of the design turned into pixels; a window too small for the rules keeps
    // every size at zero or more.
    const int w = width();
    const int h = height();
    const int gap = Px(50);
    const int textHeight = qMax(0, h - Cmd_Close->height() - Px(150));
    Txt_File->setGeometry(0, 0, qMax(0, w), textHeight);
    const int top = textHeight + Px(75);
    int left = w - Cmd_Close->width() - gap;
    Cmd_Close->move(left, top);
    for (QPushButton *b : {Cmd_Print, Cmd_Copy, Cmd_Cnvrt[1], Cmd_Cnvrt[0], Cmd_Save}) {
        left = left - gap - b->width();
        b->move(left, top);
    }
}

QString View_Frm::Converted(const QString &text, int index)
{
    const QChar separator = index == 0 ? QChar(13) : QChar(10);
    const QString crlf = QStringLiteral("\r\n");
    QString result;
    result.reserve(text.size() + text.size() / 16);
    qsizetype start = 0;
    for (;;) {
        const qsizetype p = text.indexOf(separator, start);
        if (p < 0) {
            result += QStringView(text).mid(start);
            break;
        }
        result += QStringView(text).mid(start, p - start);
        result += crlf;
        start = p + 1;
        if (start >= text.size())
            break;
    }
    return result;
}

void View_Frm::Cmd_Cnvrt_Click(int index)
{
    SetMousePointer(PointerHourglass);
    SetText(Converted(Text(), index));
    m_saved = false;
    SetMousePointer(PointerDefault);
}

void View_Frm::Cmd_Copy_Click()
{
    QGuiApplication::clipboard()->setText(Text());
}

bool View_Frm::PrintTo(QPrinter &printer)
{
    // A file that cannot be written makes the painter refuse to begin, which the document
    // does not report: try the file first.
    const QString file = printer.outputFileName();
    if (!file.isEmpty()) {
        QFile probe(file);
        const bool existed = probe.exists();
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        probe.close();
        if (!existed)
            probe.remove();
    }
    QTextDocument document;
    document.setDefaultFont(Txt_File->font());
    // One line end after the text; the lines themselves end at CR LF.
    document.setPlainText(Txt_File->toPlainText() + QLatin1Char('\n'));
    document.print(&printer);
    return printer.printerState() != QPrinter::Error && (file.isEmpty() || QFileInfo(file).size() > 0);
}

void View_Frm::Cmd_Print_Click()
{
    // The print dialog always comes: with the printers that are set up, the default one
    // chosen, and "Print to File (PDF)" beside them; with none set up, printing to a PDF
    // file is chosen, named after the viewed file in the user's documents folder.
    QPrinter printer;
    printer.setDocName(windowTitle().trimmed());
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(PrintFileName(printer.docName()));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetMousePointer(PointerHourglass);
    const bool printed = PrintTo(printer);
    SetMousePointer(PointerDefault);
    if (!printed) {
        QApplication::beep();
        const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        ShowMessage(QStringLiteral(" The text could not be printed: ") + CrLf + where, StyleExclamation, kViewerTitle);
    }
}

void View_Frm::Cmd_Save_Click()
{
    QFile file(TargetFile);
    const QByteArray bytes = (Utf8 ? Text().toUtf8() : Cp437Bytes(Text())) + "\r\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        QApplication::beep();
        ShowMessage(QStringLiteral(" The text could not be saved: ") + file.errorString() + CrLf + TargetFile,
                    StyleExclamation, kViewerTitle);
        return;
    }
    file.close();
    m_saved = true;
}

void View_Frm::Cmd_Close_Click()
{
    close();
}

void View_Frm::closeEvent(QCloseEvent *event)
{
    if (!Cmd_Save->isHidden() && !m_saved) {
        const int answer = ShowMessage(QStringLiteral(" Text has CHANGED ") + CrLf2 + QStringLiteral("      Save first? "),
                                       StyleYesNo + StyleQuestion, QStringLiteral(" Zarvel Close! "), this);
        if (answer == AnswerYes)
            Cmd_Save_Click();
    }
    event->accept();
}
