#pragma once
// zarvel32 --add-to: the archive job without a window, for scripts.

#include <QStringList>

// `arguments` are those after "--add-to". Returns the exit status: 0 only when arj ended
// with "No Errors ", 1 when the job failed or stopped, 2 for a usage error.
int RunAddCommand(const QStringList &arguments);
