#pragma once
// What a listing reports: its entries and notes, its totals, the facts of its kind that the
// screen needs, and how it ended. The engine only reports; a presenter (the window's, the
// one of `zarvel32 --list`, the tests') decides what the screen does with each report.

#include "listing/entries.h"

#include <QString>

#include <atomic>

struct RowFields;

// Shared by a listing read on a worker thread and the thread that waits for it: the waiting
// side may ask the reading to stop and watches how far it has come.
struct ListingControl {
    std::atomic<bool> stop{false};       // raised by the waiting side: the reading ends soon after
    std::atomic<bool> stopped{false};    // the reading ended because `stop` was raised
    std::atomic<qint64> entries{0};      // entries read so far
    std::atomic<qint64> bytesPassed{0};  // bytes of the archive behind the reader, where it tells
    std::atomic<qint64> bytesTotal{0};   // the archive's size (0 until known)
};

// What to list: the text of the file name box, the source directory, and whether
// "List Archive" is the selected operation.
struct ListRequest {
    QString spec;
    QString sourceDir;
    bool listMode = true;
    // Where the reading reports its progress and hears a request to stop; none: it runs to its end.
    ListingControl *control = nullptr;
};

// The formats whose "not this format" outcome has a message of its own.
enum class NotFormat { Zip, StuffIt };

class ListingSink {
public:
    virtual ~ListingSink() = default;

    // The name typed lost trailing blanks: this is the name that is listed.
    virtual void SpecTrimmed(const QString &spec) { Q_UNUSED(spec) }
    // Nothing is listed: list mode is off, or no reader knows the extension.
    virtual void NotListed() {}
    // The archive at `archivePath` is about to be read.
    virtual void Started(const QString &archivePath) { Q_UNUSED(archivePath) }
    // The line-end choice applies (TAR entries may have their line ends converted).
    virtual void CrChoiceApplies() {}
    // A listing begins: the rows of a new list follow.
    virtual void ListBegins() {}
    // One entry just listed, with its uncut name and folder.
    virtual void AddEntry(const ArchiveEntry &entry, const Listing &state,
                          const RowFields &fields)
    {
        Q_UNUSED(entry) Q_UNUSED(state) Q_UNUSED(fields)
    }
    // A row without an entry (a note such as "Invalid header ID").
    virtual void AddNote(const QString &text) { Q_UNUSED(text) }
    // Whether the entry table is kept (the window and the jobs need it; a printed listing
    // does not, and then holds one entry at a time).
    virtual bool KeepsEntries() const { return true; }
    // Whether AddEntry uses its fields: a list that draws its rows from the table does not,
    // and an entry told again later then needs none made.
    virtual bool UsesRowFields() const { return true; }
    // The archive is unpacked as a whole: "Extract Files" does not apply to it.
    virtual void ExtractFilesUnavailable() {}
    // The totals of the rows listed (state's counts and sums).
    virtual void Totals(const Listing &state) { Q_UNUSED(state) }
    // The file is not of the format its name promised; nothing of it is listed.
    virtual void NotThisFormat(NotFormat format) { Q_UNUSED(format) }
    // Damage ended the reader at `offset` (-1 when unknown); the rows before it stay, with
    // their totals already reported. `text` says what happened.
    virtual void Damaged(const QString &text, qint64 offset) { Q_UNUSED(text) Q_UNUSED(offset) }
    // The run is over (after a listing, or after one that stopped without damage).
    virtual void Finished() {}
    // The reading stopped because its control asked it to: what it reported so far is void.
    virtual void Stopped() {}
};
