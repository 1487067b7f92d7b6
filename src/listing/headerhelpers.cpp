/*
 * Turns the raw bytes and numbers of archive headers into the text of listing rows. Names are
 * decoded from code page 437, Mac OS Roman or UTF-8 and cut down to DOS form. Dates and times are
 * written as two-digit triples, and sizes as grouped digits padded to a column. SplitEntryPath and
 * ShapedNameOf both trim a stored name with NameBytes, then split it at its last separator before
 * decoding. UnixHostCoding picks UTF-8 only when Utf8FormOf finds valid multibyte sequences.
 */
#include "listing/headerhelpers.h"
#include "platform/pathutils.h"

#include <QByteArrayView>

#include <cstdio>
#include <ctime>

namespace {
// Code page 437, bytes 128 to 255.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Mac OS Roman, bytes 128 to 255 (0xDB is the euro sign of Mac OS 8.5 and later).
const char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// The characters a DOS file name may hold, as a table over the ASCII codes.
struct DosNameChars {
    // Indexed by ASCII code; only the listed characters are true, set when the constexpr
    // constructor runs.
    bool allowed[128] = {};
    constexpr DosNameChars()
    {
        const char *chars =
            "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&()_|{}[]'`~-.";
        for (; *chars; ++chars)
            allowed[int(*chars)] = true;
    }
};
constexpr DosNameChars kDosNameChars;

bool IsDosNameChar(char16_t c)
{
    // The c < 128 test keeps the index in the table, so every non-ASCII character counts as not
    // allowed and DosName turns it into '_'.
    return c < 128 && kDosNameChars.allowed[c];
}

// Writes n as at least two digits; returns the position behind them.
char16_t *PutTwoDigits(char16_t *out, int n)
{
    // Numbers of 100 or more are written in full, so 125 gives three digits; smaller ones get a
    // leading zero, so 7 gives "07".
    if (n >= 100) {
        char digits[12];
        const int len = std::snprintf(digits, sizeof digits, "%d", n);
        for (int i = 0; i < len; ++i)
            *out++ = char16_t(digits[i]);
        return out;
    }
    *out++ = char16_t('0' + n / 10);
    *out++ = char16_t('0' + n % 10);
    return out;
}

QString Triple(int a, int b, int c, char16_t separator)
{
    // Three fields of at most 11 characters (the longest snprintf text of an int) and two
    // separators fit in 40 units.
    char16_t buffer[40];
    char16_t *out = PutTwoDigits(buffer, a);
    *out++ = separator;
    out = PutTwoDigits(out, b);
    *out++ = separator;
    out = PutTwoDigits(out, c);
    return QString(reinterpret_cast<const QChar *>(buffer), qsizetype(out - buffer));
}

bool LocalTime(qint64 seconds, std::tm &out)
{
    const std::time_t t = std::time_t(seconds);
    // localtime_r converts to the local time zone; on failure the callers print zeros instead of a
    // time.
    return localtime_r(&t, &out) != nullptr;
}
} // namespace

QString GroupedNumber(quint64 n)
{
    char16_t buffer[32];
    char16_t *const end = buffer + 32;
    // PutGroupedDigits fills the buffer backward toward its start and returns where the text
    // begins, so the text runs from start to end.
    const char16_t *start = PutGroupedDigits(end, n);
    return QString(reinterpret_cast<const QChar *>(start), qsizetype(end - start));
}

void AppendSizeText(QString &text, quint64 n)
{
    char16_t buffer[32];
    char16_t *const end = buffer + 32;
    char16_t *start = PutGroupedDigits(end, n);
    // The blanks go in front of the digits in the same buffer, so the whole padded field is
    // appended in one call.
    for (int blanks = SizeColumnBlanks(end - start); blanks > 0; --blanks)
        *--start = u' ';
    text.append(reinterpret_cast<const QChar *>(start), qsizetype(end - start));
}

QString SizeText(quint64 n)
{
    QString text;
    text.reserve(28);
    AppendSizeText(text, n);
    return text;
}

QString DosDateText(quint16 date)
{
    // DOS date bits: day 0-4, month 5-8, years since 1980 in 9-15; a year field of 45 gives 125,
    // printed as 25.
    const int day = date & 31;
    const int month = (date >> 5) & 15;
    const int year = ((date >> 9) & 127) + 80;
    return Triple(month, day, year % 100, u'-');
}

QString DosTimeText(quint16 time)
{
    // Seconds are kept halved in bits 0-4, so 29 prints as 58; minutes are in bits 5-10 and hours
    // in 11-15.
    const int seconds = (time & 31) * 2;
    const int minutes = (time >> 5) & 63;
    const int hours = (time >> 11) & 31;
    return Triple(hours, minutes, seconds, u':');
}

QString UnixDateText(qint64 seconds)
{
    std::tm t{};
    if (!LocalTime(seconds, t))
        return QStringLiteral("00-00-00");
    // tm_mon counts from 0 and tm_year from 1900, so a month is shifted by one and the year keeps
    // its last two digits.
    return Triple(t.tm_mon + 1, t.tm_mday, t.tm_year % 100, u'-');
}

QString UnixTimeText(qint64 seconds)
{
    std::tm t{};
    if (!LocalTime(seconds, t))
        return QStringLiteral("00:00:00");
    return Triple(t.tm_hour, t.tm_min, t.tm_sec, u':');
}

quint64 OctalValue(const QByteArray &digits)
{
    quint64 value = 0;
    for (const char c : digits) {
        // Blanks and NULs pad tar-style number fields and add no digit; for example, "17 " gives
        // 1*8+7 = 15.
        if (c == ' ' || c == 0)
            continue;
        // Any other byte that is not a decimal digit still shifts the value, as a 0 digit.
        const int digit = (c >= '0' && c <= '9') ? c - '0' : 0;
        value = value * 8 + quint64(digit);
    }
    return value;
}

quint32 BigEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

namespace {
QString DecodeView(QByteArrayView bytes, NameCoding coding)
{
    if (coding == NameCoding::Utf8)
        return QString::fromUtf8(bytes);
    // Every coding other than Utf8 and MacRoman uses the CP437 table; bytes below 128 stand for
    // themselves in both.
    const char16_t *high = coding == NameCoding::MacRoman ? kMacRomanHigh : kCp437High;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = uchar(c);
        *out++ = b < 128 ? QChar(b) : QChar(high[b - 128]);
    }
    return text;
}
} // namespace

QString DecodeName(QByteArrayView bytes, NameCoding coding)
{
    return DecodeView(bytes, coding);
}

Utf8Form Utf8FormOf(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    bool highBytes = false;
    while (p < end) {
        const uchar b = *p++;
        if (b < 0x80)
            continue;
        highBytes = true;
        int more;
        quint32 code;
        // Lead bytes C2-DF start two-byte sequences, E0-EF three and F0-F4 four; C0 and C1 could
        // only start overlong forms.
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            code = b & 0x07;
        } else {
            return Utf8Form::NotUtf8; // a stray continuation byte, C0, C1 or F5 and up
        }
        // A sequence that the end of the bytes cuts short makes the whole text not UTF-8.
        if (end - p < more)
            return Utf8Form::NotUtf8;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return Utf8Form::NotUtf8;
            code = (code << 6) | (p[i] & 0x3F);
        }
        p += more;
        // Overlong forms, code points above U+10FFFF and surrogates are rejected; a two-byte form
        // needs no test because C2 already yields at least 0x80.
        if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) || code > 0x10FFFF
            || (code >= 0xD800 && code <= 0xDFFF))
            return Utf8Form::NotUtf8;
    }
    // Pure ASCII reports Ascii, so UnixHostCoding picks Cp437 for it, which decodes ASCII the same
    // way as UTF-8.
    return highBytes ? Utf8Form::Utf8 : Utf8Form::Ascii;
}

NameCoding UnixHostCoding(QByteArrayView bytes)
{
    return Utf8FormOf(bytes) == Utf8Form::Utf8 ? NameCoding::Utf8 : NameCoding::Cp437;
}

QString DosName(const QString &name)
{
    // Most names need no change; they are returned shared, without a copy.
    QString shaped = name;
    // Reading goes through name, and shaped.data() is taken only at the first bad character, so
    // replacing starts from index i.
    const QChar *begin = name.constData();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsDosNameChar(begin[i].unicode())) {
            QChar *out = shaped.data();
            for (qsizetype k = i; k < shaped.size(); ++k) {
                if (!IsDosNameChar(out[k].unicode()))
                    out[k] = QLatin1Char('_');
            }
            break;
        }
    }
    // Without a dot the name is cut to 8 characters ("LONGFILENAME" becomes "LONGFILE"); with one,
    // everything from a second dot on is dropped ("a.tar.gz" becomes "a.tar"), and the part after
    // the first dot is kept at any length.
    const qsizetype firstDot = shaped.indexOf(QLatin1Char('.'));
    if (firstDot < 0) {
        if (shaped.size() > 8)
            shaped.truncate(8);
        return shaped;
    }
    const qsizetype secondDot = shaped.indexOf(QLatin1Char('.'), firstDot + 1);
    if (secondDot >= 0)
        shaped.truncate(secondDot);
    return shaped;
}

namespace {
// The directory text of the previous stored name: the entries of one folder usually follow
// each other, and they then share one text instead of each decoding its own.
struct DirectoryMemo {
    QByteArray bytes;
    NameCoding coding = NameCoding::Cp437;
    QString text;
};

QString DecodeDirectory(QByteArrayView bytes, NameCoding coding)
{
    // thread_local gives each thread its own memo, so workers reading archives at once never share
    // it.
    thread_local DirectoryMemo memo;
    if (coding == memo.coding && bytes == QByteArrayView(memo.bytes))
        return memo.text;
    QString text = DecodeView(bytes, coding);
    // The cached text already holds backslashes, so a hit returns the converted form.
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    memo.bytes = bytes.toByteArray();
    memo.coding = coding;
    memo.text = text;
    return text;
}
} // namespace

QByteArrayView NameBytes(QByteArrayView bytes)
{
    // A name whose first byte is 0 is read from byte 16 on, and is empty when it has 16 bytes or
    // fewer.
    if (!bytes.isEmpty() && bytes.at(0) == 0)
        bytes = bytes.size() > 16 ? bytes.sliced(16) : QByteArrayView();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

namespace {
qsizetype LastSeparator(QByteArrayView bytes)
{
    // Returns -1 when there is no separator, so the callers' lastSep + 1 slices the name from byte
    // 0.
    qsizetype at = bytes.size() - 1;
    while (at >= 0 && bytes.at(at) != '/' && bytes.at(at) != '\\')
        --at;
    return at;
}
} // namespace

QString ShapedNameOf(QByteArrayView stored, NameCoding coding)
{
    const QByteArrayView bytes = NameBytes(stored);
    return DosName(DecodeView(bytes.sliced(LastSeparator(bytes) + 1), coding));
}

void SplitEntryPath(const QByteArray &stored, QString &dir, QString &name, NameCoding coding)
{
    const QByteArrayView bytes = NameBytes(stored);

    // Separators are ASCII in CP437 and UTF-8 alike, so the bytes can be split before decoding.
    const qsizetype lastSep = LastSeparator(bytes);
    // A single blank stands for "no directory" in the row's directory field.
    static const QString kNoDirectory = QStringLiteral(" ");
    if (lastSep < 0) {
        dir = kNoDirectory;
    } else {
        QByteArrayView dirBytes = bytes.first(lastSep + 1);
        while (!dirBytes.isEmpty() && dirBytes.front() == ' ')
            dirBytes = dirBytes.sliced(1);
        dir = DecodeDirectory(dirBytes, coding);
        // A drive prefix is dropped together with its root separator: "C:\DIR\" becomes "\DIR\"
        // here, then "DIR\".
        const qsizetype colon = dir.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            dir = dir.mid(colon + 1);
        if (dir.startsWith(QLatin1Char('\\')))
            dir.remove(0, 1);
    }
    name = DosName(DecodeView(bytes.sliced(lastSep + 1), coding));
}

QString NameFromArchivePath(const QString &path)
{
    const QString fileName = FileNamePart(path);
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    // dot <= 0 keeps names that have no dot or only a leading one whole, so ".profile" stays as it
    // is while "data.gz" gives "data".
    return dot <= 0 ? fileName : fileName.left(dot);
}
