#pragma once
// Shared pieces of the reader tests: little-endian byte building, CRC-32, golden listings.

#include "testsink.h"
#include "tools.h"

#include <QFile>
#include <QtTest>

inline QByteArray Le16(quint32 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

inline QByteArray Le32(quint32 v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

inline QByteArray Le64(quint64 v)
{
    return Le32(quint32(v)) + Le32(quint32(v >> 32));
}

inline quint32 Crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// The rows and the totals labels 1 to 3 (label 0 holds the test's own temporary path).
inline QString RowsAndTotals(const TestSink &sink)
{
    QStringList lines = sink.rows;
    for (int i = 1; i < 4; ++i)
        lines.append(sink.labels[i]);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

inline QString ReadGolden(const QString &relativePath)
{
    QFile file(QStringLiteral(ZARVEL_TEST_DATA "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(missing golden file %1)").arg(relativePath);
    return QString::fromUtf8(file.readAll());
}

// Compares a listing with its golden file, showing the whole listing when they differ.
#define COMPARE_GOLDEN(sink, golden)                                                         \
    do {                                                                                     \
        const QString actual_ = RowsAndTotals(sink);                                         \
        const QString expected_ = ReadGolden(golden);                                        \
        if (actual_ != expected_)                                                            \
            qWarning().noquote() << "listing was:\n" << actual_;                            \
        QCOMPARE(actual_, expected_);                                                        \
    } while (0)

// The files that the ARJ and ZIP fixtures hold, with fixed times (tests run with TZ=UTC):
// a short name, a long name with blanks, a long name without a dot, a file two folders down.
inline QStringList SampleFiles()
{
    return {QStringLiteral("a.txt"), QStringLiteral("long name with blanks.text"),
            QStringLiteral("LONGFILENAMEWITHOUTDOT"), QStringLiteral("sub/deep/README")};
}

inline void MakeSampleTree(const QString &folder)
{
    QDir().mkpath(folder + QStringLiteral("/sub/deep"));
    WriteFile(folder + QStringLiteral("/a.txt"), "hello\n");
    WriteFile(folder + QStringLiteral("/long name with blanks.text"),
              QByteArray("hello world ").repeated(50) + '\n');
    QByteArray lines;
    for (int i = 1; i <= 400; ++i)
        lines += QByteArray::number(i) + '\n';
    WriteFile(folder + QStringLiteral("/sub/deep/README"), lines);
    WriteFile(folder + QStringLiteral("/LONGFILENAMEWITHOUTDOT"), QByteArray(100, 'x'));
    const auto touch = [&](const char *when, const QStringList &files) {
        QCOMPARE(RunTool(QStringLiteral("touch"), QStringList{QStringLiteral("-d"), QLatin1String(when)} + files,
                         folder),
                 0);
    };
    touch("1996-05-04 10:20:30", {QStringLiteral("a.txt")});
    touch("2001-02-03 04:05:06", {QStringLiteral("long name with blanks.text")});
    touch("2024-12-31 23:59:58", {QStringLiteral("sub/deep/README"), QStringLiteral("LONGFILENAMEWITHOUTDOT")});
    touch("2010-06-07 08:09:10", {QStringLiteral("sub"), QStringLiteral("sub/deep")});
}
