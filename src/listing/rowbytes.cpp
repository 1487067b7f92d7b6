#include "listing/rowbytes.h"
#include "listing/headerhelpers.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
// The most bytes a row takes besides its texts (sizes, date, time, tabs and blanks).
constexpr qsizetype kRowFrame = 128;

// Writes into room reserved beforehand: a row costs no growth of the buffer.
class Writer {
public:
    Writer(QByteArray &out, qsizetype most) : m_out(out), m_start(out.size())
    {
        if (out.capacity() - m_start < most)
            out.reserve(qMax(m_start + most, out.capacity() * 2));
        out.resize(m_start + most);
        m_at = out.data() + m_start;
    }
    ~Writer() { m_out.resize(m_at - m_out.data()); }

    void Put(char c) { *m_at++ = c; }
    void Put(const char *text, qsizetype length)
    {
        std::memcpy(m_at, text, size_t(length));
        m_at += length;
    }
    void Put(QStringView text)
    {
        const char16_t *in = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = in[i];
            if (c < 0x80) {
                *m_at++ = char(c);
            } else {
                const QByteArray bytes = text.sliced(i).toUtf8();
                Put(bytes.constData(), bytes.size());
                return;
            }
        }
    }
    void Tabs(int count)
    {
        while (count-- > 0)
            *m_at++ = '\t';
    }
    void TwoDigits(int n)
    {
        if (n >= 100 || n < 0) {
            char digits[12];
            Put(digits, std::snprintf(digits, sizeof digits, "%d", n));
            return;
        }
        *m_at++ = char('0' + n / 10);
        *m_at++ = char('0' + n % 10);
    }
    void Triple(int a, int b, int c, char separator)
    {
        TwoDigits(a);
        Put(separator);
        TwoDigits(b);
        Put(separator);
        TwoDigits(c);
    }
    // The size grouped by commas, in the size column (headerhelpers.h).
    void Size(quint64 n)
    {
        char digits[32];
        char *const end = digits + sizeof digits;
        const char *start = PutGroupedDigits(end, n);
        const qsizetype length = end - start;
        for (int blanks = SizeColumnBlanks(length); blanks > 0; --blanks)
            Put(' ');
        Put(start, length);
    }
    void Date(const ArchiveEntry &e)
    {
        if (e.StampKind == StampForm::Dos) {
            const quint16 date = quint16(quint64(e.Stamp) >> 16);
            Triple((date >> 5) & 15, date & 31, (((date >> 9) & 127) + 80) % 100, '-');
        } else if (e.StampKind == StampForm::Unix) {
            std::tm t{};
            if (LocalTime(e.Stamp, t))
                Triple(t.tm_mon + 1, t.tm_mday, t.tm_year % 100, '-');
            else
                Put("00-00-00", 8);
        }
    }
    void Time(const ArchiveEntry &e)
    {
        if (e.StampKind == StampForm::Dos) {
            const quint16 time = quint16(e.Stamp & 0xFFFF);
            Triple((time >> 11) & 31, (time >> 5) & 63, (time & 31) * 2, ':');
        } else if (e.StampKind == StampForm::Unix) {
            std::tm t{};
            if (LocalTime(e.Stamp, t))
                Triple(t.tm_hour, t.tm_min, t.tm_sec, ':');
            else
                Put("00:00:00", 8);
        }
    }

private:
    static bool LocalTime(qint64 seconds, std::tm &out)
    {
        const std::time_t t = std::time_t(seconds);
        return localtime_r(&t, &out) != nullptr;
    }

    QByteArray &m_out;
    qsizetype m_start;
    char *m_at = nullptr;
};

// The name column (NameText, then AppendNameColumn): `name` is the shaped name, without the
// tab some layouts keep after short names.
void PutNameColumn(Writer &w, RowLayout layout, const QString &name)
{
    const bool shortName = name.size() < 8;
    switch (layout) {
    case RowLayout::Arj: {
        // The kept tab counts: names of 15 characters and more are cut to 14 and "..".
        const qsizetype length = name.size() + (shortName ? 1 : 0);
        if (length < 15) {
            w.Put(name);
            w.Tabs(shortName ? 2 : 1);
        } else {
            w.Put(QStringView(name).left(14));
            w.Put("..", 2);
        }
        return;
    }
    case RowLayout::Zip:
        w.Put(name);
        w.Tabs(shortName ? 2 : name.size() < 15 ? 1 : 0);
        return;
    default: // Standard and Tar
        w.Put(name);
        w.Tabs(shortName ? 2 : 1);
        return;
    }
}
} // namespace

void AppendUtf8(QByteArray &out, QStringView text)
{
    Writer w(out, text.size() * 3);
    w.Put(text);
}

void AppendRowUtf8(QByteArray &out, const ArchiveEntry &e, const RowFields &fields, quint64 archiveSize)
{
    switch (e.Layout) {
    case RowLayout::Arj:
    case RowLayout::Zip:
    case RowLayout::Standard:
    case RowLayout::Tar:
        break;
    default: {
        // The layouts of single files and forks: rare rows, made as text.
        QString row;
        AppendRowText(row, e, fields, archiveSize);
        AppendUtf8(out, row);
        return;
    }
    }
    Writer w(out, (fields.name.size() + e.MethodText().size() + fields.folder.size()) * 3 + kRowFrame);
    PutNameColumn(w, e.Layout, fields.name);
    if (e.Layout == RowLayout::Tar) {
        // TAR members are stored: the size twice, then whether the header's checksum holds.
        w.Size(e.PackedSize);
        w.Size(e.PackedSize);
        w.Put("   ", 3);
        w.Put(e.MethodText());
        w.Put(' ');
        w.Put(fields.folder);
        return;
    }
    w.Size(e.PackedSize);
    w.Size(e.UnpackedSize);
    w.Put(' ');
    w.Date(e);
    w.Put('\t');
    w.Time(e);
    w.Put("  ", 2);
    w.Put(e.MethodText());
    w.Put('\t');
    w.Put(fields.folder);
}
