#include "listing/listcommand.h"
#include "listing/listarchive.h"
#include "listing/listingpresenter.h"
#include "listing/rows.h"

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
        m_labels[0] = ArchiveNameLabel(archivePath);
    }
    void ListBegins() override
    {
        m_out.clear();
        m_visible = true;
    }
    // Each row is printed as it is read; the table is not kept.
    bool KeepsEntries() const override { return false; }
    void AddEntry(const ArchiveEntry &entry, const ListingState &state,
                  const RowFields &fields) override
    {
        m_row.clear();
        AppendRowText(m_row, entry, fields, state.ArchiveSize);
        AddNote(m_row);
    }
    void AddNote(const QString &row) override
    {
        AppendUtf8(row);
        m_out += '\n';
        if (m_out.size() > kOutputPiece && m_visible)
            Flush();
    }
    void Totals(const ListingState &state) override
    {
        const TotalsTexts totals = TotalsOf(state);
        m_labels[1] = totals.files;
        m_labels[2] = totals.packed;
        m_labels[3] = totals.unpacked;
    }
    void NotThisFormat(NotFormat format) override
    {
        DropRows();
        Print(NotFormatMessage(format));
    }
    void Damaged(const QString &text, qint64) override { Print(DamageMessage(text)); }

    void Finish()
    {
        if (!m_visible)
            return;
        for (const QString &label : m_labels) {
            AppendUtf8(label);
            m_out += '\n';
        }
        Flush();
    }
    bool Succeeded() const { return m_visible && !m_failed; }
    int MessageCount() const { return m_messages; }

private:
    // Rows are mostly ASCII: those bytes go straight into the buffer, without a UTF-8 copy
    // of each row.
    void AppendUtf8(const QString &text)
    {
        const qsizetype start = m_out.size();
        m_out.resize(start + text.size());
        char *out = m_out.data() + start;
        const QChar *in = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = in[i].unicode();
            if (c >= 0x80) {
                m_out.truncate(start + i);
                m_out += QStringView(text).sliced(i).toUtf8();
                return;
            }
            out[i] = char(c);
        }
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
        std::fprintf(stderr, "%s: %s\n", message.title.trimmed().toLocal8Bit().constData(),
                     message.text.trimmed().toLocal8Bit().constData());
    }

    void Flush()
    {
        if (m_visible && !m_out.isEmpty())
            std::fwrite(m_out.constData(), 1, size_t(m_out.size()), stdout);
        m_out.clear();
    }

    QString m_row; // the row being printed, its buffer kept from row to row
    QByteArray m_out;
    QString m_labels[4];
    bool m_visible = false;
    bool m_failed = false;
    int m_messages = 0;
};
} // namespace

int RunListCommand(const QString &archivePath)
{
    const QFileInfo info(archivePath);
    if (!info.exists()) {
        std::fprintf(stderr, "%s: no such file\n", archivePath.toLocal8Bit().constData());
        return 1;
    }
    ConsolePresenter sink;
    ListArchive({info.fileName(), QDir::cleanPath(info.absolutePath()), true}, sink);
    sink.Finish();
    // A file whose extension has no reader ends silently in the window (the list hides).
    if (!sink.Succeeded() && sink.MessageCount() == 0)
        std::fprintf(stderr, "%s: this kind of file cannot be listed\n",
                     archivePath.toLocal8Bit().constData());
    std::fflush(stdout);
    return sink.Succeeded() ? 0 : 1;
}
