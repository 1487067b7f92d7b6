#pragma once
// The dispatcher: chooses a reader by the file name, runs it, and owns what follows from
// it (fallbacks between readers, the "not this format" messages, the totals).

#include "listing/entries.h"
#include "listing/listingsink.h"
#include "listing/rows.h"

#include <QString>

// What a reader reports: its entries and its notes. Damage ends a reader with a
// ListingError; the entries before it stay.
class EntryReport {
public:
    virtual ~EntryReport() = default;
    // One entry. The reader fills StoredName (and Coding), the sizes, the stamp, the method
    // and Layout; Name and Path are shaped from StoredName unless the reader set Path.
    virtual void AddEntry(ArchiveEntry entry) = 0;
    // A row without an entry, such as "Invalid header ID".
    virtual void AddNote(const QString &text) = 0;
    // The bytes of a stored name as the report keeps them (a table shares blocks of names);
    // a reader that has the name's bytes in view fills StoredName from here.
    virtual QByteArray KeepName(QByteArrayView bytes) { return bytes.toByteArray(); }
    // Tells that the bytes before `offset` will not be read again (their memory may go); a
    // negative offset only tells that the reader is still at work (a stop is heard there).
    virtual void Passed(qint64 offset) { Q_UNUSED(offset) }
};

class ArchiveFile;

// One run of the dispatcher: the sink it reports to, the listing it fills, and the name
// typed in the file name box, which is being listed.
class ListingRun : public EntryReport {
public:
    ListingRun(ListingSink &sink, Listing &state, QString spec = QString(),
               ListingControl *control = nullptr);
    ~ListingRun() override;

    ListingSink &sink;
    Listing &state;
    const QString spec;

    // Entries anew with element 0 holding `kind`; counts and totals 0; rows of `layout`.
    void BeginTable(ArchiveKind kind, RowLayout layout, int expectedEntries = 100);
    // A new list begins (the sink is told).
    void ShowList();
    // The shaped name, the totals, the table and the list: the steps of every entry.
    void AddEntry(ArchiveEntry entry) override;
    void AddNote(const QString &text) override { sink.AddNote(text); }
    QByteArray KeepName(QByteArrayView bytes) override;
    void Passed(qint64 offset) override;
    // Reports the totals of the entries listed.
    void WriteTotals();
    // The list is given up: ZipListed off (the sink is told why by the caller).
    void DropList();
    // The file being read, so that Passed can release its memory.
    void SetFile(ArchiveFile *file) { m_file = file; }
    // Whether the list was cleared for this run (its totals are then the run's).
    bool ListShown() const { return m_listShown; }

private:
    // Throws ListingStopped when the control asks the reading to stop.
    void CheckStop() const;

    ArchiveFile *m_file = nullptr;
    ListingControl *m_control = nullptr;
    NamePool m_names; // the stored names of the table
    bool m_listShown = false;
    bool m_keepEntries = true;
    bool m_usesFields = true; // the sink's answer
};

// Lists the file that the request's name (from the file name box) names in its source
// directory into `listing`. What the reading does not reach stays as it was: a name of
// "*.*" lists nothing, and a reading out of list mode keeps the table (the window hands a copy of the listing it shows).
void ListArchive(const ListRequest &request, ListingSink &sink, Listing &listing);
// A reading of its own: the listing of the file the request names.
Listing ReadListing(const ListRequest &request, ListingSink &sink);

// Whether listing the file at `path` may start a child process (the kinds read through
// libarchive, and names the reader table does not know whose first bytes are none of the
// kinds read here). Such a listing forks: a program with threads lists these on one thread
// while no other is busy.
bool ListsInChild(const QString &path);
// The kind of listing that an unpacking of the whole archive at `path` would only repeat:
// KindLibarchive where the reader table gives the name to libarchive as an archive of
// members (7z, CAB, ISO, cpio, ar, xar and TARs in other compressions; not RAR), whose
// listing is libarchive's own walk; KindTar for a TAR in gzip or compress, whose listing
// decodes the whole stream that the unpacking decodes again. KindUnknown: the listing says
// more than the unpacking would, or the file is no such archive.
ArchiveKind ReadOnceKind(const QString &path);
// Whether the name is that of a program that may carry an archive (a self-extractor's name).
bool NamesProgram(const QString &path);

// Whether the source-file click copies the clicked name into the file name box.
bool ClickCopiesName(bool updating, bool specEmpty, bool listMode, bool hasName);

// The title of the listing's failure box.
extern const QString ViewerTitle;
