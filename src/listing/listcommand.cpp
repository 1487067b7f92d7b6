#include "listing/listcommand.h"
#include "listing/collection.h"
#include "listing/findcommand.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/listingpresenter.h"
#include "listing/rowbytes.h"
#include "listing/rows.h"
#include "listing/standardoutput.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
// Printed rows are written out in pieces of about this many bytes.
constexpr qsizetype kOutputPiece = 1 << 20;

// Prints the rows on standard output, collected in one buffer and written in large pieces,
// and the messages on standard error.
class ConsolePresenter : public ListingSink {
public:
    ConsolePresenter() { m_out.reserve(kOutputPiece); }
    ~ConsolePresenter() override { Flush(); }

    void NotListed() override { DropRows(); }
    void Started(const QString &archivePath) override
    {
        // A name that holds control characters is shown quoted: it cannot command the terminal.
        m_labels[0] = ArchiveNameLabel(QString::fromUtf8(HitField(archivePath.toUtf8())));
    }
    void ListBegins() override
    {
        // resize(0) keeps the buffer reserved; clear() and assignment would give it back.
        m_out.resize(0);
        m_out += m_lead;
        m_visible = true;
    }
    // Each row is printed as it is read; the table is not kept.
    bool KeepsEntries() const override { return false; }
    void AddEntry(const ArchiveEntry &entry, const Listing &state,
                  const RowFields &fields) override
    {
        // The row's bytes go straight into the output buffer, made once, in UTF-8.
        AppendRowUtf8(m_out, entry, fields, state.ArchiveSize);
        EndLine();
    }
    void AddNote(const QString &row) override
    {
        AppendUtf8(m_out, row);
        EndLine();
    }
    void Totals(const Listing &state) override
    {
        const TotalsTexts totals = TotalsOf(state);
        m_labels[1] = totals.files;
        m_labels[2] = totals.packed;
        m_labels[3] = totals.unpacked;
        m_files = quint64(state.EntryCount);
        m_packed = state.Layout == RowLayout::SingleFile || state.Layout == RowLayout::Expanded ? state.ArchiveSize
                                                                                                : state.PackedTotal;
        m_unpacked = state.UnpackedTotal;
    }
    void NotThisFormat(NotFormat format) override
    {
        DropRows();
        m_notThisFormat = true;
        Print(NotFormatMessage(format));
    }
    void Damaged(const QString &text, qint64) override { Print(DamageMessage(text)); }

    // What goes before the rows of the block (the blank line between two blocks).
    void SetLead(const QByteArray &lead) { m_lead = lead; }

    void Finish()
    {
        if (!m_visible)
            return;
        for (const QString &label : m_labels) {
            AppendUtf8(m_out, label);
            m_out += '\n';
        }
        Flush();
    }
    bool Succeeded() const { return m_visible && !m_failed; }
    bool Shown() const { return m_visible; }
    int MessageCount() const { return m_messages; }
    bool NotThisFormatTold() const { return m_notThisFormat; }
    // The messages, kept until the caller knows the file was an archive at all.
    const QByteArray &Messages() const { return m_errors; }
    quint64 Files() const { return m_files; }
    quint64 Packed() const { return m_packed; }
    quint64 Unpacked() const { return m_unpacked; }

private:
    void EndLine()
    {
        m_out += '\n';
        if (m_out.size() > kOutputPiece && m_visible)
            Flush();
    }

    void DropRows()
    {
        m_visible = false;
        m_out.clear();
    }

    void Print(const ListingMessage &message)
    {
        m_failed = m_failed || message.title == ViewerTitle;
        ++m_messages;
        m_errors += TerminalLines(message.title.trimmed().toLocal8Bit() + ": " + message.text.trimmed().toLocal8Bit())
                    + '\n';
    }

    void Flush()
    {
        if (m_visible && !m_out.isEmpty())
            std::fwrite(m_out.constData(), 1, size_t(m_out.size()), stdout);
        m_out.resize(0);
    }

    QByteArray m_out; // the rows not yet written, reused from piece to piece
    QString m_labels[4];
    QByteArray m_lead;
    QByteArray m_errors;
    quint64 m_files = 0;
    quint64 m_packed = 0;
    quint64 m_unpacked = 0;
    bool m_visible = false;
    bool m_failed = false;
    bool m_notThisFormat = false;
    int m_messages = 0;
};

// The sums over the archives of a collection.
struct CollectionTotals {
    int listed = 0;
    int failed = 0;
    int blocks = 0; // of rows printed
    quint64 files = 0;
    quint64 packed = 0;
    quint64 unpacked = 0;
};

// Lists one file of a collection, its block led by a blank line after the first.
void ListMember(const CollectionFile &member, CollectionTotals &totals)
{
    const QFileInfo info(member.path);
    ConsolePresenter sink;
    if (totals.blocks > 0)
        sink.SetLead("\n");
    // The rows and totals go to standard output as they are read; the table is not kept.
    ReadListing({info.fileName(), QDir::cleanPath(info.absolutePath()), true}, sink);
    // A file found in a folder that is no archive at all is passed over in silence: one
    // whose kind no reader knows, or a program that carries no archive.
    const bool noArchive = sink.MessageCount() == 0 || (sink.NotThisFormatTold() && NamesProgram(member.path));
    if (!member.named && !sink.Shown() && noArchive)
        return;
    sink.Finish();
    std::fflush(stdout);
    totals.blocks += sink.Shown() ? 1 : 0;
    // Among several archives each message names its own.
    const QByteArray name = HitField(QFile::encodeName(member.path));
    for (const QByteArray &line : sink.Messages().split('\n')) {
        if (!line.isEmpty())
            std::fprintf(stderr, "%s: %s\n", name.constData(), line.constData());
    }
    if (!sink.Shown() && sink.MessageCount() == 0)
        std::fprintf(stderr, "%s: this kind of file cannot be listed\n", name.constData());
    if (sink.Succeeded())
        ++totals.listed;
    else
        ++totals.failed;
    totals.files += sink.Files();
    totals.packed += sink.Packed();
    totals.unpacked += sink.Unpacked();
}
} // namespace

int RunListCommand(const QStringList &paths)
{
    if (paths.size() == 1 && !QFileInfo(paths.first()).isDir())
        return ListOneArchive(paths.first());
    bool complete = true;
    const QVector<CollectionFile> files = CollectionFiles(paths, complete);
    CollectionTotals totals;
    for (const CollectionFile &member : files)
        ListMember(member, totals);
    if (totals.listed + totals.failed > 1) {
        QString summary = QStringLiteral("\nArchives: %1").arg(GroupedNumber(quint64(totals.listed + totals.failed)));
        if (totals.failed > 0)
            summary += QStringLiteral(" (%1 not listed in full)").arg(GroupedNumber(quint64(totals.failed)));
        summary += QStringLiteral("  ") + FileCountLabel(totals.files) + QStringLiteral("  ")
                   + PackedTotalLabel(totals.packed) + QStringLiteral("  ") + UnpackedTotalLabel(totals.unpacked)
                   + QLatin1Char('\n');
        std::fputs(summary.toLocal8Bit().constData(), stdout);
    }
    if (!StandardOutputWritten())
        return 1;
    return complete && totals.failed == 0 ? 0 : 1;
}

int ListOneArchive(const QString &archivePath)
{
    const QFileInfo info(archivePath);
    const QByteArray shownPath = HitField(QFile::encodeName(archivePath));
    if (!info.exists()) {
        std::fprintf(stderr, "%s: no such file\n", shownPath.constData());
        return 1;
    }
    ConsolePresenter sink;
    // The rows and totals go to standard output as they are read; the table is not kept.
    ReadListing({info.fileName(), QDir::cleanPath(info.absolutePath()), true}, sink);
    sink.Finish();
    std::fputs(sink.Messages().constData(), stderr);
    // A file whose extension has no reader ends silently in the window (the list hides).
    if (!sink.Succeeded() && sink.MessageCount() == 0)
        std::fprintf(stderr, "%s: this kind of file cannot be listed\n", shownPath.constData());
    if (!StandardOutputWritten())
        return 1;
    return sink.Succeeded() ? 0 : 1;
}
