// The window side of the archive listing: the list, its column heads and totals, and the
// source-file click that lists an archive.

#include "app/frmzarvel.h"
#include "app/listview.h"
#include "app/messages.h"
#include "jobs/jobfolder.h"
#include "jobs/listingwait.h"
#include "listing/deferredsink.h"
#include "listing/listarchive.h"
#include "listing/listingpresenter.h"

#include <QApplication>
#include <QListView>

namespace {
// Rows of text reach the list model in batches of this many; entry rows, which cost the
// model nothing but a count, in larger ones.
constexpr int kRowBatch = 4096;
constexpr int kEntryBatch = 65536;

// The window's steps for the reports of a listing.
class WindowPresenter : public ListingPresenter {
public:
    explicit WindowPresenter(frmZarvel &window) : w(window) {}

protected:
    void SetSourceSpec(const QString &text) override { w.SourceSpec->SetText(text); }
    bool ListVisible() const override { return w.ListVisible(); }
    void ClearList() override { w.ClearList(); }
    void AddRow(const QString &row) override { w.AddRow(row); }
    bool UsesRowFields() const override { return false; }
    // The list draws the entry's fields from the table: no row text is made here.
    void AddEntryRow(const ArchiveEntry &, const Listing &, const RowFields &) override
    {
        w.AddEntryRow();
    }
    void ShowListing() override { w.ShowListing(); }
    void HideListing() override { w.HideListing(); }
    void SetTotalsLabel(int index, const QString &text) override { w.SetTotalsLabel(index, text); }
    void SetCrVisible(bool visible) override { w.SetCrVisible(visible); }
    void DisableExtractFiles() override { w.bicOption[1]->setEnabled(false); }
    void SetBusyPointer(bool busy) override
    {
        w.FlushRows();
        SetMousePointer(busy ? PointerHourglass : PointerDefault);
    }
    void Beep() override { QApplication::beep(); }
    int ShowMessage(const QString &text, int style, const QString &title) override
    {
        w.FlushRows();
        return ::ShowMessage(text, style, title);
    }

private:
    frmZarvel &w;
};
} // namespace

ListingSink &frmZarvel::Sink()
{
    if (!m_sink)
        m_sink = std::make_unique<WindowPresenter>(*this);
    return *m_sink;
}

void frmZarvel::ListArchive()
{
    // The archive is read on a worker thread while the window stays live, under the lock a
    // job puts on the controls (Continue already holds it). The reports reach the list once
    // the reading is over; until then the table and the list are the previous listing's.
    const JobScope reading(*this);
    Session().CancelRequested = false;
    ClearJobCancel();
    DeferredSink deferred(Sink().KeepsEntries());
    // The reading fills a copy of the listing shown: what it does not reach stays as it was.
    Listing read = Listed();
    const bool whole = ListWhileLive({SourceSpec->Text(), SourceDir->Path(), bicOption[6]->Value()}, deferred,
                                     read, Job());
    m_jobHost->ResetBusyDisplay();
    if (!whole) {
        // Cancelled: neither the previous listing nor a part of this one stands for the
        // archive now named in the box.
        Listing dropped = Listed();
        dropped.Entries.clear();
        dropped.ZipListed = false;
        SetListed(std::make_shared<const Listing>(std::move(dropped)));
        Sink().NotListed();
        return;
    }
    const auto shown = std::make_shared<const Listing>(std::move(read));
    SetListed(shown);
    deferred.Replay(Sink(), *shown);
    FlushRows();
}

void frmZarvel::SetListed(std::shared_ptr<const Listing> listing)
{
    ListModel->SetListing(listing);
    Session().Listed = std::move(listing);
}

bool frmZarvel::ListVisible() const
{
    return !Lst_Files->isHidden();
}

void frmZarvel::ClearList()
{
    m_pendingRows.clear();
    m_pendingEntries = 0;
    ListModel->Clear();
}

void frmZarvel::AddRow(const QString &row)
{
    if (m_pendingEntries > 0)
        FlushRows();
    m_pendingRows.append(row);
    if (m_pendingRows.size() >= kRowBatch)
        FlushRows();
}

void frmZarvel::AddEntryRow()
{
    if (!m_pendingRows.isEmpty())
        FlushRows();
    if (++m_pendingEntries >= kEntryBatch)
        FlushRows();
}

void frmZarvel::FlushRows()
{
    // Only one kind waits at a time: each add flushes the other kind first.
    if (m_pendingEntries > 0) {
        ListModel->AppendEntries(m_pendingEntries);
        m_pendingEntries = 0;
    }
    if (!m_pendingRows.isEmpty()) {
        ListModel->Append(m_pendingRows);
        m_pendingRows.clear();
    }
}

void frmZarvel::ShowListing()
{
    // The rows draw their columns under the heads, wherever the heads stand.
    if (auto *delegate = qobject_cast<ListRowDelegate *>(Lst_Files->itemDelegate()))
        delegate->SetHeads(Lbl_Cap);
    SetMousePointer(PointerDefault);
    Lst_Files->show();
    ClearList();
    for (QLabel *label : Lbl_ArcName)
        label->show();
    for (QLabel *label : Lbl_Cap)
        label->show();
    Command3->hide();
}

void frmZarvel::HideListing()
{
    if (Listed().ZipListed) {
        Listing listing = Listed();
        listing.ZipListed = false;
        SetListed(std::make_shared<const Listing>(std::move(listing)));
    }
    SetMousePointer(PointerDefault);
    Lst_Files->hide();
    ClearList();
    for (QLabel *label : Lbl_ArcName)
        label->hide();
    for (QLabel *label : Lbl_Cap)
        label->hide();
    bicOption[1]->setEnabled(false);
}

void frmZarvel::SetTotalsLabel(int index, const QString &text)
{
    if (index < 0 || index >= int(Lbl_ArcName.size()))
        return;
    FlushRows();
    QLabel *label = Lbl_ArcName[index];
    label->setText(text);
    if (index == 0) {
        // The full text stays the label's text; the label shortens what it shows.
        label->setToolTip(text);
        PlaceArchiveNameLabel();
    } else {
        // As wide as its text; the layout gives the line's height.
        label->resize(label->sizeHint().width(), label->height());
        // The totals keep their designed places unless a long number would run into the next.
        static const int kDesignedLefts[4] = {0, 150 / 15, 1395 / 15, 3705 / 15};
        for (int i = 2; i <= 3; ++i) {
            const int after = Lbl_ArcName[i - 1]->geometry().right() + 12;
            Lbl_ArcName[i]->move(qMax(kDesignedLefts[i], after), Lbl_ArcName[i]->y());
        }
    }
}

void frmZarvel::SetCrVisible(bool visible)
{
    Chk_CR->setVisible(visible);
}

QString frmZarvel::ListCurrentText() const
{
    const_cast<frmZarvel *>(this)->FlushRows();
    const QModelIndex current = Lst_Files->currentIndex();
    return current.isValid() ? ListModel->Row(current.row()) : QString();
}

int frmZarvel::ListCount() const
{
    const_cast<frmZarvel *>(this)->FlushRows();
    return ListModel->rowCount();
}

QList<int> frmZarvel::ListSelectedRows() const
{
    const_cast<frmZarvel *>(this)->FlushRows();
    QList<int> rows;
    for (const QModelIndex &index : Lst_Files->selectionModel()->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void frmZarvel::SourceFile_Click()
{
    // A listing would replace the entry table the running job reads.
    if (m_jobActive)
        return;
    SessionState &session = Session();
    session.SelectedNames.clear();
    const QString name = SourceFile->FileName();
    const bool listMode = bicOption[6]->Value();
    if (ClickCopiesName(session.Updating, SourceSpec->Text().isEmpty(), listMode, !name.isEmpty())) {
        // While the program runs the click, an empty box in list mode always takes the name.
        SourceSpec->SetText(name);
    }
    session.Updating = false;
    session.SourceSpecText.clear();
    if (bicOption[6]->Value())
        SourceFile->SetPattern(session.ArchivePattern);
    ListArchive();
}

void frmZarvel::Lst_Files_MouseDown()
{
    if (!ListCurrentText().isEmpty()) {
        bicOption[1]->setEnabled(true);
        Session().OptionEnabled[1] = True16;
    }
}
