// "Extract Archive" and "Extract Files" through the real window, offscreen, with scripted
// answers, on LZH, TAR, compressed TAR, StuffIt and ARC archives: the destination holds what
// bsdtar or unar write for the same archive, the chosen rows alone, flattened or with
// their folders, and TAR text with its line ends converted when the window says so.

#include "../app/appfixture.h"
#include "app/listview.h"
#include "extractfixture.h"
#include "resources/strings.h"

#include <QItemSelectionModel>
#include <QRandomGenerator>

namespace {
using Tree = QMap<QString, QByteArray>;

// Every kind of line end: LF, CR LF, a lone CR, two LFs.
const QByteArray kMixedLines("one\ntwo\r\nthree\rfour\n\nfive\n");

QByteArray Noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

Tree Flattened(const Tree &tree)
{
    Tree flat;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        flat.insert(it.key().section(QLatin1Char('/'), -1), it.value());
    return flat;
}
} // namespace

class ExtractWindowTest : public QObject {
    Q_OBJECT
private:
    AppFixture app;
    ExtractFixture fixture;
    QTemporaryDir work;
    QString dir; // the archives

    // What the reference tool writes for `archive`: bsdtar for LZH and TAR, unar for ARC
    // and StuffIt (resource forks beside their files as ".rsrc"), lhasa for the LZH headers
    // bsdtar does not read ("lhasa-" names).
    Tree Reference(const QString &archive)
    {
        const QString out = work.path() + QStringLiteral("/ref-") + archive;
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        if (archive.endsWith(QLatin1String(".sit")) || archive.endsWith(QLatin1String(".arc")))
            RunTool(QStringLiteral("unar"), {QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-k"),
                                             QStringLiteral("visible"), QStringLiteral("-o"), out,
                                             dir + QLatin1Char('/') + archive},
                    out);
        else if (archive.startsWith(QLatin1String("lhasa-")))
            RunTool(QStringLiteral("lhasa"), {QStringLiteral("-xqf"), dir + QLatin1Char('/') + archive}, out);
        else
            RunTool(QStringLiteral("bsdtar"), {QStringLiteral("-x"), QStringLiteral("-f"), dir + QLatin1Char('/') + archive},
                    out);
        return ExtractFixture::Tree(out);
    }

    QString Dest(const QString &name)
    {
        const QString dest = work.path() + QStringLiteral("/out-") + name;
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        return dest;
    }

    std::unique_ptr<frmZarvel> Start()
    {
        app.Reset();
        for (int i = 0; i <= 14; ++i) {
            app.Store(SettingsKeys::OptionStateSection + QLatin1Char('/') + QString::number(i),
                      i == 4 || i == 5 ? QStringLiteral("0") : QStringLiteral("-1"));
            app.Store(SettingsKeys::OptionValueSection + QLatin1Char('/') + QString::number(i),
                      i == 6 ? QStringLiteral("-1") : QStringLiteral("0"));
        }
        app.Store(SettingsKeys::SourceD, dir);
        app.Store(SettingsKeys::ArjDir32, fixture.arjDir.path());
        auto w = app.Start();
        Session().ArjDir = fixture.arjDir.path() + QLatin1Char('/');
        return w;
    }

    static void Click(QAbstractButton *button)
    {
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void SetCheck(CheckBox *box, bool on)
    {
        if ((box->Value() == 1) != on)
            Click(box);
    }

    // Lists `archive` with "List Archive" and Continue.
    static void List(frmZarvel &w, const QString &archive)
    {
        Click(w.bicOption[6]);
        w.SourceSpec->SetText(archive);
        Click(w.Command2);
        QVERIFY(w.Lst_Files->isVisible());
    }

    // Selects the rows of these stored names as the user does: a click on the first, Ctrl
    // and a click on each further one.
    static void SelectRows(frmZarvel &w, const QList<int> &rows)
    {
        QVERIFY(!rows.isEmpty());
        for (int i = 0; i < rows.size(); ++i) {
            const QModelIndex index = w.ListModel->index(rows.at(i), 0);
            w.Lst_Files->scrollTo(index);
            const QPoint at = w.Lst_Files->visualRect(index).center();
            const Qt::KeyboardModifiers modifiers = i == 0 ? Qt::NoModifier : Qt::ControlModifier;
            QTest::mousePress(w.Lst_Files->viewport(), Qt::LeftButton, modifiers, at);
            QTest::mouseRelease(w.Lst_Files->viewport(), Qt::LeftButton, modifiers, at);
        }
        QCOMPARE(w.Lst_Files->selectionModel()->selectedIndexes().size(), rows.size());
    }

    static void ExpectExtracted()
    {
        QVERIFY(!MessageScript::Shown().isEmpty());
        QCOMPARE(MessageScript::Shown().last().text, ResString(144));
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TOOL("lha");
        REQUIRE_TOOL("bsdtar");
        REQUIRE_TOOL("unar");
        REQUIRE_TOOL("arc");
        REQUIRE_TOOL("lhasa");
        dir = work.path() + QStringLiteral("/archives");
        const QString src = work.path() + QStringLiteral("/src");
        WriteFile(src + QStringLiteral("/notes.txt"), kMixedLines);
        WriteFile(src + QStringLiteral("/sub/deep.txt"), "deep text\n");
        WriteFile(src + QStringLiteral("/sub/noise.bin"), Noise(70000, 5));
        WriteFile(src + QStringLiteral("/other/name with blanks.txt"), "blanks\n");
        const QStringList members{QStringLiteral("notes.txt"), QStringLiteral("sub"), QStringLiteral("other")};
        QDir().mkpath(dir);
        QCOMPARE(RunTool(QStringLiteral("lha"), QStringList{QStringLiteral("aq"), dir + QStringLiteral("/kinds.lzh")} + members,
                         src),
                 0);
        QCOMPARE(RunTool(QStringLiteral("tar"), QStringList{QStringLiteral("-cf"), dir + QStringLiteral("/kinds.tar")} + members,
                         src),
                 0);
        QCOMPARE(RunTool(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), dir + QStringLiteral("/kinds.tgz")} + members,
                         src),
                 0);
        QVERIFY(QFile::copy(QStringLiteral(ZARVEL_TEST_DATA "/stuffit/nested.sit"), dir + QStringLiteral("/nested.sit")));
        // Headers from the Amiga and the X68000 that libarchive does not take.
        QVERIFY(QFile::copy(QStringLiteral(ZARVEL_TEST_DATA "/lzh/amiga-level1.lzh"), dir + QStringLiteral("/lhasa-amiga.lzh")));
        QVERIFY(QFile::copy(QStringLiteral(ZARVEL_TEST_DATA "/lzh/x68k-folders.lzh"), dir + QStringLiteral("/lhasa-x68k.lzh")));
        // An ARC archive's extension begins with "A", as ARJ volumes' do.
        QCOMPARE(RunTool(QStringLiteral("arc"), {QStringLiteral("a"), dir + QStringLiteral("/kinds.arc"),
                                                 QStringLiteral("notes.txt"), QStringLiteral("sub/noise.bin")},
                         src),
                 0);
    }

    void init() { MessageScript::Clear(); }

    // "Extract Archive" takes the archive from the source folder: a name that is not there,
    // or a folder under that name, is told below "Not a valid path." with the path it was
    // looked for at and the system's reason; nothing is written.
    void extractArchiveNotInTheSourceFolder_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "gone.tgz" << "No such file or directory";
        QTest::newRow("a folder") << "folder.lzh" << "It is no regular file.";
    }
    void extractArchiveNotInTheSourceFolder()
    {
        QFETCH(QString, spec);
        QFETCH(QString, reason);
        QDir().mkpath(dir + QStringLiteral("/folder.lzh"));
        auto w = Start();
        Click(w->bicOption[2]);
        w->SourceSpec->SetText(spec);
        const QString dest = Dest(QStringLiteral("nowhere"));
        w->DestSpec->SetText(dest);
        MessageScript::Clear();
        Click(w->Command2);
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text,
                 ResString(131) + CrLf + QStringLiteral(" The archive is taken from the source folder: ") + dir
                     + QLatin1Char('/') + spec + CrLf + QLatin1Char(' ') + reason + QLatin1Char(' '));
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(w->Command2->isEnabled());
        QDir(dir + QStringLiteral("/folder.lzh")).removeRecursively();
    }

    // "Extract Archive" with "Include Path": every file as the reference tool writes it;
    // without it, every file under its name alone.
    void extractArchive_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<bool>("includePath");
        for (const char *archive :
             {"kinds.lzh", "kinds.tar", "kinds.tgz", "nested.sit", "kinds.arc", "lhasa-amiga.lzh", "lhasa-x68k.lzh"}) {
            QTest::addRow("%s, Include Path", archive) << QString::fromLatin1(archive) << true;
            QTest::addRow("%s, flat", archive) << QString::fromLatin1(archive) << false;
        }
    }
    void extractArchive()
    {
        QFETCH(QString, archive);
        QFETCH(bool, includePath);
        const Tree reference = Reference(archive);
        QVERIFY(!reference.isEmpty());
        auto w = Start();
        Click(w->bicOption[2]);
        w->SourceSpec->SetText(archive);
        const QString dest = Dest(QStringLiteral("whole"));
        w->DestSpec->SetText(dest);
        SetCheck(w->Check2, includePath);
        MessageScript::Clear();
        Click(w->Command2);
        ExpectExtracted();
        QCOMPARE(ExtractFixture::Tree(dest), includePath ? reference : Flattened(reference));
        QCOMPARE(QDir(dest).entryList({QStringLiteral("~zvtem*")}, QDir::AllEntries | QDir::Hidden), QStringList());
        app.Close(w);
    }

    // "Extract Archive" on an ARJ cut in a file's data: the file the cut went through is not
    // placed, and the message names it with the cut as the cause.
    void cutArjPlacesNoCutFile()
    {
        REQUIRE_TOOL("arj");
        const QString src = work.path() + QStringLiteral("/cutsrc");
        WriteFile(src + QStringLiteral("/notes/a.txt"), "alpha\n");
        QByteArray text;
        for (int line = 0; line < 40000; ++line)
            text += "line " + QByteArray::number(line) + ' ' + QByteArray::number(QRandomGenerator::global()->generate()) + '\n';
        WriteFile(src + QStringLiteral("/docs/sub/big.txt"), text);
        const QString archive = dir + QStringLiteral("/cut.arj");
        QFile::remove(archive);
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"), archive,
                                                 QStringLiteral("*")},
                         src),
                 0);
        QVERIFY(QFile::resize(archive, QFileInfo(archive).size() / 2));
        auto w = Start();
        Click(w->bicOption[2]);
        w->SourceSpec->SetText(QStringLiteral("cut.arj"));
        const QString dest = Dest(QStringLiteral("cut"));
        w->DestSpec->SetText(dest);
        SetCheck(w->Check2, true);
        MessageScript::Clear();
        Click(w->Command2);
        QVERIFY(!MessageScript::Shown().isEmpty());
        const QString said = MessageScript::Shown().last().text;
        QVERIFY2(said.contains(QStringLiteral("docs/sub/big.txt")) && said.contains(QStringLiteral("the archive ends before its data")),
                 qPrintable(said));
        QVERIFY(!ExtractFixture::Tree(dest).contains(QStringLiteral("docs/sub/big.txt")));
        app.Close(w);
    }

    // An encrypted ZIP through the window: the password given with "Enter Password" opens it
    // (never on a command line, never asked on a terminal); a wrong one extracts nothing.
    void encryptedZip()
    {
        REQUIRE_TOOL("zip");
        const QString password = QStringLiteral("p w") + QString::number(QRandomGenerator::global()->generate(), 36);
        const QString src = work.path() + QStringLiteral("/secret");
        WriteFile(src + QStringLiteral("/secret.txt"), "secret text\n");
        QFile::remove(dir + QStringLiteral("/secret.zip"));
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), password,
                                                 dir + QStringLiteral("/secret.zip"), QStringLiteral("secret.txt")},
                         src),
                 0);
        for (const bool right : {false, true}) {
            auto w = Start();
            MessageScript::QueueInput(right ? password : QStringLiteral("wrong"));
            Click(w->Command1);
            Click(w->bicOption[2]);
            w->SourceSpec->SetText(QStringLiteral("secret.zip"));
            const QString dest = Dest(right ? QStringLiteral("secret-right") : QStringLiteral("secret-wrong"));
            w->DestSpec->SetText(dest);
            MessageScript::Clear();
            Click(w->Command2);
            if (right) {
                ExpectExtracted();
                QCOMPARE(ExtractFixture::Tree(dest), (Tree{{QStringLiteral("secret.txt"), "secret text\n"}}));
            } else {
                QVERIFY(MessageScript::Shown().last().text != ResString(144));
                QCOMPARE(ExtractFixture::Tree(dest), Tree());
            }
            Session().Password.clear();
            app.Close(w);
        }
    }

    // "Extract Files": the selected rows alone, with their folders or flattened; the
    // line-end choice converts the text members of TAR archives (compressed too), leaves
    // their binary members and LZH files as stored.
    void extractFiles_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("names"); // reference paths of the rows to select
        QTest::addColumn<bool>("includePath");
        QTest::addColumn<bool>("crLf");
        const QStringList two{QStringLiteral("notes.txt"), QStringLiteral("sub/noise.bin")};
        const QStringList deep{QStringLiteral("sub/deep.txt"), QStringLiteral("other/name with blanks.txt")};
        for (const char *archive : {"kinds.lzh", "kinds.tar", "kinds.tgz"}) {
            QTest::addRow("%s, two rows with folders", archive) << QString::fromLatin1(archive) << two << true << false;
            QTest::addRow("%s, two rows flat", archive) << QString::fromLatin1(archive) << deep << false << false;
            QTest::addRow("%s, line-end choice", archive) << QString::fromLatin1(archive) << two << true << true;
        }
        QTest::addRow("nested.sit, a file in a folder and one at the top")
            << QStringLiteral("nested.sit") << QStringList{QStringLiteral("Outer Folder/Notes"), QStringLiteral("Read Me")}
            << true << false;
        QTest::addRow("nested.sit, flat")
            << QStringLiteral("nested.sit") << QStringList{QStringLiteral("Outer Folder/Inner/Picture.pict")} << false
            << false;
    }
    void extractFiles()
    {
        QFETCH(QString, archive);
        QFETCH(QStringList, names);
        QFETCH(bool, includePath);
        QFETCH(bool, crLf);
        const Tree reference = Reference(archive);
        auto w = Start();
        List(*w, archive);
        // The listing's stored names may carry folders with either separator.
        QList<int> rows;
        for (int k = 0; k < w->Listed().RowCount(); ++k) {
            QString stored = QString::fromUtf8(w->Listed().Entries.at(k + 1).StoredName);
            stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (names.contains(stored))
                rows << k;
        }
        SelectRows(*w, rows);
        w->Chk_CR->SetValue(crLf ? 1 : 0);
        Click(w->bicOption[1]);
        const QString dest = Dest(QStringLiteral("files"));
        w->DestSpec->SetText(dest);
        SetCheck(w->Check2, includePath);
        MessageScript::Clear();
        Click(w->Command2);
        ExpectExtracted();
        Tree expected;
        for (auto it = reference.begin(); it != reference.end(); ++it) {
            // A StuffIt file's resource fork comes with its data fork.
            const QString name = it.key().endsWith(QLatin1String(".rsrc")) ? it.key().chopped(5) : it.key();
            if (!names.contains(name))
                continue;
            QByteArray bytes = it.value();
            // The choice is for TAR members; LZH files come out as stored.
            const bool tar = archive.endsWith(QLatin1String(".tar")) || archive.endsWith(QLatin1String(".tgz"));
            if (tar && crLf && it.key() == QLatin1String("notes.txt"))
                bytes = "one\r\ntwo\r\nthree\r\nfour\r\n\r\nfive\r\n";
            // A binary member (a NUL byte in its first 8 KiB) is written as stored.
            if (it.key() == QLatin1String("sub/noise.bin"))
                QVERIFY(bytes.left(8192).contains('\0'));
            expected.insert(includePath ? it.key() : it.key().section(QLatin1Char('/'), -1), bytes);
        }
        QVERIFY(!expected.isEmpty());
        QCOMPARE(ExtractFixture::Tree(dest), expected);
        app.Close(w);
    }
};

QTEST_MAIN(ExtractWindowTest)
#include "tst_extractwindow.moc"
