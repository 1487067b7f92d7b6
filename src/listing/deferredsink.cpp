/*
 * Keeps a listing's reports in order and replays them onto another sink, with each run of entry
 * reports kept as one count; Replay walks the table the listing filled alongside those counts.
 */
#include "listing/deferredsink.h"
#include "listing/rows.h"

void DeferredSink::AddEntry(const ArchiveEntry &, const Listing &, const RowFields &)
{
    // A run grows only when entries follow each other: entry, entry, note, entry keeps Entries 2,
    // Note, Entries 1.
    if (!m_reports.isEmpty() && m_reports.last().kind == Report::Entries)
        ++m_reports.last().number;
    else
        Keep(Report::Entries, QString(), 1);
}

void DeferredSink::Replay(ListingSink &target, const Listing &state) const
{
    // Entry k of the listing is element k of the table (element 0 holds the kind).
    int next = 1;
    const bool fields = target.UsesRowFields();
    for (const Report &report : m_reports) {
        switch (report.kind) {
        case Report::SpecTrimmed: target.SpecTrimmed(report.text); break;
        case Report::NotListed: target.NotListed(); break;
        case Report::Started: target.Started(report.text); break;
        case Report::CrChoiceApplies: target.CrChoiceApplies(); break;
        case Report::ListBegins: target.ListBegins(); break;
        case Report::Entries:
            // `next` carries across runs, so each run resumes where the last stopped; the size
            // bound stops early when the table holds fewer entries than were counted.
            for (qint64 i = 0; i < report.number && next < state.Entries.size(); ++i, ++next)
                target.AddEntry(state.Entries.at(next), state, fields ? FieldsOf(state, next) : RowFields());
            break;
        case Report::Note: target.AddNote(report.text); break;
        case Report::ExtractFilesUnavailable: target.ExtractFilesUnavailable(); break;
        case Report::Totals: target.Totals(state); break;
        case Report::NotThisFormat: target.NotThisFormat(NotFormat(report.number)); break;
        case Report::Damaged: target.Damaged(report.text, report.number); break;
        case Report::Finished: target.Finished(); break;
        case Report::Stopped: target.Stopped(); break;
        }
    }
}
