// The archive job's pure rules: command files of both routes (bytes), volume switches,
// where arj works, the backup rotation, the volume files an overwrite deletes, the
// summary and the password box.

#include "jobs/archivecommand.h"
#include "jobs/archiveexists.h"
#include "jobs/diskplan.h"
#include "jobs/password.h"
#include "jobs/tempfiles.h"
#include "testjobhost.h"
#include "tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Checks the archive job's rules through their functions alone; only the cancel, rotation and
// volume tests touch real files, in temporary folders, and the password test goes through the
// scripted host.
class TestArchiveLogic : public QObject {
    Q_OBJECT
    TestJobHost m_host;

    // The files alone, sorted by name, so two listings can be compared as lists.
    static QStringList Names(const QString &dir)
    {
        return QDir(dir).entryList(QDir::Files, QDir::Name);
    }

private Q_SLOTS:

    void commandFile_data()
    {
        QTest::addColumn<bool>("recurse");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("expected");
        // The switch with no volumes, no floppy choice and no self-extraction: judged by the
        // expected bytes, it adds nothing before " -jk" and leaves " -y" to follow the work
        // switch.
        const QString plain = ComposeVolumeSwitch(false, QString(), false, false);
        // The command file is the switch line, the archive path, one name per line, an optional -g
        // password line, then "-@" and an empty line. WorkSwitch(false, ...) gives " -s1"; the
        // recursive row below shows WorkSwitch(true, "/tmp/") giving " -w/tmp -s1", without the
        // trailing slash.
        QTest::addRow("nothing checked, fixed disk")
            << false << plain << WorkSwitch(false, "/tmp/") << "" << "" << QStringList{"*"}
            << QByteArray("a -a -jyoy -jk -@ -s1 -y -x.*\n/d/OUT.arj\n*\n-@\n\n");
        // A recursive add gives " -r -a1 -a". The 1.44 M size switch " -v1440 -y" is followed by "
        // -vv" when the third argument is true, and " -y" then does not appear again after the
        // work switch.
        QTest::addRow("recursive, 1.44 M floppy, work folder")
            << true << ComposeVolumeSwitch(true, VolumeSizeFor(VolumeChoice::M144, 0).sizeSwitch, true, false)
            << WorkSwitch(true, "/tmp/") << "" << "" << QStringList{"*"}
            << QByteArray("a -r -a1 -a -jyoy -v1440 -y -vv -jk -@ -w/tmp -s1 -x.*\n/d/OUT.arj\n*\n-@\n\n");
        // The custom size is counted in tens of kilobytes: 5 gives -v50K. Self-extraction adds "
        // -je" after the volume switch.
        QTest::addRow("self-extracting multi-volume")
            << false << ComposeVolumeSwitch(true, VolumeSizeFor(VolumeChoice::Custom, 5).sizeSwitch, false, true) << " -s1" << ""
            << "" << QStringList{"*"} << QByteArray("a -a -jyoy -v50K -y -je -jk -@ -s1 -x.*\n/d/OUT.arj\n*\n-@\n\n");
        QTest::addRow("self-extracting single")
            << false << ComposeVolumeSwitch(false, QString(), false, true) << " -s1" << "" << ""
            << QStringList{"*"} << QByteArray("a -a -jyoy -je -jk -@ -s1 -y -x.*\n/d/OUT.arj\n*\n-@\n\n");
        // The prefix goes before each name, the names keep the order given, and blanks stay
        // because each name has a line of its own. The password follows the names on its own -g
        // line.
        QTest::addRow("selected names with blanks, prefix, password with blanks")
            << false << plain << " -s1" << "DOCS/" << "my pass word" << QStringList{"b c.txt", "a.txt"}
            << QByteArray("a -a -jyoy -jk -@ -s1 -y -x.*\n/d/OUT.arj\nDOCS/b c.txt\nDOCS/a.txt\n-gmy pass word\n-@\n\n");
        // A name starting with "-" gets "./" in front, so arj reads it as a name and not as a
        // switch.
        QTest::addRow("a name that looks like a switch")
            << false << plain << " -s1" << "" << "" << QStringList{"-d", "-gx"}
            << QByteArray("a -a -jyoy -jk -@ -s1 -y -x.*\n/d/OUT.arj\n./-d\n./-gx\n-@\n\n");
        // A line break would end the name and make the rest a switch: no command file at all.
        QTest::addRow("a name with a line break")
            << false << plain << " -s1" << "" << "" << QStringList{"a.txt", "x\n-d"} << QByteArray();
        QTest::addRow("a prefix with a carriage return")
            << false << plain << " -s1" << "D\rX/" << "" << QStringList{"a.txt"} << QByteArray();
        QTest::addRow("a password with a line break")
            << false << plain << " -s1" << "" << "pass\n-d" << QStringList{"a.txt"} << QByteArray();
    }
    void commandFile()
    {
        QFETCH(bool, recurse);
        QFETCH(QString, volume);
        QFETCH(QString, work);
        QFETCH(QString, prefix);
        QFETCH(QString, password);
        QFETCH(QStringList, names);
        QFETCH(QByteArray, expected);
        ArchiveCommand command{AttributeSwitches(recurse), volume, work, QStringLiteral("/d/OUT.arj"), prefix,
                               password.toLocal8Bit()};
        QString refusal;
        QCOMPARE(CommandFileText(command, names, &refusal), expected);
        // The refusal text is filled exactly when no command file is made.
        QCOMPARE(refusal.isEmpty(), !expected.isEmpty());
    }

    // A password's bytes go into the command file as they were given, not as text.
    void commandFilePasswordBytes()
    {
        // 0xE9 alone is not valid UTF-8, so an exact match shows the bytes were copied and not
        // re-encoded.
        ArchiveCommand command{AttributeSwitches(false), ComposeVolumeSwitch(false, QString(), false, false),
                               QStringLiteral(" -s1"), QStringLiteral("/d/OUT.arj"), QString(), "p\xe9ss"};
        QVERIFY(CommandFileText(command, {QStringLiteral("a.txt")}).contains("\n-gp\xe9ss\n-@\n"));
    }

    // A cancelled job that has no folder of its own deletes no arj work files anywhere,
    // least of all in the current folder.
    void cancelWithoutJobFolder()
    {
        QTemporaryDir dir;
        // A file named like an arj work file, sitting in the current folder, must survive the
        // cancel.
        WriteFile(dir.filePath(QStringLiteral("arjtemp.$00")), "someone's");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        bool cancelRequested = true;
        // Clears anything a previous test left in the scripted host.
        HostScript::Clear();
        EndCancelledJob(JobContext{m_host, QString(), QString(), cancelRequested}, QString(), QString());
        // The old current folder comes back before the check, so a failing check does not leave
        // later tests running in the temporary folder.
        QDir::setCurrent(before);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("arjtemp.$00"))));
    }

    // No line may reach arj's 512 bytes: a long archive path goes relative, a name that
    // cannot be shortened stops the job with the name.
    void longPaths()
    {
        // A folder name of 600 characters puts the archive path past 512. Inside the work folder
        // it shrinks to "OUT.arj", while a short absolute path stays as it is.
        const QString deep = QStringLiteral("/w/") + QString(600, QLatin1Char('x')) + QStringLiteral("/");
        const QString archive = deep + QStringLiteral("OUT.arj");
        QCOMPARE(ArchivePathForArj(archive, deep), QStringLiteral("OUT.arj"));
        QCOMPARE(ArchivePathForArj(QStringLiteral("/d/OUT.arj"), deep), QStringLiteral("/d/OUT.arj"));
        // The fields in order are the attribute switches, the volume switch, the work switch, the
        // archive path, the prefix and the password bytes.
        ArchiveCommand command{" -a", " -jk", " -s1", "OUT.arj", "", ""};
        const QString longName = QString(520, QLatin1Char('n'));
        QString refusal;
        // A single 520-character name refuses the whole file, even though "ok" would fit. The
        // refusal ends with the name.
        QVERIFY(CommandFileText(command, {QStringLiteral("ok"), longName}, &refusal).isEmpty());
        QVERIFY(refusal.startsWith(QStringLiteral(" This path is too long for the archiver: ")));
        QVERIFY(refusal.endsWith(longName));
        // 510 characters plus the line break make 511 bytes, still under 512.
        QVERIFY(!CommandFileText(command, {QString(510, QLatin1Char('n'))}).isEmpty());
    }

    void layout_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("dir");
        QTest::addColumn<bool>("path");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("workDir");
        QTest::addColumn<QString>("prefix");
        // workDir is where arj runs and prefix is what goes before each stored name. With neither
        // option, arj runs in the source folder itself and names are stored bare.
        QTest::addRow("neither") << "/data/docs" << false << false << false << "/data/docs/" << "";
        // Including the folder runs arj in the parent and stores names under the folder's own
        // name.
        QTest::addRow("include dir") << "/data/docs" << true << false << false << "/data/" << "docs/";
        QTest::addRow("include dir below the root") << "/docs" << true << false << true << "/" << "docs/";
        // Including the path runs arj at the root and stores the whole path without its leading
        // slash. A trailing slash on the source changes nothing.
        QTest::addRow("include path") << "/data/docs/" << false << true << false << "/" << "data/docs/";
        QTest::addRow("both: the path wins") << "/data/docs" << true << true << false << "/" << "data/docs/";
        // At the root both options leave the prefix empty, since there is no folder name or path
        // left to store.
        QTest::addRow("include path on the root") << "/" << false << true << false << "/" << "";
        QTest::addRow("include dir on the root, selected") << "/" << true << false << true << "/" << "";
    }
    void layout()
    {
        QFETCH(QString, source);
        QFETCH(bool, dir);
        QFETCH(bool, path);
        QFETCH(bool, selected);
        QFETCH(QString, workDir);
        QFETCH(QString, prefix);
        const SourceLayout layout = LayoutFor(source, dir, path, selected);
        QCOMPARE(layout.workDir, workDir);
        QCOMPARE(layout.prefix, prefix);
    }

    void runs()
    {
        QStringList names;
        // 2001 names, f0 to f2000, for testing the runs of at most 1000 names that SplitIntoRuns
        // makes.
        for (int i = 0; i < 2001; ++i)
            names.append(QStringLiteral("f%1").arg(i));
        // 1000 names fit one run, and 1001 spill a single name into a second run. 2001 need three
        // runs: 1000, 1000 and 1.
        QCOMPARE(SplitIntoRuns(names.mid(0, 1000)).size(), 1);
        const QList<QStringList> two = SplitIntoRuns(names.mid(0, 1001));
        QCOMPARE(two.size(), 2);
        QCOMPARE(two.at(0).size(), 1000);
        QCOMPARE(two.at(1), QStringList{QStringLiteral("f1000")});
        QCOMPARE(SplitIntoRuns(names).size(), 3);
    }

    void volumeSizes()
    {
        QCOMPARE(VolumeSizeFor(VolumeChoice::K360, 0).sizeSwitch, QStringLiteral(" -v360 -y"));
        // Each choice carries the switch, the text shown and a minimum in bytes. A custom size of
        // 50 gives -v500K and a minimum of 50 × 10121 = 506050, while no volumes gives a minimum
        // of 0.
        QCOMPARE(VolumeSizeFor(VolumeChoice::K360, 0).minimum, qint64(362494));
        QCOMPARE(VolumeSizeFor(VolumeChoice::M12, 0).sizeText, QStringLiteral(" 1.2 m "));
        QCOMPARE(VolumeSizeFor(VolumeChoice::M144, 0).minimum, qint64(1457662));
        QCOMPARE(VolumeSizeFor(VolumeChoice::Custom, 50).sizeSwitch, QStringLiteral(" -v500K -y"));
        QCOMPARE(VolumeSizeFor(VolumeChoice::Custom, 50).minimum, qint64(50 * 10121));
        QCOMPARE(VolumeSizeFor(VolumeChoice::None, 0).minimum, qint64(0));
        // 1025 / 1024 is 1.0009765625, which rounds to "1.00" at two places. Whole numbers get a
        // comma every three digits.
        QCOMPARE(FormatThousands(1025 / 1024.0, 2), QStringLiteral("1.00"));
        QCOMPARE(FormatThousands(1234567, 0), QStringLiteral("1,234,567"));
    }

    void backupSlots()
    {
        // The slot number comes first, followed by as many leading letters of "arj" as still fit
        // in three characters: ".1ar" for slot 1, ".10a" for slot 10.
        QCOMPARE(BackupSlot(QStringLiteral("/d/BACKUP.arj"), 1), QStringLiteral("/d/BACKUP.1ar"));
        QCOMPARE(BackupSlot(QStringLiteral("/d/BACKUP.arj"), 9), QStringLiteral("/d/BACKUP.9ar"));
        QCOMPARE(BackupSlot(QStringLiteral("/d/BACKUP.arj"), 10), QStringLiteral("/d/BACKUP.10a"));
        QCOMPARE(BackupSlot(QStringLiteral("/d/BACKUP.arj"), 20), QStringLiteral("/d/BACKUP.20a"));
    }

    // The rotation moves slots up to the first gap; with all 20 taken the oldest goes.
    void rotation_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("after");   // slot k holds the old content of slot after[k-1] (0: the archive)
        // With slots 1 and 2 taken, the archive moves to 1, 1 moves to 2 and 2 moves to 3.
        QTest::addRow("two backups") << QList<int>{1, 2} << QList<int>{0, 1, 2};
        // With a gap at 3, only slots 1 and 2 move up, and 4 and 5 keep their old content.
        QTest::addRow("gap at 3") << QList<int>{1, 2, 4, 5} << QList<int>{0, 1, 2, 4, 5};
        QList<int> all, shifted{0};
        for (int k = 1; k <= 20; ++k)
            all.append(k);
        for (int k = 1; k <= 19; ++k)
            shifted.append(k);
        // With all 20 slots taken, each one moves up, slot 20's old content is lost and the
        // archive lands in slot 1.
        QTest::addRow("full set of 20") << all << shifted;
    }
    void rotation()
    {
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, after);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("BACKUP.arj"));
        WriteFile(archive, "0");
        for (int k : present)
            WriteFile(BackupSlot(archive, k), QByteArray::number(k));
        RotateBackups(archive);
        // After rotation the archive itself is gone, because its content now sits in slot 1.
        QVERIFY(!QFileInfo::exists(archive));
        for (int k = 1; k <= after.size(); ++k) {
            QFile slot(BackupSlot(archive, k));
            if (after.at(k - 1) < 0)
                continue;
            QVERIFY2(slot.open(QIODevice::ReadOnly), qPrintable(slot.fileName()));
            QCOMPARE(slot.readAll(), QByteArray::number(after.at(k - 1)));
        }
        // The folder holds one file more than before, up to kBackupSlots, since the oldest backup
        // is dropped once the slots are full.
        QCOMPARE(Names(dir.path()).size(), qMin(present.size() + 1, kBackupSlots));
    }

    void volumeFiles()
    {
        QTemporaryDir dir;
        for (const char *name : {"BACKUP.arj", "BACKUP.a01", "BACKUP.a02", "BACKUP.a100", "BACKUP.avi",
                                 "BACKUP.all-notes.txt", "BACKUP.a1", "BACKUP.e01", "OTHER.a01"})
            WriteFile(dir.filePath(QString::fromLatin1(name)), "x");
        // The archive is deleted along with each same-named file whose extension is the letter
        // plus two or more digits (.a01, .a02, .a100). .a1, .avi, .all-notes.txt, another letter
        // and another base name are kept.
        DeleteArchiveVolumes(dir.filePath(QStringLiteral("BACKUP.arj")), QLatin1Char('a'));
        QCOMPARE(Names(dir.path()), (QStringList{"BACKUP.a1", "BACKUP.all-notes.txt", "BACKUP.avi", "BACKUP.e01",
                                                 "OTHER.a01"}));
    }

    void passwordBox_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("boxes"); // input boxes shown
        QTest::addColumn<bool>("told"); // a message says the answers differ
        // The answer is trimmed at both ends, and blanks inside it stay.
        QTest::addRow("trimmed, inner blanks stay") << QStringList{"  my pass  "} << false << "my pass" << 1 << false;
        QTest::addRow("only blanks clear it") << QStringList{"   "} << false << "" << 1 << false;
        // An empty queue makes the box count as cancelled.
        QTest::addRow("cancel clears it") << QStringList{} << false << "" << 1 << false;
        // For a new archive the password is typed twice.
        QTest::addRow("new archive, the same twice") << QStringList{"my pass", " my pass"} << true << "my pass" << 2
                                                     << false;
        // Answers that differ, or a cancelled second box, keep the password given as the one
        // before and add a message box.
        QTest::addRow("new archive, two that differ keep the one before")
            << QStringList{"my pass", "my pas"} << true << "before" << 2 << true;
        QTest::addRow("new archive, the second cancelled keeps the one before")
            << QStringList{"my pass"} << true << "before" << 2 << true;
        // Cancelling or giving only blanks in the first box ends at once: no second box is shown.
        QTest::addRow("new archive, cancel clears it at once") << QStringList{} << true << "" << 1 << false;
        QTest::addRow("new archive, blanks clear it at once") << QStringList{"  "} << true << "" << 1 << false;
    }
    void passwordBox()
    {
        QFETCH(QStringList, inputs);
        QFETCH(bool, confirm);
        QFETCH(QString, password);
        QFETCH(int, boxes);
        QFETCH(bool, told);
        HostScript::Clear();
        for (const QString &input : inputs)
            HostScript::QueueInput(input);
        // The third argument is the password returned when a confirmation fails.
        QCOMPARE(EnterPassword(m_host, confirm, QStringLiteral("before")), password);
        const QList<ShownBox> shown = HostScript::Shown();
        // The boxes are the input boxes, plus one message box when the answers differ.
        QCOMPARE(shown.size(), boxes + (told ? 1 : 0));
        for (int i = 0; i < boxes; ++i) {
            QVERIFY(shown[i].input);
            QCOMPARE(shown[i].title, QStringLiteral("Password"));
            // The first box asks with PasswordPrompt and the second with PasswordAgainPrompt. Both
            // hide what is typed.
            QCOMPARE(shown[i].text, i == 0 ? PasswordPrompt() : PasswordAgainPrompt());
            QVERIFY(shown[i].hidden);
        }
        if (told) {
            QVERIFY(!shown.last().input);
            QVERIFY2(shown.last().text.contains(QStringLiteral("differ")), qPrintable(shown.last().text));
            // The message style is the sum of the OK and exclamation flags.
            QCOMPARE(shown.last().style, StyleOk + StyleExclamation);
        }
    }
};

QTEST_MAIN(TestArchiveLogic)
#include "tst_archivelogic.moc"
