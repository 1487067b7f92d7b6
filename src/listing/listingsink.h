#pragma once
// What a listing needs from the screen. The main window implements it with its list box,
// labels and message boxes; `zarvel32 --list` and the tests implement it too. Readers
// never touch widgets.

#include <QString>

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
    virtual void AddRow(const QString &row) = 0;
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
    // A message box with a style number (48 exclamation ...); returns the answer number.
    virtual int ShowMessage(const QString &text, int style, const QString &title) = 0;
};
