#pragma once
// Archives inside archives, read in memory: which kinds an entry's name promises, the walk
// of such bytes with the format readers, and where a member's data stand in the archive
// that holds it, so that a stored member is read where it lies (no copy) and a small
// deflated ZIP member is unpacked in memory. Nothing is written to disk.

#include "listing/archivefile.h"
#include "listing/entries.h"
#include "listing/listarchive.h"

#include <QString>
#include <QVector>

#include <memory>

// The kinds that are read in memory. Those read through libarchive are not: their walk
// runs in a child process that reads a file.
enum class InnerKind { None, Zip, Arj, Lzh, Arc, Zoo, Tar, CompressedTar, StuffIt };

// The kind an entry's stored name promises by its extension (None: not an archive read here).
InnerKind InnerKindOfName(const QString &storedName);
// The kind of a file the dispatcher listed as `kind`, to find its members again.
InnerKind InnerKindOfListing(qint16 kind, const ArchiveFile &file);

// Walks `file` as `kind` with the format's reader. Damage throws ListingError.
void WalkInner(const ArchiveFile &file, InnerKind kind, EntryReport &report);

// The most a compressed member may unpack to in memory to be read as an archive.
constexpr qint64 kInnerUnpackLimit = qint64(16) << 20;

// A member's place in the archive that holds it, as its reader passed it.
struct MemberPlace {
    int index = 0; // the entry's number in the walk, from 0
    QString name;  // decoded stored name
    ArchiveEntry entry;
    qint64 headerAt = -1; // ZIP: its central directory header
    qint64 dataEnd = -1;  // the other kinds: the end of its data
};

// Notes the places of the members whose numbers are asked for while a walk reports them.
// A reader tells where it has got to after each entry (Passed): behind the entry's data in
// ARJ, LZH, ARC and TAR archives, behind its central directory header in a ZIP archive.
class MemberPlaces : public EntryReport {
public:
    MemberPlaces(InnerKind kind, qint64 firstPass) : m_kind(kind), m_lastPass(firstPass) {}
    // Only these entries (numbers in the walk) are noted; the others are counted.
    void Want(int index) { m_wanted.append(index); }
    void AddEntry(ArchiveEntry entry) override;
    void AddNote(const QString &) override {}
    void Passed(qint64 offset) override;
    const QVector<MemberPlace> &Places() const { return m_places; }

protected:
    // Whether entry `index` is noted, and every entry seen (a subclass looks at names).
    virtual bool Wanted(int index, const ArchiveEntry &entry);

private:
    InnerKind m_kind;
    QVector<int> m_wanted;
    QVector<MemberPlace> m_places;
    int m_count = 0;
    qint64 m_lastPass;
    bool m_open = false; // the last place waits for the pass behind it
};

// Where the walk of `kind` starts reporting passes from (a ZIP's first central header).
qint64 FirstPassOf(const ArchiveFile &file, InnerKind kind);

// The archive held by member `place` of `outer` (of kind `outerKind`): a view of its bytes
// when stored, the bytes unpacked when deflated and small. nullptr with `problem` empty when
// the member is packed in a way not read here; with `problem` set when its data are damaged,
// when it would unpack to more than kInnerUnpackLimit, or when `budget` is spent (once: it
// is then -1, and later members are passed over). The bytes read or unpacked are taken from
// `budget`: members whose data overlap (a hostile archive can name the same bytes a
// thousand times) cost a search no more than a given number of bytes.
std::unique_ptr<ArchiveFile> MemberArchive(const ArchiveFile &outer, InnerKind outerKind, const MemberPlace &place,
                                           qint64 &budget, QString &problem);
