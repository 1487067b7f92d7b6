#pragma once
// `zarvel32 --list ARCHIVE`: the listing without a window. Rows go to standard output as
// the list shows them, then the four label texts; messages go to standard error.

#include <QString>

// Returns 0 when a listing was shown and read to its end, 1 otherwise.
int RunListCommand(const QString &archivePath);
