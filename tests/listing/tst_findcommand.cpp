// `zarvel32 --list PATH...` and `zarvel32 --find`: a collection of small archives of every
// kind made with the real tools (two of them cut short, some inside others), listed and
// searched with one worker and with several; and the patterns themselves.

#include "listingfixtures.h"
#include "listing/findcommand.h"
#include "listing/innerarchives.h"
#include "listing/namepattern.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The files every plain archive of the collection holds, in this order.
const QStringList kFiles = {QStringLiteral("GAME.EXE"), QStringLiteral("README.TXT"), QStringLiteral("docs/manual.doc"),
                            QStringLiteral("docs/NOTES")};

bool Run(const QString &program, const QStringList &arguments, const QString &workDir)
{
    QByteArray output;
    const int status = RunTool(program, arguments, workDir, &output);
    if (status != 0)
        qWarning("%s failed (%d): %s", qPrintable(program), status, output.constData());
    return status == 0;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The collection, made once: col/ holds a ZIP, an ARJ, an LZH, a TAR, a .tgz, an ARC, a
// ZOO, a 7z (listed through libarchive), a ZIP holding a stored ARJ and a deflated LZH, a
// ZIP holding a stored ZIP holding that ARJ, a text file, a program that holds no archive,
// and cut copies of the ZIP (its directory lost) and of the ARJ (its last member's data cut).
class Collection {
public:
    Collection()
    {
        const QString src = dir.filePath(QStringLiteral("src"));
        WriteFile(src + QStringLiteral("/GAME.EXE"), "game bytes, stored as they are\n");
        WriteFile(src + QStringLiteral("/README.TXT"), QByteArray("read me first\n").repeated(40));
        WriteFile(src + QStringLiteral("/docs/manual.doc"), QByteArray("the manual\n").repeated(40));
        WriteFile(src + QStringLiteral("/docs/NOTES"), "notes\n");
        const QString col = dir.filePath(QStringLiteral("col"));
        for (const char *folder : {"deep", "nest", "zz", "work"})
            QDir().mkpath(col + QLatin1Char('/') + QLatin1String(folder));
        const QString work = col + QStringLiteral("/work");
        ok = Run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"), col + QStringLiteral("/a.zip")} + kFiles, src)
             && Run(QStringLiteral("arj"), QStringList{QStringLiteral("a"), QStringLiteral("-y"), col + QStringLiteral("/b.arj")} + kFiles, src)
             && Run(QStringLiteral("lha"), QStringList{QStringLiteral("-aq"), col + QStringLiteral("/deep/c.lzh")} + kFiles, src)
             && Run(QStringLiteral("tar"), QStringList{QStringLiteral("-cf"), col + QStringLiteral("/deep/d.tar")} + kFiles, src)
             && Run(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), col + QStringLiteral("/deep/e.tgz")} + kFiles, src)
             && Run(QStringLiteral("arc"), {QStringLiteral("a"), col + QStringLiteral("/f.arc"), QStringLiteral("GAME.EXE"), QStringLiteral("README.TXT")}, src)
             && QFile::copy(QStringLiteral(ZARVEL_TEST_DATA "/zoo/sample.zoo"), col + QStringLiteral("/g.zoo"))
             && Run(QStringLiteral("7zz"), QStringList{QStringLiteral("a"), QStringLiteral("-bd"), col + QStringLiteral("/h.7z")} + kFiles, src)
             // inner.arj stored (-m0) with GAME.EXE; packed.lzh with the manual, deflated in outer.zip.
             && Run(QStringLiteral("arj"), {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-m0"), work + QStringLiteral("/inner.arj"), QStringLiteral("GAME.EXE")}, src)
             && Run(QStringLiteral("lha"), {QStringLiteral("-aq"), work + QStringLiteral("/packed.lzh"), QStringLiteral("docs/manual.doc")}, src)
             && Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-0"), col + QStringLiteral("/nest/outer.zip"), QStringLiteral("inner.arj")}, work)
             && Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-9"), col + QStringLiteral("/nest/outer.zip"), QStringLiteral("packed.lzh")}, work)
             && Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-0"), work + QStringLiteral("/mid.zip"), QStringLiteral("inner.arj")}, work)
             && Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-0"), col + QStringLiteral("/nest/twice.zip"), QStringLiteral("mid.zip")}, work);
        QDir(work).removeRecursively();
        WriteFile(col + QStringLiteral("/notes.txt"), "a text file, no archive\n");
        WriteFile(col + QStringLiteral("/tool.exe"), QByteArray("MZ") + QByteArray(300, '\x90'));
        // A FIFO with no extension: opening it to read its first bytes would wait for a writer.
        ok = ok && ::mkfifo(QFile::encodeName(col + QStringLiteral("/zz/pipe")).constData(), 0644) == 0;
        const QByteArray zip = ReadAll(col + QStringLiteral("/a.zip"));
        WriteFile(col + QStringLiteral("/zz/trunc.zip"), zip.left(zip.size() / 2));
        const QByteArray arj = ReadAll(col + QStringLiteral("/b.arj"));
        WriteFile(col + QStringLiteral("/zz/trunc.arj"), arj.left(arj.size() - 12));
    }
    QTemporaryDir dir;
    bool ok = false;
};

// The general-purpose flag of a ZIP entry whose name is UTF-8.
constexpr quint16 kUtf8Names = 1 << 11;

// A ZIP archive of stored members, by hand: each member's local header and data, then one
// central header for each of `central` (name, the local header it points to).
QByteArray StoredZip(const QList<QPair<QByteArray, QByteArray>> &members,
                     const QList<QPair<QByteArray, int>> &central, quint16 flags = 0)
{
    QByteArray zip;
    QList<qsizetype> offsets;
    QList<quint32> crcs;
    for (const auto &member : members) {
        offsets << zip.size();
        crcs << Crc32Of(member.second);
        zip += "PK\x03\x04" + Le16(10) + Le16(flags) + Le16(0) + Le32(0) + Le32(crcs.last())
               + Le32(quint32(member.second.size())) + Le32(quint32(member.second.size()))
               + Le16(quint32(member.first.size())) + Le16(0) + member.first + member.second;
    }
    const qsizetype directory = zip.size();
    for (const auto &entry : central) {
        const auto &member = members.at(entry.second);
        zip += "PK\x01\x02" + Le16(10) + Le16(10) + Le16(flags) + Le16(0) + Le32(0) + Le32(crcs.at(entry.second))
               + Le32(quint32(member.second.size())) + Le32(quint32(member.second.size()))
               + Le16(quint32(entry.first.size())) + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0)
               + Le32(quint32(offsets.at(entry.second))) + entry.first;
    }
    zip += "PK\x05\x06" + Le16(0) + Le16(0) + Le16(quint32(central.size())) + Le16(quint32(central.size()))
           + Le32(quint32(zip.size() - directory)) + Le32(quint32(directory)) + Le16(0);
    return zip;
}

// Deflate data written bit by bit: fields low bit first, Huffman codes high bit first.
class DeflateBits {
public:
    void Put(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i, ++m_at) {
            if (m_at % 8 == 0)
                m_bytes += '\0';
            if ((value >> i) & 1)
                m_bytes[m_at / 8] = char(m_bytes.at(m_at / 8) | (1 << (m_at % 8)));
        }
    }
    void Code(quint32 code, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            Put((code >> i) & 1, 1);
    }
    // A copy of `length` bytes from `distance` back, with the fixed codes.
    void Copy(int length, int distance)
    {
        static const int lengthBase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59,
                                         67, 83, 99, 115, 131, 163, 195, 227};
        static const int distanceBase[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193};
        int l = 27;
        while (lengthBase[l] > length)
            --l;
        const int symbol = 257 + l;
        const int lengthExtra = l < 8 ? 0 : (l - 4) / 4;
        if (symbol < 280)
            Code(quint32(symbol - 256), 7);
        else
            Code(quint32(0xC0 + symbol - 280), 8);
        Put(quint32(length - lengthBase[l]), lengthExtra);
        int d = 15;
        while (distanceBase[d] > distance)
            --d;
        Code(quint32(d), 5);
        Put(quint32(distance - distanceBase[d]), d < 4 ? 0 : (d - 2) / 2);
    }
    QByteArray Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int m_at = 0;
};

// A ZIP archive that holds itself: its one member, "quine0.zip", deflated, unpacks to the
// whole archive. The deflate data are a quine made of 10-byte steps: Lit(n) is two stored
// block headers (an empty block, then one of the 10n bytes that follow the step), Rep(n)
// fixed-code blocks that copy the last 10n bytes out (copies and empty blocks that fill
// exactly 80 bits). The archive's header (40 bytes), the deflate data and its directory
// (80 bytes) are printed as: Lit(5) H Lit(5) Rep(5) Lit(1) Rep(5) Lit(1) Lit(1) Lit(4)
// Rep(5) Lit(1) Lit(1) Lit(4) Rep(4) Lit(4) Rep(4) Lit(4) Rep(4) Lit(4) Rep(4) Lit(4) Rep(4)
// Lit(0) Lit(0) Lit(9) Rep(4) Lit(0) Lit(0) Lit(9) Rep(9) D Rep(9). The CRC the archive
// keeps is its own: the CRC is linear in the bits, and the value that is its own CRC is
// found by elimination over the 32 bits.
QByteArray SelfHoldingZip()
{
    constexpr int kUnit = 10;
    const auto lit = [](int n) {
        const quint16 length = quint16(kUnit * n);
        return QByteArray("\0\0\0\xFF\xFF\0", 6) + Le16(length) + Le16(quint16(~length));
    };
    // Each Rep: the copies (at the distance copied) and the number of blocks that fill 80 bits.
    const auto rep = [](int n, bool last = false) {
        struct Fill {
            int n;
            QList<int> copies;
            int blocks;
        };
        static const Fill fills[] = {{4, {3, 3, 34}, 3}, {5, {6, 10, 34}, 3}, {9, {19, 71}, 4}};
        DeflateBits bits;
        for (const Fill &fill : fills) {
            if (fill.n != n)
                continue;
            for (int block = 0; block < fill.blocks; ++block) {
                bits.Put(last && block == fill.blocks - 1 ? 1 : 0, 1);
                bits.Put(1, 2); // fixed codes
                for (int copy : block == 0 ? fill.copies : QList<int>())
                    bits.Copy(copy, kUnit * n);
                bits.Code(0, 7); // end of block
            }
        }
        return bits.Bytes();
    };
    const QByteArray name("quine0.zip");
    const int dataSize = 42 * kUnit;
    const int size = 30 + int(name.size()) + dataSize + 46 + int(name.size()) + 22 + 2;
    const auto make = [&](quint32 crc) {
        const QByteArray common = Le16(0) + Le16(8) + Le16(0) + Le16(0x21) + Le32(crc) + Le32(quint32(dataSize))
                                  + Le32(quint32(size)) + Le16(quint16(name.size())) + Le16(0);
        const QByteArray head = "PK\x03\x04" + Le16(20) + common + name;
        const QByteArray tail = "PK\x01\x02" + Le16(20) + Le16(20) + common + Le16(0) + Le16(0) + Le16(0) + Le32(0)
                                + Le32(0) + name + "PK\x05\x06" + Le16(0) + Le16(0) + Le16(1) + Le16(1)
                                + Le32(quint32(46 + name.size())) + Le32(quint32(head.size() + dataSize)) + Le16(2)
                                + "ok";
        const QByteArray data = lit(5) + head + lit(5) + rep(5) + lit(1) + rep(5) + lit(1) + lit(1) + lit(4) + rep(5)
                                + lit(1) + lit(1) + lit(4) + rep(4) + lit(4) + rep(4) + lit(4) + rep(4) + lit(4) + rep(4)
                                + lit(4) + rep(4) + lit(0) + lit(0) + lit(9) + rep(4) + lit(0) + lit(0) + lit(9)
                                + rep(9, true) + tail + rep(9, true);
        return head + data + tail;
    };
    // CRC(make(c)) = A c + b; c = A c + b is solved for c.
    const quint32 b = Crc32Of(make(0));
    QList<QPair<quint32, quint32>> rows; // (a column of A + I, the bits of c it stands for), reduced
    for (int i = 0; i < 32; ++i) {
        quint32 column = (Crc32Of(make(1u << i)) ^ b) ^ (1u << i);
        quint32 which = 1u << i;
        for (const auto &row : std::as_const(rows)) {
            if (column & (1u << (31 - qCountLeadingZeroBits(row.first)))) {
                column ^= row.first;
                which ^= row.second;
            }
        }
        if (column)
            rows.append({column, which});
        std::sort(rows.begin(), rows.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    }
    quint32 target = b;
    quint32 crc = 0;
    for (const auto &row : std::as_const(rows)) {
        if (target & (1u << (31 - qCountLeadingZeroBits(row.first)))) {
            target ^= row.first;
            crc ^= row.second;
        }
    }
    const QByteArray zip = make(crc);
    return target == 0 && Crc32Of(zip) == crc && zip.size() == size ? zip : QByteArray();
}

// The hit lines of `name` in every archive of the collection that holds it directly: LZH
// names keep DOS separators, and the ARC archive holds the two files of the top folder.
QByteArray Hits(const QString &name)
{
    QByteArray lines;
    const QString lzhName = QString(name).replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const char *archive : {"col/a.zip", "col/b.arj", "col/deep/c.lzh", "col/deep/d.tar", "col/deep/e.tgz",
                                "col/f.arc", "col/h.7z", "col/zz/trunc.arj", "col/zz/trunc.zip"}) {
        const QLatin1String path(archive);
        if (path.endsWith(QLatin1String(".arc")) && name.contains(QLatin1Char('/')))
            continue;
        lines += QByteArray(archive) + '\t' + (path.endsWith(QLatin1String(".lzh")) ? lzhName : name).toUtf8() + '\n';
    }
    return lines;
}

// `lines` in the order --find prints them: by archive, as the collection's files sort.
QByteArray Sorted(const QByteArray &lines)
{
    QList<QByteArray> list = lines.split('\n');
    list.removeAll(QByteArray());
    std::stable_sort(list.begin(), list.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.left(a.indexOf('\t')) < b.left(b.indexOf('\t')); });
    return list.join('\n') + (list.isEmpty() ? "" : "\n");
}
} // namespace

class TestFindCommand : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Collection> collection;

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *tool : {"zip", "arj", "lha", "tar", "arc", "7zz"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    QFAIL("a tool the collection is made with is missing; scripts/deps.sh installs it");
                QSKIP("a tool the collection is made with is missing; scripts/deps.sh installs it");
            }
        }
        collection = std::make_unique<Collection>();
        QVERIFY(collection->ok);
    }

    void patternMatches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<bool>("matches");
        QTest::newRow("last part, any case") << "game.exe" << false << "games/GAME.EXE" << true;
        QTest::newRow("not the folders without a /") << "games*" << false << "games/GAME.EXE" << false;
        QTest::newRow("DOS separators") << "game.exe" << false << "games\\GAME.EXE" << true;
        QTest::newRow("a / asks for the whole name") << "games/*.exe" << false << "games\\sub\\game.exe" << true;
        QTest::newRow("whole name must fit") << "games/*.exe" << false << "old/games/game.exe" << false;
        QTest::newRow("? is one character") << "gam?.exe" << false << "GAME.EXE" << true;
        QTest::newRow("? is not none") << "game?.exe" << false << "GAME.EXE" << false;
        QTest::newRow("* backtracks") << "*a*a*.txt" << false << "banana.txt.bak/aXa.txt" << true;
        QTest::newRow("a folder entry by its name") << "docs" << false << "docs/" << true;
        QTest::newRow("*.* takes a name without a dot") << "*.*" << false << "docs/NOTES" << true;
        QTest::newRow("NAME.* takes NAME") << "notes.*" << false << "NOTES" << true;
        QTest::newRow("NAME.* not another name") << "notes.*" << false << "NOTESX" << false;
        QTest::newRow("regex anywhere, any case") << "ame\\.e" << true << "games/GAME.EXE" << true;
        QTest::newRow("regex anchored") << "^game" << true << "games/GAME.EXE" << true;
        QTest::newRow("regex anchored at the end") << "^game\\.exe$" << true << "games/GAME.EXE" << false;
    }
    void patternMatches()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, regex);
        QFETCH(QString, storedName);
        QFETCH(bool, matches);
        const NamePattern compiled(pattern, regex);
        QVERIFY(compiled.Problem().isEmpty());
        QCOMPARE(compiled.Matches(storedName), matches);
    }

    // The hits over the whole collection, the same with one worker and with four; the cut
    // archives are named on standard error and the others are searched.
    void findHits_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray inner = "col/nest/outer.zip//inner.arj\tGAME.EXE\n";
        const QByteArray twice = "col/nest/twice.zip//mid.zip//inner.arj\tGAME.EXE\n";
        const QByteArray manual = "col/nest/outer.zip//packed.lzh\tdocs\\manual.doc\n";
        QTest::newRow("a name, nested twice") << QStringList() << "game.exe" << Sorted(Hits("GAME.EXE") + inner + twice);
        QTest::newRow("depth 1") << QStringList{"--depth", "1"} << "GAME.EXE" << Sorted(Hits("GAME.EXE") + inner);
        QTest::newRow("depth 0") << QStringList{"--depth", "0"} << "game.*" << Sorted(Hits("GAME.EXE"));
        QTest::newRow("wildcards") << QStringList() << "r?adm*.t*" << Sorted(Hits("README.TXT"));
        QTest::newRow("DOS *.*") << QStringList() << "not*.*" << Sorted(Hits("docs/NOTES"));
        QTest::newRow("whole name, deflated LZH inside") << QStringList() << "docs/*.DOC"
                                                         << Sorted(Hits("docs/manual.doc") + manual);
        QTest::newRow("regex") << QStringList{"--regex"} << "^docs.manual\\.doc$" << Sorted(Hits("docs/manual.doc") + manual);
        QTest::newRow("the archives inside by name") << QStringList() << "*.arj"
                                                     << QByteArray("col/nest/outer.zip\tinner.arj\n"
                                                                   "col/nest/twice.zip//mid.zip\tinner.arj\n");
        QTest::newRow("nothing") << QStringList() << "nothing.here" << QByteArray();
    }
    void findHits()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, pattern);
        QFETCH(QByteArray, expected);
        for (const char *jobs : {"1", "4"}) {
            const ZarvelRun run = RunZarvelHeadless(QStringList{"--find", "--jobs", jobs} + options
                                                        + QStringList{pattern, "col"},
                                                    QByteArray(), collection->dir.path());
            QCOMPARE(run.out, expected);
            QCOMPARE(run.status, expected.isEmpty() ? 1 : 0);
            QVERIFY2(run.err.contains("col/zz/trunc.zip: ") && run.err.contains("col/zz/trunc.arj: "), run.err.constData());
            // No progress when standard error is not a terminal; a text file, or a program
            // that carries no archive, is no archive.
            QVERIFY2(!run.err.contains("archives/s") && !run.err.contains("notes.txt") && !run.err.contains("tool.exe"),
                     run.err.constData());
        }
    }

    void findStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("stderrHas");
        QTest::newRow("no path") << QStringList{"--find", "x"} << 2 << QByteArray("needs a pattern and at least one path");
        QTest::newRow("wrong expression") << QStringList{"--find", "--regex", "(", "col"} << 2 << QByteArray("regular expression");
        QTest::newRow("no jobs") << QStringList{"--find", "--jobs", "0", "x", "col"} << 2 << QByteArray("--jobs");
        QTest::newRow("depth below 0") << QStringList{"--find", "--depth", "-1", "x", "col"} << 2 << QByteArray("--depth");
        QTest::newRow("depth beyond the bound") << QStringList{"--find", "--depth", "33", "x", "col"} << 2
                                                << QByteArray("--depth takes a number from 0 to 32");
        QTest::newRow("--depth without --find") << QStringList{"--list", "col", "--depth", "1"} << 2 << QByteArray("goes with --find");
        QTest::newRow("missing path, hits elsewhere") << QStringList{"--find", "game.exe", "nowhere", "col/a.zip"} << 0
                                                      << QByteArray("nowhere: cannot be found");
        QTest::newRow("a named file that is no archive") << QStringList{"--find", "x", "col/notes.txt"} << 1
                                                         << QByteArray("col/notes.txt: this kind of file cannot be listed");
        QTest::newRow("a named FIFO") << QStringList{"--find", "x", "col/zz/pipe"} << 1
                                      << QByteArray("col/zz/pipe: this kind of file cannot be listed");
        QTest::newRow("a FIFO listed") << QStringList{"--list", "col/zz/pipe"} << 1 << QByteArray("cannot be listed");
    }
    void findStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, stderrHas);
        const ZarvelRun run = RunZarvelHeadless(arguments, QByteArray(), collection->dir.path());
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(stderrHas), run.err.constData());
    }

    // A stored archive whose bytes no longer match the CRC its holder keeps is not walked:
    // it is named, and nothing of it is found.
    void innerDataChecked()
    {
        const QString path = collection->dir.filePath(QStringLiteral("bad/outer.zip"));
        QByteArray bytes = ReadAll(collection->dir.filePath(QStringLiteral("col/nest/outer.zip")));
        const qsizetype at = bytes.indexOf("game bytes");
        QVERIFY(at > 0);
        bytes[at] = 'G';
        WriteFile(path, bytes);
        const ZarvelRun run = RunZarvelHeadless({"--find", "game.exe", "bad"}, QByteArray(), collection->dir.path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains("bad/outer.zip//inner.arj: its data do not match their CRC"), run.err.constData());
        QFile::remove(path);
    }

    // Central headers that all name the same stored archive of one megabyte cost the
    // search the archive's bytes and a bounded extra, not a megabyte each: the walk stops
    // looking inside with a message, and what it found stays printed.
    void overlappingMembers()
    {
        const QByteArray inner = StoredZip({{"big.dat", QByteArray(1 << 20, 'z')}}, {{"big.dat", 0}});
        QList<QPair<QByteArray, int>> central;
        for (int i = 0; i < 400; ++i)
            central.append({QStringLiteral("i%1.zip").arg(i, 3, 10, QLatin1Char('0')).toLatin1(), 0});
        const QString path = collection->dir.filePath(QStringLiteral("overlap/many.zip"));
        WriteFile(path, StoredZip({{"i000.zip", inner}}, central));
        const ZarvelRun run = RunZarvelHeadless({"--find", "big.dat", "overlap"}, QByteArray(), collection->dir.path());
        QFile::remove(path);
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith("overlap/many.zip//i000.zip\tbig.dat\noverlap/many.zip//i001.zip\tbig.dat\n"));
        QVERIFY2(run.out.count('\n') < 300, qPrintable(QString::number(run.out.count('\n'))));
        QVERIFY2(run.err.count("not looked into") == 1, run.err.constData());
    }

    // A stored name (or a folder's name) holding a line break or a tab makes no second line
    // and no third field: such a field is printed quoted, and reads back as it was. A DOS
    // name's backslashes stand as they are.
    void fieldsOfOneLine()
    {
        const QByteArray forged("game.exe\n/etc/passwd\tgame.exe");
        const QByteArray tabbed("a\tgame.exe");
        const QByteArray dos("DOCS\\GAME.EXE");
        const QString folder = collection->dir.filePath(QStringLiteral("odd\nfolder"));
        QVERIFY(QDir().mkpath(folder));
        WriteFile(folder + QStringLiteral("/names.zip"), StoredZip({{forged, "a"}, {tabbed, "b"}, {dos, "c"}},
                                                                   {{forged, 0}, {tabbed, 1}, {dos, 2}}));
        const ZarvelRun run = RunZarvelHeadless({"--find", "*game.exe", "odd\nfolder"}, QByteArray(), collection->dir.path());
        QDir(folder).removeRecursively();
        QCOMPARE(run.status, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), 4); // three hits and the end of the last line
        const QList<QByteArray> names{forged, tabbed, dos};
        for (int i = 0; i < 3; ++i) {
            const QList<QByteArray> fields = lines.at(i).split('\t');
            QCOMPARE(fields.size(), 2);
            QCOMPARE(HitFieldText(fields.at(0)), QByteArray("odd\nfolder/names.zip"));
            QCOMPARE(HitFieldText(fields.at(1)), names.at(i));
        }
        QCOMPARE(lines.at(0), QByteArray("$'odd\\nfolder/names.zip'\t$'game.exe\\n/etc/passwd\\tgame.exe'"));
        QCOMPARE(lines.at(2), QByteArray("$'odd\\nfolder/names.zip'\tDOCS\\GAME.EXE"));
        // Every byte comes back, and a plain name that looks quoted is quoted.
        QByteArray every;
        for (int c = 1; c < 256; ++c)
            every += char(c);
        for (const QByteArray &text : {every, QByteArray("$'x'"), QByteArray("it's \\ \\n")})
            QCOMPARE(HitFieldText(HitField(text)), text);
        QCOMPARE(HitField("it's \\ \\n"), QByteArray("it's \\ \\n"));
    }

    // One block per archive, each what --list prints for that archive alone, a blank line
    // between two (none before the first, after a file that gave none), then the totals;
    // the cut archives are named and make the status 1.
    void listCollection()
    {
        const ZarvelRun run = RunZarvelHeadless({"--list", "col/notes.txt", "col/deep", "col/zz"}, QByteArray(),
                                                collection->dir.path());
        QCOMPARE(run.status, 1);
        QByteArray expected;
        for (const char *archive : {"col/deep/c.lzh", "col/deep/d.tar", "col/deep/e.tgz", "col/zz/trunc.arj", "col/zz/trunc.zip"}) {
            const ZarvelRun alone = RunZarvelHeadless({"--list", archive}, QByteArray(), collection->dir.path());
            QVERIFY(!alone.out.isEmpty());
            expected += (expected.isEmpty() ? "" : "\n") + alone.out;
        }
        expected += "\nArchives: 6 (3 not listed in full)  # of Files: 20  Packed Size: ";
        QVERIFY2(run.out.startsWith(expected), run.out.constData());
        QVERIFY2(run.err.contains("col/notes.txt: this kind of file cannot be listed"), run.err.constData());
        QVERIFY2(run.err.contains("col/zz/trunc.zip: ") && run.err.contains("col/zz/trunc.arj: "), run.err.constData());
    }

    // A folder that cannot be read is named and passed over; the rest is listed and searched.
    void unreadableFolder()
    {
        REQUIRE_TOOL("setpriv");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString shut = dir.filePath(QStringLiteral("shut"));
        QVERIFY(QDir().mkpath(shut));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("open"))));
        QVERIFY(QFile::copy(collection->dir.filePath(QStringLiteral("col/a.zip")), dir.filePath(QStringLiteral("open/a.zip"))));
        // Root reads any folder: the program runs as nobody, to whom the folder is shut.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(shut).constData(), 0) == 0);
        struct Reopen {
            QString path;
            ~Reopen() { ::chmod(QFile::encodeName(path).constData(), 0755); }
        } reopen{shut};
        const QString nobody = QStringLiteral("--reuid=65534");
        const QStringList asNobody{nobody, QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                   QStringLiteral(ZARVEL_BIN_DIR "/zarvel32")};
        QProcess list;
        list.setWorkingDirectory(dir.path());
        list.start(QStringLiteral("setpriv"), asNobody + QStringList{"--list", "open", "shut"});
        QVERIFY(list.waitForFinished(60000));
        QCOMPARE(list.exitCode(), 1);
        QVERIFY(list.readAllStandardOutput().contains("Archive Name:  "));
        QVERIFY(list.readAllStandardError().contains("shut: this folder cannot be read"));
        QProcess find;
        find.setWorkingDirectory(dir.path());
        find.start(QStringLiteral("setpriv"), asNobody + QStringList{"--find", "game.exe", "shut", "open"});
        QVERIFY(find.waitForFinished(60000));
        QCOMPARE(find.exitCode(), 0);
        QCOMPARE(find.readAllStandardOutput(), QByteArray("open/a.zip\tGAME.EXE\n"));
        QVERIFY(find.readAllStandardError().contains("shut: this folder cannot be read"));
    }

    // A regular expression whose matcher gives up on a name (too much backtracking) says so
    // for that name, and the search ends with status 2, never as "nothing found"; one that
    // the matcher can finish finds its name, however long.
    void regexGivesUp_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("gaveUp");
        QList<QByteArray> as;
        for (int n = 25; n < 30; ++n)
            as << QByteArray(n, 'a');
        QTest::newRow("backtracking without end") << "(.*a){25}" << as << 2 << 0 << 5;
        QTest::newRow("gave up beside a hit") << "(.*a){25}|^x" << (as + QList<QByteArray>{"x.txt"}) << 2 << 1 << 5;
        QTest::newRow("a path of 40,000 characters")
            << "(/[^/]*)*readme" << QList<QByteArray>{QByteArray("d/").repeated(20000) + "readme"} << 0 << 1 << 0;
    }
    void regexGivesUp()
    {
        QFETCH(QString, pattern);
        QFETCH(QList<QByteArray>, names);
        QFETCH(int, status);
        QFETCH(int, hits);
        QFETCH(int, gaveUp);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<QPair<QByteArray, QByteArray>> members;
        QList<QPair<QByteArray, int>> central;
        for (const QByteArray &name : names) {
            central.append({name, int(members.size())});
            members.append({name, "x"});
        }
        WriteFile(dir.filePath(QStringLiteral("names.zip")), StoredZip(members, central));
        const ZarvelRun run = RunZarvelHeadless({"--find", "--regex", pattern, "names.zip"}, QByteArray(), dir.path());
        QCOMPARE(run.status, status);
        QCOMPARE(int(run.out.count('\n')), hits);
        QCOMPARE(int(run.err.count("names.zip: ")), gaveUp);
        QCOMPARE(int(run.err.count("the regular expression gave up on this name")), gaveUp);
    }

    // Archives inside archives are looked into 32 levels deep at most: a deeper one is not
    // searched, and that is said.
    void depthBound()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray nest = StoredZip({{"core.txt", "x"}}, {{"core.txt", 0}});
        for (int level = 0; level < kMostFindDepth + 1; ++level)
            nest = StoredZip({{"n.zip", nest}}, {{"n.zip", 0}});
        WriteFile(dir.filePath(QStringLiteral("nest.zip")), nest);
        const ZarvelRun run = RunZarvelHeadless({"--find", "--depth", QString::number(kMostFindDepth), "core.txt", "nest.zip"},
                                                QByteArray(), dir.path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains("are not looked into: archives inside archives are looked into 32 levels deep at most"),
                 run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
    }

    // A ZIP that holds itself is looked into once: the same bytes met again on the path
    // are named, not searched again, however deep the search may go.
    void selfHoldingArchive()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray zip = SelfHoldingZip();
        QVERIFY(!zip.isEmpty());
        WriteFile(dir.filePath(QStringLiteral("self.zip")), zip);
        QByteArray unpacked;
        QCOMPARE(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("self.zip")}, dir.path(), &unpacked), 0);
        QCOMPARE(unpacked, zip);
        const ZarvelRun run = RunZarvelHeadless({"--find", "--depth", QString::number(kMostFindDepth), "*", "self.zip"},
                                                QByteArray(), dir.path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("self.zip\tquine0.zip\n"));
        QCOMPARE(run.err, QByteArray("self.zip//quine0.zip: not looked into again: it holds the same bytes as self.zip, "
                                     "which holds it\n"));
    }

    // A deflated archive inside another is unpacked in memory only up to 16 MiB: a larger
    // one is named and not searched (a small file would otherwise cost its whole size).
    void bigInnerArchiveNotUnpacked()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WriteFile(dir.filePath(QStringLiteral("work/big.zip")),
                  StoredZip({{"deep.txt", QByteArray(kInnerUnpackLimit + 1, 'z')}}, {{"deep.txt", 0}}));
        WriteFile(dir.filePath(QStringLiteral("work/small.zip")), StoredZip({{"deep.txt", "z"}}, {{"deep.txt", 0}}));
        QVERIFY(Run(QStringLiteral("zip"), {"-q", "-X", "-9", dir.filePath(QStringLiteral("outer.zip")), "big.zip", "small.zip"},
                    dir.filePath(QStringLiteral("work"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("outer.zip"))).size() < kInnerUnpackLimit / 64);
        const ZarvelRun run = RunZarvelHeadless({"--find", "deep.txt", "outer.zip"}, QByteArray(), dir.path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("outer.zip//small.zip\tdeep.txt\n"));
        QVERIFY2(run.err.contains("outer.zip//big.zip: not looked into: it unpacks to more than 16 MiB"), run.err.constData());
    }

    // A FIFO below a folder, both named as archives, is passed over by the folder walk:
    // nothing waits on it, and nothing is said of it.
    void fifoNamedAsArchive()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("x.zip"))));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("x.zip/p.zip"))).constData(), 0644) == 0);
        QVERIFY(QFile::copy(collection->dir.filePath(QStringLiteral("col/a.zip")), dir.filePath(QStringLiteral("x.zip/a.zip"))));
        const ZarvelRun list = RunZarvelHeadless({"--list", "x.zip"}, QByteArray(), dir.path());
        QCOMPARE(list.status, 0);
        QVERIFY(list.out.contains("Archive Name:  "));
        QVERIFY2(!list.out.contains("p.zip") && list.err.isEmpty(), list.err.constData());
        const ZarvelRun find = RunZarvelHeadless({"--find", "*", "x.zip"}, QByteArray(), dir.path());
        QCOMPARE(find.status, 0);
        QVERIFY(find.out.startsWith("x.zip/a.zip\t"));
        QVERIFY2(!find.out.contains("p.zip") && find.err.isEmpty(), find.err.constData());
    }

    // Asked for in the environment (the find box does), each archive's hits come as soon as
    // it is done, led by the archive's place; without it, in the order of the paths. The
    // 7z archive first in order is searched last (its listing forks, on the main thread).
    void hitsAsDone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::copy(collection->dir.filePath(QStringLiteral("col/h.7z")), dir.filePath(QStringLiteral("a.7z"))));
        QVERIFY(QFile::copy(collection->dir.filePath(QStringLiteral("col/a.zip")), dir.filePath(QStringLiteral("b.zip"))));
        const ZarvelRun ordered = RunZarvelHeadless({"--find", "--jobs", "2", "game.exe", "."}, QByteArray(), dir.path());
        QCOMPARE(ordered.out, QByteArray("./a.7z\tGAME.EXE\n./b.zip\tGAME.EXE\n"));
        qputenv(kAsDoneVariable, "1");
        const ZarvelRun asDone = RunZarvelHeadless({"--find", "--jobs", "2", "game.exe", "."}, QByteArray(), dir.path());
        qunsetenv(kAsDoneVariable);
        QCOMPARE(asDone.status, 0);
        QCOMPARE(asDone.out, QByteArray("1\t./b.zip\tGAME.EXE\n0\t./a.7z\tGAME.EXE\n"));
    }

    // "--" ends the options wherever it stands, right after a mode's option too: what
    // follows is a path, even when it looks like an option.
    void optionsEnd()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : {"-dash.zip", "--help"})
            QVERIFY(QFile::copy(collection->dir.filePath(QStringLiteral("col/a.zip")), dir.filePath(QLatin1String(name))));
        for (const QStringList &arguments : {QStringList{"--list", "--", "-dash.zip"}, QStringList{"--list", "--", "--help"},
                                             QStringList{"--list", "--", "-dash.zip", "--help"}}) {
            const ZarvelRun run = RunZarvelHeadless(arguments, QByteArray(), dir.path());
            QCOMPARE(run.status, 0);
            QVERIFY2(run.out.contains("Archive Name:  ") && !run.out.contains("usage:"), run.out.constData());
            QVERIFY2(run.err.isEmpty(), run.err.constData());
        }
        const ZarvelRun find = RunZarvelHeadless({"--find", "--", "game.exe", "--help"}, QByteArray(), dir.path());
        QCOMPARE(find.out, QByteArray("--help\tGAME.EXE\n"));
    }

    // What --list and --find print is told when standard output takes no more (a full disk,
    // or standard output closed): a message on standard error and status 1, never success.
    // --help and --version too.
    void outputFailureTold_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closed"); // standard output closed, else the full device
        for (const bool closed : {false, true}) {
            const char *how = closed ? "closed" : "full";
            QTest::addRow("--list, %s", how) << QStringList{"--list", "col/a.zip"} << closed;
            QTest::addRow("--list of a folder, %s", how) << QStringList{"--list", "col/deep"} << closed;
            QTest::addRow("--find, %s", how) << QStringList{"--find", "game.exe", "col/a.zip"} << closed;
            QTest::addRow("--help, %s", how) << QStringList{"--help"} << closed;
            QTest::addRow("--version, %s", how) << QStringList{"--version"} << closed;
        }
    }
    void outputFailureTold()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closed);
        QProcess process;
        process.setWorkingDirectory(collection->dir.path());
        if (closed)
            process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        else
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(ZARVEL_BIN_DIR "/zarvel32"), arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.contains("zarvel32: the output could not be written: "), err.constData());
    }

    // Control characters of C1 (U+0085, U+009B: a terminal's CSI) are quoted as C0 ones are,
    // in the hits and in --list's archive name and messages; other UTF-8 names stand as
    // they are.
    void terminalControlsQuoted()
    {
        QCOMPARE(HitField("a\xC2\x9B" "31mb"), QByteArray("$'a\\302\\23331mb'"));
        QCOMPARE(HitField("\xC2\x85"), QByteArray("$'\\302\\205'"));
        QCOMPARE(HitField("stray \x9B byte"), QByteArray("$'stray \\233 byte'"));
        QCOMPARE(HitField("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\\x"), QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\\x"));
        for (const QByteArray &text : {QByteArray("a\xC2\x9B" "b\xC2\x85"), QByteArray("\x9B\xC2"), QByteArray("\xC2")})
            QCOMPARE(HitFieldText(HitField(text)), text);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray red("\x1B[31mred\xC2\x9B" "2J.zip");
        QVERIFY(QFile::copy(collection->dir.filePath(QStringLiteral("col/a.zip")), dir.filePath(QString::fromUtf8(red))));
        WriteFile(dir.filePath(QString::fromUtf8("bad\xC2\x85.zip")), "no zip at all\n");
        WriteFile(dir.filePath(QStringLiteral("names.zip")), StoredZip({{"x\xC2\x9B" "1m.txt", "a"}}, {{"x\xC2\x9B" "1m.txt", 0}}, kUtf8Names));
        const ZarvelRun one = RunZarvelHeadless({"--list", QString::fromUtf8(red)}, QByteArray(), dir.path());
        QVERIFY2(one.out.contains("Archive Name:  $'/"), one.out.constData());
        QVERIFY2(one.out.contains("\\033[31mred\\302\\2332J.zip'\n"), one.out.constData());
        const ZarvelRun bad = RunZarvelHeadless({"--list", QString::fromUtf8("bad\xC2\x85.zip")}, QByteArray(), dir.path());
        QCOMPARE(bad.status, 1);
        const ZarvelRun all = RunZarvelHeadless({"--list", "."}, QByteArray(), dir.path());
        QVERIFY2(all.err.contains("$'./bad\\302\\205.zip': "), all.err.constData());
        const ZarvelRun find = RunZarvelHeadless({"--find", "*", "."}, QByteArray(), dir.path());
        QVERIFY2(find.out.contains("./names.zip\t$'x\\302\\2331m.txt'\n"), find.out.constData());
        for (const ZarvelRun &run : {one, bad, all, find}) {
            for (const QByteArray &text : {run.out, run.err}) {
                QVERIFY2(!text.contains('\x1B') && !text.contains("\xC2\x9B") && !text.contains("\xC2\x85"),
                         text.constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFindCommand)
#include "tst_findcommand.moc"
