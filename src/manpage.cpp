// Writes the manual page zarvel32(1) in roff. The synopsis, the options and the exit status
// come from the command line's own texts and option table, the ones --help prints; this file
// holds only what a manual page says beyond them: the window, what each mode does, the files
// and the environment. Run by the build; the page is installed compressed.
//
//   zarvel32-manpage OUTPUT

#include "commandline.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

#ifndef ZARVEL_VERSION
// The version macro is pasted into string literals by adjacent-literal joining, so it must be a
// string literal; when the build gives none, the title line's source field reads only "Zarvel ".
#define ZARVEL_VERSION ""
#endif
#ifndef ZARVEL_HELPER_PATH
// Spliced into the FILES entry at compile time, so the page names the build's own helper place,
// "/usr/lib/zarvel/pkunzip" when nothing is defined.
#define ZARVEL_HELPER_PATH "/usr/lib/zarvel"
#endif
#ifndef ZARVEL_DATA_PATH
// Likewise spliced into the help file's entry, "/usr/share/zarvel/Zarvel32.hlp" by default.
#define ZARVEL_DATA_PATH "/usr/share/zarvel"
#endif

namespace {
// What a mode does, beyond its one line in the option table. A mode without a text here is
// described by that line alone.
struct ModeText {
    // Must equal an option table name exactly, as "--list"; ModeText compares whole strings.
    const char *option;
    const char *text;
};
// The order here is free: MODES follows the option table's order and looks each mode up by name.
const ModeText kModeTexts[] = {
    {"--list",
     "Rows are printed as the window's list shows them, tab characters kept; the totals are "
     "the archive's name, the number of files and the packed and unpacked sizes, one a line. "
     "Nothing is unpacked to disk."},
    {"--add-to",
     "This is the window's archive job, run through arj without a window. An existing archive "
     "is added to."},
    {"--extract-to",
     "This is the window's extraction job without a window, for every kind Zarvel lists. "
     "ENTRY names an entry by its full stored name; none means the whole archive. DIR is made "
     "when missing. No entry is ever written outside DIR: a leading \"/\" is dropped, names "
     "with a drive letter or \"..\" are refused and named, and stored links never lead a "
     "write outside."},
};

// Each element becomes its own ".PP" paragraph under DESCRIPTION, in array order.
const char *const kDescription[] = {
    "Zarvel lists what is inside archives old and new by reading their headers itself: ARJ "
    "(with volumes and self-extractors), ZIP, LZH and LHA, ARC and PAK, ZOO, TAR (also "
    "compressed as a whole), GZIP, Unix compress, pack, SCO LZH, Windows expand-format files "
    "and StuffIt; 7z, RAR, CAB, ISO 9660, cpio, ar and Debian packages, and the files "
    "compressed by xz, bzip2, zstd, lzip or lzma, through libarchive. A file whose extension "
    "says nothing is recognised by its first bytes.",
    "It makes ARJ archives (split volumes, self-extracting, with a password) by running "
    "arj(1), and extracts and views the entries of every kind it lists: ARJ through arj, ZIP "
    "through unzip(1), the others in the program, with unar(1) and gzip(1) where they are "
    "needed.",
};

// The body of the first MODES entry, tagged "[ARCHIVE]", set ahead of every mode from the option
// table because it is what runs when no mode option is given.
const char *const kWindow =
    "Without a mode option the window opens. The drive, folder and file lists choose an "
    "archive (or the files to archive); the options on the left choose the job: list, extract, "
    "add, make a self-extracting archive, split into volumes. Double-clicking a listed entry "
    "shows it in the viewer. When ARCHIVE is given (a path with blanks may come whole or in "
    "pieces) it is listed at once; this is how a file manager's \"Open with\" starts Zarvel. "
    "The window system's own options, such as -platform or -display, go to the window.";

// Shared by FILES and ENVIRONMENT: path becomes the tag line of a ".TP" paragraph and text its
// indented body.
struct FileText {
    const char *path;
    const char *text;
};
// Written as they stand; "~" and "$TMPDIR" are not expanded, and Entries sets these paths in
// italic.
const FileText kFiles[] = {
    {"~/.config/Corvane/Zarvel32.ini", "The window's settings: folders, options, the last archive's name."},
    {"~/.local/share/Corvane/Zarvel32/",
     "The archiver's folder of an installed Zarvel: links to arj and pkunzip and a copy of the "
     "help file, made at start when missing. Nothing is written beside the installed program."},
    {ZARVEL_HELPER_PATH "/pkunzip",
     "The ZIP extractor the jobs run: takes the old pkunzip command form and runs unzip."},
    {ZARVEL_DATA_PATH "/Zarvel32.hlp", "The help file the window's Help button shows."},
    {"$TMPDIR/~zvjob*",
     "Each job's own folder (owner only) for its command files and arj's output, removed when "
     "the job ends."},
};

// The names here are set in bold by Entries.
const FileText kEnvironment[] = {
    {"PATH", "Where arj, unzip, unar, lsar, nomarch, 7zz, lhasa and gzip are found."},
    {"TMPDIR", "The folder of the jobs' own folders (/tmp when unset)."},
    {"XDG_CONFIG_HOME, XDG_DATA_HOME", "The places of the settings and the archiver's folder."},
    {"DISPLAY, WAYLAND_DISPLAY",
     "The display of the window; the modes without a window need none."},
};

// Text as roff prints it: backslashes and dashes kept, no line taken for a request.
QString Roff(QString text)
{
    // Backslashes go first: escaping them after the dashes would turn the "\-" just written into
    // "\e-"; "a\b-c" becomes "a\eb-c", then "a\eb\-c".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    // "\-" is roff's minus sign, so option names such as "--list" keep the character a shell
    // needs.
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // A line opening with "." or "'" would be read as a request; the zero-width "\&" makes it
        // text. Only starts of lines matter, hence the split on newlines.
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    }
    return lines.join(QLatin1Char('\n'));
}

QString OptionHeading(const OptionHelp &option)
{
    // A flag without a value is set wholly in bold.
    QString heading = QStringLiteral(".B ") + Roff(option.name);
    // ".BI" alternates bold and italic: "--extract-to" with value name "DIR" gives ".BI
    // "\-\-extract\-to " DIR", the quoted name and its blank bold, the value italic.
    if (!option.valueName.isEmpty())
        heading = QStringLiteral(".BI \"") + Roff(option.name) + QStringLiteral(" \" ") + Roff(option.valueName);
    return heading + QLatin1Char('\n');
}

QString ModeText(const QString &option)
{
    // A linear search; no match gives an empty string, which Modes reads as no extra paragraph.
    for (const auto &mode : kModeTexts) {
        if (option == QLatin1String(mode.option))
            return QLatin1String(mode.text);
    }
    return {};
}

QString Section(const char *name)
{
    // The name is not passed through Roff, so it must hold no roff specials.
    return QStringLiteral(".SH ") + QLatin1String(name) + QLatin1Char('\n');
}

// The synopsis as the usage text gives it, one form a line.
QString Synopsis()
{
    // ".nf" stops filling so each usage form keeps its own line until ".fi".
    QString page = Section("SYNOPSIS") + QStringLiteral(".nf\n");
    QString usage = UsageText().trimmed();
    // Without a multiline option "^" anchors at the start of the whole text, so only the first
    // form loses "usage: ".
    usage.remove(QRegularExpression(QStringLiteral("^usage: ")));
    for (QString line : usage.split(QLatin1Char('\n')))
        page += Roff(line.replace(QRegularExpression(QStringLiteral("^ {7}")), QString())) + QLatin1Char('\n');
    return page + QStringLiteral(".fi\n");
}

QString Modes(const QList<OptionHelp> &rows)
{
    // The window's ARCHIVE is shown in brackets as optional, since the window opens with or
    // without it.
    QString page = Section("MODES") + QStringLiteral(".TP\n.RI [ ARCHIVE ]\n") + Roff(QLatin1String(kWindow))
                   + QLatin1Char('\n');
    for (const OptionHelp &row : rows) {
        // Rows are split between MODES and OPTIONS by choosesMode alone, so each row appears in
        // just one of the two sections.
        if (!row.choosesMode)
            continue;
        page += QStringLiteral(".TP\n") + OptionHeading(row) + Roff(row.description) + QLatin1Char('\n');
        // Looked up by the unescaped name, as kModeTexts keys are written.
        const QString more = ModeText(row.name);
        if (!more.isEmpty())
            page += Roff(more) + QLatin1Char('\n');
    }
    return page;
}

QString Options(const QList<OptionHelp> &rows)
{
    QString page = Section("OPTIONS");
    for (const OptionHelp &row : rows) {
        if (row.choosesMode)
            continue;
        page += QStringLiteral(".TP\n") + OptionHeading(row) + Roff(row.description) + QLatin1Char('\n');
        // A non-empty modes text adds a sentence "With <modes> only." after the description.
        if (!row.modes.isEmpty())
            page += QStringLiteral("With ") + Roff(row.modes) + QStringLiteral(" only.\n");
    }
    return page;
}

// The exit status as --help states it ("Exit status: 0 done, 1 failed, ..."), one code a
// paragraph.
QString ExitStatus()
{
    QString page = Section("EXIT STATUS");
    // The lazy capture runs up to the line's end and leaves a closing full stop out: "Exit status:
    // 0 done, 1 failed.\n" gives "0 done, 1 failed".
    const QRegularExpression paragraph(QStringLiteral("Exit status: ([^\\n]*?)\\.?\\n"));
    // When the help text has no such line the capture is empty and the loop adds nothing, leaving
    // the bare heading.
    const QString codes = paragraph.match(HelpText()).captured(1);
    const QRegularExpression code(QStringLiteral("^(\\d+) (.*)$"));
    for (const QString &item : codes.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = code.match(item.trimmed());
        // "0 done" becomes a tagged paragraph with "0" in bold; an item not opening with digits
        // and a blank falls back to a plain paragraph.
        if (match.hasMatch())
            page += QStringLiteral(".TP\n.B ") + match.captured(1) + QLatin1Char('\n') + Roff(match.captured(2)) + QLatin1Char('\n');
        else
            page += QStringLiteral(".PP\n") + Roff(item) + QLatin1Char('\n');
    }
    return page;
}

// begin and end bound a half-open range; italic chooses ".I" for paths, ".B" for variable names.
QString Entries(const char *name, const FileText *begin, const FileText *end, bool italic)
{
    QString page = Section(name);
    for (const FileText *entry = begin; entry != end; ++entry)
        page += QStringLiteral(".TP\n") + (italic ? QStringLiteral(".I ") : QStringLiteral(".B "))
                + Roff(QLatin1String(entry->path)) + QLatin1Char('\n') + Roff(QLatin1String(entry->text)) + QLatin1Char('\n');
    return page;
}

QString ManPage()
{
    const QList<OptionHelp> rows = OptionHelpRows();
    // The .TH fields are name, section 1, an empty date, the source with the version, and the
    // manual's title.
    QString page = QStringLiteral(".TH ZARVEL32 1 \"\" \"Zarvel " ZARVEL_VERSION "\" \"User Commands\"\n");
    // This text bypasses Roff, so its dash is written already escaped as "\-".
    page += Section("NAME") + QStringLiteral("zarvel32 \\- list, extract and make archives old and new\n");
    page += Synopsis();
    page += Section("DESCRIPTION");
    for (const char *paragraph : kDescription)
        page += QStringLiteral(".PP\n") + Roff(QLatin1String(paragraph)) + QLatin1Char('\n');
    // Also written pre-escaped; "\fB...\fR" sets "--" in bold and returns to roman.
    page += QStringLiteral(".PP\nOptions may stand anywhere after the program name; \\fB\\-\\-\\fR ends them. "
                           "An unknown option, a missing value, an option of another mode or two modes "
                           "at once print the problem and the usage on standard error.\n");
    // MODES, OPTIONS and EXIT STATUS all come from the same table and help text that --help
    // prints, so the page and --help cannot differ there.
    page += Modes(rows) + Options(rows) + ExitStatus();
    page += Entries("FILES", std::begin(kFiles), std::end(kFiles), true);
    page += Entries("ENVIRONMENT", std::begin(kEnvironment), std::end(kEnvironment), false);
    page += Section("SEE ALSO") + QStringLiteral(".BR arj (1),\n.BR unzip (1),\n.BR unar (1),\n.BR lsar (1),\n.BR gzip (1)\n");
    return page;
}
} // namespace

int main(int argc, char *argv[])
{
    // Exactly one argument, the output path; anything else is a usage error with status 2.
    if (argc != 2) {
        std::fputs("usage: zarvel32-manpage OUTPUT\n", stderr);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    // Truncate drops what an older page held, so a shorter page leaves no tail behind.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "zarvel32-manpage: cannot write %s\n", argv[1]);
        return 1;
    }
    // The roff text is written as UTF-8.
    const QByteArray bytes = ManPage().toUtf8();
    // A short write and a failed flush both count as failure; QFile buffers, so some errors only
    // show when the buffer is written out.
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "zarvel32-manpage: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
