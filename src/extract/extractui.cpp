/*
 * Holds the process-wide extraction UI: SetExtractUi stores a pointer in a function-local static,
 * and CurrentExtractUi returns it, or a console instance while it is null.
 */
#include "extract/extractui.h"

#include "resources/strings.h"

#include <cstdio>

namespace {
ExtractUi *&Installed()
{
    static ExtractUi *ui = nullptr;
    return ui;
}
} // namespace

void ExtractUi::ShowRestoredFiles(const QStringList &names, const QString &destination)
{
    std::fprintf(stderr, "%s\n", qPrintable(ResString(144).trimmed()));
    for (const QString &name : names)
        std::fprintf(stderr, "  %s\n", qPrintable(name));
    std::fprintf(stderr, "%s %s\n", qPrintable(ResString(109).trimmed()), qPrintable(destination));
}

int ExtractUi::AskFileCreation(const QString &caption, QString *)
{
    std::fprintf(stderr, "%s\n", qPrintable(caption));
    // 3 is the Cancel answer, whatever the caption says.
    return 3;
}

ExtractUi &CurrentExtractUi()
{
    static ExtractUi console;
    return Installed() ? *Installed() : console;
}

void SetExtractUi(ExtractUi *ui)
{
    Installed() = ui;
}
