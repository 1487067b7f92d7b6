#pragma once
// Turns the reports of a listing into the steps of a screen with a list, its labels and
// message boxes: the window's steps, which the tests check too. A subclass supplies the
// steps themselves.

#include "listing/listingsink.h"

#include <QString>

// The text number of the message that a file holds no ZIP archive.
constexpr int TextNotZipArchive = 153;

// A message box as a listing shows it.
struct ListingMessage {
    QString text;
    int style = 0;
    QString title;
};
ListingMessage NotFormatMessage(NotFormat format);
ListingMessage DamageMessage(const QString &text);

class ListingPresenter : public ListingSink {
public:
    void SpecTrimmed(const QString &spec) override;
    void NotListed() override;
    void Started(const QString &archivePath) override;
    void CrChoiceApplies() override;
    void ListBegins() override;
    void AddEntry(const ArchiveEntry &entry, const Listing &state,
                  const RowFields &fields) override;
    void AddNote(const QString &text) override;
    void ExtractFilesUnavailable() override;
    void Totals(const Listing &state) override;
    void NotThisFormat(NotFormat format) override;
    void Damaged(const QString &text, qint64 offset) override;
    void Finished() override;

protected:
    // The steps of the screen.
    virtual void SetSourceSpec(const QString &text) = 0;
    virtual bool ListVisible() const = 0;
    virtual void ClearList() = 0;
    virtual void AddRow(const QString &row) = 0;
    // The row of an entry; by default its text goes to AddRow (the window draws the
    // entry's fields instead).
    virtual void AddEntryRow(const ArchiveEntry &entry, const Listing &state,
                             const RowFields &fields);
    // Makes the list, the column heads and the totals visible.
    virtual void ShowListing() = 0;
    // Hides and clears the list, hides the heads and totals, disables "Extract Files".
    virtual void HideListing() = 0;
    // Lbl_ArcName(index), 0 to 3.
    virtual void SetTotalsLabel(int index, const QString &text) = 0;
    // Chk_CR, the line-end choice.
    virtual void SetCrVisible(bool visible) = 0;
    // Disables "Extract Files" while the list stays shown; a click on a row enables it.
    virtual void DisableExtractFiles() {}
    // The hourglass while a listing reads; the default pointer after.
    virtual void SetBusyPointer(bool busy) = 0;
    virtual void Beep() = 0;
    virtual int ShowMessage(const QString &text, int style, const QString &title) = 0;

private:
    void HideIfVisible();
};
