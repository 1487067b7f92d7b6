#pragma once
// Where the program's own files stand. A build tree keeps zarvel32, pkunzip and the help file
// in one folder, which the program may write to. An installed program has its helper programs
// and its data in folders of their own (ZARVEL_HELPER_DIR and ZARVEL_DATA_DIR, relative to the
// program's folder), and nothing is ever written beside it, even by a user who could.
// QtCore only.

#include <QString>

// True when the program in `programDir` runs from its installed place: its helper folder holds
// pkunzip.
bool IsInstalledProgram(const QString &programDir);

// The folder of the helper programs (pkunzip) of the program in `programDir`; ends in "/".
QString HelperFolderOf(const QString &programDir);

// The installed data folder (the help file) of the program in `programDir`; ends in "/".
QString DataFolderOf(const QString &programDir);
