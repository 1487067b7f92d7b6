#pragma once
// The entry table of the last listing, the session state of the listing, and the layout
// of a list row and of the totals.

#include <QByteArray>
#include <QString>
#include <QVector>

// Archive kinds, kept in Entries[0].Kind.
enum ArchiveKind : qint16 {
    KindZip = 0, // also single GZIP files
    KindArc = 1,
    KindZoo = 2,
    KindLzh = 3,
    KindArj = 4,
    KindTar = 5,
    KindStuffIt = 6,
    KindPacked = 8,   // pack, compress and SCO LZH single files
    KindExpanded = 9, // a single file in the expand format
    KindUnknown = -1, // a single file of unknown kind
};

struct ArchiveEntry {
    qint16 Kind = 0;         // meaningful in element 0 only
    QString Name;            // shaped name, at most 12 characters (see NameField)
    QString Path;            // directory part, at most 132 characters (see PathField)
    quint64 PackedSize = 0;
    quint64 UnpackedSize = 0;
    qint16 Method = 0;
    qint16 Flags = 0;        // ZIP flags; the line-end choice of TAR entries
    quint32 Crc = 0;
    QByteArray StoredName;   // the name exactly as stored in the archive, directory included

    // The fixed-length fields: left-aligned, padded with blanks, cut at their length.
    QString NameField() const { return Name.leftJustified(12, QLatin1Char(' '), true); }
    QString PathField() const { return Path.leftJustified(132, QLatin1Char(' '), true); }
};

// Sets Name and Path the way the fixed-length fields store them (cut at 12 and 132).
void SetEntryName(ArchiveEntry &entry, const QString &name, const QString &path);

// The listing's part of the session state.
struct ListingState {
    // Element 0 holds the kind; list row k belongs to element k + 1.
    QVector<ArchiveEntry> Entries;
    int EntryCount = 0;
    bool ZipListed = false;
    QString ListedName; // the file-spec text at the last listing (trimmed, lower case)
    QString ListedDir;  // the source directory of the last listing
    QString ListedPath; // the full path of the archive last listed, case kept
};

// The session's listing state, shared by the window and the jobs.
ListingState &Listing();

// The name column of the ARJ, LZH, ARC and ZOO rows: the name, a tab when it is shorter
// than 8 characters, and a tab.
QString StandardNameColumn(const QString &name);

// A row: the name column as the reader made it, then the size, date, time, method and
// directory columns.
QString StandardRow(const QString &nameColumn, quint64 packed, quint64 unpacked,
                    const QString &date, const QString &time, const QString &method,
                    const QString &dir);

// The texts of the totals labels 0 to 3.
QString ArchiveNameLabel(const QString &archivePath);
QString FileCountLabel(quint64 count);
QString PackedTotalLabel(quint64 total);
QString UnpackedTotalLabel(quint64 total);

// Method texts shared by several readers: "Unknown - " and the number.
QString UnknownMethodText(int method);
