#pragma once
// A sink that keeps a listing's reports to tell them later, on another thread.
//
// A listing read on a worker thread may not touch the window: its reports are kept here in
// their order and told to the window's sink once the reading is over. Entry reports keep
// no copy of the entry: the table holds it, and a run of them is kept as a count.

#include "listing/listingsink.h"

#include <QVector>

class DeferredSink : public ListingSink {
public:
    // `keepsEntries`: what the sink the reports go to answers.
    explicit DeferredSink(bool keepsEntries) : m_keepsEntries(keepsEntries) {}

    void SpecTrimmed(const QString &spec) override { Keep(Report::SpecTrimmed, spec); }
    void NotListed() override { Keep(Report::NotListed); }
    void Started(const QString &archivePath) override { Keep(Report::Started, archivePath); }
    void CrChoiceApplies() override { Keep(Report::CrChoiceApplies); }
    void ListBegins() override { Keep(Report::ListBegins); }
    void AddEntry(const ArchiveEntry &entry, const Listing &state, const RowFields &fields) override;
    void AddNote(const QString &text) override { Keep(Report::Note, text); }
    bool KeepsEntries() const override { return m_keepsEntries; }
    // The replay makes the fields from the table where its target uses them.
    bool UsesRowFields() const override { return false; }
    void ExtractFilesUnavailable() override { Keep(Report::ExtractFilesUnavailable); }
    void Totals(const Listing &) override { Keep(Report::Totals); }
    void NotThisFormat(NotFormat format) override { Keep(Report::NotThisFormat, QString(), qint64(format)); }
    void Damaged(const QString &text, qint64 offset) override { Keep(Report::Damaged, text, offset); }
    void Finished() override { Keep(Report::Finished); }
    void Stopped() override { Keep(Report::Stopped); }

    // Tells `target` every report in its order. `state` is the table the listing filled; the
    // entries are told from it, each with the fields the table gives (listing/rows.h).
    void Replay(ListingSink &target, const Listing &state) const;

private:
    struct Report {
        enum Kind : quint8 {
            SpecTrimmed, NotListed, Started, CrChoiceApplies, ListBegins, Entries, Note,
            ExtractFilesUnavailable, Totals, NotThisFormat, Damaged, Finished, Stopped,
        };
        Kind kind;
        QString text;
        qint64 number = 0; // Entries: how many; NotThisFormat: which; Damaged: the offset
    };
    void Keep(Report::Kind kind, const QString &text = QString(), qint64 number = 0)
    {
        m_reports.append({kind, text, number});
    }

    QVector<Report> m_reports;
    bool m_keepsEntries;
};
