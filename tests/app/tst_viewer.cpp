// The text viewer and the dialogs: line-end conversions, Copy, Print to a PDF file, Save
// and the close question, layout when small; Exist_Frm and frmMBox; viewing entries of
// every listed kind through the real window.

#include "app/frmzarvel.h"
#include "app/forms/exist_frm.h"
#include "app/forms/frmmbox.h"
#include "app/forms/view_frm.h"
#include "extractfixture.h"
#include "resources/strings.h"
#include "../app/appfixture.h"
#include "app/listview.h"
#include "app/windowjobhost.h"
#include "extract/extractjob.h"
#include "extract/viewfile.h"
#include "jobs/jobrunner.h"
#include <QTimer>
#include <QListWidget>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Every kind of line end: LF, CR LF, a lone CR, two LFs.
const QByteArray kMixedLines("one\ntwo\r\nthree\rfour\n\nfive\n");
} // namespace

class ViewerTest : public QObject {
    Q_OBJECT
private:
    // A temporary folder of this test's own: the view folders counted there are this test's
    // alone, whatever else runs beside it.
    QTemporaryDir ownTemp{QDir::tempPath() + QStringLiteral("/zarvel-view-XXXXXX")};
    bool tempSet = qputenv("TMPDIR", ownTemp.path().toLocal8Bit());
    AppFixture fixture_;
    ExtractFixture fixture;
    QTemporaryDir work;
    QStringList before;

    static QString ViewTextOf(const QByteArray &bytes) { return ViewText(bytes); }

    // docs.arj (readme.txt, long.txt, tool.exe), docs.zip (sub/readme.txt, tool.exe) and
    // notes.tx_ (notes.txt in the expand format, its last letter in the header).
    QString MakeViewFixtures()
    {
        const QString dir = work.path() + QStringLiteral("/view");
        if (QFileInfo::exists(dir + QStringLiteral("/notes.tx_")))
            return dir;
        WriteFile(dir + QStringLiteral("/a/readme.txt"), "read me\r\n");
        WriteFile(dir + QStringLiteral("/a/long.txt"), QByteArray(40000, 'L'));
        WriteFile(dir + QStringLiteral("/a/tool.exe"), "MZ not text");
        RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"),
                                        QStringLiteral("../docs.arj"), QStringLiteral("readme.txt"),
                                        QStringLiteral("long.txt"), QStringLiteral("tool.exe")},
                dir + QStringLiteral("/a"));
        WriteFile(dir + QStringLiteral("/z/sub/readme.txt"), "zip text\n");
        WriteFile(dir + QStringLiteral("/z/tool.exe"), "MZ not text");
        RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("../docs.zip"),
                                        QStringLiteral(".")},
                dir + QStringLiteral("/z"));
        // stars.zip: entries named "*" and "*.*" (which pkunzip reads as every entry when
        // they stand on its command line) beside a.txt.
        RunTool(QStringLiteral("python3"),
                {QStringLiteral("-c"), QStringLiteral("import zipfile,sys\n"
                                                      "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                                      "for n in ['a.txt','*','*.*']:\n"
                                                      "    z.writestr(n,'data of '+n)\n"
                                                      "z.close()\n"),
                 dir + QStringLiteral("/stars.zip")},
                dir);
        WriteFile(dir + QStringLiteral("/e/notes.txt"), "expanded notes\r\n");
        RunTool(QStringLiteral("mscompress"), {QStringLiteral("notes.txt")}, dir + QStringLiteral("/e"));
        // mscompress leaves the name's last letter out of the header (byte 9); put it in.
        QFile packed(dir + QStringLiteral("/e/notes.txt_"));
        if (packed.open(QIODevice::ReadWrite)) {
            packed.seek(9);
            packed.write("t");
            packed.close();
        }
        QFile::rename(dir + QStringLiteral("/e/notes.txt_"), dir + QStringLiteral("/notes.tx_"));
        return dir;
    }

    // big.zip (big.bin, 48 MB stored) and big.arj (big.txt, 64 MB stored): long enough jobs
    // to press buttons during.
    static void MakeBigArchives(const QString &dir)
    {
        if (!QFileInfo::exists(dir + QStringLiteral("/big.zip"))) {
            QByteArray noise(48 * 1024 * 1024, '\0');
            quint32 x = 12345;
            for (char &c : noise) {
                x = x * 1103515245u + 12345u;
                c = char(x >> 24);
            }
            WriteFile(dir + QStringLiteral("/b/big.bin"), noise);
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("../big.zip"),
                                                     QStringLiteral("big.bin")},
                             dir + QStringLiteral("/b")),
                     0);
        }
        if (!QFileInfo::exists(dir + QStringLiteral("/big.arj"))) {
            QByteArray noise(64 * 1024 * 1024, '\0');
            quint32 x = 54321;
            for (char &c : noise) {
                x = x * 1103515245u + 12345u;
                c = char(x >> 24);
            }
            WriteFile(dir + QStringLiteral("/c/big.txt"), noise);
            QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-m0"), QStringLiteral("-y"),
                                                     QStringLiteral("../big.arj"), QStringLiteral("big.txt")},
                             dir + QStringLiteral("/c")),
                     0);
        }
    }

    // Archives of the other listed kinds, made from a text with every kind of line end:
    // kinds.lzh, kinds.tar, kinds.tgz (notes.txt and sub/deep.txt), notes.txt.gz,
    // notes.txt.Z, kinds.arc (notes.txt), secret.zip (notes.txt under a password), and the
    // kept ZOO and StuffIt fixtures.
    QString MakeKindFixtures()
    {
        const QString dir = work.path() + QStringLiteral("/kinds");
        if (QFileInfo::exists(dir + QStringLiteral("/nested.sit")))
            return dir;
        const QString src = dir + QStringLiteral("/src");
        WriteFile(src + QStringLiteral("/notes.txt"), kMixedLines);
        WriteFile(src + QStringLiteral("/sub/deep.txt"), "deep text\n");
        const QStringList both{QStringLiteral("notes.txt"), QStringLiteral("sub/deep.txt")};
        const auto make = [&](const QString &program, const QStringList &arguments) {
            QCOMPARE(RunTool(program, arguments, src), 0);
        };
        make(QStringLiteral("lha"), QStringList{QStringLiteral("aq"), QStringLiteral("../kinds.lzh")} + both);
        make(QStringLiteral("tar"), QStringList{QStringLiteral("-cf"), QStringLiteral("../kinds.tar")} + both);
        make(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), QStringLiteral("../kinds.tgz")} + both);
        make(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -c notes.txt > ../notes.txt.gz")});
        make(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("compress -c notes.txt > ../notes.txt.Z")});
        make(QStringLiteral("arc"), {QStringLiteral("a"), QStringLiteral("../kinds.arc"), QStringLiteral("notes.txt")});
        make(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pass word"),
                                     QStringLiteral("../secret.zip"), QStringLiteral("notes.txt")});
        QFile::copy(QStringLiteral(ZARVEL_TEST_DATA "/zoo/sample.zoo"), dir + QStringLiteral("/sample.zoo"));
        QFile::copy(QStringLiteral(ZARVEL_TEST_DATA "/stuffit/nested.sit"), dir + QStringLiteral("/nested.sit"));
        QFile::copy(QStringLiteral(ZARVEL_TEST_DATA "/unpack/lines.txt.z"), dir + QStringLiteral("/lines.txt.z"));
        return dir;
    }

    // What unar writes for `entry` of `archive` (resource forks beside their files as ".rsrc").
    QByteArray UnarBytes(const QString &archive, const QString &entry)
    {
        const QString out = work.path() + QStringLiteral("/unar-") + QFileInfo(archive).fileName();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        RunTool(QStringLiteral("unar"), {QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-k"),
                                         QStringLiteral("visible"), QStringLiteral("-o"), out, archive},
                out);
        QFile file(out + QLatin1Char('/') + entry);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unar wrote no ") + entry.toUtf8() + ")";
    }

    // Views big.txt of `archive` and presses Cancel once it is being unpacked: the unpacking
    // stops, the cancel is reported once, no viewer opens and no unpacked copy stays behind.
    void CancelWhileViewUnpacks(const QString &dir, const QString &archive)
    {
        auto w = StartIn(dir);
        w->SourceSpec->SetText(archive);
        w->Command2_Click();
        SelectRow(*w, QStringLiteral("big.txt"));
        bool clicked = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ViewUnpacking()) {
                poll.stop();
                clicked = true;
                w->Command4->click();
                // The cancel report is a modal box: events turn under it for as long as the
                // user takes to read it, time enough for the unpacking to end by itself.
                QTest::qWait(1500);
            }
        });
        poll.start();
        MessageScript::Clear();
        w->Cmd_View->click();
        poll.stop();
        QVERIFY(clicked);
        QVERIFY(!ViewUnpacking());
        QVERIFY(!View_Frm::Loaded());
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text, ResString(149));
        QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("~CV*")}, QDir::Dirs | QDir::NoDotAndDotDot), before);
        fixture_.Close(w);
    }

    std::unique_ptr<frmZarvel> StartIn(const QString &dir)
    {
        for (int i = 0; i <= 14; ++i) {
            fixture_.Store(SettingsKeys::OptionStateSection + QLatin1Char('/') + QString::number(i),
                           i == 7 || i == 8 || i == 4 || i == 5 ? QStringLiteral("0") : QStringLiteral("-1"));
            fixture_.Store(SettingsKeys::OptionValueSection + QLatin1Char('/') + QString::number(i),
                           i == 6 ? QStringLiteral("-1") : QStringLiteral("0"));
        }
        fixture_.Store(SettingsKeys::SourceD, dir);
        fixture_.Store(SettingsKeys::ArjDir32, fixture.arjDir.path());
        auto w = fixture_.Start();
        Session().ArjDir = fixture.arjDir.path() + QLatin1Char('/');
        return w;
    }

    // Makes the row of `entry` (or row `row` when it is not negative) the current and
    // only selected row.
    static void SelectRow(frmZarvel &w, const QString &entry, int row = -1)
    {
        const QList<int> rows = row >= 0 ? QList<int>{row} : ExtractFixture::RowsOf(w.Listed(), {entry});
        QVERIFY2(rows.size() == 1, qPrintable(entry));
        const QModelIndex index = w.ListModel->index(rows.first(), 0);
        w.Lst_Files->scrollTo(index);
        QTest::mousePress(w.Lst_Files->viewport(), Qt::LeftButton, {}, w.Lst_Files->visualRect(index).center());
        QTest::mouseRelease(w.Lst_Files->viewport(), Qt::LeftButton, {}, w.Lst_Files->visualRect(index).center());
        QCOMPARE(w.Lst_Files->currentIndex().row(), rows.first());
    }

    // A fresh viewer holding `text`.
    View_Frm *Viewer(const QString &text)
    {
        View_Frm *viewer = View_Frm::Instance();
        viewer->SetText(text);
        return viewer;
    }

    void CloseViewer()
    {
        if (View_Frm::Loaded()) {
            View_Frm::Instance()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

private Q_SLOTS:
    void init()
    {
        fixture_.Reset();
        MessageScript::Clear();
        before = QDir(QDir::tempPath()).entryList({QStringLiteral("~CV*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    void cleanup() { CloseViewer(); }

    void initTestCase()
    {
        REQUIRE_TOOL("arj");
        REQUIRE_TOOL("zip");
        REQUIRE_TOOL("mscompress");
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare CR") << "A\rB" << 0 << "A\r\nB";
        QTest::newRow("CR LF through CR") << "A\r\nB" << 0 << "A\r\n\nB";
        QTest::newRow("bare LF") << "A\nB\n" << 1 << "A\r\nB\r\n";
        QTest::newRow("CR LF through LF") << "A\r\nB" << 1 << "A\r\r\nB";
        QTest::newRow("ends with the separator") << "A\r" << 0 << "A\r\n";
        QTest::newRow("no separator") << "AB" << 1 << "AB";
    }

    void conversions()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, expected);
        QCOMPARE(View_Frm::Converted(text, index), expected);
        // Through the button, the box keeps every CR and LF.
        View_Frm *viewer = Viewer(text);
        viewer->Cmd_Cnvrt[index]->click();
        QCOMPARE(viewer->Text(), expected);
    }

    void copyPrintSave()
    {
        const QString text = QStringLiteral("line one\r\nline two \u2591 box");
        View_Frm *viewer = Viewer(text);
        viewer->Cmd_Copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = work.path() + QStringLiteral("/out.pdf");
        printer.setOutputFileName(pdf);
        QVERIFY(viewer->PrintTo(printer));
        QFile printed(pdf);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.readAll().startsWith("%PDF"));

        viewer->TargetFile = work.path() + QStringLiteral("/saved.txt");
        viewer->Cmd_Save->show();
        viewer->Cmd_Save->click();
        viewer->Cmd_Save->click();
        QFile saved(viewer->TargetFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Code page 437 back: the light shade is byte B0.
        QCOMPARE(saved.readAll(), QByteArray("line one\r\nline two \xB0 box\r\n"));
    }

    void closeQuestion()
    {
        View_Frm *viewer = Viewer(QStringLiteral("text"));
        viewer->TargetFile = work.path() + QStringLiteral("/asked.txt");
        viewer->Cmd_Save->show();
        viewer->Txt_File->appendPlainText(QStringLiteral("more"));
        MessageScript::QueueAnswer(AnswerNo);
        viewer->Cmd_Close->click();
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().title, QStringLiteral(" Zarvel Close! "));
        // The viewer's own question stands over the viewer, not over the main window.
        QCOMPARE(MessageScript::Shown().first().over, viewer);
        QVERIFY(!QFileInfo::exists(viewer->TargetFile));

        CloseViewer();
        viewer = Viewer(QStringLiteral("text"));
        viewer->TargetFile = work.path() + QStringLiteral("/asked.txt");
        viewer->Cmd_Save->show();
        viewer->Txt_File->appendPlainText(QStringLiteral("more"));
        MessageScript::QueueAnswer(AnswerYes);
        viewer->close();
        QVERIFY(QFileInfo::exists(work.path() + QStringLiteral("/asked.txt")));
    }

    void layoutWhenSmall()
    {
        View_Frm *viewer = Viewer(QStringLiteral("x"));
        viewer->show();
        viewer->resize(600, 300);
        QCOMPARE(viewer->Txt_File->width(), viewer->width());
        QCOMPARE(viewer->Cmd_Close->x() + viewer->Cmd_Close->width() + 50 / 15, viewer->width());
        QVERIFY(viewer->Cmd_Print->x() + viewer->Cmd_Print->width() < viewer->Cmd_Close->x());
        const QRect text = viewer->Txt_File->geometry();
        const QRect close = viewer->Cmd_Close->geometry();

        // Too small for the rules: the text box shrinks to nothing and the button row stays
        // under it (a negative height, which a widget cannot take, would pull the row up
        // out of the window).
        viewer->resize(5, 5);
        QCOMPARE(viewer->size(), QSize(5, 5));
        QCOMPARE(viewer->Txt_File->geometry(), QRect(0, 0, 5, 0));
        for (QPushButton *button : {viewer->Cmd_Save, viewer->Cmd_Cnvrt[0], viewer->Cmd_Cnvrt[1],
                                    viewer->Cmd_Copy, viewer->Cmd_Print, viewer->Cmd_Close})
            QCOMPARE(button->y(), 75 / 15);
        // And back: the same places as before.
        viewer->resize(600, 300);
        QCOMPARE(viewer->Txt_File->geometry(), text);
        QCOMPARE(viewer->Cmd_Close->geometry(), close);
    }

    void existDialog()
    {
        Exist_Frm yes;
        yes.Cmd_Decide[0]->click();
        QCOMPARE(yes.ExistAnswer, 0);
        QCOMPARE(yes.TargetFile, QString());

        Exist_Frm rename;
        rename.Txt_Name->setText(QStringLiteral("old.txt"));
        rename.Cmd_Decide[2]->click();
        QCOMPARE(rename.Cmd_Decide[2]->text(), QStringLiteral("&OK"));
        QVERIFY(!rename.Txt_Name->isHidden());
        rename.Txt_Name->setText(QStringLiteral("new.txt"));
        QTest::keyClick(rename.Txt_Name, Qt::Key_Return);
        QCOMPARE(rename.ExistAnswer, 2);
        QCOMPARE(rename.TargetFile, QStringLiteral("new.txt"));

        Exist_Frm escape;
        escape.show();
        QTest::keyClick(&escape, Qt::Key_Escape);
        QCOMPARE(escape.ExistAnswer, 3);
    }

    void messageList()
    {
        frmMBox box;
        QCOMPARE(box.Label1->text(), ResString(144));
        QCOMPARE(box.Label2->text(), ResString(109));
    }

    // Enter on a row of the listing views it, as a double-click does.
    void enterOnARowViews()
    {
        const QString dir = MakeViewFixtures();
        auto w = StartIn(dir);
        w->SourceSpec->SetText(QStringLiteral("docs.arj"));
        w->Command2_Click();
        SelectRow(*w, QStringLiteral("readme.txt"));
        MessageScript::Clear();
        QTest::keyClick(w->Lst_Files, Qt::Key_Return);
        QVERIFY(View_Frm::Loaded());
        QCOMPARE(View_Frm::Instance()->Text(), ViewTextOf("read me\r\n"));
        CloseViewer();
        fixture_.Close(w);
    }

    // View through the real window: an entry of an ARJ, a ZIP and an expand-format
    // listing, a long file, an EXE refused in ARJ listings.
    void viewThroughWindow_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("warned");
        QTest::newRow("ARJ") << "docs.arj" << "readme.txt" << QByteArray("read me\r\n") << false;
        QTest::newRow("ARJ long file") << "docs.arj" << "long.txt" << QByteArray(32000, 'L') << true;
        QTest::newRow("ZIP in a folder") << "docs.zip" << "sub/readme.txt" << QByteArray("zip text\n") << false;
        QTest::newRow("ZIP program") << "docs.zip" << "tool.exe" << QByteArray("MZ not text") << false;
        QTest::newRow("ZIP entry named *") << "stars.zip" << "*" << QByteArray("data of *") << false;
        QTest::newRow("ZIP entry named *.*") << "stars.zip" << "*.*" << QByteArray("data of *.*") << false;
        QTest::newRow("expand format") << "notes.tx_" << "notes.txt" << QByteArray("expanded notes\r\n") << false;
    }

    void viewThroughWindow()
    {
        QFETCH(QString, archive);
        QFETCH(QString, entry);
        QFETCH(QByteArray, expected);
        QFETCH(bool, warned);
        const QString dir = MakeViewFixtures();
        auto w = StartIn(dir);
        w->SourceSpec->SetText(archive);
        w->Command2_Click();
        SelectRow(*w, entry);
        w->Cmd_View->click();
        QVERIFY(View_Frm::Loaded());
        View_Frm *viewer = View_Frm::Instance();
        QCOMPARE(viewer->Text(), ViewTextOf(expected));
        QCOMPARE(MessageScript::Shown().size(), warned ? 1 : 0);
        if (warned)
            QCOMPARE(MessageScript::Shown().first().text, ResString(102));
        QVERIFY(viewer->Cmd_Save->isHidden());
        QVERIFY(viewer->windowTitle().startsWith(QStringLiteral("Zarvel_Viewer [/")));
        // The title names the file as it can be saved: a "*" there is a "_".
        const QString titled = entry.section(QLatin1Char('/'), -1).replace(QLatin1Char('*'), QLatin1Char('_'));
        QVERIFY2(viewer->windowTitle().endsWith(titled + QStringLiteral("]")), qPrintable(viewer->windowTitle()));
        // No unpacked copy stays behind.
        QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("~CV*")}, QDir::Dirs | QDir::NoDotAndDotDot), before);
        fixture_.Close(w);
    }

    // The viewer shows bytes as the DOS code page showed them: checked against the characters
    // themselves, not against the decoder under test.
    void viewShowsCodePage437()
    {
        const QString dir = work.path() + QStringLiteral("/cp437");
        WriteFile(dir + QStringLiteral("/src/dos.txt"), "caf\x82 \xB0\xB1\xDB \x9C\xE1\r\n");
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-+"),
                                                 QStringLiteral("../dos.arj"), QStringLiteral("dos.txt")},
                         dir + QStringLiteral("/src")),
                 0);
        auto w = StartIn(dir);
        w->SourceSpec->SetText(QStringLiteral("dos.arj"));
        w->Command2_Click();
        SelectRow(*w, QStringLiteral("dos.txt"));
        w->Cmd_View->click();
        QVERIFY(View_Frm::Loaded());
        QCOMPARE(View_Frm::Instance()->Text(), QString::fromUtf8("caf\u00e9 \u2591\u2592\u2588 \u00a3\u00df\r\n"));
        fixture_.Close(w);
    }

    // UTF-8 is today's text: shown, copied and saved as UTF-8. Anything that is not valid
    // UTF-8 is a DOS text in code page 437; a file the viewer's limit cut inside a
    // character is still UTF-8, without that character.
    void viewTextCoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n") << false
                               << QString::fromUtf8("Gr\u00fc\u00dfe aus K\u00f6ln\r\n") << true;
        QTest::newRow("code page 437") << QByteArray("caf\x82 \xB0\xDB") << false
                                       << QString::fromUtf8("caf\u00e9 \u2591\u2588") << false;
        QTest::newRow("plain ASCII stays with the code page") << QByteArray("a\tz\r\n") << false
                                                             << QStringLiteral("a\tz\r\n") << false;
        QTest::newRow("UTF-8 lead byte at the very end, not cut") << QByteArray("\xC3\xBC \xC3") << false
                                                                  << QString::fromUtf8("\u251c\u255d \u251c") << false;
        QTest::newRow("UTF-8 cut inside its last character") << QByteArray("\xC3\xBC \xE2\x82") << true
                                                              << QString::fromUtf8("\u00fc ") << true;
        QTest::newRow("an overlong form is no UTF-8") << QByteArray("\xC0\xAF") << false
                                                      << QString::fromUtf8("\u2514\u00bb") << false;
    }

    void viewTextCoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cut);
        QFETCH(QString, shown);
        QFETCH(bool, utf8);
        bool isUtf8 = !utf8;
        QCOMPARE(ViewText(bytes, cut, &isUtf8), shown);
        QCOMPARE(isUtf8, utf8);
    }

    // A UTF-8 source file in the window: shown and copied as its characters, and saved
    // back as the same bytes.
    void viewUtf8SourceFile()
    {
        const QString dir = work.path() + QStringLiteral("/utf8");
        const QByteArray bytes("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n\xE2\x82\xAC 5\r\n");
        WriteFile(dir + QStringLiteral("/gruss.txt"), bytes);
        auto w = StartIn(dir);
        w->HideListing();
        w->SourceSpec->SetText(QStringLiteral("gruss.txt"));
        w->Cmd_View->click();
        QVERIFY(View_Frm::Loaded());
        View_Frm *viewer = View_Frm::Instance();
        const QString text = QString::fromUtf8("Gr\u00fc\u00dfe aus K\u00f6ln\r\n\u20ac 5\r\n");
        QCOMPARE(viewer->Text(), text);
        viewer->Cmd_Copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        viewer->Cmd_Save->click();
        QFile saved(dir + QStringLiteral("/gruss.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes + "\r\n");
        fixture_.Close(w);
    }

    // Printing to a file offers the name of the viewed file alone, whatever separators its
    // stored folders had.
    void printFileName_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::newRow("an entry in a DOS folder") << "Zarvel_Viewer [/home/u/notes\\cr.txt]" << "cr.pdf";
        QTest::newRow("a source file") << "Zarvel_Viewer [/home/u/notes.txt]" << "notes.pdf";
        QTest::newRow("a bare name") << "Zarvel_Viewer [readme]" << "readme.pdf";
        QTest::newRow("nothing to name it after") << "Zarvel_Viewer []" << "view.pdf";
    }

    void printFileName()
    {
        QFETCH(QString, caption);
        QFETCH(QString, name);
        const QString offered = View_Frm::PrintFileName(caption);
        QCOMPARE(QFileInfo(offered).fileName(), name);
        QVERIFY(QFileInfo(QFileInfo(offered).absolutePath()).isDir());
    }

    // View through the engine: an entry of every other listed kind, TAR members with and
    // without the line-end choice, single compressed files, a StuffIt resource fork, and
    // an encrypted ZIP entry opened with the session's password.
    void viewEveryKind_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("entry"); // stored name; empty: the row below
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("crLf");
        // "unar:" + a path: what unar writes there; "gzip": what gzip -d writes
        QTest::addColumn<QByteArray>("expected");
        const QByteArray converted("one\r\ntwo\r\nthree\r\nfour\r\n\r\nfive\r\n");
        QTest::newRow("LZH") << "kinds.lzh" << "notes.txt" << -1 << false << kMixedLines;
        QTest::newRow("LZH in a folder") << "kinds.lzh" << "" << 1 << false << QByteArray("deep text\n");
        QTest::newRow("TAR as stored") << "kinds.tar" << "notes.txt" << -1 << false << kMixedLines;
        QTest::newRow("TAR, line ends converted") << "kinds.tar" << "notes.txt" << -1 << true << converted;
        QTest::newRow("TAR in a folder") << "kinds.tar" << "sub/deep.txt" << -1 << false << QByteArray("deep text\n");
        QTest::newRow("compressed TAR, converted") << "kinds.tgz" << "notes.txt" << -1 << true << converted;
        QTest::newRow("GZIP") << "notes.txt.gz" << "" << 0 << false << kMixedLines;
        QTest::newRow("GZIP, no conversion outside TAR") << "notes.txt.gz" << "" << 0 << true << kMixedLines;
        QTest::newRow("compress") << "notes.txt.Z" << "" << 0 << false << kMixedLines;
        QTest::newRow("pack") << "lines.txt.z" << "" << 0 << false << QByteArray("gzip");
        QTest::newRow("ARC") << "kinds.arc" << "" << 0 << false << kMixedLines;
        QTest::newRow("ZOO") << "sample.zoo" << "" << 0 << false << QByteArray("unar:README.DOC");
        QTest::newRow("StuffIt data fork") << "nested.sit" << "" << 0 << false << QByteArray("unar:Read Me");
        QTest::newRow("StuffIt resource fork") << "nested.sit" << "" << 7 << false << QByteArray("unar:Tail.rsrc");
        QTest::newRow("StuffIt, an empty data fork") << "nested.sit" << "" << 6 << false << QByteArray();
        QTest::newRow("ZIP with a password") << "secret.zip" << "notes.txt" << -1 << false << kMixedLines;
    }

    void viewEveryKind()
    {
        QFETCH(QString, archive);
        QFETCH(QString, entry);
        QFETCH(int, row);
        QFETCH(bool, crLf);
        QFETCH(QByteArray, expected);
        REQUIRE_TOOL("lha");
        REQUIRE_TOOL("arc");
        REQUIRE_TOOL("compress");
        REQUIRE_TOOL("unar");
        const QString dir = MakeKindFixtures();
        if (expected.startsWith("unar:"))
            expected = UnarBytes(dir + QLatin1Char('/') + archive, QString::fromUtf8(expected.mid(5)));
        if (expected == "gzip")
            QCOMPARE(RunTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), archive}, dir, &expected), 0);
        auto w = StartIn(dir);
        w->SourceSpec->SetText(archive);
        w->Command2_Click();
        QVERIFY(w->Lst_Files->isVisible());
        SelectRow(*w, entry, row);
        w->Chk_CR->SetValue(crLf ? 1 : 0);
        if (archive == QLatin1String("secret.zip"))
            Session().Password = QStringLiteral("pass word");
        MessageScript::Clear();
        w->Cmd_View->click();
        Session().Password.clear();
        QVERIFY2(MessageScript::Shown().isEmpty(), qPrintable(MessageScript::Shown().value(0).text));
        QVERIFY(View_Frm::Loaded());
        QCOMPARE(View_Frm::Instance()->Text(), ViewTextOf(expected));
        QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("~CV*")}, QDir::Dirs | QDir::NoDotAndDotDot), before);
        fixture_.Close(w);
    }

    // An encrypted ZIP entry without the password, an archive gone since it was listed:
    // the unpacking error and the closing note, no viewer, nothing left behind.
    void viewEngineErrors_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<bool>("removed");
        QTest::newRow("ZIP without the password") << "secret.zip" << false;
        QTest::newRow("LZH removed after listing") << "gone.lzh" << true;
    }
    void viewEngineErrors()
    {
        QFETCH(QString, archive);
        QFETCH(bool, removed);
        REQUIRE_TOOL("lha");
        const QString dir = MakeKindFixtures();
        QFile::copy(dir + QStringLiteral("/kinds.lzh"), dir + QStringLiteral("/gone.lzh"));
        auto w = StartIn(dir);
        w->SourceSpec->SetText(archive);
        w->Command2_Click();
        SelectRow(*w, QString(), 0);
        if (removed)
            QVERIFY(QFile::remove(dir + QLatin1Char('/') + archive));
        MessageScript::Clear();
        w->Cmd_View->click();
        QVERIFY(!View_Frm::Loaded());
        if (removed) {
            // A missing archive is named with the system's reason, and not called no ARJ archive.
            QCOMPARE(MessageScript::Shown().size(), 1);
            QCOMPARE(MessageScript::Shown().at(0).text, ResString(117) + CrLf + QStringLiteral(" The archive cannot be read: ")
                                                            + dir + QLatin1Char('/') + archive + CrLf
                                                            + QStringLiteral(" No such file or directory "));
        } else {
            QCOMPARE(MessageScript::Shown().size(), 2);
            QCOMPARE(MessageScript::Shown().at(0).text, ResString(117));
            QCOMPARE(MessageScript::Shown().at(1).text, CrLf + ResString(146) + CrLf);
        }
        QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("~CV*")}, QDir::Dirs | QDir::NoDotAndDotDot), before);
        fixture_.Close(w);
    }

    // Cancel while the engine unpacks a large TAR member for the viewer.
    void cancelStopsEngineView()
    {
        const QString dir = MakeKindFixtures();
        if (!QFileInfo::exists(dir + QStringLiteral("/big.tgz"))) {
            QCOMPARE(RunTool(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                    QStringLiteral("head -c 400000000 /dev/zero > big.txt && "
                                                                   "tar -czf ../big.tgz big.txt && rm big.txt")},
                             dir + QStringLiteral("/src")),
                     0);
        }
        CancelWhileViewUnpacks(dir, QStringLiteral("big.tgz"));
    }

    void viewRefusesProgramsInArjListings()
    {
        const QString dir = MakeViewFixtures();
        auto w = StartIn(dir);
        w->SourceSpec->SetText(QStringLiteral("docs.arj"));
        w->Command2_Click();
        SelectRow(*w, QStringLiteral("tool.exe"));
        w->Cmd_View->click();
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text, QStringLiteral(" This is NO Text-File "));
        fixture_.Close(w);
    }

    // Without a listing the source file is shown, editable, and Save writes it back.
    void viewSourceFileAndSave()
    {
        const QString dir = MakeViewFixtures();
        WriteFile(dir + QStringLiteral("/plain.txt"), "one\ntwo\n");
        auto w = StartIn(dir);
        w->HideListing();
        w->SourceSpec->SetText(QStringLiteral("plain.txt"));
        w->Cmd_View->click();
        View_Frm *viewer = View_Frm::Instance();
        QVERIFY(!viewer->Cmd_Save->isHidden());
        viewer->Cmd_Cnvrt[1]->click();
        viewer->Cmd_Save->click();
        QFile saved(dir + QStringLiteral("/plain.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("one\r\ntwo\r\n\r\n"));
        fixture_.Close(w);
    }

    // Continue with "Extract Files" in the window: the selected row lands in the
    // destination and the status line is light grey again.
    void continueExtractsSelectedRows()
    {
        const QString dir = MakeViewFixtures();
        auto w = StartIn(dir);
        w->SourceSpec->SetText(QStringLiteral("docs.zip"));
        w->Command2_Click();
        SelectRow(*w, QStringLiteral("sub/readme.txt"));
        w->bicOption[1]->SetValue(true);
        const QString dest = work.path() + QStringLiteral("/window-out");
        w->DestSpec->SetText(dest);
        w->Check2->SetValue(1);
        w->Command2_Click();
        QCOMPARE(ExtractFixture::Tree(dest).value(QStringLiteral("sub/readme.txt")), QByteArray("zip text\n"));
        QCOMPARE(MessageScript::Shown().last().text, ResString(144));
        QCOMPARE(w->Label13->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        fixture_.Close(w);
    }

    // Cancel while pkunzip runs: the job ends, reports the cancel once and leaves no
    // work folder and no file.
    void cancelStopsPkunzip()
    {
        const QString dir = MakeViewFixtures();
        MakeBigArchives(dir);
        auto w = StartIn(dir);
        w->SourceSpec->SetText(QStringLiteral("big.zip"));
        w->Command2_Click();
        SelectRow(*w, QStringLiteral("big.bin"));
        w->bicOption[1]->SetValue(true);
        const QString dest = work.path() + QStringLiteral("/cancel-out");
        w->DestSpec->SetText(dest);
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (PkunzipRunning()) {
                poll.stop();
                w->Command4->click();
            }
        });
        poll.start();
        MessageScript::Clear();
        w->Command2_Click();
        QVERIFY(!poll.isActive());
        // Nothing placed and no work folder, however late the Cancel came.
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!PkunzipRunning());
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text, ResString(149));
        fixture_.Close(w);
    }

    // While a job runs, nothing else that starts a job starts: a second Continue, View and a
    // double click on a row do nothing; the status line tells what is extracted; the buttons
    // come back when the job ends. On both roads.
    void oneJobAtATime_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("entry");
        QTest::newRow("ARJ") << "big.arj" << "big.txt";
        QTest::newRow("ZIP") << "big.zip" << "big.bin";
    }
    void oneJobAtATime()
    {
        QFETCH(QString, archive);
        QFETCH(QString, entry);
        const QString dir = MakeViewFixtures();
        MakeBigArchives(dir);
        auto w = StartIn(dir);
        w->SourceSpec->SetText(archive);
        w->Command2_Click();
        SelectRow(*w, entry);
        w->bicOption[1]->SetValue(true);
        const QString dest = work.path() + QStringLiteral("/one-job-") + archive;
        QDir(dest).removeRecursively();
        w->DestSpec->SetText(dest);
        bool tried = false;
        bool buttonsOff = false;
        QString status;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!(JobRunning() || PkunzipRunning()) || tried)
                return;
            tried = true;
            buttonsOff = !w->Command2->isEnabled() && !w->Cmd_View->isEnabled();
            w->Command2_Click();
            w->Cmd_View_Click();
            w->Lst_Files_DblClick();
            QVERIFY(!ViewUnpacking());
            QVERIFY(!View_Frm::Loaded());
            QTest::qWait(300);
            status = w->Label13->text();
        });
        poll.start();
        MessageScript::Clear();
        w->Command2_Click();
        poll.stop();
        QVERIFY(tried);
        QVERIFY(buttonsOff);
        QVERIFY2(status.contains(QStringLiteral("Extracting from")), qPrintable(status));
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text, ResString(144));
        QVERIFY(w->Command2->isEnabled());
        QVERIFY(w->Cmd_View->isEnabled());
        QVERIFY(QFileInfo(dest + QLatin1Char('/') + entry).size() > 40 * 1024 * 1024);
        fixture_.Close(w);
    }

    // Closing the window while a job runs asks first: No keeps the window and the job, Yes
    // stops the job as Cancel does and closes the window once it has ended.
    void closeDuringAJob_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(AnswerNo);
        QTest::newRow("yes") << int(AnswerYes);
    }
    void closeDuringAJob()
    {
        QFETCH(int, answer);
        const QString dir = MakeViewFixtures();
        MakeBigArchives(dir);
        auto w = StartIn(dir);
        w->SourceSpec->SetText(QStringLiteral("big.arj"));
        w->Command2_Click();
        SelectRow(*w, QStringLiteral("big.txt"));
        bool closed = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ViewUnpacking()) {
                poll.stop();
                MessageScript::QueueAnswer(answer);
                closed = true;
                w->close();
            }
        });
        poll.start();
        MessageScript::Clear();
        w->Cmd_View->click();
        poll.stop();
        QVERIFY(closed);
        QVERIFY(!MessageScript::Shown().isEmpty());
        QCOMPARE(MessageScript::Shown().first().text, QStringLiteral(" A job is running. Stop it and close Zarvel? "));
        QCOMPARE(View_Frm::Loaded(), answer == AnswerNo);
        QTest::qWait(100);
        QCOMPARE(w->isVisible(), answer == AnswerNo);
        QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("~CV*")}, QDir::Dirs | QDir::NoDotAndDotDot), before);
        CloseViewer();
        fixture_.Close(w);
    }

    // While an entry is unpacked for the viewer, the red status line with the animation
    // names the entry and the archive over the hint line, as an extraction does; after it
    // the status line goes and the hint line comes back.
    void viewShowsProgress_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("entry");
        QTest::newRow("ARJ") << "big.arj" << "big.txt";
        QTest::newRow("ZIP") << "big.zip" << "big.bin";
    }
    void viewShowsProgress()
    {
        QFETCH(QString, archive);
        QFETCH(QString, entry);
        const QString dir = MakeViewFixtures();
        MakeBigArchives(dir);
        auto w = StartIn(dir);
        w->SourceSpec->SetText(archive);
        w->Command2_Click();
        SelectRow(*w, entry);
        // The pointer on View: its hint is shown.
        w->ControlHint(w->Cmd_View);
        QVERIFY(!w->Label7->isHidden());
        bool seen = false;
        bool statusShown = false;
        bool hintHidden = false;
        bool animated = false;
        QString status;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen || !(ViewUnpacking() || PkunzipRunning()))
                return;
            seen = true;
            statusShown = w->Label13->isVisible();
            hintHidden = w->Label7->isHidden();
            animated = w->Timer1->isActive();
            status = w->Label13->text();
        });
        poll.start();
        MessageScript::Clear();
        w->Cmd_View->click();
        poll.stop();
        QVERIFY(seen);
        QVERIFY(statusShown);
        QVERIFY(hintHidden);
        QVERIFY(animated);
        QVERIFY2(status.contains(archive) && status.contains(entry), qPrintable(status));
        QVERIFY2(View_Frm::Loaded(), qPrintable(MessageScript::Shown().value(0).text));
        QVERIFY(w->Label13->isHidden());
        QVERIFY(!w->Timer1->isActive());
        QVERIFY(!w->Label7->isHidden());
        QCOMPARE(w->Label13->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        CloseViewer();
        fixture_.Close(w);
    }

    // View after the listed archive was deleted, or replaced by a FIFO (which the archiver
    // would wait on for ever) or a folder: the message names the archive and the reason, and
    // no second box calls it no archive of its kind.
    void viewOfADeletedArchive_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("becomes"); // "", "fifo" or "folder"
        QTest::addColumn<QString>("reason");
        const QString gone = QStringLiteral(" No such file or directory ");
        const QString odd = QStringLiteral(" It is no regular file. ");
        QTest::newRow("ARJ") << "docs.arj" << "readme.txt" << "" << gone;
        QTest::newRow("ZIP") << "docs.zip" << "sub/readme.txt" << "" << gone;
        QTest::newRow("ARJ became a folder") << "docs.arj" << "readme.txt" << "folder" << odd;
        QTest::newRow("ZIP became a FIFO") << "docs.zip" << "sub/readme.txt" << "fifo" << odd;
        QTest::newRow("ZIP became a folder") << "docs.zip" << "sub/readme.txt" << "folder" << odd;
    }
    void viewOfADeletedArchive()
    {
        QFETCH(QString, archive);
        QFETCH(QString, entry);
        QFETCH(QString, becomes);
        QFETCH(QString, reason);
        const QString dir = MakeViewFixtures();
        const QString copy = QStringLiteral("gone-") + archive;
        QFile::remove(dir + QLatin1Char('/') + copy);
        QVERIFY(QFile::copy(dir + QLatin1Char('/') + archive, dir + QLatin1Char('/') + copy));
        auto w = StartIn(dir);
        w->SourceSpec->SetText(copy);
        w->Command2_Click();
        SelectRow(*w, entry);
        QVERIFY(QFile::remove(dir + QLatin1Char('/') + copy));
        const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + copy);
        if (becomes == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (becomes == QLatin1String("folder"))
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
        MessageScript::Clear();
        w->Cmd_View->click();
        QVERIFY(!View_Frm::Loaded());
        QCOMPARE(MessageScript::Shown().size(), 1);
        QCOMPARE(MessageScript::Shown().first().text,
                 ResString(117) + CrLf + QStringLiteral(" The archive cannot be read: ") + dir + QLatin1Char('/') + copy
                     + CrLf + reason);
        QVERIFY(w->Label13->isHidden());
        fixture_.Close(w);
        ::rmdir(path.constData());
        ::unlink(path.constData());
    }

    // Cancel while arj unpacks an entry for the viewer: arj stops, the cancel is reported
    // once, no viewer opens and no unpacked copy stays behind.
    void cancelStopsViewerUnpack()
    {
        const QString dir = MakeViewFixtures();
        MakeBigArchives(dir);
        CancelWhileViewUnpacks(dir, QStringLiteral("big.arj"));
    }

    // The expand format without a listing: the selected compressed file is restored under
    // its expanded name and frmMBox lists it.
    void continueRestoresExpandFormat()
    {
        const QString dir = MakeViewFixtures();
        auto w = StartIn(dir);
        w->HideListing();
        w->bicOption[2]->SetValue(true);
        w->SourceSpec->SetText(QStringLiteral("notes.tx_"));
        const QString dest = work.path() + QStringLiteral("/expand-out");
        w->DestSpec->SetText(dest);
        QStringList listed;
        QString where;
        WindowJobHost::OnDialog() = [&](QDialog *dialog) {
            auto *box = qobject_cast<frmMBox *>(dialog);
            QVERIFY(box);
            for (int i = 0; i < box->List1->count(); ++i)
                listed << box->List1->item(i)->text();
            where = box->Label3->text();
        };
        w->Command2_Click();
        WindowJobHost::OnDialog() = nullptr;
        QCOMPARE(listed, QStringList{QStringLiteral("NOTES.TXT")});
        QCOMPARE(where, (dest + QLatin1Char('/')).toLower());
        QCOMPARE(ExtractFixture::Tree(dest).value(QStringLiteral("notes.txt")), QByteArray("expanded notes\r\n"));
        fixture_.Close(w);
    }
};

QTEST_MAIN(ViewerTest)
#include "tst_viewer.moc"
