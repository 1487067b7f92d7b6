#pragma once
// What a listing needs from the screen. The main window implements it with its list box,
// labels and message boxes; `zarvel32 --list` and the tests implement it too. Readers
// never touch it: they report to the dispatcher, which drives the sink.

#include "listing/entries.h"

#include <QString>

struct RowFields;

class ListingSink {
public:
    virtual ~ListingSink() = default;

    // The inputs of a listing: the file-spec box, the source directory, and whether
    // "List Archive" is the selected operation.
    virtual QString SourceSpec() const = 0;
    virtual void SetSourceSpec(const QString &text) = 0;
    virtual QString SourceDirPath() const = 0;
    virtual bool ListModeSelected() const = 0;

    // The list and its labels.
    virtual bool ListVisible() const = 0;
    virtual void ClearList() = 0;
    // A row of text without an entry (a note such as "Invalid header ID").
    virtual void AddRow(const QString &row) = 0;
    // The row of an entry just listed, with its uncut name and folder. By default the
    // row's text goes to AddRow; the window draws the entry's fields instead.
    virtual void AddEntry(const ArchiveEntry &entry, const ListingState &state,
                          const RowFields &fields);
    // Whether the entry table is kept (the window and the jobs need it; a printed listing
    // does not, and then holds one entry at a time).
    virtual bool KeepsEntries() const { return true; }
    // Makes the list, the column heads and the totals visible (the wide Exit button hides).
    virtual void ShowListing() = 0;
    // Hides and clears the list, hides the heads and totals, disables "Extract Files".
    virtual void HideListing() = 0;
    // Lbl_ArcName(index), 0 to 3.
    virtual void SetTotalsLabel(int index, const QString &text) = 0;
    // Chk_CR, the line-end choice shown for TAR archives.
    virtual void SetCrVisible(bool visible) = 0;
    // Disables "Extract Files" (bicOption(1)) while the list stays shown; a click on a row
    // enables it again.
    virtual void DisableExtractFiles() {}

    // The hourglass while a listing reads; the default pointer after.
    virtual void SetBusyPointer(bool busy) = 0;
    virtual void Beep() = 0;
    // A message box with a style (MessageStyle of resources/strings.h); returns the answer.
    virtual int ShowMessage(const QString &text, int style, const QString &title) = 0;
};
