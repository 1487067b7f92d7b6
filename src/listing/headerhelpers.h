#pragma once
// Text and number helpers shared by the format readers: the size column, DOS and UNIX
// dates and times, octal and big-endian numbers, and the shaping of stored entry names
// into the name and directory columns of a row.

#include "listing/entries.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// Sizes right-aligned in 10 characters with thousands separators; longer ones get a
// blank in front.
QString SizeText(quint64 n);
// The same text appended to `text`, without a text of its own.
void AppendSizeText(QString &text, quint64 n);

// n with thousands separators ("#,##0").
QString GroupedNumber(quint64 n);

// The digits of n with a comma between groups of three, written backwards from `end` (room
// for 26 characters); returns where they start. For the size texts of every output.
template <typename Char>
Char *PutGroupedDigits(Char *end, quint64 n)
{
    int group = 0;
    do {
        if (group == 3) {
            *--end = Char(',');
            group = 0;
        }
        *--end = Char('0' + n % 10);
        n /= 10;
        ++group;
    } while (n > 0);
    return end;
}

// The blanks before a size text of `length` characters in the size column: right-aligned in
// 10 characters; one that fills them or is longer gets one blank, so that two sizes side by
// side ("99,000,001" twice) never read as one number.
constexpr int SizeColumnBlanks(qsizetype length)
{
    return length < 10 ? int(10 - length) : 1;
}

// month-day-year of a DOS date word; the year shows as two digits (2000 as 00).
QString DosDateText(quint16 date);
// hours:minutes:seconds of a DOS time word.
QString DosTimeText(quint16 time);

// The same columns for a UNIX time (seconds since 1970, shown in local time).
QString UnixDateText(qint64 seconds);
QString UnixTimeText(qint64 seconds);

// Octal digits, skipping blanks and NULs; other characters count as their decimal
// digit value (0 when not a digit).
quint64 OctalValue(const QByteArray &digits);

// Four bytes, most significant first.
quint32 BigEndian32(const char *bytes);

QString DecodeName(QByteArrayView bytes, NameCoding coding = NameCoding::Cp437);

// What bytes are as UTF-8: plain ASCII, well-formed UTF-8 with characters beyond ASCII, or
// not UTF-8 at all. Overlong forms, surrogates (U+D800 to U+DFFF) and codes past U+10FFFF
// are not UTF-8. The one check of every reader.
enum class Utf8Form { Ascii, Utf8, NotUtf8 };
Utf8Form Utf8FormOf(QByteArrayView bytes);
// The coding of a name written on a UNIX host, which stores the bytes of its own (UTF-8)
// file names: UTF-8 when the bytes are UTF-8 beyond ASCII, else code page 437.
NameCoding UnixHostCoding(QByteArrayView bytes);

// Shapes a name for the name column: characters outside the DOS set become "_", a name
// without a dot is cut to 8 characters, one with two dots is cut before the second.
QString DosName(const QString &name);

// The bytes of a stored name that make the name: up to a NUL; ARJ headers whose 16 bytes
// of extra data start with a 0 byte put them before the name, and those are passed over.
QByteArrayView NameBytes(QByteArrayView stored);

// The shaped file name of a stored name (its last part, through DosName).
QString ShapedNameOf(QByteArrayView stored, NameCoding coding);

// Splits a stored entry name into its directory part (backslash-separated, no leading
// drive or backslash; a single blank when there is none) and the shaped file name.
void SplitEntryPath(const QByteArray &stored, QString &dir, QString &name,
                    NameCoding coding = NameCoding::Cp437);

// The name a compressed file is listed under, and restored to, when its header names none:
// the archive's file name without its last extension (README.TXT.GZ gives README.TXT), as
// gzip and uncompress restore it. Only the file name counts: a dot in a folder of the path
// must not cut it.
QString NameFromArchivePath(const QString &path);
