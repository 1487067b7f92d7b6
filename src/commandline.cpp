/*
 * Turns the program's arguments into a CommandLine: a mode (window, list, add, extract, find,
 * help, version, or usage with a problem) and that mode's options. ParseCommandLine first rewrites
 * a value that stands after "--". It then parses against the kOptions table, retrying without the
 * toolkit's options when those make parsing fail. Next it picks the single mode option, refuses
 * options of other modes, and lets a Check function fill and test the mode's part. The same table
 * feeds HelpText and OptionHelpRows, and its first kModeOptions rows must stay the modes.
 */
#include "commandline.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {
// Which modes an option belongs to.
enum ModeBit : unsigned {
    // Each mode has its own bit, so an option's modes combine with | and a test against the chosen
    // mode takes a single &.
    InWindow = 1u << 0,
    InList = 1u << 1,
    InAdd = 1u << 2,
    InExtract = 1u << 3,
    InFind = 1u << 4,
    InAny = InWindow | InList | InAdd | InExtract | InFind,
};

// Each row gives the parser one option and gives the help text and the mode checks its name, value
// name and modes.
struct OptionRow {
    const char *name;
    const char *valueName; // nullptr: a switch
    unsigned modes;
    const char *description;
};

// Every option of the program. The first four choose the mode.
const OptionRow kOptions[] = {
    {"list", "PATH", InList,
     "Print the rows and totals of each archive in PATH... (folders searched)."},
    {"add-to", "ARCHIVE", InAdd,
     "Add PATH (a folder, or files of one folder) to ARCHIVE."},
    {"extract-to", "DIR", InExtract,
     "Extract ARCHIVE (or its ENTRY names) into DIR."},
    {"find", nullptr, InFind,
     "Print archive<TAB>entry for each entry of the archives in PATH... that PATTERN names."},
    {"recurse", nullptr, InAdd, "Take the folder's subfolders too."},
    {"include-path", nullptr, InAdd | InExtract,
     "Keep full paths (adding) or folders (extracting)."},
    {"include-dir", nullptr, InAdd, "Keep the paths below the folder added."},
    {"volume-size", "KB", InAdd, "Make volumes of KB kilobytes (a multiple of 10)."},
    {"self-extracting", nullptr, InAdd, "Make a self-extracting ARCHIVE (ending in .exe)."},
    {"password-stdin", nullptr, InAdd | InExtract,
     "Read the password from standard input's first line."},
    {"regex", nullptr, InFind, "PATTERN is a regular expression (case-insensitive)."},
    {"jobs", "N", InFind, "Read N archives at a time (default: one per processor)."},
    {"depth", "N", InFind, "Look into archives inside archives N levels deep (default 2, at most 32)."},
    {"help", nullptr, InAny, "Print this help and exit."},
    {"version", nullptr, InAny, "Print the version and exit."},
};
// The number of leading kOptions rows that choose a mode; every loop over i < kModeOptions relies
// on list, add-to, extract-to and find staying first.
constexpr int kModeOptions = 4;

// The window system's own options (the toolkit reads them), with whether a value follows.
struct ToolkitOption {
    const char *name;
    bool takesValue;
};
// These are matched by their exact single-dash spelling; the ones that take a value also match as
// "-name=value".
const ToolkitOption kToolkitOptions[] = {
    {"-platform", true}, {"-platformpluginpath", true}, {"-platformtheme", true},
    {"-plugin", true},   {"-qwindowgeometry", true},    {"-qwindowtitle", true},
    {"-qwindowicon", true}, {"-display", true},         {"-geometry", true},
    {"-style", true},    {"-stylesheet", true},         {"-session", true},
    {"-reverse", false}, {"-nograb", false},            {"-dograb", false},
    {"-sync", false},    {"-widgetcount", false},
};

// The arguments without the toolkit's options, which only the window takes.
QStringList WithoutToolkitOptions(const QStringList &arguments)
{
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Everything from "--" on, the marker included, is kept as it is, since nothing after it
        // is an option.
        if (argument == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        bool toolkit = false;
        for (const ToolkitOption &option : kToolkitOptions) {
            const QLatin1String name(option.name);
            if (argument == name) {
                toolkit = true;
                // The next argument is skipped too, since it is this option's value: "-style
                // fusion x.arj" keeps only "x.arj".
                if (option.takesValue)
                    ++i;
                break;
            }
            if (option.takesValue && argument.startsWith(name + QLatin1Char('='))) {
                toolkit = true;
                break;
            }
        }
        if (!toolkit)
            kept << argument;
    }
    return kept;
}

// "--" ends the options wherever it stands: everything after it is a path (or a pattern),
// whatever it begins with. Right after an option that takes a value, the first argument
// behind it is that value ("--list -- -a.zip" lists "-a.zip"): the parser would take the
// "--" itself as the value, and what follows as options.
QStringList WithOptionsEnded(const QStringList &arguments)
{
    // The search starts at 1, past the program name. An end below 2 means "--" has no option
    // before it, and end + 1 at size means nothing follows it; both leave the arguments unchanged.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"), 1);
    if (end < 2 || end + 1 >= arguments.size())
        return arguments;
    const QString &before = arguments.at(end - 1);
    for (const OptionRow &row : kOptions) {
        if (!row.valueName)
            continue;
        const QLatin1String name(row.name);
        // Both spellings count, since single-dash words are parsed as long options.
        if (before == QLatin1String("--") + name || before == QLatin1String("-") + name) {
            QStringList ended = arguments.mid(0, end - 1);
            // Example: "prog --list -- -a.zip b" becomes "prog --list=-a.zip -- b"; the value
            // joins its option and "--" still ends the options before "b".
            ended << QStringLiteral("--") + name + QLatin1Char('=') + arguments.at(end + 1) << QStringLiteral("--");
            return ended + arguments.mid(end + 2);
        }
    }
    return arguments;
}

CommandLine Usage(const QString &problem)
{
    CommandLine line;
    line.mode = CommandMode::Usage;
    line.problem = problem;
    return line;
}

QString Dashed(const char *name)
{
    return QStringLiteral("--") + QLatin1String(name);
}

// What goes wrong with the arguments of a mode; empty when nothing does.
QString CheckAdd(AddCommandOptions &add, const QCommandLineParser &parser)
{
    // The fields are filled before any check, so they hold the given values even when a problem is
    // returned.
    add.archive = parser.value(QStringLiteral("add-to"));
    add.paths = parser.positionalArguments();
    add.recurse = parser.isSet(QStringLiteral("recurse"));
    add.includePath = parser.isSet(QStringLiteral("include-path"));
    add.includeDir = parser.isSet(QStringLiteral("include-dir"));
    add.selfExtracting = parser.isSet(QStringLiteral("self-extracting"));
    if (parser.isSet(QStringLiteral("volume-size"))) {
        bool ok = false;
        add.volumeSizeKb = parser.value(QStringLiteral("volume-size")).toInt(&ok);
        // Checked only when the option is given: "25" fails the multiple of ten, "0" the minimum,
        // "abc" the conversion, and "30" passes.
        if (!ok || add.volumeSizeKb < 10 || add.volumeSizeKb % 10 != 0)
            return QStringLiteral("--volume-size takes a size in kilobytes, a multiple of 10");
    }
    if (add.archive.isEmpty() || add.paths.isEmpty())
        return QStringLiteral("--add-to needs an archive and at least one path");
    if (add.includePath && add.includeDir)
        return QStringLiteral("--include-path and --include-dir exclude each other");
    return QString();
}

QString CheckExtract(ExtractCommandOptions &extract, const QCommandLineParser &parser)
{
    extract.destination = parser.value(QStringLiteral("extract-to"));
    const QStringList positional = parser.positionalArguments();
    // value(0) gives an empty string when there are no positional arguments, and the check below
    // reports that.
    extract.archive = positional.value(0);
    extract.entries = positional.mid(1);
    extract.includePath = parser.isSet(QStringLiteral("include-path"));
    if (extract.destination.isEmpty() || extract.archive.isEmpty())
        return QStringLiteral("--extract-to needs a folder and an archive");
    return QString();
}

// A whole number of at least `least` given to `name`; false when there is none.
bool CountOption(const QCommandLineParser &parser, const char *name, int least, int &count)
{
    // An absent option leaves count at its default and counts as given correctly.
    if (!parser.isSet(QLatin1String(name)))
        return true;
    bool ok = false;
    count = parser.value(QLatin1String(name)).toInt(&ok);
    // A failing value has already overwritten count; the caller then returns a problem, so the
    // value is never used.
    return ok && count >= least;
}

QString CheckFind(FindCommandOptions &find, const QCommandLineParser &parser)
{
    const QStringList positional = parser.positionalArguments();
    find.pattern = positional.value(0);
    find.paths = positional.mid(1);
    find.regex = parser.isSet(QStringLiteral("regex"));
    if (!CountOption(parser, "jobs", 1, find.jobs))
        return QStringLiteral("--jobs takes a number of at least 1");
    if (!CountOption(parser, "depth", 0, find.depth) || find.depth > kMostFindDepth)
        return QStringLiteral("--depth takes a number from 0 to %1").arg(kMostFindDepth);
    if (find.pattern.isEmpty() || find.paths.isEmpty())
        return QStringLiteral("--find needs a pattern and at least one path");
    return FindPatternProblem(find);
}

// "--add-to" or "--add-to or --extract-to": the modes an option goes with.
QString ModesText(unsigned modes)
{
    QStringList names;
    for (int i = 0; i < kModeOptions; ++i) {
        // Example: InAdd | InExtract gives "--add-to or --extract-to".
        if (modes & kOptions[i].modes)
            names << Dashed(kOptions[i].name);
    }
    return names.join(QStringLiteral(" or "));
}
// Gives `parser` the option table and parses. The toolkit's own options belong to the
// window: without a mode they pass. False, with the parser's problem, otherwise.
bool ParseArguments(QCommandLineParser &parser, const QStringList &arguments, QString &problem)
{
    // This makes "-list" read as "--list" rather than as the letters l, i, s and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow &row : kOptions) {
        QCommandLineOption option(QLatin1String(row.name), QLatin1String(row.description));
        if (row.valueName)
            option.setValueName(QLatin1String(row.valueName));
        parser.addOption(option);
    }
    if (parser.parse(arguments))
        return true;
    // The first parse's error is kept, and it is the one reported if the retry does not succeed.
    problem = parser.errorText();
    const QStringList withoutToolkit = WithoutToolkitOptions(arguments);
    // Fails when nothing was removed (so the toolkit options were not the trouble) or when the
    // retry fails as well.
    if (withoutToolkit == arguments || !parser.parse(withoutToolkit))
        return false;
    // Toolkit options pass only with the window: once a mode option is set, the first parse's
    // problem stands.
    for (int i = 0; i < kModeOptions; ++i) {
        if (parser.isSet(QLatin1String(kOptions[i].name)))
            return false;
    }
    return true;
}

// Fills the mode's part of `line` from the parsed options; a problem goes to line.problem.
void ReadMode(unsigned modeBit, const QCommandLineParser &parser, CommandLine &line)
{
    switch (modeBit) {
    case InList:
        line.mode = CommandMode::List;
        // The option's value is the first path, the arguments the others.
        line.listPaths = QStringList{parser.value(QStringLiteral("list"))} + parser.positionalArguments();
        // An empty string among the paths, as from "--list=" or an empty argument, is refused.
        if (line.listPaths.contains(QString()))
            line.problem = QStringLiteral("--list takes archives and folders, none of them empty");
        break;
    case InFind:
        line.mode = CommandMode::Find;
        line.problem = CheckFind(line.find, parser);
        break;
    case InAdd:
        line.mode = CommandMode::Add;
        line.problem = CheckAdd(line.add, parser);
        break;
    case InExtract:
        line.mode = CommandMode::Extract;
        line.problem = CheckExtract(line.extract, parser);
        break;
    default:
        // A path with blanks that came in pieces is put together again.
        line.mode = CommandMode::Window;
        // The pieces are joined with single blanks; with no positional arguments the archive name
        // is empty.
        line.windowArchive = parser.positionalArguments().join(QLatin1Char(' '));
        break;
    }
}
} // namespace

CommandLine ParseCommandLine(const QStringList &givenArguments)
{
    QCommandLineParser parser;
    QString problem;
    if (!ParseArguments(parser, WithOptionsEnded(givenArguments), problem))
        return Usage(problem);

    // Help is tested before version, and both before the mode, so "--help --list x" gives help as
    // long as parsing succeeded.
    if (parser.isSet(QStringLiteral("help"))) {
        CommandLine line;
        line.mode = CommandMode::Help;
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        CommandLine line;
        line.mode = CommandMode::Version;
        return line;
    }

    // The mode: the one mode option given, or the window.
    CommandLine line;
    unsigned modeBit = InWindow;
    int modes = 0;
    for (int i = 0; i < kModeOptions; ++i) {
        const QString name = QLatin1String(kOptions[i].name);
        if (!parser.isSet(name))
            continue;
        // A mode option that takes a value counts once per value, so "--list a --list b" counts 2
        // and is refused; the find switch counts 1 however often it is given.
        modes += kOptions[i].valueName ? int(parser.values(name).size()) : 1;
        // With several mode options the last one would win here, but the count check below returns
        // first.
        modeBit = kOptions[i].modes;
    }
    if (modes > 1)
        return Usage(QStringLiteral("only one of --list, --add-to, --extract-to and --find may be given, once"));
    // Any option whose modes lack the chosen mode's bit is refused, the window mode included:
    // "--recurse x.arj" gives "--recurse goes with --add-to only".
    for (const OptionRow &row : kOptions) {
        if (!(row.modes & modeBit) && parser.isSet(QLatin1String(row.name)))
            return Usage(Dashed(row.name) + QStringLiteral(" goes with ") + ModesText(row.modes) + QStringLiteral(" only"));
    }
    // Read for every mode; the check above has already refused it outside add and extract.
    line.passwordStdin = parser.isSet(QStringLiteral("password-stdin"));
    ReadMode(modeBit, parser, line);
    if (!line.problem.isEmpty())
        return Usage(line.problem);
    return line;
}

QString UsageText()
{
    return QStringLiteral(
        "usage: zarvel32 [ARCHIVE]\n"
        "       zarvel32 --list PATH...\n"
        "       zarvel32 --add-to ARCHIVE.arj [--recurse]\n"
        "                [--include-path | --include-dir] [--volume-size KB]\n"
        "                [--self-extracting] [--password-stdin] PATH...\n"
        "       zarvel32 --extract-to DIR ARCHIVE [ENTRY...]\n"
        "                [--include-path] [--password-stdin]\n"
        "       zarvel32 --find [--regex] [--jobs N] [--depth N] PATTERN PATH...\n"
        "       zarvel32 --help | --version\n");
}

QString HelpText()
{
    QString text = UsageText();
    text += QStringLiteral("\nWithout an option the window opens, listing ARCHIVE when one is "
                           "given.\n\nOptions:\n");
    for (const OptionRow &row : kOptions) {
        QString names = Dashed(row.name);
        if (row.valueName)
            names += QLatin1Char(' ') + QLatin1String(row.valueName);
        // Names are padded to 22 characters so the descriptions line up; a longer name pushes its
        // description to the right.
        text += QStringLiteral("  ") + names.leftJustified(22) + QLatin1Char(' ')
                + QLatin1String(row.description) + QLatin1Char('\n');
    }
    text += QStringLiteral("\nExit status: 0 done, 1 failed (--find: nothing found; also the output could not be "
                           "written), 2 the command line is wrong (--find: also the regular expression gave up on "
                           "a name).\n");
    return text;
}

QList<OptionHelp> OptionHelpRows()
{
    QList<OptionHelp> rows;
    int index = 0;
    for (const OptionRow &row : kOptions) {
        OptionHelp help;
        help.name = Dashed(row.name);
        // A switch's null valueName gives an empty text here.
        help.valueName = QLatin1String(row.valueName);
        help.description = QLatin1String(row.description);
        // index++ counts the rows, so only the first kModeOptions rows are marked as choosing the
        // mode.
        help.choosesMode = index++ < kModeOptions;
        // The modes text is given only to options tied to some modes; help and version, which
        // belong to all of them, get none.
        if (!help.choosesMode && (row.modes & InAny) != InAny)
            help.modes = ModesText(row.modes);
        rows << help;
    }
    return rows;
}

QByteArray PasswordLine()
{
    QByteArray line;
    int c = 0;
    // Reads byte by byte up to the first newline or the end of input; the newline itself is not
    // kept.
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += char(c);
    // One carriage return is dropped only when a newline ended the line, so "secret\r\n" gives
    // "secret", while a final "\r" with no newline after it stays.
    if (c == '\n' && line.endsWith('\r'))
        line.chop(1);
    return line;
}
