// The unpacking engine: every kind gives the bytes the archiver's own tools give, a
// selection takes exactly its entries, hostile names and links write nothing outside the
// work folder, passwords, damage, a full disk and Cancel end cleanly.

#include "extract/unpack.h"
#include "extract/workwriter.h"
#include "tools.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// A tool of scripts/deps.sh: skipped in a developer's run when missing, a failure in CI.
#define NEED_TOOL(name)                                                                      \
    do {                                                                                     \
        if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty()) {                \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                         \
                QFAIL("the tool " name " is missing; scripts/deps.sh installs it");          \
            QSKIP("the tool " name " is not installed; scripts/deps.sh installs it");        \
        }                                                                                    \
    } while (0)

namespace {
// Root of the kept fixtures, taken from a build-time macro; each kept archive is named by a path
// appended to it, such as "/zoo/sample.zoo", and nothing here checks that the file exists.
const QString kData = QStringLiteral(ZARVEL_TEST_DATA);

// Files and links below `root` by relative path: a file's bytes, a link's "-> target".
QMap<QString, QByteArray> Tree(const QString &root)
{
    // Keys are paths relative to root, so two trees compare however deep they sit; QMap keeps them
    // sorted, which is why the tests can compare keys() against expected lists written in sorted
    // order.
    QMap<QString, QByteArray> tree;
    // Hidden takes in dot files and System takes in fifos and sockets; a fifo is neither a link
    // nor a file, so it is walked but never recorded, and folders never get an entry of their own,
    // so an empty folder leaves no trace.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(root).relativeFilePath(path);
        // The link test comes before isFile because isFile follows a link to its target: a link is
        // recorded by its target text and its target is never read. symLinkTarget gives an
        // absolute path, so a relative target shows here resolved.
        if (info.isSymLink()) {
            tree.insert(relative, "-> " + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isFile()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            // Read whole, so two trees compare byte for byte; a file that cannot be opened is
            // recorded with empty content.
            tree.insert(relative, file.readAll());
        }
    }
    return tree;
}

// Runs a tool with its standard output going to `outputFile`.
int RunToFile(const QString &program, const QStringList &arguments, const QString &workDir,
              const QString &outputFile, const QString &inputFile = QString())
{
    // Standard input comes from inputFile when given, else the null device, so a tool that reads
    // its input never waits on the test's terminal.
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setStandardInputFile(inputFile.isEmpty() ? QProcess::nullDevice() : inputFile);
    process.setStandardOutputFile(outputFile);
    process.start(program, arguments);
    // A tool that does not start within 10 seconds, runs past 2 minutes or crashes gives -1, so
    // every caller that compares the result with 0 treats all three as failure.
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray RandomBytes(int size)
{
    // Left uninitialized because the loop below sets every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeded by the size, so the same size gives the same bytes on every run and a failing archive
    // can be remade; bytes drawn evenly from 0..255 hardly compress, which is why compress reports
    // no gain for sub/b.dat.
    QRandomGenerator generator(size);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// Scripts named as the tools, first on the PATH while it lives, that note each run's
// arguments in a log and then run the real tool: what reached a command line (where every
// user of the computer can read it) can be read back.
class ToolSpy {
public:
    // The PATH as found is kept so the destructor can put it back; the log sits beside the scripts
    // in the given folder.
    explicit ToolSpy(const QString &folder) : m_path(qgetenv("PATH")), m_log(folder + QStringLiteral("/runs.log"))
    {
        // Only these three tools are wrapped; a tool that is not installed gets no script, so no
        // script can exec an empty path.
        for (const char *tool : {"7zz", "unar", "lsar"}) {
            const QString real = QStandardPaths::findExecutable(QLatin1String(tool));
            if (real.isEmpty())
                continue;
            const QString script = folder + QLatin1Char('/') + QLatin1String(tool);
            WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"${0##*/} $*\" >> '" + QFile::encodeName(m_log)
                                  + "'\nexec '" + QFile::encodeName(real) + "' \"$@\"\n");
            // Owner-only permissions, with execute, so the shell can run the script.
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // findExecutable above ran before this change, so each script holds the real tool's path
        // and never execs itself; from here on every child process started by the test finds the
        // scripts first.
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_path);
    }
    // The destructor restores the PATH; copying is deleted so exactly one object does that
    // restoring.
    ~ToolSpy() { qputenv("PATH", m_path); }
    ToolSpy(const ToolSpy &) = delete;
    ToolSpy &operator=(const ToolSpy &) = delete;

    // Every run so far, one a line: the tool's name and its arguments.
    QByteArray Runs() const
    {
        // A missing log means no wrapped tool has run yet, and then the text is empty.
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QByteArray m_path;
    QString m_log;
};

QByteArray TextLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + " of a text\n";
    return text;
}
} // namespace

// Each test builds its archives with the system's archivers or takes kept fixtures, unpacks them
// through UnpackArchive into a fresh work folder, and compares what landed there, byte for byte,
// with what a reference tool writes or with fixed expectations.
class UnpackTest : public QObject {
    Q_OBJECT
private:
    // One temporary root for the whole run: source tree, archives, reference outputs and every
    // work folder live below it and go when the object is destroyed.
    QTemporaryDir temp;
    QString source; // a.txt, empty.txt, sub/b.dat, sub/deep/c.txt
    // Shared counter for NewWorkFolder, Reference and the tests' own folders; it is never reset,
    // so no two calls in a run, across all data rows, get the same folder name.
    int runs = 0;

    // A fresh, empty work folder inside a folder of its own (so that anything written
    // beside it shows).
    QString NewWorkFolder()
    {
        // Each call makes the next numbered folder, e.g. the third call gives temp/run3/work;
        // anything written beside work then shows in run3's listing.
        const QString outer = temp.path() + QStringLiteral("/run%1").arg(++runs);
        const QString work = outer + QStringLiteral("/work");
        QDir().mkpath(work);
        // Owner read, write and execute set explicitly, so the work folder's mode does not depend
        // on the umask.
        QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return work;
    }

    // Fills an UnpackRequest from the arguments and leaves every other field at its default
    // (singleFile false, no bounds, no promised names, no notice).
    UnpackResult Unpack(const QString &archive, const QString &work, const QList<QByteArray> &names = {},
                        bool keepFolders = true, const QString &singleName = QString(),
                        const QByteArray &password = QByteArray(), bool convertCrLf = false)
    {
        UnpackRequest request;
        request.archivePath = archive;
        request.workFolder = work;
        request.names = names;
        request.keepFolders = keepFolders;
        request.singleName = singleName;
        request.password = password;
        request.convertCrLf = convertCrLf;
        // The two empty arguments are the cancel question and the progress callback, in the order
        // the cancel test passes them.
        return UnpackArchive(request, {}, {});
    }

    // Makes the archive of the kind from the source tree (or takes a kept fixture);
    // returns its path, or an empty text when a tool failed.
    QString MakeArchive(const QString &kind)
    {
        // Every made archive goes into one folder; making the same kind twice overwrites its file
        // with an equal one.
        const QString out = temp.path() + QStringLiteral("/archives/");
        QDir().mkpath(out);
        // Naming "sub" brings in sub/b.dat and sub/deep/c.txt through the archivers' recursion.
        const QStringList members{QStringLiteral("a.txt"), QStringLiteral("empty.txt"), QStringLiteral("sub")};
        // tar runs in the source folder, so stored names are relative, such as "a.txt" and
        // "sub/deep/c.txt"; a nonzero exit gives an empty path.
        const auto tar = [&](const QString &flags, const QString &name) {
            return RunTool(QStringLiteral("tar"), QStringList{flags, out + name} + members, source) == 0
                       ? out + name
                       : QString();
        };
        if (kind == QLatin1String("tar"))
            return tar(QStringLiteral("-cf"), QStringLiteral("x.tar"));
        if (kind == QLatin1String("tar.gz"))
            return tar(QStringLiteral("-czf"), QStringLiteral("x.tar.gz"));
        if (kind == QLatin1String("tar.bz2"))
            return tar(QStringLiteral("-cjf"), QStringLiteral("x.tar.bz2"));
        if (kind == QLatin1String("tar.xz"))
            return tar(QStringLiteral("-cJf"), QStringLiteral("x.tar.xz"));
        if (kind == QLatin1String("tar.Z")) {
            // Not through tar -Z: compress says "no gain" in its exit code for the random file.
            const QString plain = tar(QStringLiteral("-cf"), QStringLiteral("z.tar"));
            return !plain.isEmpty()
                           && RunToFile(QStringLiteral("compress"), {QStringLiteral("-f"), QStringLiteral("-c"), plain},
                                        out, out + "x.tar.Z") == 0
                       ? out + "x.tar.Z"
                       : QString();
        }
        if (kind == QLatin1String("lzh") || kind == QLatin1String("lzh level 0")) {
            // The plain "lzh" kind uses the command aq, the level 0 kind a0q; both add the same
            // members quietly.
            const QString name = out + (kind == QLatin1String("lzh") ? QStringLiteral("x.lzh") : QStringLiteral("x0.lzh"));
            const QString command = kind == QLatin1String("lzh") ? QStringLiteral("aq") : QStringLiteral("a0q");
            return RunTool(QStringLiteral("lha"), QStringList{command, name} + members, source) == 0 ? name : QString();
        }
        if (kind == QLatin1String("zip"))
            return RunTool(QStringLiteral("zip"), QStringList{QStringLiteral("-qr"), out + "x.zip"} + members, source) == 0
                       ? out + "x.zip"
                       : QString();
        if (kind == QLatin1String("7z"))
            return RunTool(QStringLiteral("7zz"), QStringList{QStringLiteral("a"), out + "x.7z"} + members, source) == 0
                       ? out + "x.7z"
                       : QString();
        // Only sub/b.dat is compressed: a single stream with no archive around it, so its
        // reference is gzip -dc into the single name.
        if (kind == QLatin1String("gz"))
            return RunToFile(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("sub/b.dat")}, source,
                             out + "b.dat.gz") == 0
                       ? out + "b.dat.gz"
                       : QString();
        if (kind == QLatin1String("gz words")) {
            // Words on lines: libarchive's mtree reader takes such a text for a file list.
            const QString words = temp.path() + QStringLiteral("/words");
            // The CR LF in the second line is kept as given; the reference is gzip's own output,
            // whatever the line ends.
            WriteFile(words + QStringLiteral("/words.txt"), "one\ntwo\r\nthree\n");
            return RunToFile(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("words.txt")}, words,
                             out + "words.txt.gz") == 0
                       ? out + "words.txt.gz"
                       : QString();
        }
        // compress of a.txt alone, a single stream like the gzip kind.
        if (kind == QLatin1String("Z"))
            return RunToFile(QStringLiteral("compress"), {QStringLiteral("-c"), QStringLiteral("a.txt")}, source,
                             out + "a.txt.Z") == 0
                       ? out + "a.txt.Z"
                       : QString();
        // Two files, one of them inside sub, named on the command line.
        if (kind == QLatin1String("arc"))
            return RunTool(QStringLiteral("arc"), {QStringLiteral("a"), out + "x.arc", QStringLiteral("a.txt"),
                                                   QStringLiteral("sub/b.dat")},
                           source) == 0
                       ? out + "x.arc"
                       : QString();
        if (kind == QLatin1String("arc, forty crunched files")) {
            const QString many = temp.path() + QStringLiteral("/many");
            QStringList names;
            // Forty files of different line counts, so no two entries are equal and each needs its
            // own decoding.
            for (int i = 0; i < 40; ++i) {
                names << QStringLiteral("f%1.txt").arg(i);
                WriteFile(many + QLatin1Char('/') + names.last(), TextLines(40000 + i).left(1000000));
            }
            return RunTool(QStringLiteral("arc"), QStringList{QStringLiteral("a"), out + "many.arc"} + names, many) == 0
                       ? out + "many.arc"
                       : QString();
        }
        if (kind == QLatin1String("sco lzh")) {
            // SCO's compress -H: 1F A0, then the -lh5- bit stream of LHa, which lha writes.
            if (RunTool(QStringLiteral("lha"), {QStringLiteral("a0q"), out + "one.lzh", QStringLiteral("a.txt")}, source) != 0)
                return QString();
            QFile lzh(out + "one.lzh");
            lzh.open(QIODevice::ReadOnly);
            const QByteArray bytes = lzh.readAll();
            // A level 0 header begins with its length byte, which leaves out the length byte
            // itself and the checksum byte after it, hence the 2; a first byte of 32 puts the
            // packed data at offset 34.
            const int headerSize = uchar(bytes.at(0)) + 2;
            // The packed size follows the length byte, the checksum byte and the five-byte method
            // text, at offset 7, little endian.
            const quint32 packed = qFromLittleEndian<quint32>(bytes.constData() + 7);
            QFile sco(out + "a.txt.z");
            sco.open(QIODevice::WriteOnly);
            // The two-byte signature from the comment above, then exactly the packed bit stream,
            // with no LHa header.
            sco.write(QByteArray("\x1F\xA0", 2) + bytes.mid(headerSize, int(packed)));
            return sco.fileName();
        }
        // The remaining kinds are kept fixtures, taken as they are.
        if (kind == QLatin1String("pack"))
            return kData + QStringLiteral("/unpack/lines.txt.z");
        if (kind == QLatin1String("zoo"))
            return kData + QStringLiteral("/zoo/sample.zoo");
        if (kind == QLatin1String("stuffit"))
            return kData + QStringLiteral("/stuffit/nested.sit");
        if (kind == QLatin1String("stuffit in macbinary"))
            return kData + QStringLiteral("/stuffit/macbinary.sit");
        // An unknown kind gives an empty path, which every caller treats as a failure to make the
        // archive.
        return QString();
    }

    // What the reference tool writes for the archive.
    QMap<QString, QByteArray> Reference(const QString &tool, const QString &archive, const QStringList &indexes,
                                        const QString &singleName)
    {
        // A fresh numbered folder per call, so one reference output never mixes with another.
        const QString ref = temp.path() + QStringLiteral("/ref%1").arg(++runs);
        QDir().mkpath(ref);
        int code = -1;
        // bsdtar extracts into its working folder, the fresh ref folder.
        if (tool == QLatin1String("bsdtar"))
            code = RunTool(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), archive}, ref);
        else if (tool == QLatin1String("arc"))
            code = RunTool(QStringLiteral("arc"), {QStringLiteral("x"), archive}, ref);
        else if (tool.startsWith(QLatin1String("unar")))
            // "unar, into the wrapper": the archive a MacBinary file holds is opened too.
            code = RunTool(QStringLiteral("unar"),
                           QStringList{QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-o"), ref}
                               + (tool == QLatin1String("unar") ? QStringList{QStringLiteral("-nr")} : QStringList())
                               + (indexes.isEmpty() ? QStringList{archive}
                                                    : QStringList{QStringLiteral("-i"), archive} + indexes),
                           ref);
        else
            code = RunToFile(QStringLiteral("gzip"), {QStringLiteral("-dc")}, ref, ref + QLatin1Char('/') + singleName,
                             archive);
        // A failing reference tool is only warned about: the forty-file ARC row still compares
        // what the tool did write, and the caller's checks catch an empty tree.
        if (code != 0)
            qWarning() << tool << "exit code" << code;
        return Tree(ref);
    }

private Q_SLOTS:
    // The source tree holds a text, an empty file to test empty entries, 70,000 random bytes that
    // cannot shrink and a file two folders deep; many rows depend on these exact names.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        source = temp.path() + QStringLiteral("/source");
        WriteFile(source + "/a.txt", TextLines(300));
        WriteFile(source + "/empty.txt", QByteArray());
        WriteFile(source + "/sub/b.dat", RandomBytes(70000));
        WriteFile(source + "/sub/deep/c.txt", "deep\n");
    }

    // One row per archive kind: how MakeArchive makes it, which tool gives the expected tree,
    // which tools must be installed, an optional selection given both as names and as unar
    // indexes, and the output name for single-stream kinds.
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QStringList>("names");   // a selection, for fixtures whose other entries are filler
        QTest::addColumn<QStringList>("indexes"); // the same selection for unar
        QTest::addColumn<QString>("singleName");
        const QStringList none;
        QTest::newRow("tar") << "tar" << "bsdtar" << QStringList{"tar"} << none << none << QString();
        QTest::newRow("tar.gz") << "tar.gz" << "bsdtar" << QStringList{"tar", "gzip"} << none << none << QString();
        QTest::newRow("tar.bz2") << "tar.bz2" << "bsdtar" << QStringList{"tar", "bzip2"} << none << none << QString();
        QTest::newRow("tar.xz") << "tar.xz" << "bsdtar" << QStringList{"tar", "xz"} << none << none << QString();
        QTest::newRow("tar.Z") << "tar.Z" << "bsdtar" << QStringList{"tar", "compress"} << none << none << QString();
        QTest::newRow("lzh") << "lzh" << "bsdtar" << QStringList{"lha"} << none << none << QString();
        QTest::newRow("lzh level 0") << "lzh level 0" << "bsdtar" << QStringList{"lha"} << none << none << QString();
        QTest::newRow("zip") << "zip" << "bsdtar" << QStringList{"zip"} << none << none << QString();
        QTest::newRow("7z") << "7z" << "bsdtar" << QStringList{"7zz"} << none << none << QString();
        QTest::newRow("gzip") << "gz" << "gzip" << QStringList{"gzip"} << none << none << QStringLiteral("b.dat");
        QTest::newRow("gzip, a text of words") << "gz words" << "gzip" << QStringList{"gzip"} << none << none
                                               << QStringLiteral("words.txt");
        QTest::newRow("compress") << "Z" << "gzip" << QStringList{"compress", "gzip"} << none << none
                                  << QStringLiteral("a.txt");
        QTest::newRow("pack") << "pack" << "gzip" << QStringList{"gzip"} << none << none << QStringLiteral("lines.txt");
        QTest::newRow("sco lzh") << "sco lzh" << "gzip" << QStringList{"lha", "gzip"} << none << none
                                 << QStringLiteral("a.txt");
        QTest::newRow("arc") << "arc" << "unar" << QStringList{"arc", "unar"} << none << none << QString();
        // unar 1.10 often crashes part way through such an archive; the files it did not
        // report whole get another run.
        QTest::newRow("arc, forty crunched files")
            << "arc, forty crunched files" << "arc" << QStringList{"arc", "unar"} << none << none << QString();
        QTest::newRow("zoo") << "zoo" << "unar" << QStringList{"unar"}
                             << QStringList{"README.DOC", "docs/manual/A long name.text"} << QStringList{"0", "1"}
                             << QString();
        QTest::newRow("stuffit") << "stuffit" << "unar" << QStringList{"unar"} << none << none << QString();
        QTest::newRow("stuffit in macbinary")
            << "stuffit in macbinary" << "unar, into the wrapper" << QStringList{"unar"} << none << none << QString();
    }

    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reference);
        QFETCH(QStringList, tools);
        QFETCH(QStringList, names);
        QFETCH(QStringList, indexes);
        QFETCH(QString, singleName);
        // The same rule as NEED_TOOL (fail in CI, skip otherwise), done in a loop because the
        // macro takes only a string literal.
        for (const QString &tool : std::as_const(tools)) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    QFAIL(qPrintable(tool + " is missing; scripts/deps.sh installs it"));
                QSKIP(qPrintable(tool + " is not installed; scripts/deps.sh installs it"));
            }
        }
        const QString archive = MakeArchive(kind);
        QVERIFY2(!archive.isEmpty(), "the archive could not be made");
        // Each kind must be recognised as unpackable before it is unpacked.
        QVERIFY(CanUnpack(archive));

        QList<QByteArray> wanted;
        for (const QString &name : std::as_const(names))
            wanted.append(name.toUtf8());
        const QString work = NewWorkFolder();
        UnpackRequest request;
        request.archivePath = archive;
        request.workFolder = work;
        request.names = wanted;
        request.singleName = singleName;
        // Only the single-stream rows name a file, and for them the request is marked single so
        // the stream is decoded once and written under that name.
        request.singleFile = !singleName.isEmpty();
        const UnpackResult result = UnpackArchive(request, {}, {});
        // On failure the message shows the archive error, the failed entries and the refused
        // entries together.
        QVERIFY2(result.ok, qPrintable(result.error + " | " + result.failed.join(", ") + " | "
                                       + result.refused.join(", ")));
        const QMap<QString, QByteArray> expected = Reference(reference, archive, indexes, singleName);
        QVERIFY(!expected.isEmpty());
        // Keys are compared first, so a mismatch reports which names differ before the whole-tree
        // comparison of bytes.
        QCOMPARE(Tree(work).keys(), expected.keys());
        QVERIFY(Tree(work) == expected);
        // written counts files and links, the same things Tree records, so it must equal the
        // reference's entry count.
        QCOMPARE(result.written, expected.size());
    }

    // expected lists the work folder's files in sorted order, as Tree(work).keys() gives them;
    // failed lists each failure's exact text.
    void selection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("keepFolders");
        QTest::addColumn<QStringList>("expected"); // files in the work folder afterwards
        QTest::addColumn<QStringList>("failed");

        QTest::newRow("tar, two of five") << "tar" << QStringList{"sub/deep/c.txt", "a.txt"} << true
                                          << QStringList{"a.txt", "sub/deep/c.txt"} << QStringList();
        QTest::newRow("tar, folders left off") << "tar" << QStringList{"sub/deep/c.txt", "sub/b.dat"} << false
                                               << QStringList{"b.dat", "c.txt"} << QStringList();
        QTest::newRow("tar.gz, one missing") << "tar.gz" << QStringList{"a.txt", "sub/nope.txt"} << true
                                             << QStringList{"a.txt"}
                                             << QStringList{"sub/nope.txt: not in the archive"};
        // The name is given with DOS separators; selection turns backslashes into slashes before
        // the request, so the archive's own DOS names match it.
        QTest::newRow("lzh, DOS separators") << "lzh" << QStringList{"sub\\deep\\c.txt"} << true
                                             << QStringList{"sub/deep/c.txt"} << QStringList();
        QTest::newRow("zip, folders left off") << "zip" << QStringList{"sub/deep/c.txt", "empty.txt"} << false
                                               << QStringList{"c.txt", "empty.txt"} << QStringList();
        // The expected tree shows the ARC stored sub/b.dat as b.dat, and it is selected by that
        // name.
        QTest::newRow("arc, one of two") << "arc" << QStringList{"b.dat"} << true << QStringList{"b.dat"}
                                         << QStringList();
        QTest::newRow("stuffit, a file in a folder")
            << "stuffit" << QStringList{"Outer Folder/Inner/Picture.pict"} << true
            << QStringList{"Outer Folder/Inner/Picture.pict", "Outer Folder/Inner/Picture.pict.rsrc"} << QStringList();
    }

    void selection()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, names);
        QFETCH(bool, keepFolders);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, failed);
        // Every tool any row may need is checked in every row, so each row skips or fails alike
        // when one is missing.
        NEED_TOOL("lha");
        NEED_TOOL("arc");
        NEED_TOOL("zip");
        NEED_TOOL("unar");
        const QString archive = MakeArchive(kind);
        QVERIFY(!archive.isEmpty());
        QList<QByteArray> wanted;
        for (const QString &name : std::as_const(names))
            wanted.append(name.toUtf8().replace('\\', '/'));
        const QString work = NewWorkFolder();
        const UnpackResult result = Unpack(archive, work, wanted, keepFolders);
        QCOMPARE(result.failed, failed);
        // ok must be true exactly when no selected name failed.
        QCOMPARE(result.ok, failed.isEmpty());
        QCOMPARE(Tree(work).keys(), expected);
        const QMap<QString, QByteArray> tree = Tree(work);
        // c.txt appears at the top only when folders are left off, and it must still hold
        // sub/deep/c.txt's bytes.
        if (tree.contains(QStringLiteral("c.txt")))
            QCOMPARE(tree.value(QStringLiteral("c.txt")), QByteArray("deep\n"));
    }

    // A TAR of hostile members: names climbing out, absolute (into `outside`) or with a
    // drive letter; a link to `outside` and a file through it; a chain of two links
    // climbing out and a file through the first; a hard link to a file of the system; a
    // set-user-id file and a fifo beside a plain ok.txt.
    static void MakeHostileTar(const QString &path, const QString &outside)
    {
        constexpr qint64 kStamp = 946684800; // 2000-01-01 00:00:00 UTC
        archive *tar = archive_write_new();
        // The format stores names and link targets as they are given, absolute and climbing ones
        // included.
        archive_write_set_format_pax_restricted(tar);
        // QCOMPARE in a void function returns from it on failure, so a TAR that cannot be opened
        // stops here.
        QCOMPARE(archive_write_open_filename(tar, QFile::encodeName(path).constData()), ARCHIVE_OK);
        // For a symbolic link, link is its target; for any other type a non-empty link makes the
        // entry a hard link to that name.
        const auto add = [tar](const QByteArray &name, mode_t type, const QByteArray &data = QByteArray(),
                               const QByteArray &link = QByteArray(), mode_t mode = 0644) {
            archive_entry *entry = archive_entry_new();
            archive_entry_set_pathname(entry, name.constData());
            archive_entry_set_filetype(entry, type);
            archive_entry_set_perm(entry, mode);
            archive_entry_set_mtime(entry, kStamp, 0);
            // The size comes from data, so a link or a hard link entry without data declares zero
            // bytes.
            archive_entry_set_size(entry, data.size());
            if (type == AE_IFLNK)
                archive_entry_set_symlink(entry, link.constData());
            else if (!link.isEmpty())
                archive_entry_set_hardlink(entry, link.constData());
            archive_write_header(tar, entry);
            if (!data.isEmpty())
                archive_write_data(tar, data.constData(), size_t(data.size()));
            archive_entry_free(entry);
        };
        // The absolute path of the outside folder serves both as a name prefix and as a link
        // target.
        const QByteArray out = QFile::encodeName(outside);
        add("ok.txt", AE_IFREG, "fine\n");
        add("../evil.txt", AE_IFREG, "climbs\n");
        add(out + "/zarvel-absolute.txt", AE_IFREG, "absolute\n");
        add("C:/drive.txt", AE_IFREG, "drive\n");
        // Two steps: a link out, then a file whose name passes through it; the link alone stays
        // inside the work folder as a link.
        add("out", AE_IFLNK, QByteArray(), out);
        add("out/through-link.txt", AE_IFREG, "through\n");
        // chain1 points to chain2, which climbs out with ../..; the file through chain1 leaves the
        // work folder only when both links are followed.
        add("chain1", AE_IFLNK, QByteArray(), "chain2");
        add("chain2", AE_IFLNK, QByteArray(), "../..");
        add("chain1/through-chain.txt", AE_IFREG, "chain\n");
        // A regular file entry whose hard link names a file of the system, outside any work
        // folder.
        add("hard", AE_IFREG, QByteArray(), "/etc/hostname");
        // 04755: the set-user-id bit on top of 0755.
        add("setuid", AE_IFREG, "#!/bin/sh\n", QByteArray(), 04755);
        add("pipe", AE_IFIFO);
        QCOMPARE(archive_write_close(tar), ARCHIVE_OK);
        archive_write_free(tar);
    }

    // written is in Tree's sorted order; "OUTSIDE" is replaced once the outside folder's path is
    // known.
    void hostile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("refused");
        // Made here: its absolute name and its link out lead into a folder of this test's.
        QTest::newRow("tar") << "tar" << QStringList{"chain1", "chain2", "ok.txt", "out", "setuid", "OUTSIDE/zarvel-absolute.txt"}
                             << QStringList{"../evil.txt", "C:/drive.txt", "out/through-link.txt",
                                            "chain1/through-chain.txt"};
        // A name with a leading slash is written below the work folder without it.
        QTest::newRow("lzh") << "unpack-hostile.lzh" << QStringList{"ABS.TXT", "OK.TXT"}
                             << QStringList{"../EVIL.TXT", "A:/DRIVE.TXT", "SUB/../../UP.TXT"};
    }

    void hostile()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, written);
        QFETCH(QStringList, refused);
        const QString work = NewWorkFolder();
        // outer is the run folder that holds work; the hostile names must leave nothing in it but
        // work.
        const QString outer = QFileInfo(work).path();
        // The place the TAR's absolute name and its link lead to: empty, and kept so.
        const QString outside = outer + QStringLiteral("-outside");
        QVERIFY(QDir().mkpath(outside));
        // Rows other than "tar" take their archive from the regression fixtures.
        QString archive = kData + QStringLiteral("/regression/") + fixture;
        if (fixture == QLatin1String("tar")) {
            archive = outer + QStringLiteral("-hostile.tar");
            MakeHostileTar(archive, outside);
            // The absolute name is written below the work folder without its leading slash, so the
            // placeholder becomes the outside path less its first character, e.g.
            // "/tmp/t/run5-outside" gives "tmp/t/run5-outside/zarvel-absolute.txt".
            written.replaceInStrings(QStringLiteral("OUTSIDE"), outside.mid(1));
        }
        const UnpackResult result = Unpack(archive, work);
        // Refusals make the result not ok, yet no archive-wide error is set: they are reported one
        // by one in refused.
        QVERIFY(!result.ok);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        // The refused names come in archive order, as stored.
        QCOMPARE(result.refused, refused);
        QCOMPARE(Tree(work).keys(), written);
        // Nothing beside the work folder, nothing at the absolute or linked places.
        QCOMPARE(QDir(outer).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("work")});
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // Also checks the temporary root, two folders above work.
        QVERIFY(!QFileInfo::exists(temp.path() + QStringLiteral("/evil.txt")));

        if (fixture == QLatin1String("tar")) {
            // Links are written as links, never followed; the hard link out is not made;
            // the fifo is skipped; set-id bits go, the stored time stays.
            QCOMPARE(QFileInfo(work + "/out").symLinkTarget(), outside);
            // Exactly one failure, the hard link that names a file of the system; its text begins
            // with the entry name.
            QCOMPARE(result.failed.size(), 1);
            QVERIFY2(result.failed.first().startsWith(QLatin1String("hard: ")), qPrintable(result.failed.first()));
            // The fifo is skipped with its reason, not written and not counted as failed.
            QCOMPARE(result.skipped, QStringList{QStringLiteral("pipe: a fifo")});
            struct stat info;
            QCOMPARE(::lstat(QFile::encodeName(work + "/setuid").constData(), &info), 0);
            // Only the permission bits are compared: 04755 must come out as 0755.
            QCOMPARE(int(info.st_mode & 07777), 0755);
            // The stamp the hostile TAR gave every entry, kept on the written file.
            QCOMPARE(qint64(info.st_mtime), qint64(946684800));
        }
    }

    void lzhMethodUnarAlone()
    {
        // -lh1- is beyond libarchive: unar takes the archive again from an empty work folder.
        // PLAY.EXE holds filler, not -lh1- data, so it fails and is not left half written.
        NEED_TOOL("unar");
        const QString work = NewWorkFolder();
        // Two entries come out and the third fails, so the result is not ok but the run still ends
        // with files written.
        const UnpackResult result = Unpack(kData + QStringLiteral("/lzh/dos-level0.lzh"), work);
        QVERIFY(!result.ok);
        QCOMPARE(result.failed.size(), 1);
        QVERIFY2(result.failed.first().startsWith(QLatin1String("GAMES/SUB/PLAY.EXE: ")), qPrintable(result.failed.first()));
        QCOMPARE(result.written, 2);
        // unar's own output for entries 0 and 1 is the expected tree: the entries written must
        // match it byte for byte.
        const QMap<QString, QByteArray> expected =
            Reference(QStringLiteral("unar"), kData + QStringLiteral("/lzh/dos-level0.lzh"), {"0", "1"}, QString());
        QCOMPARE(Tree(work), expected);
    }

    void encryptedZip()
    {
        NEED_TOOL("zip");
        const QString out = temp.path() + QStringLiteral("/secret/");
        QDir().mkpath(out);
        // A random password in base 36, different on each run, so no earlier archive or cached
        // state can match it.
        const QByteArray password = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // zip -P puts the password on zip's command line; only the archive is made here.
        QCOMPARE(RunTool(QStringLiteral("zip"),
                         {QStringLiteral("-q"), QStringLiteral("-P"), QString::fromLatin1(password),
                          out + QStringLiteral("s.zip"), QStringLiteral("a.txt"), QStringLiteral("sub/b.dat")},
                         source),
                 0);
        const QString archive = out + QStringLiteral("s.zip");

        QString work = NewWorkFolder();
        UnpackResult result = Unpack(archive, work, {}, true, QString(), password);
        QVERIFY2(result.ok, qPrintable(result.error));
        QMap<QString, QByteArray> expected = Tree(source);
        // Only a.txt and sub/b.dat were packed, so the source tree less the other two files is
        // what must come out.
        expected.remove(QStringLiteral("empty.txt"));
        expected.remove(QStringLiteral("sub/deep/c.txt"));
        QCOMPARE(Tree(work), expected);

        // Two failing cases: the right password with one character added, and no password at all.
        for (const QByteArray &wrong : {password + "x", QByteArray()}) {
            work = NewWorkFolder();
            result = Unpack(archive, work, {}, true, QString(), wrong);
            QVERIFY(!result.ok);
            // The old encryption checks one byte of the password's work: one wrong password in
            // 256 passes it, and the entry's data then fail to decompress instead.
            QVERIFY2(result.error.contains(QLatin1String("password")) || result.error.contains(QLatin1String("damaged")),
                     qPrintable(result.error));
            // A wrong or missing password leaves the work folder empty, with no partial file.
            QVERIFY(Tree(work).isEmpty());
        }
    }

    // Encrypted 7z members (also with encrypted names) and a ZIP's encrypted link come out
    // through 7zz, the password on its standard input: no command line holds it. A wrong
    // one or none writes nothing encrypted and says so; a stored name still cannot climb
    // out.
    void sevenZipPassword_data()
    {
        QTest::addColumn<QString>("kind");     // "7z", "7z names", "zip", "zip aes", "7z climbing"
        QTest::addColumn<QString>("given");    // "right", "wrong", "none"
        QTest::addColumn<QStringList>("tree"); // names written; links as "name -> target"
        QTest::addColumn<QString>("told");     // in the error; empty: success
        // What a right password writes: the link by its stored target, the plain file and the
        // encrypted one.
        const QStringList all{"lnk -> plain.txt", "plain.txt", "sub/secret.txt"};
        QTest::newRow("7z, the password") << "7z" << "right" << all << QString();
        QTest::newRow("7z, a wrong password") << "7z" << "wrong" << QStringList() << "The password is wrong for";
        QTest::newRow("7z, no password") << "7z" << "none" << QStringList() << "is encrypted: a password is needed";
        QTest::newRow("7z, names encrypted, the password") << "7z names" << "right" << all << QString();
        QTest::newRow("7z, names encrypted, a wrong password")
            << "7z names" << "wrong" << QStringList() << "The password is wrong for x.7z";
        QTest::newRow("7z, names encrypted, no password")
            << "7z names" << "none" << QStringList() << "x.7z is encrypted, its names too: a password is needed";
        QTest::newRow("7z, a name climbing out") << "7z climbing" << "right" << QStringList{"plain.txt"} << QString();
        QTest::newRow("ZIP, a link, the password") << "zip" << "right" << all << QString();
        QTest::newRow("ZIP, a link, a wrong password") << "zip" << "wrong" << QStringList() << "password";
        QTest::newRow("ZIP, a link, no password")
            << "zip" << "none" << QStringList() << "is encrypted: a password is needed";
        QTest::newRow("ZIP AES, a link, the password") << "zip aes" << "right" << all << QString();
    }

    void sevenZipPassword()
    {
        QFETCH(QString, kind);
        QFETCH(QString, given);
        QFETCH(QStringList, tree);
        QFETCH(QString, told);
        NEED_TOOL("7zz");
        NEED_TOOL("zip");
        NEED_TOOL("unar");
        const QString folder = temp.path() + QStringLiteral("/sevenzip%1").arg(++runs);
        const QString src = folder + QStringLiteral("/src");
        WriteFile(src + QStringLiteral("/plain.txt"), "plain\n");
        WriteFile(src + QStringLiteral("/sub/secret.txt"), "secret\n");
        // evil.txt sits one folder above src, where the climbing row's "../evil.txt" finds it when
        // the archive is made.
        WriteFile(folder + QStringLiteral("/evil.txt"), "climbs\n");
        // A relative link, stored by 7zz and zip as a link because of -snl and -y.
        QVERIFY(QFile::link(QStringLiteral("plain.txt"), src + QStringLiteral("/lnk")));
        // Blanks inside and at the end are the password's own.
        const QByteArray password = "pw " + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + " ";
        const QString key = QString::fromLatin1(password);
        const QString archive = folder + (kind.startsWith(QLatin1String("zip")) ? "/x.zip" : "/x.7z");
        const QStringList members{QStringLiteral("plain.txt"), QStringLiteral("sub"), QStringLiteral("lnk")};
        // Arguments common to every 7zz run: add, standard output silenced, links stored as links,
        // password attached to -p.
        const QStringList add{QStringLiteral("a"), QStringLiteral("-bso0"), QStringLiteral("-snl"), QStringLiteral("-p") + key};
        int made = -1;
        if (kind == QLatin1String("zip"))
            made = RunTool(QStringLiteral("zip"), QStringList{QStringLiteral("-qry"), QStringLiteral("-P"), key, archive} + members, src);
        else if (kind == QLatin1String("zip aes"))
            made = RunTool(QStringLiteral("7zz"), add + QStringList{QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), archive} + members, src);
        else if (kind == QLatin1String("7z climbing"))
            // -spf keeps "../evil.txt" as it is given.
            made = RunTool(QStringLiteral("7zz"), add + QStringList{QStringLiteral("-spf"), QStringLiteral("-mhe=on"), archive,
                                                                    QStringLiteral("../evil.txt"), QStringLiteral("plain.txt")}, src);
        else
            made = RunTool(QStringLiteral("7zz"), add + (kind == QLatin1String("7z names") ? QStringList{QStringLiteral("-mhe=on")} : QStringList())
                                                      + QStringList{archive} + members, src);
        QCOMPARE(made, 0);

        // The spy starts after the archive is made, so the log holds only the unpacking's runs;
        // the making above put the password on a command line.
        ToolSpy spy(folder);
        const QString work = NewWorkFolder();
        UnpackRequest request;
        request.archivePath = archive;
        request.workFolder = work;
        // Right, wrong (one character added) or none, from the row's given text.
        request.password = given == QLatin1String("right") ? password : given == QLatin1String("wrong") ? password + "x" : QByteArray();
        request.listedKind = kind.startsWith(QLatin1String("zip")) ? 0 : 10; // ZIP, or a kind libarchive lists
        const UnpackResult result = UnpackArchive(request, {}, {});
        const QByteArray runs = spy.Runs();

        // trimmed drops the trailing blank, leaving "pw " and the random part; a command-line
        // argument holding the password would show it in the log.
        QVERIFY2(!runs.contains(password.trimmed()), runs.constData());
        if (given == QLatin1String("right"))
            QVERIFY2(runs.contains("7zz x -so"), runs.constData());
        QStringList written;
        const QMap<QString, QByteArray> files = Tree(work);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // readlink gives a link's target as stored, which Tree's absolute target does not; the
            // buffer starts zeroed and a plain file gives -1, so it is listed by its name alone.
            char target[256] = {};
            const ssize_t length = ::readlink(QFile::encodeName(work + QLatin1Char('/') + it.key()).constData(), target, sizeof target);
            written << (length > 0 ? it.key() + QStringLiteral(" -> ") + QString::fromUtf8(target, int(length)) : it.key());
        }
        QCOMPARE(written, tree);
        if (tree.contains(QStringLiteral("sub/secret.txt")))
            QCOMPARE(files.value(QStringLiteral("sub/secret.txt")), QByteArray("secret\n"));
        // The climbing row: the stored "../evil.txt" is refused and nothing lands beside the work
        // folder; the success and error checks below do not apply to it.
        if (kind == QLatin1String("7z climbing")) {
            QCOMPARE(result.refused, QStringList{QStringLiteral("../evil.txt")});
            QCOMPARE(QDir(QFileInfo(work).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{QStringLiteral("work")});
            return;
        }
        // An empty told means success; then every name in tree must have been counted as written.
        if (told.isEmpty()) {
            QVERIFY2(result.ok, qPrintable(result.error + " | " + result.failed.join(", ")));
            QCOMPARE(result.written, tree.size());
        } else {
            QVERIFY(!result.ok);
            QVERIFY2(result.error.contains(told), qPrintable(result.error + " | " + result.failed.join(", ")));
        }
    }

    // unar alone decrypts RAR, and takes a password only on its command line: the user is
    // told so once, before the first run that holds it.
    void unarPasswordNotice()
    {
        NEED_TOOL("unar");
        const QString folder = temp.path() + QStringLiteral("/notice%1").arg(++runs);
        QDir().mkpath(folder);
        ToolSpy spy(folder);
        const QByteArray password = "pw" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // runsAtNotice keeps the log as it stood at each notice, so it can be shown that the
        // notice came before any run holding the password.
        QStringList notices;
        QList<QByteArray> runsAtNotice;
        UnpackRequest request;
        request.archivePath = kData + QStringLiteral("/libarchive/rar4-encrypted.rar");
        request.workFolder = NewWorkFolder();
        request.password = password;
        request.listedKind = 10;
        request.notice = [&](const QString &text) {
            notices << text;
            runsAtNotice << spy.Runs();
        };
        // The outcome is not checked: only the notice and the runs it precedes matter here.
        UnpackArchive(request, {}, {});
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QLatin1String("command line")), qPrintable(notices.first()));
        // When the user was told, no run had yet carried the password.
        QVERIFY(!runsAtNotice.first().contains(password));
        // Afterwards unar did run, with the password among its arguments.
        QVERIFY2(spy.Runs().contains("unar ") && spy.Runs().contains(password), spy.Runs().constData());
    }

    void cutShort_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tar") << "tar";
        QTest::newRow("tar.gz") << "tar.gz";
        QTest::newRow("lzh") << "lzh";
        QTest::newRow("gzip") << "gz";
        QTest::newRow("pack") << "pack";
    }

    void cutShort()
    {
        QFETCH(QString, kind);
        // Only lha is checked; tar and gzip are taken as present on every machine this runs on.
        NEED_TOOL("lha");
        const QString whole = MakeArchive(kind);
        QVERIFY(!whole.isEmpty());
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The cut falls inside sub/b.dat, the large random file (for the text of pack, halfway).
        const QString cut = temp.path() + QStringLiteral("/cut-") + QFileInfo(whole).fileName();
        // The first 60% of the archive's bytes is kept: a 100,000-byte archive leaves 60,000.
        WriteFile(cut, bytes.left(bytes.size() * 6 / 10));

        const QString work = NewWorkFolder();
        // The name "single" stands for any output of a single stream; the check below proves
        // nothing of it was left.
        const UnpackResult result = Unpack(cut, work, {}, true, QStringLiteral("single"));
        QVERIFY(!result.ok);
        // A cut archive is an archive-wide error, not just a failed entry; the message shows the
        // failures when it is missing.
        QVERIFY2(!result.error.isEmpty(), qPrintable(result.failed.join(", ")));
        const QMap<QString, QByteArray> tree = Tree(work);
        // What was written is whole; the entry that was cut is not there at all.
        QVERIFY(!tree.contains(QStringLiteral("sub/b.dat")));
        QVERIFY(!tree.contains(QStringLiteral("single")));
        // Every file that did come out equals the source file of the same relative path.
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            QFile original(source + QLatin1Char('/') + it.key());
            QVERIFY(original.open(QIODevice::ReadOnly));
            QCOMPARE(it.value(), original.readAll());
        }
    }

    // An archive that ends before the second of two members it was made with: cut inside
    // the second header, or (two TARs one after the other) ended by the first one's end
    // marker, where the listing read on. The first member comes out whole; the rest is told,
    // never taken for the archive's end.
    void endsEarly_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("concatenated");
        QTest::addColumn<QString>("told"); // what the error or a failure names
        QTest::newRow("lzh, cut in the second header") << "lha" << false << "damaged";
        QTest::newRow("tar, cut in the second header") << "tar" << false << "damaged";
        QTest::newRow("tar, a second TAR after the first, both listed") << "tar" << true << "second.txt";
    }

    void endsEarly()
    {
        QFETCH(QString, tool);
        QFETCH(bool, concatenated);
        QFETCH(QString, told);
        NEED_TOOL("lha");
        const QString folder = temp.path() + QStringLiteral("/early%1").arg(++runs);
        // 2,000 random bytes, so the first member's data hardly shrink and its end is where the
        // offsets below expect.
        const QByteArray first = RandomBytes(2000);
        WriteFile(folder + QStringLiteral("/first.txt"), first);
        WriteFile(folder + QStringLiteral("/second.txt"), "second\n");
        const auto pack = [&](const QString &name, const QStringList &members) {
            const QString path = folder + QLatin1Char('/') + name;
            const int code = tool == QLatin1String("tar")
                                 ? RunTool(QStringLiteral("tar"), QStringList{QStringLiteral("-cf"), path} + members, folder)
                                 : RunTool(QStringLiteral("lha"), QStringList{QStringLiteral("a0q"), path} + members, folder);
            QFile file(path);
            return code == 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QByteArray bytes;
        if (concatenated) {
            // Two whole TARs one after the other: the first one's end-of-archive blocks sit
            // between the members.
            bytes = pack(QStringLiteral("1.tar"), {QStringLiteral("first.txt")})
                    + pack(QStringLiteral("2.tar"), {QStringLiteral("second.txt")});
        } else {
            bytes = pack(QStringLiteral("w.") + tool, {QStringLiteral("first.txt"), QStringLiteral("second.txt")});
            // The second header starts where the first member's data end (a TAR pads them
            // to 512 bytes); the cut falls 20 bytes into it.
            const int second = tool == QLatin1String("tar") ? 512 + 2048 : bytes.indexOf("-lh", 10) - 2;
            QVERIFY(second > 0);
            // The second header is kept only to its 20th byte.
            bytes.truncate(second + 20);
        }
        QVERIFY(!bytes.isEmpty());
        const QString archive = folder + (tool == QLatin1String("tar") ? QStringLiteral("/x.tar") : QStringLiteral("/x.lzh"));
        WriteFile(archive, bytes);

        const QString work = NewWorkFolder();
        UnpackRequest request;
        request.archivePath = archive;
        request.workFolder = work;
        // promised lists the names the listing found; the second is written with "./" as a stored
        // name may be.
        request.promised = {"first.txt", "./second.txt"};
        const UnpackResult result = UnpackArchive(request, {}, {});
        QVERIFY(!result.ok);
        const QString text = result.error + QStringLiteral(" | ") + result.failed.join(QStringLiteral(", "));
        QVERIFY2(text.contains(told), qPrintable(text));
        // Only first.txt comes out, whole; nothing is made of second.txt.
        QCOMPARE(Tree(work), (QMap<QString, QByteArray>{{QStringLiteral("first.txt"), first}}));
    }

    // A single compressed file restores its one file byte for byte, whatever the bytes
    // look like once decoded: never read as an archive, never decoded a second time.
    void singleFile_data()
    {
        QTest::addColumn<QString>("content"); // what the compressed file holds
        QTest::addColumn<QString>("compressor");
        QTest::newRow("a TAR in gzip") << "tar" << "gzip";
        QTest::newRow("a TAR in compress") << "tar" << "compress";
        QTest::newRow("1,024 zero bytes first, in gzip") << "zeros" << "gzip";
        QTest::newRow("1,024 zero bytes first, in compress") << "zeros" << "compress";
        QTest::newRow("a ZIP in gzip") << "zip" << "gzip";
        QTest::newRow("a gzip file in gzip") << "gzip" << "gzip";
        QTest::newRow("a TAR in bzip2, under a GZIP name") << "tar" << "bzip2";
    }

    void singleFile()
    {
        QFETCH(QString, content);
        QFETCH(QString, compressor);
        // compress and zip are checked; bzip2 is taken as present.
        NEED_TOOL("compress");
        NEED_TOOL("zip");
        const QString folder = temp.path() + QStringLiteral("/single%1").arg(++runs);
        QDir().mkpath(folder);
        QString inner = folder + QStringLiteral("/notes.txt");
        // The content is either one of the archives made above or a plain notes file; for the
        // "gzip" content, a gzip stream of a.txt written as notes.txt.
        if (content == QLatin1String("tar"))
            inner = MakeArchive(QStringLiteral("tar"));
        else if (content == QLatin1String("zip"))
            inner = MakeArchive(QStringLiteral("zip"));
        else if (content == QLatin1String("zeros"))
            WriteFile(inner, QByteArray(1024, '\0') + TextLines(100)); // a disk image's empty boot block
        else
            QCOMPARE(RunToFile(QStringLiteral("gzip"), {QStringLiteral("-c"), source + QStringLiteral("/a.txt")},
                               folder, inner),
                     0);
        QFile innerFile(inner);
        QVERIFY(innerFile.open(QIODevice::ReadOnly));
        const QByteArray original = innerFile.readAll();
        // Any compressor but compress gets the .gz name, so the bzip2 row is a bzip2 stream under
        // a GZIP name.
        const QString archive = folder + (compressor == QLatin1String("compress") ? "/notes.txt.Z" : "/notes.txt.gz");
        // compress says in its exit code when the file did not shrink; the file is made all the same.
        RunToFile(compressor, {QStringLiteral("-c"), inner}, folder, archive);
        // The compressed file must exist with content, whatever the exit code said.
        QVERIFY(QFileInfo(archive).size() > 0);

        const QString work = NewWorkFolder();
        UnpackRequest request;
        request.archivePath = archive;
        request.workFolder = work;
        request.singleName = QStringLiteral("notes.txt");
        request.singleFile = true;
        const UnpackResult result = UnpackArchive(request, {}, {});
        QVERIFY2(result.ok, qPrintable(result.error + " | " + result.failed.join(", ")));
        QCOMPARE(result.written, 1);
        // Exactly one file, notes.txt, with the inner bytes: an inner archive is not opened and an
        // inner gzip stream is not decoded again.
        QVERIFY(Tree(work) == (QMap<QString, QByteArray>{{QStringLiteral("notes.txt"), original}}));
    }

    // A member's data must reach the size the archive declares; only a TAR sparse map
    // may describe the rest as a hole.
    void declaredSize_data()
    {
        QTest::addColumn<QString>("fixture"); // empty: a sparse TAR made with tar
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("shortName"); // the member that must fail; empty: all whole
        QTest::newRow("lzh -lh0- declaring 4 GiB over 3 bytes") << "lzh-declares-4gib.lzh" << "lha" << "BIG.TXT";
        QTest::newRow("arc through unar, stored, declaring 1,000 bytes over 3")
            << "arc-declares-more.arc" << "unar" << "BIG.TXT";
        QTest::newRow("tar, sparse, ending in a hole") << QString() << "tar" << QString();
    }

    void declaredSize()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, tool);
        QFETCH(QString, shortName);
        // unar is checked for every row; lha and tar are taken as present.
        NEED_TOOL("unar");
        QString archive = kData + QStringLiteral("/regression/") + fixture;
        QByteArray sparse;
        if (fixture.isEmpty()) {
            const QString folder = temp.path() + QStringLiteral("/sparse%1").arg(++runs);
            // The expected content: 300,000 zero bytes with "hello" at 100,000.
            sparse = QByteArray(300000, '\0');
            sparse.replace(100000, 5, "hello");
            // Holes on the disk, so that tar finds them: data only at 100,000.
            QDir().mkpath(folder);
            QFile holes(folder + QStringLiteral("/holes.bin"));
            QVERIFY(holes.open(QIODevice::WriteOnly));
            // Seeking past the end leaves a hole before "hello", and resizing to 300,000 adds
            // another after it, so the file ends in a hole.
            QVERIFY(holes.seek(100000) && holes.write("hello") == 5 && holes.resize(300000));
            holes.close();
            archive = folder + QStringLiteral("/holes.tar");
            // --sparse makes tar record the holes as a sparse map instead of storing the zeros.
            QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("--sparse"), QStringLiteral("-cf"), archive,
                                                     QStringLiteral("holes.bin")},
                             folder),
                     0);
        }
        const QString work = NewWorkFolder();
        const UnpackResult result = Unpack(archive, work);
        if (shortName.isEmpty()) {
            QVERIFY2(result.ok, qPrintable(result.error + " | " + result.failed.join(", ")));
            QVERIFY(Tree(work) == (QMap<QString, QByteArray>{{QStringLiteral("holes.bin"), sparse}}));
            return;
        }
        QVERIFY(!result.ok);
        QCOMPARE(result.failed.size(), 1);
        // Both fixtures carry 3 data bytes, so the failure text begins with the member name and
        // the same words.
        QVERIFY2(result.failed.first().startsWith(shortName + QStringLiteral(": the data end after 3 ")),
                 qPrintable(result.failed.first()));
        // The short member is not left behind, and nothing else is written.
        QVERIFY(Tree(work).isEmpty());
    }

    // A squeezed ARC entry, which unar cannot decode, comes out through nomarch under the
    // name it is stored by, whatever nomarch itself would make of that name; damaged data
    // never come out.
    void squeezedArcEntry_data()
    {
        QTest::addColumn<QByteArray>("name");    // the squeezed entry's stored name
        QTest::addColumn<bool>("damaged");        // a byte of its data changed
        QTest::newRow("as arc stores it") << QByteArray("SKEWED.TXT") << false;
        QTest::newRow("in a folder") << QByteArray("DOCS/SK.TXT") << false;
        QTest::newRow("beginning with a dash") << QByteArray("-SKEWED.TXT") << false;
        QTest::newRow("a byte above 127") << QByteArray("SK\x82WED.TXT") << false;
        QTest::newRow("its data damaged") << QByteArray("SKEWED.TXT") << true;
    }

    void squeezedArcEntry()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, damaged);
        NEED_TOOL("unar");
        NEED_TOOL("nomarch");
        // The squeezed entry's header follows CRUNCH.TXT's (219 bytes of data) and
        // PACKED.TXT's (10); a header is 29 bytes, its name field the 13 after the first two.
        constexpr int kHeader = 29;
        // The squeezed header's offset: 29 + 219 + 29 + 10 gives 287.
        constexpr int kSkewed = kHeader + 219 + kHeader + 10;
        const QString fixture = kData + QStringLiteral("/arc/arc-methods.arc");
        QByteArray original;
        // nomarch prints SKEWED.TXT to standard output, captured into original, as the bytes every
        // row's output must match.
        QCOMPARE(RunTool(QStringLiteral("nomarch"), {QStringLiteral("-p"), QStringLiteral("-U"), fixture,
                                                     QStringLiteral("SKEWED.TXT")},
                         temp.path(), &original),
                 0);
        QCOMPARE(original.size(), 500);
        QFile file(fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // Checks the fixture is laid out as the offsets assume: two header bytes, then the stored
        // name.
        QCOMPARE(bytes.mid(kSkewed, 12), QByteArray("\x1a\x04SKEWED.TXT", 12));
        // The 13-byte name field is overwritten with the row's name padded with NUL bytes; every
        // row's name is shorter than 13.
        bytes.replace(kSkewed + 2, 13, name.leftJustified(13, '\0'));
        if (damaged)
            bytes[kSkewed + kHeader + 200] = char(bytes.at(kSkewed + kHeader + 200) ^ 0x10);
        const QString archive = temp.path() + QStringLiteral("/squeezed%1.arc").arg(++runs);
        WriteFile(archive, bytes);

        const QString work = NewWorkFolder();
        const UnpackResult result = Unpack(archive, work);
        const QMap<QString, QByteArray> tree = Tree(work);
        QStringList others = tree.keys();
        // The squeezed entry's own name is set aside, so the other four entries are compared
        // whatever that name is.
        others.removeAll(QFile::decodeName(name));
        QCOMPARE(others, (QStringList{"CRUNCH.TXT", "PACKED.TXT", "SQUASH.TXT", "STORED.TXT"}));
        if (damaged) {
            QVERIFY(!result.ok);
            QVERIFY2(result.failed.join(QLatin1Char('\n')).contains(QLatin1String("SKEWED.TXT")),
                     qPrintable(result.error + " | " + result.failed.join(", ")));
            QVERIFY(!tree.contains(QStringLiteral("SKEWED.TXT")));
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.error + " | " + result.failed.join(", ")));
        // All five entries, the squeezed one through nomarch included.
        QCOMPARE(result.written, 5);
        // By its bytes: a name that is no UTF-8 does not come back whole from a QString.
        QFile written;
        const int fd = ::open((QFile::encodeName(work) + '/' + name).constData(), O_RDONLY);
        QVERIFY(fd >= 0 && written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(written.readAll(), original);
    }

    // A later member of the same name replaces what stands there, never writes into it
    // or through it: a longer copy's tail stays nowhere, a link's target is not touched.
    void sameName_data()
    {
        QTest::addColumn<bool>("link"); // first a link to a file outside, else a longer copy
        QTest::newRow("a name twice, the later copy shorter") << false;
        QTest::newRow("a link to a file outside, then a file of its name") << true;
    }

    void sameName()
    {
        QFETCH(bool, link);
        const QString folder = temp.path() + QStringLiteral("/same%1").arg(++runs);
        const QString outside = folder + QStringLiteral("/outside.txt");
        WriteFile(outside, "keep\n");
        const QString archive = folder + QStringLiteral("/x.tar");
        // The first member x is either a link to outside.txt or a 200-line file, longer than the
        // later copy.
        if (link)
            QVERIFY(QFile::link(outside, folder + QStringLiteral("/x")));
        else
            WriteFile(folder + QStringLiteral("/x"), TextLines(200));
        QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("-cf"), archive, QStringLiteral("x")}, folder), 0);
        // Removed first so the later copy is a new file; writing through the link would change
        // outside.txt itself.
        QFile::remove(folder + QStringLiteral("/x"));
        WriteFile(folder + QStringLiteral("/x"), "later\n");
        // tar -rf appends a second member named x to the same archive.
        QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("-rf"), archive, QStringLiteral("x")}, folder), 0);

        const QString work = NewWorkFolder();
        const UnpackResult result = Unpack(archive, work);
        QVERIFY2(result.ok, qPrintable(result.error + " | " + result.failed.join(", ")));
        // Only x, holding the later copy alone: no tail of the longer copy and no link left.
        QVERIFY(Tree(work) == (QMap<QString, QByteArray>{{QStringLiteral("x"), "later\n"}}));
        QFile kept(outside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The link's target is unchanged.
        QCOMPARE(kept.readAll(), QByteArray("keep\n"));
    }

    // A file of three names in a cpio archive: every name gets the data, as one file (the
    // SVR4 kinds keep the data with the last name only, the earlier ones coming empty),
    // also when only some names are wanted; a cut in the data leaves no name empty.
    void cpioHardLinks_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("names"); // empty: the whole archive
        QTest::addColumn<bool>("cut");          // the archive ends inside the linked file's data
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"a.txt", "plain.txt", "sub/b.txt", "sub/c.txt"};
        QTest::newRow("newc") << "newc" << QStringList() << false << all;
        QTest::newRow("crc") << "crc" << QStringList() << false << all;
        QTest::newRow("odc") << "odc" << QStringList() << false << all;
        QTest::newRow("newc, the first name alone") << "newc" << QStringList{"a.txt"} << false << QStringList{"a.txt"};
        QTest::newRow("newc, the two first names")
            << "newc" << QStringList{"a.txt", "sub/b.txt"} << false << QStringList{"a.txt", "sub/b.txt"};
        QTest::newRow("newc, the middle name alone")
            << "newc" << QStringList{"sub/b.txt"} << false << QStringList{"sub/b.txt"};
        QTest::newRow("newc, the last name alone")
            << "newc" << QStringList{"sub/c.txt"} << false << QStringList{"sub/c.txt"};
        QTest::newRow("newc, cut in the data") << "newc" << QStringList() << true << QStringList{"plain.txt"};
    }

    void cpioHardLinks()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, names);
        QFETCH(bool, cut);
        QFETCH(QStringList, expected);
        NEED_TOOL("cpio");
        const QString folder = temp.path() + QStringLiteral("/cpio%1").arg(++runs);
        const QByteArray data = TextLines(100);
        WriteFile(folder + QStringLiteral("/a.txt"), data);
        WriteFile(folder + QStringLiteral("/plain.txt"), "plain\n");
        QDir().mkpath(folder + QStringLiteral("/sub"));
        // link(2) gives a.txt two more names, so three names share one inode and cpio stores them
        // as linked.
        for (const char *name : {"/sub/b.txt", "/sub/c.txt"})
            QCOMPARE(::link(QFile::encodeName(folder + "/a.txt").constData(), QFile::encodeName(folder + name).constData()), 0);
        // cpio -o reads the names from standard input, in this order, a.txt first.
        WriteFile(folder + QStringLiteral("/names"), "a.txt\nplain.txt\nsub/b.txt\nsub/c.txt\n");
        const QString archive = folder + QStringLiteral("/x.cpio");
        QCOMPARE(RunToFile(QStringLiteral("cpio"), {QStringLiteral("-o"), QStringLiteral("--quiet"), QStringLiteral("-H"), format},
                           folder, archive, folder + QStringLiteral("/names")),
                 0);
        if (cut) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = file.readAll();
            QVERIFY(bytes.indexOf("line 50 ") > 0);
            QVERIFY(file.resize(bytes.indexOf("line 50 ")));
        }
        QList<QByteArray> wanted;
        for (const QString &name : std::as_const(names))
            wanted << name.toUtf8();
        const QString work = NewWorkFolder();
        const UnpackResult result = Unpack(archive, work, wanted);
        const QMap<QString, QByteArray> tree = Tree(work);
        QCOMPARE(tree.keys(), expected);
        if (cut) {
            QVERIFY(!result.ok);
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.error + " | " + result.failed.join(", ")));
        QCOMPARE(result.written, expected.size());
        // Each linked name must hold the data and share the first name's inode: one file with
        // several names, not copies.
        struct stat first;
        QCOMPARE(::stat(QFile::encodeName(work + QLatin1Char('/') + expected.first()).constData(), &first), 0);
        for (const QString &name : expected) {
            if (name == QLatin1String("plain.txt"))
                continue;
            QCOMPARE(tree.value(name), data);
            struct stat info;
            QCOMPARE(::stat(QFile::encodeName(work + QLatin1Char('/') + name).constData(), &info), 0);
            QCOMPARE(info.st_ino, first.st_ino);
        }
        if (names.isEmpty()) {
            // bsdtar is checked only here, for the rows that unpack the whole archive.
            NEED_TOOL("bsdtar");
            QVERIFY(Tree(work) == Reference(QStringLiteral("bsdtar"), archive, {}, QString()));
        }
    }

    // Every road ends in bounded memory and time, the archive told damaged: lsar on a ZOO
    // whose entry chain loops grows without end and prints nothing; libarchive asked for
    // a 128 MiB dictionary by a small lzma stream.
    void bounds_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<qint64>("memoryMiB");
        QTest::addColumn<int>("stallSeconds");
        QTest::addColumn<QString>("told");
        const QString zoo = kData + QStringLiteral("/regression/zoo-entry-loop.zoo");
        // With 256 MiB and 60 seconds, memory runs out first.
        QTest::newRow("lsar, a looping ZOO, out of memory") << zoo << qint64(256) << 60 << "memory";
        // With 1,024 MiB and 2 seconds, the stall bound ends it first.
        QTest::newRow("lsar, a looping ZOO, stalled") << zoo << qint64(1024) << 2 << "no progress for 2 seconds";
        // A 64 MiB bound against a stream that asks for a 128 MiB dictionary.
        QTest::newRow("in the program, an lzma stream asking 128 MiB")
            << QStringLiteral("lzma") << qint64(64) << 60 << "memory";
    }

    void bounds()
    {
        QFETCH(QString, archive);
        QFETCH(qint64, memoryMiB);
        QFETCH(int, stallSeconds);
        QFETCH(QString, told);
        // unar and xz are checked for every row, whichever row needs them.
        NEED_TOOL("unar");
        NEED_TOOL("xz");
        if (archive == QLatin1String("lzma")) {
            // The .lzma header: properties, then the dictionary size (4 bytes, little end).
            const QString plain = MakeArchive(QStringLiteral("tar"));
            archive = plain + QStringLiteral(".lzma");
            QCOMPARE(RunToFile(QStringLiteral("xz"), {QStringLiteral("--format=lzma"), QStringLiteral("-c"), plain},
                               temp.path(), archive),
                     0);
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // 1 << 27 is 134,217,728, 128 MiB, written after the one properties byte.
            qToLittleEndian<quint32>(quint32(1) << 27, bytes.data() + 1);
            file.seek(0);
            // Written back at offset 0, the same length, so only the dictionary size changes.
            file.write(bytes);
        }
        const QString work = NewWorkFolder();
        UnpackRequest request;
        request.archivePath = archive;
        request.workFolder = work;
        // Shifting by 20 turns MiB into bytes: 64 gives 67,108,864.
        request.bounds.memoryBytes = memoryMiB << 20;
        request.bounds.stallSeconds = stallSeconds;
        const UnpackResult result = UnpackArchive(request, {}, {});
        QVERIFY(!result.ok);
        // Matched without regard to case, so "Memory" or "memory" both pass.
        QVERIFY2(result.error.contains(told, Qt::CaseInsensitive), qPrintable(result.error));
        QVERIFY(Tree(work).isEmpty());
    }

    void crLf_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("convert");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        // Lone CR, lone LF, CR LF and two CRs: each end becomes CR LF and an existing CR LF stays
        // one, so "d\r\re" gives "d\r\n\r\ne".
        const QByteArray text("a\rb\nc\r\nd\r\re\r");
        QTest::newRow("tar, converted") << "tar" << true << text << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
        QTest::newRow("tar, as stored") << "tar" << false << text << text;
        QTest::newRow("zip, never converted") << "zip" << true << text << text;
        // Only text is converted: a NUL byte in the first 8 KiB makes it a binary file.
        QByteArray binary(20000, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = char((i * 7919 + i / 13) % 256);
        QVERIFY(binary.contains('\0') && binary.contains('\n') && binary.contains('\r'));
        QTest::newRow("tar, binary written as stored") << "tar" << true << binary << binary;
        // 8,191 x's put the NUL at index 8,191, the last byte the probe looks at, so the file is
        // binary.
        const QByteArray lastProbeByte = QByteArray(8191, 'x') + '\0' + "\n";
        QTest::newRow("tar, a NUL as the 8192nd byte") << "tar" << true << lastProbeByte << lastProbeByte;
        // The NUL sits at index 8,193, past the probe, so the file is text: LF and CR each become
        // CR LF, the NUL stays.
        QTest::newRow("tar, a NUL after the first 8 KiB is text")
            << "tar" << true << QByteArray(8192, 'x') + "\n\0\r" << QByteArray(8192, 'x') + "\r\n\0\r\n";
        // CR at index 8,191 and LF at 8,192 straddle the probe's end and still count as one CR LF,
        // not doubled.
        QTest::newRow("tar, CR LF across the first 8 KiB")
            << "tar" << true << QByteArray(8191, 'x') + "\r\ny\n" << QByteArray(8191, 'x') + "\r\ny\r\n";
    }

    void crLf()
    {
        QFETCH(QString, kind);
        QFETCH(bool, convert);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        NEED_TOOL("zip");
        const QString folder = temp.path() + QStringLiteral("/crlf%1").arg(++runs);
        WriteFile(folder + "/t.txt", content);
        const QString archive = folder + (kind == QLatin1String("tar") ? "/t.tar" : "/t.zip");
        if (kind == QLatin1String("tar"))
            QCOMPARE(RunTool(QStringLiteral("tar"), {QStringLiteral("-cf"), archive, QStringLiteral("t.txt")}, folder), 0);
        else
            QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("t.txt")}, folder), 0);
        const QString work = NewWorkFolder();
        const UnpackResult result = Unpack(archive, work, {}, true, QString(), QByteArray(), convert);
        QVERIFY(result.ok);
        QCOMPARE(Tree(work).value(QStringLiteral("t.txt")), expected);
    }

    void fullDisk()
    {
        // A file size limit makes writes fail as a full disk does (EFBIG instead of ENOSPC).
        const QString archive = MakeArchive(QStringLiteral("tar"));
        const QString work = NewWorkFolder();
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // SIGXFSZ is ignored so a write past the limit fails with EFBIG instead of ending the test
        // process.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // 30,000 bytes: a.txt, empty.txt and c.txt fit, and the 70,000 bytes of sub/b.dat do not.
        small.rlim_cur = 30000;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const UnpackResult result = Unpack(archive, work);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!result.ok);
        // The error names the entry that could not be written and says it was too large.
        QVERIFY2(result.error.contains(QLatin1String("sub/b.dat")) && result.error.contains(QLatin1String("large")),
                 qPrintable(result.error));
        // The part of sub/b.dat already written is removed.
        QVERIFY(!Tree(work).contains(QStringLiteral("sub/b.dat")));
    }

    void cancel_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("fromProgress"); // else after a while, from the cancel question itself
        QTest::newRow("tar.gz, from the progress callback") << "tar" << true;
        QTest::newRow("arc through unar, while it runs") << "arc" << false;
        // Reaching the last member of a solid 7z decodes the members before it: that is
        // told as bytes of the archive read, and Cancel then ends it before the member starts.
        QTest::newRow("solid 7z, on the way to a late member") << "7zz" << true;
    }

    void cancel()
    {
        QFETCH(QString, tool);
        QFETCH(bool, fromProgress);
        NEED_TOOL("arc");
        NEED_TOOL("unar");
        NEED_TOOL("7zz");
        const QString folder = temp.path() + QStringLiteral("/big%1").arg(++runs);
        QStringList files;
        const bool solid = tool == QLatin1String("7zz");
        if (solid) {
            // Words in an order of their own, which LZMA decodes slower than repeated lines.
            QDir().mkpath(folder);
            // A fixed seed, so the three texts are the same on every run.
            quint32 seed = 1;
            for (int f = 0; f < 3; ++f) {
                files << QStringLiteral("big%1.txt").arg(f);
                QByteArray text;
                text.reserve(16 << 20);
                while (text.size() < (12 << 20)) {
                    seed = seed * 1103515245u + 12345u;
                    // A word number below 50,000, then a blank, or a line end when the next bits
                    // are a multiple of 12.
                    text += "word" + QByteArray::number((seed >> 8) % 50000) + ((seed >> 4) % 12 ? " " : "\n");
                }
                WriteFile(folder + QLatin1Char('/') + files.last(), text);
            }
        } else {
            // Much text that packs small and takes a while to unpack: 256 MB in one file for
            // the TAR; eight files of 15 MB for unar (which takes no ARC entry of 16 MiB or more).
            QDir().mkpath(folder);
            const QByteArray block = TextLines(20000).left(1000000);
            const bool arc = tool == QLatin1String("arc");
            for (int f = 0; f < (arc ? 8 : 1); ++f) {
                files << QStringLiteral("big%1.txt").arg(f);
                QFile big(folder + QLatin1Char('/') + files.last());
                QVERIFY(big.open(QIODevice::WriteOnly));
                for (int i = 0; i < (arc ? 15 : 256); ++i)
                    big.write(block);
            }
        }
        const QString archive = folder + (tool == QLatin1String("arc") ? "/big.arc" : solid ? "/big.7z" : "/big.tar.gz");
        if (solid)
            QCOMPARE(RunTool(QStringLiteral("7zz"), QStringList{QStringLiteral("a"), QStringLiteral("-bso0"), QStringLiteral("-mx1"),
                                                                QStringLiteral("-ms=on"), archive} + files, folder), 0);
        else if (tool == QLatin1String("arc"))
            QCOMPARE(RunTool(QStringLiteral("arc"), QStringList{QStringLiteral("a"), archive} + files, folder), 0);
        else
            QCOMPARE(RunTool(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), archive} + files, folder), 0);
        // The source files go once they are packed; the test compares only what the unpacking
        // leaves.
        for (const QString &file : std::as_const(files))
            QFile::remove(folder + QLatin1Char('/') + file);

        const QString work = NewWorkFolder();
        bool cancel = false;
        QStringList started;
        QElapsedTimer clock;
        clock.start();
        UnpackRequest request;
        request.archivePath = archive;
        request.workFolder = work;
        // Only the last member is wanted, so reaching it means decoding the two before it.
        if (solid)
            request.names = {files.last().toUtf8()};
        const UnpackResult result = UnpackArchive(
            request,
            [&] { return cancel || (!fromProgress && clock.elapsed() > 300); },
            [&](const QString &name) {
                started << name;
                // The first told name cancels the TAR row at once; the solid row cancels only on a
                // message telling how much of the archive was read.
                cancel = fromProgress && (!solid || name.contains(QLatin1String("% of the archive read")));
            });
        QVERIFY2(result.cancelled, qPrintable(result.error + " | " + result.failed.join(", ")));
        QVERIFY(!result.ok);
        // Cancelled before any member was finished.
        QCOMPARE(result.written, 0);
        if (solid) {
            static const QRegularExpression reading(QStringLiteral("^(passing members|big2.txt): [0-9]+% of the archive read$"));
            // The last message must be a reading message, for the members passed over or for
            // big2.txt.
            QVERIFY2(!started.isEmpty() && reading.match(started.last()).hasMatch(), qPrintable(started.join(" | ")));
        } else if (fromProgress) {
            // The TAR row told exactly one started member before Cancel ended it.
            QCOMPARE(started, QStringList{QStringLiteral("big0.txt")});
        }
        // No half file, and nothing of the tool's own folder left behind.
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void canUnpack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("zoo") << kData + "/zoo/sample.zoo" << true;
        QTest::newRow("stuffit in macbinary") << kData + "/stuffit/macbinary.sit" << true;
        QTest::newRow("pak") << kData + "/arc/crushed.pak" << true;
        QTest::newRow("lzh") << kData + "/lzh/dos-level1.lzh" << true;
        QTest::newRow("pack") << kData + "/unpack/lines.txt.z" << true;
        QTest::newRow("plain text") << kData + "/zoo/README.md" << false;
        // A file that is not there is reported not unpackable, not as an error.
        QTest::newRow("missing") << kData + "/nothing-here.tar" << false;
    }

    void canUnpack()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(CanUnpack(path), expected);
    }

    // How a stored name is cut into the levels written and the key a selection names it by.
    void storedNames_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArrayList>("levels");
        QTest::addColumn<QString>("refusal");
        const QString none;
        const QString climbs = QStringLiteral("climbs out with ..");
        QTest::newRow("plain") << QByteArray("a/b.txt") << QByteArray("a/b.txt") << QByteArrayList{"a", "b.txt"} << none;
        QTest::newRow("dot levels") << QByteArray("./a/./b.txt") << QByteArray("a/b.txt") << QByteArrayList{"a", "b.txt"} << none;
        QTest::newRow("backslashes") << QByteArray("a\\b\\c.txt") << QByteArray("a/b/c.txt") << QByteArrayList{"a", "b", "c.txt"} << none;
        QTest::newRow("doubled and trailing") << QByteArray("a//b/") << QByteArray("a/b") << QByteArrayList{"a", "b"} << none;
        QTest::newRow("rooted") << QByteArray("/etc/x") << QByteArray("/etc/x") << QByteArrayList{"etc", "x"} << none;
        QTest::newRow("rooted twice") << QByteArray("//etc//x") << QByteArray("/etc/x") << QByteArrayList{"etc", "x"} << none;
        QTest::newRow("rooted by a backslash") << QByteArray("\\x") << QByteArray("/x") << QByteArrayList{"x"} << none;
        // A root alone gives no key and no levels, and is not refused.
        QTest::newRow("root alone") << QByteArray("/") << QByteArray() << QByteArrayList{} << none;
        QTest::newRow("dot alone") << QByteArray(".") << QByteArray() << QByteArrayList{} << none;
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArrayList{} << none;
        QTest::newRow("dot names") << QByteArray(".hidden/..x/.") << QByteArray(".hidden/..x") << QByteArrayList{".hidden", "..x"} << none;
        // The key keeps ".." as stored, while the levels leave it out; the refusal says why those
        // levels are not written.
        QTest::newRow("climbs out") << QByteArray("a/../../b") << QByteArray("a/../../b") << QByteArrayList{"a", "b"} << climbs;
        QTest::newRow("climbs out last") << QByteArray("./a/..") << QByteArray("a/..") << QByteArrayList{"a"} << climbs;
        // The drive letter is the refusal given, though the name also holds ".."; the levels keep
        // "C:" and drop "..".
        QTest::newRow("drive letter") << QByteArray("C:\\x\\..\\y") << QByteArray("C:/x/../y") << QByteArrayList{"C:", "x", "y"}
                                      << QStringLiteral("drive letter");
    }

    void storedNames()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, key);
        QFETCH(QByteArrayList, levels);
        QFETCH(QString, refusal);
        // The selection key and the written levels come from two functions and are checked apart.
        QCOMPARE(SelectionKey(stored), key);
        const EntryPath path = SplitStoredName(stored);
        QCOMPARE(path.levels, levels);
        QCOMPARE(path.refusal, refusal);
    }

    void missingArchive()
    {
        const UnpackResult result = Unpack(temp.path() + "/none.tar", NewWorkFolder());
        QVERIFY(!result.ok);
        // The error names the archive that is missing.
        QVERIFY(result.error.contains(QLatin1String("none.tar")));
    }
};

// No GUI application is made; the tests run with a core application object.
QTEST_GUILESS_MAIN(UnpackTest)
#include "tst_unpack.moc"
