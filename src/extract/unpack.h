#pragma once
// Taking files out of every archive kind Zarvel lists except ARJ, inside the program:
// libarchive reads what it can (TAR, also compressed, LZH, ZIP with or without a
// password, single GZIP, compress, bzip2 and xz files, cpio, 7z ...); unar takes ARC,
// PAK, ZOO, StuffIt and the LZH methods libarchive lacks, nomarch the ARC and PAK entries
// unar cannot decode; gzip decodes pack and SCO LZH files. Everything is written below a work folder the caller made, one name level at a
// time relative to an open folder, so that no stored name and no stored link can put a
// file anywhere else. libarchive works in a child process and every tool runs with a
// limited address space; a run that stops moving is ended (UnpackBounds), so that a
// looping or exploding archive ends as a damaged one. QtCore only: the jobs call it, the
// engine knows no window.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// How far an unpacking may go before it is taken for a damaged archive: a looping entry
// chain or a decompression bomb ends here, with a message, instead of filling the memory
// or running for ever.
struct UnpackBounds {
    qint64 memoryBytes = qint64(1) << 30; // address space a tool, or the in-program unpacking, may add
    int stallSeconds = 120;                // longest time without a byte read from the archive or written out
};

struct UnpackRequest {
    QString archivePath;      // the archive on disk
    QString workFolder;       // an existing, empty folder (owner only); everything goes below it
    QList<QByteArray> names;  // stored full names ("\" turned to "/") of the entries wanted; empty: all
    bool keepFolders = true;  // false: every file goes straight into workFolder under its last name level
    bool convertCrLf = false; // TAR files: every lone CR and every lone LF written as CR LF
    QByteArray password;      // encrypted ZIP entries; given to libarchive, never to a command line
    QString singleName;       // the name a single-file kind (GZIP, compress, pack ...) restores to
    // The archive is one compressed file (GZIP, compress, pack, SCO LZH): it is decoded
    // whole to singleName, whatever its content looks like, never read as an archive.
    bool singleFile = false;
    // Stored names the listing showed: one that the unpacking never meets (an archive cut
    // where its reader sees a clean end) fails. Empty: nothing is promised.
    QList<QByteArray> promised;
    // The kind the listing found (ArchiveKind of listing/entries.h): it chooses the unpackers
    // and their order. -1: judged by the content alone.
    int listedKind = -1;
    UnpackBounds bounds;
    // Told to the user before a step they should know of: a tool that takes the password
    // only on its command line (unar, for RAR), where every user of the computer can read
    // it while the tool runs. May be empty.
    std::function<void(const QString &text)> notice;
};

struct UnpackResult {
    bool ok = false;          // every wanted entry written whole, none refused, no error
    bool cancelled = false;
    int written = 0;          // files and links written
    QStringList failed;       // entries not written: "name: reason"
    QStringList refused;      // entries refused for their paths (absolute, "..", drive letter, through a link)
    QStringList skipped;      // devices, fifos and sockets, never written: "name: what it is"
    QStringList rooted;       // entries written whose stored names began with "/" (written without it)
    QString error;            // the archive-level error (damaged, wrong password, tool missing ...)
};

// Unpacks the request's entries into its work folder. `cancelRequested` is asked between
// blocks of data (so also inside a large entry) and while a tool runs; `progress` gets each
// entry's name as it starts, and, while libarchive reads on before an entry's data come
// (passing the members of a solid block before a late one), how far it read:
// "passing members: 40% of the archive read", or "name: 40% of the archive read" once the
// entry started. Either may be empty.
UnpackResult UnpackArchive(const UnpackRequest &request, const std::function<bool()> &cancelRequested,
                           const std::function<void(const QString &name)> &progress);

// Whether this engine takes the archive, judged by its content (not by its name).
bool CanUnpack(const QString &archivePath);
