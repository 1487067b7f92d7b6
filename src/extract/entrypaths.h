#pragma once
// The one place where names stored in archives meet the file system. An extraction
// unpacks into a work folder inside the destination; PlaceWorkFolder then moves what the
// archiver wrote to its place, so that no stored path and no stored symbolic link can put
// a file outside the destination.

#include "listing/entries.h"

#include <QByteArray>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>

// The full stored name of an entry, directory included, with "/" between the levels
// (decoded as the listing decoded it).
QString EntryFullName(const ArchiveEntry &entry);

// Why a stored name may not be written anywhere: empty when it is safe; otherwise a short
// reason ("absolute path", "climbs out with ..").
QString UnsafePathReason(const QString &storedName);

// The names that begin with a slash: they are written below the destination without it,
// and the job names them.
QStringList RootedNames(const QStringList &names);

// Makes the work folder of an extraction inside `destination` (which ends in "/"): a new
// folder "~zvtem" + six random characters, made exclusively and owner-only, so that nothing
// standing in the destination is ever taken for it. Its path, or empty with `*error` set.
QString MakeWorkFolder(const QString &destination, QString *error = nullptr);

// What placing the work folder's contents did.
struct PlaceReport {
    int placed = 0;            // files (and safe links) now at their place
    int errors = 0;            // files that could not be placed
    QString lastError;         // the text of the last such error
    QStringList refused;       // names refused because they would lead outside
    int kept = 0;              // existing files left as they were (a failed run)
    QList<QByteArray> madeFolders; // folders of the destination that placing made (relative, "/" between the levels)
    QStringList placedNames;   // the first files placed (kPlacedNamesKept), as messages show them
};

// How many names of placed files a report keeps for the messages.
constexpr int kPlacedNamesKept = 20;

// Removes the folders of `made` (relative to `destination`, ending in "/") and the folders below
// them as far as they are empty, deepest first: what a failed job made and left empty goes;
// a folder that holds anything stays, and nothing is followed through a link.
void RemoveEmptyFolders(const QString &destination, const QList<QByteArray> &made);

// A message that names the files a failed job placed all the same: the first of `names`,
// then how many more of the `placed` there were. Empty when none were placed.
QString PlacedFilesText(const QStringList &names, int placed);

// Moves every file of `workFolder` into `destination` (ending in "/"): under its folders
// when `keepFolders`, else under its name alone. Stored symbolic links come last, each
// placed only when, judged where it stands in the destination, it points inside it now and
// cannot be turned to lead out by what a later extraction places; a folder that holds one
// never moves whole. A folder of the destination that is a link leading out is never
// written through. What is placed loses set-id and sticky bits and gets the umask. Without `replace` (what a failed run wrote) nothing takes the
// place of a file or link that stands there. The work folder itself stays (RemoveWorkFolder
// removes it).
// With `only`, just the files, links and folders at those paths of the work folder are
// placed (relative, "/" between the levels, as the archiver wrote them; ChosenPathKey gives
// the form); everything else stays in the work folder. A job that unpacked a whole archive
// for a large selection places its selection so.
PlaceReport PlaceWorkFolder(const QString &workFolder, const QString &destination, bool keepFolders,
                            bool replace = true, const QSet<QByteArray> *only = nullptr);

// A stored name as the work folder holds it: "\" turned to "/", empty and "." levels and a
// trailing "/" left out.
QByteArray ChosenPathKey(const QByteArray &stored);

// Removes the work folder and everything in it, never following links out of it.
void RemoveWorkFolder(const QString &workFolder);

// A message that lists `names` (escaped, the first twenty, then a count) under `heading`.
QString NamesText(const QString &heading, const QStringList &names);

// The message that names entries refused for their paths.
QString RefusedEntriesText(const QStringList &names);
