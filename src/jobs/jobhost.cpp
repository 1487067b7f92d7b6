/*
 * Serves jobs run without a window. ConsoleJobHost sends each message, prompt and caption to
 * standard error through PrintLine, which trims the text, turns CRLF into LF and escapes control
 * characters with EscapedName. It then answers each question with a fixed choice, so a job never
 * waits for input. JobContext::Cancelled combines the context's cancel flag with the latch
 * JobCancelRaised reports.
 */
#include "jobs/jobhost.h"
#include "jobs/jobfolder.h"
#include "resources/strings.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
// One line of text on standard error, the message's line breaks kept.
void PrintLine(const QString &text)
{
    QString line = text.trimmed();
    // This runs before escaping, so a CRLF pair stays one kept line break instead of showing as
    // "\x0d" plus a break; a lone carriage return still shows as "\x0d".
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
        // C0 controls, DEL and the C1 range 0x80 to 0x9F become two lowercase hex digits; for
        // example, ESC (0x1B) gives "\x1b". Newline and tab pass through only when keepLineBreaks
        // is set.
        if ((code < 0x20 && !(keepLineBreaks && lineBreak)) || code == 0x7F || (code >= 0x80 && code < 0xA0))
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

bool JobContext::Cancelled() const
{
    return cancelRequested || JobCancelRaised();
}

int ConsoleJobHost::ShowMessage(const QString &text, int style, const QString &title)
{
    PrintLine(title + QStringLiteral(": ") + text);
    // Only the low four bits pick the button set, and every set holding a Cancel button answers
    // Cancel.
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

QString ConsoleJobHost::InputBox(const QString &prompt, const QString &title, const QString &, bool, bool *cancelled)
{
    PrintLine(title + QStringLiteral(": ") + prompt);
    if (cancelled)
        *cancelled = true;
    return QString();
}

ExistsChoice ConsoleJobHost::AskArchiveExists(const QString &)
{
    return ExistsChoice::Add;
}

FileCreation ConsoleJobHost::AskFileCreation(const QString &caption, QString *)
{
    PrintLine(caption);
    return FileCreation::Cancel;
}

void ConsoleJobHost::ShowRestoredFiles(const QStringList &names, const QString &destination)
{
    std::fprintf(stderr, "%s\n", qPrintable(ResString(144).trimmed()));
    for (const QString &name : names)
        std::fprintf(stderr, "  %s\n", qPrintable(EscapedName(name)));
    std::fprintf(stderr, "%s %s\n", qPrintable(ResString(109).trimmed()), qPrintable(destination));
}

void ConsoleJobHost::ProcessEvents()
{
    QCoreApplication::processEvents();
}
