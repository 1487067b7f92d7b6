#pragma once
// Where the archiver is for a run without a window (`--add-to`, `--extract-to`).

#include <QString>

// The program directory as the window's start finds it: the program's folder when it is
// writable, else the per-user data folder; ends in "/". The job batch and its result file
// are written there, beside a link to arj made when missing, and a link to the pkunzip
// that stands beside the program. Empty when arj cannot be found or linked there.
QString PrepareHeadlessArjDir();
