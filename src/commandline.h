#pragma once
// The program's command line: which mode it asks for (the window, a listing, an archive
// job, an extraction or a search without a window, the help or the version) and that mode's
// arguments. Decided before any application object exists, so that the modes without a
// window need no display. QtCore only.

#include "extract/extractcommand.h"
#include "jobs/addcommand.h"
#include "listing/findcommand.h"

#include <QString>
#include <QStringList>

enum class CommandMode { Window, List, Add, Extract, Find, Help, Version, Usage };

struct CommandLine {
    CommandMode mode = CommandMode::Window;
    QString windowArchive;   // Window: the archive to list at start (may be empty)
    QStringList listPaths;   // List: archives and folders
    FindCommandOptions find; // Find
    AddCommandOptions add;   // Add
    ExtractCommandOptions extract; // Extract
    bool passwordStdin = false;    // Add and Extract: the password is on standard input
    QString problem;         // Usage: what is wrong with the command line
};

// `arguments` as the program got them, its own name first.
CommandLine ParseCommandLine(const QStringList &arguments);

// The synopsis of every mode ("usage: ..."), printed with a problem on standard error.
QString UsageText();
// The synopsis and what each option does, for --help.
QString HelpText();

// One option as --help and the manual page describe it, in the order of the option table.
struct OptionHelp {
    QString name;        // "--list"
    QString valueName;   // "ARCHIVE"; empty for a switch
    QString description;
    QString modes;       // "--add-to or --extract-to"; empty for a mode or an option of every mode
    bool choosesMode = false;
};
QList<OptionHelp> OptionHelpRows();

// The first line of standard input, whole: only its line end (LF or CR LF) is removed.
QByteArray PasswordLine();
