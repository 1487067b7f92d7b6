#pragma once
// A listing: the entry table a reading of an archive makes, with its totals and what was
// listed. A reading returns one; the window keeps the one it shows and a job is handed the
// one it works on.
//
// Readers fill one ArchiveEntry per row; the row text is made from the entry when it is
// shown (listing/rows.h), never stored. The archive jobs read the same table: the stored
// name (raw bytes and decoded), whether an entry is a folder, its sizes and method.

#include <QByteArray>
#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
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
    KindLibarchive = 10, // 7z, RAR, CAB, ISO 9660, cpio, ar and xar
    KindDeb = 11,        // a Debian package: its data member's TAR, its control files below DEBIAN/
    KindUnknown = -1, // a single file of unknown kind
};

// ARJ header flags, kept in ArchiveEntry::Flags; element 0 keeps the main header's.
constexpr qint16 kArjVolume = 0x04;    // main header: more volumes follow; file: it goes on in the next volume
constexpr qint16 kArjContinued = 0x08; // file: it began in an earlier volume

// How a row shows an entry (listing/rows.h has one formatter for each).
enum class RowLayout : quint8 {
    Arj,          // name, packed, unpacked, date, time, method, folder; long names cut with ".."
    Zip,          // the same columns; long names stand whole
    Standard,     // the same columns for LZH, ARC and ZOO
    Tar,          // name, size twice, "None" (only headers that check are listed), folder
    SingleFile,   // the one file in a GZIP, compress, pack or SCO LZH file
    DataFork,     // StuffIt: the data fork of a file
    ResourceFork, // StuffIt: the resource fork of the same file, the row after its data fork
    Expanded,     // a file in the expand format
};

// What the entry's time stamp holds.
enum class StampForm : quint8 {
    None, // the format keeps no time for the entry
    Dos,  // DOS date word << 16 | DOS time word
    Unix, // seconds since 1970 (shown in local time)
};

// How StoredName's bytes are turned into characters.
// Mac Roman: the names of Macintosh archives (StuffIt).
enum class NameCoding : quint8 { Cp437, Utf8, MacRoman };

// The texts an entry keeps besides its stored name: the method column, and the folder and
// name columns where they are not made from the stored name. Entries share them: a million
// entries of one archive have a few methods and folders between them.
struct EntryTexts : QSharedData {
    QString method;
    QString folder; // null: made from the stored name
    QString name;   // null: made from the stored name
};

struct ArchiveEntry {
    qint16 Kind = 0;         // meaningful in element 0 only
    qint16 Method = 0;       // the format's method number
    qint16 Flags = 0;        // ZIP flags; ARJ header flags (kArjVolume ...); the line-end choice of TAR entries
    RowLayout Layout = RowLayout::Standard;
    StampForm StampKind = StampForm::None;
    NameCoding Coding = NameCoding::Cp437; // of StoredName
    bool IsDirectory = false; // a folder entry (ZIP "dir/", ARJ file type 3, LZH -lhd-)
    bool UnpackedKnown = true; // false: the format does not say the unpacked size
    quint32 Crc = 0;
    quint64 PackedSize = 0;
    quint64 UnpackedSize = 0;
    qint64 Stamp = 0;        // see StampKind
    // The name exactly as stored in the archive, directory included. The names of a listed
    // table share large blocks (NamePool) instead of one block each.
    QByteArray StoredName;

    // The stored name decoded (Coding), folders included and their separators as stored:
    // "docs/a very long file name.txt". The name to extract to and to show in full.
    QString FullName() const;
    // The name column's text: the name shaped to the DOS set (folders left off); the
    // formats other than ZIP and the expand format keep a tab after names under 8
    // characters, as their rows have always had it.
    // At most 12 characters, the length of the fixed field that held it.
    QString Name() const;
    // Name without the tab some formats keep after short names, uncut.
    QString ShapedName() const;
    // The folder column: the folders of the stored name, backslash-separated and ending in
    // "\" (a single blank when there is none); StuffIt rows add "data" or "resource". At
    // most 132 characters, the length of the fixed field that held it.
    QString Path() const;
    // The same column whole.
    QString Folder() const;
    // ShapedName and Folder, made in one pass over the stored name.
    void NameAndFolder(QString &name, QString &folder) const;
    // The method column ("Deflated", "-lh5-", "Bad Checksum" ...).
    const QString &MethodText() const;
    // The texts of the date and time columns; empty when the entry has no time.
    QString DateText() const;
    QString TimeText() const;

    void SetMethodText(const QString &text);
    // A folder column of the reader's own instead of the stored name's folders.
    void SetPath(const QString &folder);
    // A name column of the caller's own, kept as given.
    void SetName(const QString &name);
    // Whether the folder column is the reader's own (SetPath).
    bool HasOwnFolder() const { return m_texts && !m_texts->folder.isNull(); }

private:
    void SetTexts(const QString &method, const QString &folder, const QString &name);

    QExplicitlySharedDataPointer<EntryTexts> m_texts; // none: no method, both columns made
};

// Sets the name and folder columns the way their fixed fields kept them (cut at 12 and 132
// characters), for a table made by hand (the expand job names its one entry so).
void SetEntryName(ArchiveEntry &entry, const QString &name, const QString &path);

// Keeps the stored names of one table in large shared blocks: a name costs its bytes and a
// NUL, not an allocation of its own. A block lives as long as any name in it, so entries
// copied out of the table (the jobs copy them) stay whole after the table is gone.
class NamePool {
public:
    // The bytes as a QByteArray that shares the pool's current block; long names, and names
    // already in that block, are returned as they are.
    QByteArray Keep(const QByteArray &name);
    QByteArray Keep(QByteArrayView bytes);

private:
    QByteArray m_block; // the block being filled; the names in it hold it too
    const char *m_start = nullptr; // its bytes
    char *m_free = nullptr;
    qsizetype m_room = 0;
};

// What one reading of an archive found. Copies are cheap: the table and the texts are
// shared until one copy changes them.
struct Listing {
    // Element 0 holds the kind; list row k belongs to element k + 1. `zarvel32 --list`
    // prints each row as it is read and keeps element 0 only.
    QVector<ArchiveEntry> Entries;
    int EntryCount = 0; // files listed (a StuffIt file counts once for its two rows)
    // The rows of the list (a StuffIt file has two); the window's entry table only.
    int RowCount() const { return Entries.isEmpty() ? 0 : int(Entries.size()) - 1; }
    quint64 PackedTotal = 0;
    quint64 UnpackedTotal = 0;
    quint64 ArchiveSize = 0; // bytes of the file listed (the size a single-file row shows)
    RowLayout Layout = RowLayout::Standard; // of the rows listed
    bool UnpackedKnown = true; // every entry listed says its unpacked size
    bool ZipListed = false; // the ZIP reader listed it (the ZIP road takes its rows)
    QString ListedName; // the file name box's text when it was listed (trimmed, lower case)
    QString ListedDir;  // the source directory it was listed from
    QString ListedPath; // the full path of the archive listed, case kept
};

// Makes room for `count` entries in `entries`, which is empty. A large table asks for its
// memory in huge pages where the system gives them on request.
void ReserveEntries(QVector<ArchiveEntry> &entries, qsizetype count);

// The texts of the totals labels 0 to 3.
QString ArchiveNameLabel(const QString &archivePath);
QString FileCountLabel(quint64 count);
QString PackedTotalLabel(quint64 total);
QString UnpackedTotalLabel(quint64 total);

// Method texts shared by several readers: "Unknown - " and the number.
QString UnknownMethodText(int method);
