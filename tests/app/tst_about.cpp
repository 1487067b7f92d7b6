// The about box and what it tells about the program and the machine.

#include "about/frmabout.h"
#include "about/sysinfo.h"
#include "app/controls.h"
#include "platform/versionmarker.h"
#include "tools.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("version");
        QTest::newRow("a marker") << QByteArray("\x7f" "ELF....ZVVERSION:2.5.1\0tail", 28) << "2.5.1";
        QTest::newRow("no marker") << QByteArray("\x7f" "ELF and nothing else") << "";
        QTest::newRow("a marker without a version")
            << QByteArray("ZVVERSION:\0 and later ZVVERSION:3.0\0", 36) << "3.0";
        QTest::newRow("an empty file") << QByteArray() << "";
    }

    void versionText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("program"));
        WriteFile(path, bytes);
        QCOMPARE(FileVersionText(path), version);
    }

    void theProgramFileCarriesItsVersion()
    {
        QVERIFY(VersionMarker());
        QCOMPARE(FileVersionText(QStringLiteral(ZARVEL_BIN_DIR "/zarvel32")), QStringLiteral(ZARVEL_VERSION));
        QCOMPARE(FileVersionText(QStringLiteral("/no/such/program")), QString());
    }

    void processorType_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("number");
        QTest::newRow("x86_64") << "x86_64" << 8664;
        QTest::newRow("i686") << "i686" << 586;
        QTest::newRow("i586") << "i586" << 586;
        QTest::newRow("i486") << "i486" << 486;
        QTest::newRow("unknown") << "aarch64" << 0;
    }

    void processorType()
    {
        QFETCH(QString, machine);
        QFETCH(int, number);
        QCOMPARE(ProcessorTypeNumber(machine), number);
    }

    void memory()
    {
        QCOMPARE(TotalMemoryKb("MemTotal:       65536 kB\nMemFree: 1 kB\n"), qint64(65536));
        QCOMPARE(TotalMemoryKb("MemFree: 1 kB\n"), qint64(-1));
        QCOMPARE(MemoryText(65536), QStringLiteral("65,536 KB Total"));
        QCOMPARE(MemoryText(16314772), QStringLiteral("16,314,772 KB Total"));
        QCOMPARE(MemoryText(512), QStringLiteral("512 KB Total"));
    }

    void theBoxShowsVersionProcessorAndMemory()
    {
        frmAbout *about = new frmAbout();
        QPointer<frmAbout> guard(about);
        // The box is a leaf: it only says that it is shown, the main window does the rest.
        QSignalSpy shown(about, &frmAbout::Shown);
        about->LoadForm();
        QVERIFY(about->isVisible());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(about->size(), QSize(4755 / 15, 4125 / 15));
        // This test's own file holds the markers of the table above; the first one counts.
        QCOMPARE(about->Label4->text(), QStringLiteral("Version: ") + FileVersionText(QCoreApplication::applicationFilePath()));
        QVERIFY(about->Label4->text().size() > 9);
        // The version ends inside the inner panel (12 pixels in from the edge), where the
        // blue lines end.
        const QRect version = about->Label4->geometry();
        QVERIFY(about->Label4->fontMetrics().horizontalAdvance(about->Label4->text()) <= version.width());
        QVERIFY2(version.right() <= about->width() - 1 - 2 * 12, qPrintable(QString::number(version.right())));
        QCOMPARE(about->Label9->text(), QStringLiteral("January 1999"));
        QVERIFY(about->lblinfo->text().startsWith(QStringLiteral("Your Processor:   ")));
        QCOMPARE(about->lblinfo->text().mid(18).toInt(), ProcessorTypeNumber());
        QVERIFY(about->lblMemoryInfo->text().endsWith(QStringLiteral(" KB Total")));

        // Pressed, then released outside: the released picture, and the box stays.
        QTest::mousePress(about->Image1, Qt::LeftButton);
        QCOMPARE(about->Image1->pixmap().toImage(), about->Image1_dw.toImage());
        QTest::mouseRelease(about->Image1, Qt::LeftButton, {}, QPoint(-5, -5));
        QCOMPARE(about->Image1->pixmap().toImage(), about->Image1_up.toImage());
        QVERIFY(about->isVisible());

        // A click closes it.
        QTest::mouseClick(about->Image1, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());

        // So does Escape.
        frmAbout *again = new frmAbout();
        QPointer<frmAbout> guardAgain(again);
        again->LoadForm();
        QTest::keyClick(again, Qt::Key_Escape);
        QTRY_VERIFY(guardAgain.isNull());
    }

    // The box has the frame of a window with its title (and no buttons of the window
    // system), and an OK button; OK, Enter, Escape and a click anywhere on it close it.
    void theBoxIsFramedAndCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "ok";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Return") << "return";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("a click on the box") << "click";
    }

    void theBoxIsFramedAndCloses()
    {
        QFETCH(QString, how);
        frmAbout *about = new frmAbout();
        QPointer<frmAbout> guard(about);
        about->LoadForm();
        QVERIFY(!(about->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(about->windowFlags() & Qt::WindowTitleHint);
        QVERIFY(!(about->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                                           | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!about->windowTitle().isEmpty());
        auto *ok = about->findChild<QPushButton *>(QStringLiteral("Cmd_OK"));
        QVERIFY(ok && ok->isVisible());
        QVERIFY(about->rect().contains(ok->geometry()));
        if (how == QLatin1String("ok"))
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(about, Qt::Key_Enter);
        else if (how == QLatin1String("return"))
            QTest::keyClick(about, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(about, Qt::Key_Escape);
        else
            QTest::mouseClick(about, Qt::LeftButton, {}, about->Label9->geometry().center());
        QTRY_VERIFY(guard.isNull());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
