#pragma once
// `zarvel32 --list PATH...`: the listing without a window. Rows go to standard output as
// the list shows them, then the four label texts; messages go to standard error.

#include <QString>
#include <QStringList>

// One archive: returns 0 when a listing was shown and read to its end, 1 otherwise.
int ListOneArchive(const QString &archivePath);

// Archives and folders (every archive below them, by name or by content): one block for
// each archive, a blank line between two, then a line of totals when there are several.
// A damaged archive is told on standard error and the others follow. Returns 0 when every
// archive was listed to its end and every path could be read, 1 otherwise.
int RunListCommand(const QStringList &paths);
