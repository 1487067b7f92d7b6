#pragma once
// What the roads of UnpackArchive share: the request, the writer, the result being filled.

#include "extract/unpack.h"
#include "extract/workwriter.h"

#include <QSet>

enum class UnpackRoute {
    Libarchive, // everything libarchive reads
    Unar,       // ARC, PAK, ZOO, StuffIt (and LZH methods libarchive lacks)
    GzipTool,   // pack and SCO LZH single files, which gzip decodes
    Lhasa,      // the LZH members libarchive and unar both could not take
    SevenZip,   // 7z and ZIP members libarchive cannot decrypt, through 7zz
    Nomarch,    // the ARC and PAK entries unar could not take (squeezed ones)
    None,
};

// Whether the archive is a StuffIt archive inside a MacBinary file: unar is then let to
// open the one file the wrapper holds, so that the StuffIt archive's files come out and not
// the archive itself.
bool InsideMacBinary(const QString &archivePath);

// The road an archive takes, by its first bytes and the kind the listing found
// (ArchiveKind; -1 when there was no listing).
UnpackRoute RouteOf(const QString &archivePath, int listedKind = -1);

struct UnpackContext {
    const UnpackRequest &request;
    const std::function<bool()> &cancelRequested;
    const std::function<void(const QString &)> &progress;
    WorkWriter &writer;
    UnpackResult &result;
    QSet<QByteArray> wanted; // selection keys; empty: every entry
    QSet<QByteArray> found;  // wanted keys met in the archive
    QSet<QByteArray> seen;   // every entry's key met in the archive, wanted or not
    QSet<QByteArray> done;   // keys of the entries written whole (and folders made or passed)
    QSet<QByteArray> settled; // keys refused for their paths or skipped (devices ...): no other unpacker is asked
    bool writesStopped = false; // a write failed as every later one would (a full disk ...)
    qint64 archiveTime = 0;  // the archive's own time, for entries that carry none
    // A single compressed file: the one filter libarchive decodes it with (ARCHIVE_FILTER_*),
    // its content never read as an archive. -1: any archive libarchive knows.
    int singleFilter = -1;
    // Told whenever archive bytes are read or data written, so that a stall can be seen.
    std::function<void()> activity;
    // Told true before each member's header is read, false when a member's data come:
    // in between, the reading passes members not written (in a solid block, decoding
    // them, which libarchive may leave until the next member's data are asked for).
    std::function<void(bool)> passing;
    qint64 archiveRead = 0;  // where the reading of the archive stands, in bytes
    // "name: reason" of the entries whose data failed their check: no later unpacker is asked
    // for them (one that checks less would write the damage), and their failure stands.
    QStringList damaged;
    // The unpacker before could read nothing of the archive, and nothing names its entries:
    // the next takes it whole from nothing (HandOn).
    bool takenAnew = false;
    bool passwordNoticed = false; // the notice of a password on a command line was given
    // The last name Key was asked for, and its key: one entry asks for its key several
    // times. Holding the name keeps its bytes, so the same bytes are the same name.
    QByteArray keyedName;
    QByteArray keyOfName;
    // The unpacker before stopped at damage and nothing names the entries after it: the
    // next also takes every entry it meets that the one before never met (`metBefore`).
    bool takeUnmet = false;
    QSet<QByteArray> metBefore;

    // SelectionKey(stored), made once for the entry at hand.
    const QByteArray &Key(const QByteArray &stored);
    // Whether the entry is wanted; notes it as found.
    bool Take(const QByteArray &stored);
    bool Cancelled();
    void Active();
    void Progress(const QByteArray &stored);
    // Notes a writer step that did not succeed: refused, failed, or (full disk and the
    // like) an archive-level error. Returns true when the job must stop.
    bool Note(const QByteArray &stored, const WorkWriter::Step &step);
    // Counts an entry written whole.
    void Wrote(const QByteArray &stored);
    // An entry refused for its path, or skipped for what it is ("a fifo").
    void Refuse(const QByteArray &stored);
    void Skip(const QByteArray &stored, const QString &what);
    // The name a single-file kind restores to, one level.
    QByteArray SingleName() const;
};

// The roads. `unsupported` (libarchive) is set when it met an LZH method it cannot decode.
// The libarchive road runs in a child process of its own, so that its memory is bounded
// and a decoder caught in a loop can be ended.
void UnpackWithLibarchive(UnpackContext &context, bool *unsupported);
void UnpackWithLibarchiveBounded(UnpackContext &context, bool *unsupported);
void UnpackWithUnar(UnpackContext &context);
void UnpackWithGzip(UnpackContext &context);
// 7zz lists the archive (encrypted names too) and gives the wanted entries' data on its
// standard output, which is written here: 7zz writes nothing itself. The password goes to
// its standard input.
void UnpackWithSevenZip(UnpackContext &context);
// 7zz's name of the archive's type when 7zz takes its encrypted members ("7z", "zip"),
// by its first bytes; empty otherwise.
QString SevenZipType(const UnpackRequest &request);
// lhasa takes the wanted files one run each into a folder of its own; folders and links are
// made here. Only named files: lhasa reads "*" and "?" in a name as a pattern.
void UnpackWithLhasa(UnpackContext &context);

// nomarch takes the wanted files one run each into a folder of its own, where it writes
// every file under its stored name without folders. Only named files: nomarch reads "*"
// and "?" in a name as a pattern.
void UnpackWithNomarch(UnpackContext &context);

// One run of an outside tool as the roads run them: an argument list, standard input from
// /dev/null, bounded memory, ended on Cancel or when it stalls. A tool that cannot be
// started or stalled leaves its reason in the result's error.
struct ToolRun {
    bool started = false;
    bool ended = false;     // by itself: not cancelled, not ended for a stall
    bool succeeded = false; // ended with exit status 0
    QByteArray output;      // its standard output
    QString complaint;      // what it said on standard error (or its status) when it failed
};
ToolRun RunChainTool(UnpackContext &context, const QString &program, const QStringList &arguments,
                     const QString &workingDirectory = QString());

// Whether the errno of a failed write means that no later entry can be written either.
bool StopsEveryWrite(int error);

// An encrypted entry met with no password: it fails, and the first such entry says where
// the user gives one.
void FailForPassword(UnpackResult &result, const QByteArray &stored);
