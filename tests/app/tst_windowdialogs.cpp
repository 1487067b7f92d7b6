// What the main window's jobs leave and show, through the real window offscreen: a
// selected-files archive job keeps the source selection for the next run, the boxes after
// the archive-exists dialog stand over the main window, the expand-format result dialog
// shows its caption whole, and the viewer's Print offers the print dialog and prints to a
// PDF file that holds the text.

#include "appfixture.h"
#include "tools.h"

#include "app/forms/frmmbox.h"
#include "app/forms/view_frm.h"
#include "app/windowjobhost.h"
#include "app/forms/arjmsg.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace K = SettingsKeys;

namespace {
// A tool the test needs: skipped in a developer's run without it, a failure in CI, where
// scripts/deps.sh has installed it.
bool HaveTool(const QString &name)
{
    if (!QStandardPaths::findExecutable(name).isEmpty())
        return true;
    if (qgetenv("CI") == "true")
        QTest::qFail(qPrintable(name + QStringLiteral(" is missing; scripts/deps.sh installs it")), __FILE__, __LINE__);
    else
        QTest::qSkip(qPrintable(name + QStringLiteral(" is not installed")), __FILE__, __LINE__);
    return false;
}

// The stored names of an ARJ archive, from `arj l`.
QStringList StoredNames(const QString &archive)
{
    QByteArray output;
    RunTool(QStringLiteral("arj"), {QStringLiteral("l"), archive}, QFileInfo(archive).absolutePath(), &output);
    QStringList names;
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (text.endsWith(QLatin1String(".txt")) || text.contains(QLatin1String(".txt ")))
            names << text.section(QLatin1Char(' '), 0, 0);
    }
    names.sort();
    return names;
}

// `text` in the expand format, every byte a literal: the magic, the mode 'A', the last
// letter of the name, the length, then a flag byte before each eight bytes.
QByteArray ExpandFormat(const QByteArray &text, char lastLetter)
{
    QByteArray bytes("SZDD\x88\xF0\x27\x33" "A", 9);
    bytes += lastLetter;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((text.size() >> shift) & 0xFF);
    for (qsizetype at = 0; at < text.size(); at += 8) {
        bytes += char(0xFF);
        bytes += text.mid(at, 8);
    }
    return bytes;
}

// Answers the dialogs that come up while a step runs, as a user would, through a timer.
class DialogAnswerer : public QObject {
public:
    explicit DialogAnswerer(std::function<bool(QWidget *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && modal != m_last) {
                m_last = modal;
                if (m_answer(modal))
                    ++answered;
            }
        });
        m_timer.start();
    }
    int answered = 0;

private:
    std::function<bool(QWidget *)> m_answer;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};
} // namespace

class TestWindowDialogs : public QObject {
    Q_OBJECT
    AppFixture fixture;
    QTemporaryDir places;
    QTemporaryDir arjDir;
    QString src;
    QString dest;

    // "Archive Files" with "selected Files": a.txt and c.txt of three selected.
    std::unique_ptr<frmZarvel> StartArchiving()
    {
        fixture.Store(K::SourceD, src);
        fixture.Store(K::DestD, dest);
        auto w = fixture.Start();
        const QString arj = arjDir.filePath(QStringLiteral("arj"));
        if (!QFileInfo::exists(arj))
            QFile::link(QStandardPaths::findExecutable(QStringLiteral("arj")), arj);
        Session().ArjDir = WithBackslash(arjDir.path());
        Session().SfxPresent = true;
        QTest::mouseClick(w->bicOption[3], Qt::LeftButton);
        QTest::mouseClick(w->bicOption[0], Qt::LeftButton);
        QTest::mouseClick(w->bicOption[5], Qt::LeftButton);
        w->DestSpec->SetText(dest);
        w->ArchiveName->SetText(QStringLiteral("out"));
        w->SourceFile->clearSelection();
        for (int i = 0; i < w->SourceFile->count(); ++i) {
            const QString name = w->SourceFile->item(i)->text();
            w->SourceFile->item(i)->setSelected(name == QLatin1String("a.txt") || name == QLatin1String("c.txt"));
        }
        MessageScript::Clear();
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        src = places.filePath(QStringLiteral("source"));
        dest = places.filePath(QStringLiteral("dest"));
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            WriteFile(src + QLatin1Char('/') + QLatin1String(name), QByteArray(name) + "\n");
        QDir().mkpath(dest);
    }

    void init()
    {
        fixture.Reset();
        MessageScript::SetScripted(true);
        ArjMsgScript::Clear();
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
    }

    void aSecondRunFindsTheSelectionKept()
    {
        if (!HaveTool(QStringLiteral("arj")))
            return;
        auto w = StartArchiving();
        const QStringList selected{QStringLiteral("a.txt"), QStringLiteral("c.txt")};
        const QString archive = dest + QStringLiteral("/out.arj");
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(StoredNames(archive), selected);
        QCOMPARE(w->SourceFile->SelectedNames(), selected);

        // Again, adding to the archive that is there now.
        QFile::remove(src + QStringLiteral("/a.txt"));
        WriteFile(src + QStringLiteral("/a.txt"), "a.txt changed\n");
        MessageScript::Clear();
        ArjMsgScript::QueueChoice(ExistsChoice::Add);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        for (const ShownBox &box : MessageScript::Shown())
            QVERIFY2(box.text != ResString(151), "the selection was lost");
        QCOMPARE(ArjMsgScript::Asked().size(), 1);
        QCOMPARE(w->SourceFile->SelectedNames(), selected);
        QByteArray printed;
        QCOMPARE(RunTool(QStringLiteral("arj"), {QStringLiteral("p"), archive, QStringLiteral("a.txt")}, dest, &printed), 0);
        QVERIFY2(printed.contains("a.txt changed"), printed.constData());

        // A new folder starts with nothing selected.
        w->SourceDir->SetPath(dest);
        QVERIFY(w->SourceFile->SelectedNames().isEmpty());
    }

    void boxesAfterTheArchiveExistsDialogStandOverTheWindow()
    {
        if (!HaveTool(QStringLiteral("arj")))
            return;
        auto w = StartArchiving();
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QVERIFY(QFileInfo::exists(dest + QStringLiteral("/out.arj")));
        // Away from the middle of the screen, where a box without a parent would stand.
        w->move(0, 0);
        QTRY_COMPARE(w->pos(), QPoint(0, 0));

        QStringList boxes;
        QStringList astray;
        bool existsAsked = false;
        MessageScript::SetScripted(false);
        DialogAnswerer answerer([&](QWidget *modal) {
            if (auto *exists = qobject_cast<ArjMsg *>(modal)) {
                existsAsked = true;
                exists->Option2->setChecked(true);
                exists->Image1->click();
                return true;
            }
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxes << box->text();
                const QPoint off = box->geometry().center() - w->geometry().center();
                if (box->parentWidget() != w.get() || off.manhattanLength() > 4)
                    astray << QStringLiteral("%1 stands %2,%3 from the window's middle")
                                  .arg(box->text().simplified()).arg(off.x()).arg(off.y());
                box->defaultButton() ? box->defaultButton()->click() : box->accept();
                return true;
            }
            return false;
        });
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        MessageScript::SetScripted(true);
        QVERIFY(existsAsked);
        QVERIFY2(!boxes.isEmpty(), "no box came after the archive-exists dialog");
        QVERIFY2(astray.isEmpty(), qPrintable(astray.join(QLatin1String("; "))));
    }

    // The archive-exists dialog closed without OK: a click on "Add to the Archive" still
    // adds; without it the dialog says nothing, and the job keeps its last decision.
    void existsDialogClosed_data()
    {
        QTest::addColumn<bool>("addClicked");
        QTest::addRow("after a click on Add") << true;
        QTest::addRow("without a choice") << false;
    }
    void existsDialogClosed()
    {
        QFETCH(bool, addClicked);
        MessageScript::SetScripted(false);
        DialogAnswerer answerer([&](QWidget *modal) {
            auto *exists = qobject_cast<ArjMsg *>(modal);
            if (!exists)
                return false;
            if (addClicked)
                exists->Option2->click();
            exists->reject();
            return true;
        });
        const ExistsChoice choice = ArjMsg::Ask(QStringLiteral("/d/OUT.ARJ"), nullptr);
        MessageScript::SetScripted(true);
        QCOMPARE(answerer.answered, 1);
        QCOMPARE(choice, addClicked ? ExistsChoice::Add : ExistsChoice::Closed);
    }

    void theExpandResultShowsItsCaptionWhole()
    {
        QTemporaryDir work;
        const QString packed = work.filePath(QStringLiteral("in"));
        WriteFile(packed + QStringLiteral("/readme.tx_"), ExpandFormat("expanded text\r\n", 't'));
        // A deep destination: the dialog shows it whole where the screen has room, else
        // shortened in the middle with the whole path as its tooltip.
        const QString out = work.filePath(QStringLiteral("out/a folder with a rather long name/and one more below it"));
        QVERIFY(QDir().mkpath(out));

        fixture.Store(K::SourceD, packed);
        auto w = fixture.Start();
        QTest::mouseClick(w->bicOption[2], Qt::LeftButton);
        w->SourceSpec->SetText(QStringLiteral("readme.tx_"));
        w->SourceFile->SetPattern(QStringLiteral("*.*"));
        w->SourceFile->clearSelection();
        w->SourceFile->findItems(QStringLiteral("readme.tx_"), Qt::MatchExactly).value(0)->setSelected(true);
        w->DestSpec->SetText(out);

        QStringList clipped;
        QStringList names;
        QString tooltip;
        QString shownDestination;
        int dialogs = 0;
        WindowJobHost::OnDialog() = [&](QDialog *dialog) {
            auto *box = qobject_cast<frmMBox *>(dialog);
            if (!box)
                return;
            ++dialogs;
            box->show();
            for (QLabel *label : {box->Label1, box->Label2, box->Label3}) {
                if (label->sizeHint().width() > label->width())
                    clipped << QStringLiteral("\"%1\" needs %2 of %3").arg(label->text()).arg(label->sizeHint().width()).arg(label->width());
            }
            if (!box->rect().contains(box->Label1->geometry()) || !box->rect().contains(box->Label3->geometry()))
                clipped << QStringLiteral("a label runs out of the dialog");
            for (int i = 0; i < box->List1->count(); ++i)
                names << box->List1->item(i)->text();
            tooltip = box->Label3->toolTip();
            shownDestination = box->Label3->text();
            box->Command1->click();
        };
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        WindowJobHost::OnDialog() = nullptr;
        QCOMPARE(dialogs, 1);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String("; "))));
        QCOMPARE(names, QStringList{QStringLiteral("README.TXT")});
        QCOMPARE(tooltip, (out + QLatin1Char('/')).toLower());
        // The screen has room for this one.
        QCOMPARE(shownDestination, tooltip);
        QFile restored(out + QStringLiteral("/readme.txt"));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("expanded text\r\n"));
    }

    void printOffersTheDialogAndPrintsToPdf_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("to a PDF file") << true;
        QTest::newRow("to a folder that is not there") << false;
    }
    void printOffersTheDialogAndPrintsToPdf()
    {
        QFETCH(bool, writable);
        if (!HaveTool(QStringLiteral("pdftotext")))
            return;
        QTemporaryDir work;
        const QString pdf = writable ? work.filePath(QStringLiteral("printed.pdf"))
                                     : work.filePath(QStringLiteral("missing/printed.pdf"));
        auto w = fixture.Start();
        View_Frm *viewer = View_Frm::Instance();
        viewer->setWindowTitle(QStringLiteral("Zarvel_Viewer [notes.txt]"));
        viewer->SetText(QStringLiteral("First line of the notes\r\nSecond line, 42 words\r\n"));
        viewer->show();

        QString offeredFile;
        bool pdfChosen = false;
        DialogAnswerer answerer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QPrintDialog *>(modal);
            if (!dialog)
                return false;
            // "Print to File (PDF)" is the last printer entry; with no printer set up it
            // comes chosen, with a file named after the viewed one.
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            if (!printers || !fileName)
                return false;
            pdfChosen = printers->currentIndex() == printers->count() - 1;
            offeredFile = fileName->text();
            printers->setCurrentIndex(printers->count() - 1);
            fileName->setText(pdf);
            dialog->accept();
            return true;
        });
        MessageScript::Clear();
        viewer->Cmd_Print->click();
        QCOMPARE(answerer.answered, 1);
        if (pdfChosen)
            QVERIFY2(offeredFile.endsWith(QLatin1String("/notes.pdf")), qPrintable(offeredFile));
        if (writable) {
            QVERIFY2(MessageScript::Shown().isEmpty(), qPrintable(MessageScript::Shown().value(0).text));
            QByteArray text;
            QCOMPARE(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, work.path(), &text), 0);
            QVERIFY2(text.contains("First line of the notes"), text.constData());
            QVERIFY2(text.contains("Second line, 42 words"), text.constData());
        } else {
            QCOMPARE(MessageScript::Shown().size(), 1);
            QVERIFY(MessageScript::Shown().first().text.contains(pdf));
            QVERIFY(!QFileInfo::exists(pdf));
        }
        viewer->close();
    }
};

QTEST_MAIN(TestWindowDialogs)
#include "tst_windowdialogs.moc"
