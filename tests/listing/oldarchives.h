#pragma once
// Shared pieces of the LZH, ARC/PAK and ZOO reader tests: listing bytes or fixture files
// through the dispatcher, golden listings, and little-endian byte building.

#include "testsink.h"
#include "tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace oldarchives {

inline QString DataPath(const QString &relative)
{
    return QStringLiteral(ZARVEL_TEST_DATA "/") + relative;
}

inline QByteArray ReadData(const QString &relative)
{
    QFile file(DataPath(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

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

inline void PutLe32(QByteArray &bytes, int offset, quint32 v)
{
    bytes.replace(offset, 4, Le32(v));
}

// A listing and the state it filled.
struct Listed {
    TestSink sink;
    ListingState state;

    // The rows and the totals labels 1 to 3 (label 0 names a temporary path).
    QString RowsAndTotals() const
    {
        QStringList lines = sink.rows;
        for (int i = 1; i < 4; ++i)
            lines.append(sink.labels[i]);
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    QString Messages() const
    {
        QStringList texts;
        for (const ShownMessage &m : sink.messages)
            texts.append(m.text);
        return texts.join(QLatin1Char('\n'));
    }
};

// Writes `bytes` as `fileName` in a temporary folder and lists it through the dispatcher.
inline void ListBytes(const QByteArray &bytes, const QString &fileName, Listed &out)
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath(fileName), bytes);
    ListFile(dir.filePath(fileName), out.sink, out.state);
}

inline QString ReadGolden(const QString &relative)
{
    QFile file(DataPath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(missing golden file %1)").arg(relative);
    return QString::fromUtf8(file.readAll());
}

} // namespace oldarchives

// Compares a listing's rows and totals with a golden file, printing the listing when they
// differ so that a new golden can be checked by eye.
#define COMPARE_OLD_GOLDEN(listed, golden)                                                         \
    do {                                                                                           \
        const QString actual_ = (listed).RowsAndTotals();                                          \
        const QString expected_ = oldarchives::ReadGolden(golden);                                 \
        if (actual_ != expected_)                                                                  \
            qWarning().noquote() << "listing was:\n" << actual_;                                   \
        QCOMPARE(actual_, expected_);                                                              \
    } while (0)
