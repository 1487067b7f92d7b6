// The dispatcher: which reader a file name chooses, what happens to the list and the
// labels around a reader, the failure box, and `zarvel32 --list`.

#include "listingfixtures.h"
#include "listing/deferredsink.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
// An ARJ archive of the sample files, made once for the whole test.
class SampleArchives {
public:
    SampleArchives()
    {
        MakeSampleTree(dir.filePath(QStringLiteral("src")));
        ok = RunTool(QStringLiteral("arj"),
                     QStringList{QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"),
                                 dir.filePath(QStringLiteral("sample.arj"))}
                         + SampleFiles(),
                     dir.filePath(QStringLiteral("src")))
                 == 0
             && RunTool(QStringLiteral("zip"),
                        QStringList{QStringLiteral("-q"), QStringLiteral("-X"), dir.filePath(QStringLiteral("sample.zip"))}
                            + SampleFiles(),
                        dir.filePath(QStringLiteral("src")))
                    == 0;
    }
    // A copy of the sample archive of `kind` ("arj" or "zip") under `name`, in its own folder.
    QString CopyAs(const QString &kind, const QString &name)
    {
        const QString folder = dir.filePath(QStringLiteral("copy%1").arg(++copies));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        QFile::copy(dir.filePath(QStringLiteral("sample.") + kind), path);
        return path;
    }

    QTemporaryDir dir;
    bool ok = false;
    int copies = 0;
};

const QString kArjFirstRow = QStringLiteral("a.txt\t\t         6         6 05-04-96\t10:20:30  None\t ");

QString ZarvelBinary()
{
    return QStringLiteral(ZARVEL_BIN_DIR "/zarvel32");
}
} // namespace

class TestListArchive : public QObject {
    Q_OBJECT

    SampleArchives *samples = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("arj");
        REQUIRE_TOOL("zip");
        samples = new SampleArchives;
        QVERIFY(samples->ok);
    }
    void cleanupTestCase() { delete samples; }

    // Volumes, self-extractors and plain archives reach the ARJ reader by their names.
    void arjNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "MYARC.ARJ";
        QTest::newRow("volume a01") << "MYARC.A01";
        QTest::newRow("volume a99") << "myarc.a99";
        QTest::newRow("volume 101") << "DATA.101";
        QTest::newRow("self-extractor") << "SETUP.EXE";
        QTest::newRow("self-extractor volume") << "SETUP.E01";
        QTest::newRow("dots before the extension") << "back.up.2001.arj";
        QTest::newRow("blank in the name") << "my archive.arj";
    }
    void arjNames()
    {
        QFETCH(QString, name);
        const QString path = samples->CopyAs(QStringLiteral("arj"), name);
        TestSink sink;
        Listing state;
        ListFile(path, sink, state);
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.messages.value(0).text));
        QCOMPARE(state.Entries.value(0).Kind, qint16(KindArj));
        QCOMPARE(sink.rows.value(0), kArjFirstRow);
        QCOMPARE(sink.labels[0], QStringLiteral("Archive Name:  ") + path);
        QCOMPARE(sink.labels[1], QStringLiteral("# of Files: 4"));
        QCOMPARE(state.ListedName, name.toLower());
        QCOMPARE(state.ListedPath, path);
        QVERIFY(!sink.busy);
    }

    // A listing kept by a DeferredSink (read on a worker thread) and told afterwards shows
    // what a listing told as it is read shows, however it ends.
    void deferredListingTellsTheSame_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keptBytes"); // -1: the whole archive
        QTest::newRow("arj") << "arj" << "deferred.arj" << -1;
        QTest::newRow("zip") << "zip" << "deferred.zip" << -1;
        QTest::newRow("arj cut short") << "arj" << "cut.arj" << 120;
        QTest::newRow("not a zip") << "arj" << "other.zip" << -1;
    }
    void deferredListingTellsTheSame()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, keptBytes);
        const QString path = samples->CopyAs(kind, name);
        if (keptBytes >= 0)
            QVERIFY(QFile::resize(path, keptBytes));
        TestSink direct;
        Listing directState;
        ListFile(path, direct, directState);

        TestSink told;
        Listing state;
        DeferredSink deferred(told.KeepsEntries());
        ListArchive(ListRequest{QFileInfo(path).fileName(), QFileInfo(path).absolutePath(), true}, deferred, state);
        QVERIFY(told.rows.isEmpty() && told.messages.isEmpty());
        deferred.Replay(told, state);
        QCOMPARE(told.Transcript(), direct.Transcript());
        QCOMPARE(told.messages.size(), direct.messages.size());
        for (int i = 0; i < told.messages.size(); ++i)
            QCOMPARE(told.messages.at(i).text, direct.messages.at(i).text);
        QCOMPARE(told.visible, direct.visible);
        QCOMPARE(told.busy, direct.busy);
        QCOMPARE(told.beeps, direct.beeps);
        QCOMPARE(state.EntryCount, directState.EntryCount);
    }

    // The table keeps its stored names in shared blocks. An entry copied out of it (the
    // jobs copy them) keeps its name after the table is listed anew, and writing to a copy's
    // name leaves the table's own as it was.
    void entriesOutliveTheirTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("other");
        QTest::newRow("zip, then arj") << "zip" << "arj";
        QTest::newRow("arj, then zip") << "arj" << "zip";
    }
    void entriesOutliveTheirTable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, other);
        TestSink sink;
        Listing state;
        ListFile(samples->CopyAs(kind, QStringLiteral("first.") + kind), sink, state);
        QCOMPARE(state.RowCount(), SampleFiles().size());
        QVector<ArchiveEntry> copies;
        for (int k = 1; k < state.Entries.size(); ++k)
            copies.append(state.Entries.at(k));

        ArchiveEntry changed = state.Entries.at(1);
        changed.StoredName[0] = '#';
        QCOMPARE(state.Entries.at(1).StoredName, SampleFiles().at(0).toUtf8());
        QCOMPARE(changed.StoredName.mid(1), SampleFiles().at(0).toUtf8().mid(1));

        // Another listing into the same state, and one more, whose names take the memory
        // the first one gave back.
        ListFile(samples->CopyAs(other, QStringLiteral("second.") + other), sink, state);
        ListFile(samples->CopyAs(kind, QStringLiteral("third.") + kind), sink, state);
        state.Entries.clear();
        QStringList names;
        for (const ArchiveEntry &entry : copies) {
            QVERIFY(entry.StoredName.constData()[entry.StoredName.size()] == '\0');
            names << entry.FullName();
        }
        QCOMPARE(names, SampleFiles());
    }

    // A stop asked for ends the reading at its next entry or piece, told as Stopped only.
    void stopEndsTheReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("arj") << "arj";
        QTest::newRow("zip") << "zip";
        QTest::newRow("tar.gz") << "tar.gz";
    }
    void stopEndsTheReading()
    {
        QFETCH(QString, kind);
        QString path;
        if (kind == QLatin1String("tar.gz")) {
            path = samples->dir.filePath(QStringLiteral("sample.tar.gz"));
            QCOMPARE(RunTool(QStringLiteral("tar"), QStringList{QStringLiteral("czf"), path} + SampleFiles(),
                             samples->dir.filePath(QStringLiteral("src"))),
                     0);
        } else {
            path = samples->CopyAs(kind, QStringLiteral("stopped.") + kind);
        }
        class StopSink : public TestSink {
        public:
            void Stopped() override { ++stops; }
            void Finished() override { ++finishes; }
            int stops = 0;
            int finishes = 0;
        } sink;
        ListingControl control;
        control.stop = true;
        Listing state;
        ListArchive(ListRequest{QFileInfo(path).fileName(), QFileInfo(path).absolutePath(), true, &control}, sink, state);
        QVERIFY(control.stopped);
        QCOMPARE(sink.stops, 1);
        QCOMPARE(sink.finishes, 0);
        QVERIFY(sink.messages.isEmpty());
        QVERIFY(state.EntryCount <= 1);
    }

    // A file cut short by another program while it is read (here: after its first entry,
    // under the reader's mapping) is told as changed, in the window's listing as on the
    // command line; the program goes on.
    void fileCutWhileRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tar") << "tar";
        QTest::newRow("zip") << "zip";
        QTest::newRow("arj") << "arj";
    }
    void fileCutWhileRead()
    {
        QFETCH(QString, kind);
        QString path;
        if (kind == QLatin1String("tar")) {
            path = samples->dir.filePath(QStringLiteral("cut.tar"));
            QCOMPARE(RunTool(QStringLiteral("tar"), QStringList{QStringLiteral("cf"), path} + SampleFiles(),
                             samples->dir.filePath(QStringLiteral("src"))),
                     0);
        } else {
            path = samples->CopyAs(kind, QStringLiteral("cut.") + kind);
        }
        class CuttingSink : public TestSink {
        public:
            QString path;
            void AddEntry(const ArchiveEntry &entry, const Listing &state, const RowFields &fields) override
            {
                if (!cut)
                    cut = ::truncate(QFile::encodeName(path).constData(), 0) == 0;
                TestSink::AddEntry(entry, state, fields);
            }
            bool cut = false;
        } sink;
        sink.path = path;
        Listing state;
        ListFile(path, sink, state);
        QVERIFY(sink.cut);
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY2(sink.messages.first().text.contains(QStringLiteral("changed while it was read")),
                 qPrintable(sink.messages.first().text));
        // The next file is read as always.
        TestSink next;
        Listing nextState;
        ListFile(samples->CopyAs(QStringLiteral("zip"), QStringLiteral("after.zip")), next, nextState);
        QVERIFY(next.messages.isEmpty());
        QCOMPARE(next.labels[1], QStringLiteral("# of Files: 4"));
    }

    // The volume rule leaves ARC archives to their own reader, and the extension is taken
    // after the last dot.
    void otherReaders()
    {
        // An ARJ archive named .ARC does not reach the ARJ reader.
        TestSink arc;
        Listing arcState;
        ListFile(samples->CopyAs(QStringLiteral("arj"), QStringLiteral("DATA.ARC")), arc, arcState);
        QVERIFY(!arc.rows.contains(kArjFirstRow));
        QVERIFY(arcState.Entries.isEmpty() || arcState.Entries.at(0).Kind != KindArj);

        TestSink zip;
        Listing zipState;
        ListFile(samples->CopyAs(QStringLiteral("zip"), QStringLiteral("my.arj.files.zip")), zip, zipState);
        QVERIFY(zip.messages.isEmpty());
        QVERIFY(zipState.ZipListed);
        QCOMPARE(zip.labels[1], QStringLiteral("# of Files: 4"));
    }

    // A file without a reader hides a shown listing.
    void unknownExtensionHides()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("README.TXT")), "text\n");
        TestSink sink;
        sink.visible = true;
        sink.rows = QStringList{QStringLiteral("row")};
        Listing state;
        state.ZipListed = true;
        ListFile(dir.filePath(QStringLiteral("README.TXT")), sink, state);
        QVERIFY(!sink.visible);
        QCOMPARE(sink.hideCount, 1);
        QVERIFY(sink.rows.isEmpty());
        QVERIFY(!state.ZipListed);
        QVERIFY(sink.messages.isEmpty());
        QVERIFY(!sink.busy);
    }

    // "*.*" lists nothing and leaves everything as it was.
    void allFilesSpec()
    {
        TestSink sink;
        sink.visible = true;
        sink.rows = QStringList{QStringLiteral("row")};
        sink.labels[0] = QStringLiteral("Archive Name:  before");
        sink.spec = QStringLiteral("*.*  ");
        sink.dir = samples->dir.path();
        Listing state;
        state.ListedName = QStringLiteral("before.arj");
        ListArchive(sink, state);
        QCOMPARE(sink.spec, QStringLiteral("*.*"));
        QVERIFY(sink.visible);
        QCOMPARE(sink.rows, QStringList{QStringLiteral("row")});
        QCOMPARE(sink.labels[0], QStringLiteral("Archive Name:  before"));
        QCOMPARE(state.ListedName, QStringLiteral("before.arj"));
        QCOMPARE(sink.hideCount + sink.showCount, 0);
    }

    // PackIt files have no reader: the list keeps what it showed, the name label moves on.
    void packItKeepsList()
    {
        TestSink sink;
        Listing state;
        ListFile(samples->CopyAs(QStringLiteral("arj"), QStringLiteral("first.arj")), sink, state);
        const QStringList rows = sink.rows;
        QCOMPARE(rows.size(), 4);
        const QString game = samples->CopyAs(QStringLiteral("arj"), QStringLiteral("GAME.PIT"));
        ListFile(game, sink, state);
        QCOMPARE(sink.rows, rows);
        QVERIFY(sink.visible);
        QCOMPARE(sink.labels[0], QStringLiteral("Archive Name:  ") + game);
        QCOMPARE(sink.hideCount, 0);
        QVERIFY(!sink.busy);
    }

    // With another operation selected, a click only hides a shown listing.
    void otherOperationHides()
    {
        TestSink sink;
        Listing state;
        const QString path = samples->CopyAs(QStringLiteral("arj"), QStringLiteral("some.arj"));
        ListFile(path, sink, state);
        QVERIFY(sink.visible);
        sink.listMode = false;
        const QString labelBefore = sink.labels[0];
        ListFile(samples->CopyAs(QStringLiteral("arj"), QStringLiteral("OTHER.ARJ")), sink, state);
        QVERIFY(!sink.visible);
        QCOMPARE(sink.hideCount, 1);
        QCOMPARE(sink.labels[0], labelBefore);
        QCOMPARE(state.ListedName, QStringLiteral("other.arj"));
        QVERIFY(!sink.busy);
        // Nothing is shown again while the list is hidden.
        ListFile(path, sink, state);
        QCOMPARE(sink.hideCount, 1);
        QCOMPARE(sink.showCount, 1);
    }

    // Trailing blanks leave the typed file name; ZipListed belongs to the last listing only.
    void specAndZipListed()
    {
        const QString zip = samples->CopyAs(QStringLiteral("zip"), QStringLiteral("a.zip"));
        TestSink sink;
        Listing state;
        sink.spec = QStringLiteral("a.zip   ");
        sink.dir = QFileInfo(zip).absolutePath();
        ListArchive(sink, state);
        QCOMPARE(sink.spec, QStringLiteral("a.zip"));
        QVERIFY(state.ZipListed);
        ListFile(samples->CopyAs(QStringLiteral("arj"), QStringLiteral("b.arj")), sink, state);
        QVERIFY(!state.ZipListed);
        QCOMPARE(sink.showCount, 1); // the list stayed visible between the two
    }

    // Read errors end in the failure box; rows read so far stay.
    void failureBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::newRow("missing file") << "gone.zip" << QByteArray() << 0;
        QTest::newRow("folder named like an archive") << "folder.arj" << QByteArray() << 0;
        QTest::newRow("ARJ cut short") << "cut.arj" << QByteArray("cut") << 1;
    }
    void failureBox()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (name.startsWith(QLatin1String("folder"))) {
            QDir().mkpath(path);
        } else if (!bytes.isEmpty()) {
            QFile::copy(samples->dir.filePath(QStringLiteral("sample.arj")), path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(120)); // inside the second file header
        }
        TestSink sink;
        Listing state;
        ListFile(path, sink, state);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages.at(0).title, QStringLiteral("Zarvel Viewer"));
        QCOMPARE(sink.messages.at(0).style, 48);
        QVERIFY(!sink.messages.at(0).text.isEmpty());
        QCOMPARE(sink.beeps, 1);
        QCOMPARE(sink.rows.size(), rows);
        QVERIFY(!sink.busy);
        QVERIFY(!state.ZipListed); // a ZIP that could not be opened is no ZIP listing
    }

    // `zarvel32 --list` prints the rows and the four labels, reports on standard error, and
    // exits 0 only when a listing was shown.
    void listCommand_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("ARJ") << "arj" << "LIST.ARJ" << 0 << 4 + 4 << QString();
        QTest::newRow("ZIP") << "zip" << "list.zip" << 0 << 4 + 4 << QString();
        QTest::newRow("not a ZIP") << "" << "text.zip" << 1 << 0 << QStringLiteral("ZIP signature not found");
        QTest::newRow("no reader") << "" << "text.txt" << 1 << 0 << QStringLiteral("cannot be listed");
        QTest::newRow("missing") << "" << "missing.arj" << 1 << 0 << QStringLiteral("missing.arj");
    }
    void listCommand()
    {
        if (!QFile::exists(ZarvelBinary()))
            QSKIP("zarvel32 is not built in this build folder");
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        QFETCH(int, lines);
        QFETCH(QString, stderrHas);
        QString path;
        if (!kind.isEmpty()) {
            path = samples->CopyAs(kind, name);
        } else {
            path = samples->dir.filePath(name);
            if (!name.startsWith(QLatin1String("missing")))
                WriteFile(path, "plain text, no archive\n");
        }
        QProcess process;
        process.start(ZarvelBinary(), {QStringLiteral("--list"), path});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), exitCode);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(out.count(QLatin1Char('\n')), lines);
        if (lines > 0) {
            const QStringList outLines = out.split(QLatin1Char('\n'));
            QVERIFY(outLines.at(0).startsWith(QStringLiteral("a.txt\t\t")));
            QCOMPARE(outLines.at(4), QStringLiteral("Archive Name:  ") + path);
            QCOMPARE(outLines.at(5), QStringLiteral("# of Files: 4"));
            QVERIFY(err.isEmpty());
        }
        if (!stderrHas.isEmpty())
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
    }

    // --list without a path, or with an empty one, is a usage error, not a window.
    void listCommandUsage()
    {
        if (!QFile::exists(ZarvelBinary()))
            QSKIP("zarvel32 is not built in this build folder");
        for (const QStringList &arguments : {QStringList{QStringLiteral("--list")},
                                             QStringList{QStringLiteral("--list"), QStringLiteral("a.zip"), QString()}}) {
            QProcess process;
            process.start(ZarvelBinary(), arguments);
            QVERIFY(process.waitForFinished(10000));
            QCOMPARE(process.exitCode(), 2);
            QVERIFY(process.readAllStandardError().contains("usage:"));
        }
    }
};

QTEST_GUILESS_MAIN(TestListArchive)
#include "tst_listarchive.moc"
