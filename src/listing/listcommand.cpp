#include "listing/listcommand.h"
#include "listing/listarchive.h"
#include "listing/rows.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
// Collects the output in one buffer and writes it in large pieces.
class ConsoleSink : public ListingSink {
public:
    ConsoleSink(QString spec, QString dir) : m_spec(std::move(spec)), m_dir(std::move(dir))
    {
        m_out.reserve(1 << 20);
    }
    ~ConsoleSink() override { Flush(); }

    QString SourceSpec() const override { return m_spec; }
    void SetSourceSpec(const QString &text) override { m_spec = text; }
    QString SourceDirPath() const override { return m_dir; }
    bool ListModeSelected() const override { return true; }

    bool ListVisible() const override { return m_visible; }
    // Each row is printed as it is read; the table is not kept.
    bool KeepsEntries() const override { return false; }
    void AddEntry(const ArchiveEntry &entry, const ListingState &state,
                  const RowFields &fields) override
    {
        m_row.clear();
        AppendRowText(m_row, entry, fields, state.ArchiveSize);
        AddRow(m_row);
    }
    void ClearList() override { m_out.clear(); }
    void AddRow(const QString &row) override
    {
        AppendUtf8(row);
        m_out += '\n';
        if (m_out.size() > (1 << 20) && m_visible)
            Flush();
    }
    void ShowListing() override { m_visible = true; }
    void HideListing() override
    {
        m_visible = false;
        m_out.clear();
    }
    void SetTotalsLabel(int index, const QString &text) override
    {
        if (index >= 0 && index < 4)
            m_labels[index] = text;
    }
    void SetCrVisible(bool) override {}
    void SetBusyPointer(bool) override {}
    void Beep() override {}
    int ShowMessage(const QString &text, int, const QString &title) override
    {
        m_failed = m_failed || title == ViewerTitle;
        ++m_messages;
        std::fprintf(stderr, "%s: %s\n", title.trimmed().toLocal8Bit().constData(),
                     text.trimmed().toLocal8Bit().constData());
        return 1;
    }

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

    void Flush()
    {
        if (m_visible && !m_out.isEmpty())
            std::fwrite(m_out.constData(), 1, size_t(m_out.size()), stdout);
        m_out.clear();
    }

    QString m_spec;
    QString m_dir;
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
    ConsoleSink sink(info.fileName(), QDir::cleanPath(info.absolutePath()));
    ListArchive(sink);
    sink.Finish();
    // A file whose extension has no reader ends silently in the window (the list hides).
    if (!sink.Succeeded() && sink.MessageCount() == 0)
        std::fprintf(stderr, "%s: this kind of file cannot be listed\n",
                     archivePath.toLocal8Bit().constData());
    std::fflush(stdout);
    return sink.Succeeded() ? 0 : 1;
}
