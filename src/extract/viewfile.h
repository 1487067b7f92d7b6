#pragma once
// Unpacking one entry for the viewer, and loading a file's first bytes as the viewer shows
// them. The window's View command (app/extractcommands.cpp) puts the two together.

#include "jobs/jobhost.h"
#include <QByteArray>
#include <QString>

// The most bytes the viewer loads.
constexpr qint64 kViewLimit = 32000;

enum class ViewKind {
    Arj,    // arj takes the entry out by its number
    Zip,    // pkunzip takes it out by its name
    Expand, // the expand format, restored whole
    Unpack, // the in-program engine (extract/unpack.h): every other kind, and ZIP entries
            // with a password or with a name in an old code page
};

// What the engine needs to know of the entry beyond its archive.
struct ViewEntry {
    QByteArray stored;         // the name's bytes as the archive holds them
    bool singleFile = false;   // GZIP, compress, pack ...: the archive is the one entry
    QString singleName;        // the name such a file restores to
    enum class Fork { None, Data, Resource };
    Fork fork = Fork::None;    // the fork a StuffIt row shows
    bool convertCrLf = false;  // a TAR listing with "Con <cr> to <cr><lf>" checked
    QByteArray password;       // for an encrypted entry; empty: none; the bytes as given
    int listedKind = -1;       // the archive's kind in the listing (ArchiveKind)
};

struct ViewUnpack {
    QString error;        // empty when the entry was unpacked
    QString file;         // the unpacked file (owner-only, in a private folder)
    bool refused = false; // an EXE or DLL entry of an ARJ listing
    bool cancelled = false;
    bool archiveGone = false; // the archive is missing or no regular file (error says which)
};

// Unpacks entry number `number` (named `storedName` in full, described by `entry` for the
// engine) of `archive` into a private temporary folder. An encrypted entry is unpacked with
// the session's password. Remove the result with RemoveViewFile once it is loaded.
ViewUnpack UnpackForView(const JobContext &context, ViewKind kind, const QString &archive, int number,
                         const QString &storedName, const ViewEntry &entry = ViewEntry());
void RemoveViewFile(const ViewUnpack &unpacked);
// Stops the arj that unpacks an entry for the viewer, when one runs (the Cancel button);
// the engine sees the raised job cancel itself.
void CancelView();
// True while an entry is unpacked for the viewer.
bool ViewUnpacking();

// Whether the viewer refuses an ARJ entry of this name as not being text.
bool IsProgramName(const QString &name);

// Up to kViewLimit bytes of `path`; *tooLong set when the file is longer. The error text
// in *error when it cannot be read.
QByteArray LoadViewBytes(const QString &path, bool *tooLong, QString *error);
// The bytes as the viewer shows them: well-formed UTF-8 with characters beyond ASCII as
// UTF-8 (*utf8 set), anything else as code page 437, the DOS texts the viewer was made for. `cut`: the bytes end where the
// viewer's limit cut the file, maybe inside a character, which is then left out.
QString ViewText(const QByteArray &bytes, bool cut = false, bool *utf8 = nullptr);
