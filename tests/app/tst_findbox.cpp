// "Find in archives": the box searches the source folder and below with the real
// `zarvel32 --find`, shows the hits as they come and what could not be read, stops at
// once, and a chosen hit lists its archive in the window with the entry selected.

#include "appfixture.h"

#include "app/findbox.h"
#include "listing/entries.h"

#include <QDir>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

namespace {
const QString kProgram = QStringLiteral(ZARVEL_BIN_DIR "/zarvel32");

int Run(const QString &program, const QStringList &arguments, const QString &dir)
{
    QProcess tool;
    tool.setWorkingDirectory(dir);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestFindBox : public QObject {
    Q_OBJECT
    AppFixture app;
    QTemporaryDir dir;
    QString collection;

    FindBox *OpenBox(frmZarvel &window)
    {
        window.SourceDir->SetPath(collection);
        window.ShowFindBox();
        FindBox *box = window.Finder;
        if (box)
            box->SetProgram(kProgram);
        return box;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *tool : {"zip", "arj"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("zip or arj is not installed");
        QVERIFY(QFileInfo(kProgram).isExecutable());
        // a.zip holds GAMES/GAME.EXE; sub/b.arj too, and nest.zip holds sub/b.arj stored;
        // cut.zip is a.zip cut short in its central directory: the search names it and still
        // finds the entries whose data lie whole before the cut.
        collection = dir.filePath(QStringLiteral("collection"));
        const QString src = dir.filePath(QStringLiteral("src"));
        Write(src + QStringLiteral("/GAMES/GAME.EXE"), "game\n");
        Write(src + QStringLiteral("/README.TXT"), "read me\n");
        QDir().mkpath(collection + QStringLiteral("/sub"));
        QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-qr"), collection + QStringLiteral("/a.zip"), QStringLiteral(".")}, src), 0);
        QCOMPARE(Run(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                                             collection + QStringLiteral("/sub/b.arj"), QStringLiteral("*")},
                     src),
                 0);
        QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-q0"), QStringLiteral("nest.zip"), QStringLiteral("sub/b.arj")},
                     collection),
                 0);
        QFile whole(collection + QStringLiteral("/a.zip"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        Write(collection + QStringLiteral("/cut.zip"), whole.read(whole.size() - 30));
    }

    void init() { app.Reset(); }

    // Hits as the command finds them, each opening its archive with the entry selected; a
    // hit inside an inner archive selects the inner archive's row in its holder.
    void findAndOpen_data()
    {
        QTest::addColumn<int>("hit");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("selected");
        QTest::newRow("in a zip") << 0 << "a.zip" << "GAMES/GAME.EXE";
        QTest::newRow("in a zip cut short") << 1 << "cut.zip" << "GAMES/GAME.EXE";
        QTest::newRow("in an arj inside a zip") << 2 << "nest.zip" << "sub/b.arj";
        QTest::newRow("in an arj below the folder") << 3 << "sub/b.arj" << "GAMES/GAME.EXE";
    }
    void findAndOpen()
    {
        QFETCH(int, hit);
        QFETCH(QString, archive);
        QFETCH(QString, selected);
        auto window = app.Start();
        FindBox *box = OpenBox(*window);
        QVERIFY(box);
        QCOMPARE(box->Folder(), collection);
        box->Pattern->setText(QStringLiteral("game.exe"));
        box->StartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!box->Searching(), 30000);
        QCOMPARE(box->HitCount(), 4);
        QCOMPARE(box->Hits->topLevelItem(2)->text(0), QStringLiteral("nest.zip//sub/b.arj"));
        // The cut archive is named by what the search said, and the others were searched.
        QVERIFY2(box->Status->text().startsWith(QStringLiteral("4 entries in 4 archives.")), qPrintable(box->Status->text()));
        QVERIFY2(box->Status->toolTip().contains(QStringLiteral("cut.zip")), qPrintable(box->Status->toolTip()));

        Q_EMIT box->Hits->itemActivated(box->Hits->topLevelItem(hit), 0);
        const Listing &state = window->Listed();
        QCOMPARE(state.ListedPath, collection + QLatin1Char('/') + archive);
        const QModelIndex current = window->Lst_Files->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(state.Entries.at(current.row() + 1).FullName(), selected);
        app.Close(window);
    }

    // A pattern the command refuses shows its words; nothing found says so; Stop ends the
    // search's process at once.
    void outcomes()
    {
        auto window = app.Start();
        FindBox *box = OpenBox(*window);
        QVERIFY(box);
        box->Regex->setChecked(true);
        box->Pattern->setText(QStringLiteral("("));
        box->StartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!box->Searching(), 30000);
        QCOMPARE(box->HitCount(), 0);
        QVERIFY2(!box->Status->text().isEmpty() && !box->Status->text().startsWith(QStringLiteral("Nothing")),
                 qPrintable(box->Status->text()));

        box->Regex->setChecked(false);
        box->Pattern->setText(QStringLiteral("no-such-name.*"));
        box->StartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!box->Searching(), 30000);
        QVERIFY2(box->Status->text().startsWith(QStringLiteral("Nothing found.")), qPrintable(box->Status->text()));

        box->Pattern->setText(QStringLiteral("*"));
        box->StartSearch();
        QVERIFY(box->Searching());
        box->StopSearch();
        QVERIFY(!box->Searching());
        QVERIFY2(box->Status->text().endsWith(QStringLiteral("The search was stopped.")), qPrintable(box->Status->text()));
        app.Close(window);
    }

    // The rows show each archive's hits as it is done and stand in the order of the paths:
    // a.7z, searched last (its listing forks, after the others), stays first.
    void rowsInPathOrder()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty())
            QSKIP("7zz is not installed");
        const QString folder = dir.filePath(QStringLiteral("ordered"));
        QDir().mkpath(folder);
        QCOMPARE(Run(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-bd"), folder + QStringLiteral("/a.7z"),
                                             QStringLiteral("GAMES/GAME.EXE")},
                     dir.filePath(QStringLiteral("src"))),
                 0);
        QVERIFY(QFile::copy(collection + QStringLiteral("/a.zip"), folder + QStringLiteral("/b.zip")));
        QVERIFY(QFile::copy(collection + QStringLiteral("/a.zip"), folder + QStringLiteral("/c.zip")));
        auto window = app.Start();
        window->SourceDir->SetPath(folder);
        window->ShowFindBox();
        FindBox *box = window->Finder;
        QVERIFY(box);
        box->SetProgram(kProgram);
        box->Pattern->setText(QStringLiteral("game.exe"));
        box->StartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!box->Searching(), 30000);
        QCOMPARE(box->HitCount(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(box->Hits->topLevelItem(row)->text(0), QStringList({"a.7z", "b.zip", "c.zip"}).at(row));
        QVERIFY2(box->Status->text().startsWith(QStringLiteral("3 entries in 3 archives.")), qPrintable(box->Status->text()));
        app.Close(window);
    }

    // The archive of a hit, with the member to select in it.
    void placeOfHit()
    {
        const QString zip = collection + QStringLiteral("/nest.zip");
        QCOMPARE(PlaceOfHit(zip, QStringLiteral("a/b")).archive, zip);
        QCOMPARE(PlaceOfHit(zip, QStringLiteral("a/b")).member, QStringLiteral("a/b"));
        const FoundPlace inner = PlaceOfHit(zip + QStringLiteral("//sub/b.arj//c.lzh"), QStringLiteral("x"));
        QCOMPARE(inner.archive, zip);
        QCOMPARE(inner.member, QStringLiteral("sub/b.arj"));
    }
};

QTEST_MAIN(TestFindBox)
#include "tst_findbox.moc"
