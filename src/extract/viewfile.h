#pragma once
// Unpacking one entry for the viewer, and loading a file's first bytes as the viewer shows
// them. The window's View command (app/extractcommands.cpp) puts the two together.

#include <QByteArray>
#include <QString>

// The most bytes the viewer loads.
constexpr qint64 kViewLimit = 32000;

enum class ViewKind { Arj, Zip, Expand };

struct ViewUnpack {
    QString error;        // empty when the entry was unpacked
    QString file;         // the unpacked file (owner-only, in a private folder)
    bool refused = false; // an EXE or DLL entry of an ARJ listing
    bool cancelled = false;
};

// Unpacks entry number `number` (named `storedName` in full) of `archive` into a private
// temporary folder. Remove the result with RemoveViewFile once it is loaded.
ViewUnpack UnpackForView(ViewKind kind, const QString &archive, int number, const QString &storedName);
void RemoveViewFile(const ViewUnpack &unpacked);
// Stops the arj that unpacks an entry for the viewer, when one runs (the Cancel button).
void CancelView();
// True while that arj runs.
bool ViewUnpacking();

// Whether the viewer refuses an ARJ entry of this name as not being text.
bool IsProgramName(const QString &name);

// Up to kViewLimit bytes of `path`; *tooLong set when the file is longer. The error text
// in *error when it cannot be read.
QByteArray LoadViewBytes(const QString &path, bool *tooLong, QString *error);
// The bytes as code page 437 shows them.
QString ViewText(const QByteArray &bytes);
