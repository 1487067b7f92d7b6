#pragma once
// `zarvel32 --find PATTERN PATH...`: every entry of the archives in PATH... (folders
// searched below) whose stored name PATTERN names (listing/namepattern.h), one line each:
// the archive, a tab, the stored name. An archive inside an archive is looked into, in
// memory, when it is stored or deflated and small; its line names it after its holder,
// "outer.zip//inner.arj", up to `depth` levels in.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The deepest a search looks into archives inside archives: deeper ones are named on
// standard error, not searched. (A ZIP can hold itself: the same bytes met again on one
// path are searched once.)
constexpr int kMostFindDepth = 32;

struct FindCommandOptions {
    QString pattern;
    QStringList paths;
    bool regex = false;
    int jobs = 0;  // archives read at a time; 0: one per processor
    int depth = 2; // levels of archives inside archives looked into
};

// Set (not empty) in the environment of `zarvel32 --find`, this prints each file's hits as
// soon as that file is done, whatever the order, each line led by the file's place among
// the files searched (from 0) and a tab: the find box shows hits as they come and puts
// them in the order of the paths itself.
constexpr char kAsDoneVariable[] = "ZARVEL_FIND_AS_DONE";

// What is wrong with the pattern; empty when nothing is.
QString FindPatternProblem(const FindCommandOptions &options);

// Prints the hits in the order of the paths (a folder's files in name order), whatever
// order the workers finish in; a progress line goes to standard error when it is a terminal.
// Damaged archives are named on standard error and the others are searched. Returns 0 when
// something was found, 1 when nothing was or when the hits could not be written, 2 when the
// regular expression gave up on a name (each such name is told on standard error).
int RunFindCommand(const FindCommandOptions &options);

// A field of a hit's line as it is printed. A line break or a tab in a stored name (or in a
// file's path) would make two lines, or a third field, of one hit, and an escape sequence
// would command the terminal: a text holding a control character (C0, DEL, or C1: U+0080
// to U+009F, or a byte 0x80 to 0x9F outside UTF-8), or one that begins as a quoted one
// does, is printed quoted as a shell's $'...', with \\, \', \t, \n, \r and \ooo (octal,
// each byte) for the other control characters. Every other text stands as it is, other
// UTF-8 characters and backslashes of DOS names included.
QByteArray HitField(const QByteArray &text);
// Text for a terminal (messages, labels): each of its lines as HitField prints a field.
QByteArray TerminalLines(const QByteArray &text);
// The text of a field as HitField printed it.
QByteArray HitFieldText(const QByteArray &field);
