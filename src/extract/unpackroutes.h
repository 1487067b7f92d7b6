#pragma once
// What the roads of UnpackArchive share: the request, the writer, the result being filled.

#include "extract/unpack.h"
#include "extract/workwriter.h"

#include <QSet>

enum class UnpackRoute {
    Libarchive, // everything libarchive reads
    Unar,       // ARC, PAK, ZOO, StuffIt (and LZH methods libarchive lacks)
    GzipTool,   // pack and SCO LZH single files, which gzip decodes
    None,
};

// The road an archive takes, by its first bytes.
UnpackRoute RouteOf(const QString &archivePath);

struct UnpackContext {
    const UnpackRequest &request;
    const std::function<bool()> &cancelRequested;
    const std::function<void(const QString &)> &progress;
    WorkWriter &writer;
    UnpackResult &result;
    QSet<QByteArray> wanted; // selection keys; empty: every entry
    QSet<QByteArray> found;  // wanted keys met in the archive
    QSet<QByteArray> seen;   // every entry's key met in the archive, wanted or not
    qint64 archiveTime = 0;  // the archive's own time, for entries that carry none
    // A single compressed file: the one filter libarchive decodes it with (ARCHIVE_FILTER_*),
    // its content never read as an archive. -1: any archive libarchive knows.
    int singleFilter = -1;
    // Told whenever archive bytes are read or data written, so that a stall can be seen.
    std::function<void()> activity;

    // Whether the entry is wanted; notes it as found.
    bool Take(const QByteArray &stored);
    bool Cancelled();
    void Active();
    void Progress(const QByteArray &stored);
    // Notes a writer step that did not succeed: refused, failed, or (full disk and the
    // like) an archive-level error. Returns true when the job must stop.
    bool Note(const QByteArray &stored, const WorkWriter::Step &step);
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

// Whether the errno of a failed write means that no later entry can be written either.
bool StopsEveryWrite(int error);
