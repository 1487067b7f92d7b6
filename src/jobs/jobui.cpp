/*
 * Chooses the JobUi that jobs talk to and provides its console fallback. CurrentJobUi gives the
 * object installed by SetJobUi, or else a ConsoleJobUi built on first use. The console side prints
 * to standard error with control characters escaped, answers boxes by their style, cancels every
 * input box and ignores busy and status calls.
 */
#include "jobs/jobui.h"
#include "resources/strings.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
// This pointer is not owned here, and nullptr selects the console. A caller must therefore install
// nullptr again before its object is destroyed.
JobUi *gUi = nullptr;

ConsoleJobUi &Console()
{
    static ConsoleJobUi console;
    return console;
}

// One line of text on standard error, the message's line breaks kept.
void PrintLine(const QString &text)
{
    QString line = text.trimmed();
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A name from an archive may hold control characters: the terminal gets their numbers.
    line = EscapedName(line, true);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}
} // namespace

QString EscapedName(const QString &name, bool keepLineBreaks)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const ushort code = c.unicode();
        const bool lineBreak = code == '\n' || code == '\t';
        // Control characters, DEL and 0x80 to 0x9F become "\x" plus two hex digits; for example, a
        // lone carriage return becomes "\x0d". Tab and newline pass through only with
        // keepLineBreaks.
        if ((code < 0x20 && !(keepLineBreaks && lineBreak)) || code == 0x7F || (code >= 0x80 && code < 0xA0))
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

JobUi &CurrentJobUi()
{
    return gUi ? *gUi : Console();
}

void SetJobUi(JobUi *ui)
{
    gUi = ui;
}

int ConsoleJobUi::ShowMessage(const QString &text, int style, const QString &title)
{
    PrintLine(title + QStringLiteral(": ") + text);
    switch (style & 0x0F) {
    case StyleOkCancel:
    case StyleRetryCancel:
    case StyleYesNoCancel:
        return AnswerCancel;
    case StyleYesNo:
        return AnswerNo;
    case StyleAbortRetryIgnore:
        return AnswerAbort;
    default:
        return AnswerOk;
    }
}

QString ConsoleJobUi::InputBox(const QString &prompt, const QString &title, const QString &, bool, bool *cancelled)
{
    PrintLine(title + QStringLiteral(": ") + prompt);
    // Every input box is reported as cancelled with an empty text, so no job waits for typed
    // input.
    if (cancelled)
        *cancelled = true;
    return QString();
}

void ConsoleJobUi::SetBusy(int)
{
}

void ConsoleJobUi::SetStatus(const QString &)
{
}

void ConsoleJobUi::ProcessEvents()
{
    QCoreApplication::processEvents();
}
