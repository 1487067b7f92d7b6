#pragma once
// The dispatcher: chooses a reader by the file name and runs it, and the helpers that
// readers use to fill the entry table, the list and the totals.

#include "listing/entries.h"
#include "listing/listingsink.h"

#include <QString>

// One run of a reader: the sink and the session state it fills.
class ListingRun {
public:
    ListingRun(ListingSink &sink, ListingState &state) : sink(sink), state(state) {}

    ListingSink &sink;
    ListingState &state;

    // Entries anew with element 0 holding `kind`; EntryCount 0.
    void BeginTable(ArchiveKind kind, int expectedEntries = 100);
    // Clears the list and shows it when it is hidden.
    void ShowList();
    // Appends the entry and its row; they stay paired (row k, element k + 1).
    void AddEntry(ArchiveEntry entry, const QString &row);
    // A row without an entry (a reader's own note, such as "Invalid header ID").
    void AddRow(const QString &row) { sink.AddRow(row); }
    // Labels 1 to 3 from the reader's totals.
    void WriteTotals(quint64 packedTotal, quint64 unpackedTotal);
    // ZipListed off, then the sink's HideListing when the list is visible.
    void HideListing();
};

// Runs the listing for the file named in the file-spec box in the source directory.
void ListArchive(ListingSink &sink, ListingState &state = Listing());

// Whether the source-file click copies the clicked name into the file-spec box.
bool ClickCopiesName(bool updating, bool specEmpty, bool listMode, bool hasName);

// The title of the listing's failure box.
extern const QString ViewerTitle;
