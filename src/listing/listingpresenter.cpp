/*
 * Maps each ListingSink report onto the screen steps that a subclass supplies. Started sets the
 * busy pointer and puts the archive name in label 0. ListBegins, AddEntry, AddNote and Totals fill
 * the list and labels 1 to 3. NotListed, NotThisFormat, Damaged and Finished end a run: each
 * except the ZIP branch of NotThisFormat resets the pointer.
 */
#include "listing/listingpresenter.h"
#include "listing/listarchive.h"
#include "listing/rows.h"
#include "resources/strings.h"

// A ZIP file gets resource texts for its message and title; any other format gets a fixed StuffIt
// text under ViewerTitle.
ListingMessage NotFormatMessage(NotFormat format)
{
    if (format == NotFormat::Zip)
        return {ResString(TextNotZipArchive), StyleExclamation, ResString(TitleError)};
    return {QStringLiteral("Not a SIT archive"), StyleExclamation, ViewerTitle};
}

ListingMessage DamageMessage(const QString &text)
{
    return {text, StyleExclamation, ViewerTitle};
}

void ListingPresenter::SpecTrimmed(const QString &spec)
{
    SetSourceSpec(spec);
}

void ListingPresenter::NotListed()
{
    SetBusyPointer(false);
    HideIfVisible();
}

void ListingPresenter::Started(const QString &archivePath)
{
    SetCrVisible(false);
    SetTotalsLabel(0, ArchiveNameLabel(archivePath));
    SetBusyPointer(true);
}

void ListingPresenter::CrChoiceApplies()
{
    SetCrVisible(true);
}

void ListingPresenter::ListBegins()
{
    ClearList();
    // Shows the list only when it is hidden, so a second listing just empties and refills the
    // rows.
    if (!ListVisible())
        ShowListing();
}

void ListingPresenter::AddEntry(const ArchiveEntry &entry, const Listing &state,
                                const RowFields &fields)
{
    AddEntryRow(entry, state, fields);
}

void ListingPresenter::AddEntryRow(const ArchiveEntry &entry, const Listing &state,
                                   const RowFields &fields)
{
    QString row;
    // The archive size goes with the fields, so the row text can be measured against the whole
    // archive.
    AppendRowText(row, entry, fields, state.ArchiveSize);
    AddRow(row);
}

void ListingPresenter::AddNote(const QString &text)
{
    AddRow(text);
}

void ListingPresenter::ExtractFilesUnavailable()
{
    DisableExtractFiles();
}

void ListingPresenter::Totals(const Listing &state)
{
    // Label 0 keeps the archive name set by Started; only labels 1 to 3 change here.
    const TotalsTexts totals = TotalsOf(state);
    SetTotalsLabel(1, totals.files);
    SetTotalsLabel(2, totals.packed);
    SetTotalsLabel(3, totals.unpacked);
}

void ListingPresenter::NotThisFormat(NotFormat format)
{
    const ListingMessage message = NotFormatMessage(format);
    // The list is hidden before the beep and the box, so no rows of the rejected file remain.
    HideIfVisible();
    Beep();
    if (format == NotFormat::Zip) {
        ShowMessage(message.text, message.style, message.title);
        // The box is emptied so that the next click starts afresh.
        SetSourceSpec(QString());
    } else {
        SetBusyPointer(false);
        ShowMessage(message.text, message.style, message.title);
    }
}

void ListingPresenter::Damaged(const QString &text, qint64 offset)
{
    // The offset is ignored: the box shows only the text.
    Q_UNUSED(offset)
    const ListingMessage message = DamageMessage(text);
    SetBusyPointer(false);
    Beep();
    ShowMessage(message.text, message.style, message.title);
}

void ListingPresenter::Finished()
{
    SetBusyPointer(false);
}

void ListingPresenter::HideIfVisible()
{
    if (ListVisible())
        HideListing();
}
