#pragma once
// The program file's version, as a Windows program keeps it in a resource: a marker string
// in the file itself, which the about box finds by reading the file. It lives in the
// program, not in the window module, so that the program file carries it. QtCore only.

// Keeps the version marker in the program file.
const char *VersionMarker();
