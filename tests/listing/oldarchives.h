#pragma once
// Shared pieces of the LZH, ARC/PAK and ZOO reader tests: listing bytes or fixture files
// through the dispatcher and checking what a damaged file leaves.

#include "listingfixtures.h"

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

inline void PutLe32(QByteArray &bytes, int offset, quint32 v)
{
    bytes.replace(offset, 4, Le32(v));
}

// A listing and the state it filled.
struct Listed {
    TestSink sink;
    Listing state;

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

// What every damaged-file case checks: the rows read before the damage stay, the totals
// count them, and one message says what is wrong (none when `message` is empty).
inline void CheckDamaged(const Listed &listed, int rows, const QString &message)
{
    QCOMPARE(listed.sink.rows.size(), rows);
    QCOMPARE(listed.state.EntryCount, rows);
    QCOMPARE(listed.sink.labels[1], FileCountLabel(quint64(rows)));
    if (message.isEmpty()) {
        QVERIFY2(listed.sink.messages.isEmpty(), qPrintable(listed.Messages()));
    } else {
        QCOMPARE(listed.sink.messages.size(), 1);
        QVERIFY2(listed.Messages().contains(message), qPrintable(listed.Messages()));
    }
}

} // namespace oldarchives
