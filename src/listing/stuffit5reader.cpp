// StuffIt 5 archives (written by StuffIt 5 and later for Mac OS and Windows), also behind a
// 128-byte MacBinary header. Entries are files and folders; a folder's entries follow its
// header, and every entry names the folder it belongs to by the offset of that folder's
// header. A file has a data fork and, when a bit says so, a resource fork; it gives two
// rows as classic StuffIt files do. All numbers are big-endian; offsets count from the
// start of the archive header.
//
// Archive header:
//
//   offset size field
//        0   80 text "StuffIt (c)1997-2001 Aladdin Systems, Inc., http://www.aladdinsys.com/
//               StuffIt/" and CR LF (the years vary)
//       82    1 version, 5
//       83    1 flags
//       84    4 archive length
//       92    2 number of entries at the top level
//       94    4 offset of the first entry
//
// Entry header:
//
//   offset size field
//        0    4 id 0xA5A5A5A5
//        4    1 version (1: the block after the name is 4 bytes longer)
//        6    2 header length, from the id up to and with the name and its comment
//        9    1 flags: 0x40 a folder, 0x20 encrypted
//       26    4 offset of the folder that holds the entry (0: the top level)
//       30    2 name length
//       34    4 data fork length         (folder: 0xFFFFFFFF marks a 48-byte entry that is
//                                         no entry, and does not count)
//       38    4 compressed data fork length
//       46    1 data fork method         (folder: 46, 2 bytes, number of entries in it)
//       47    1 length of the data fork's key (0 unless encrypted)
//       48      the key, then the name (Mac Roman), then up to the header length a comment
//               (2 bytes length, 2 reserved, the text)
//
// After the header, a second block:
//
//        0    2 bit 0: the file has a resource fork
//        2    2 reserved
//        4    4 file type
//        8    4 file creator
//       12    2 Finder flags
//       14   22 (version 1) or 18 bytes of dates and reserved fields
//  then, when the file has a resource fork:
//        0    4 resource fork length
//        4    4 compressed resource fork length
//       12    1 resource fork method
//       13    1 length of the resource fork's key (0 unless encrypted), then the key
//
// A file's compressed resource fork follows, then its compressed data fork. A folder's
// entries follow its second block.

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/readers.h"
#include "listing/stuffitforks.h"

#include <QHash>

#include <cstring>

namespace {
constexpr char kSignature[] = "StuffIt (c)1997-";
constexpr qint64 kSignatureLength = sizeof(kSignature) - 1;
constexpr qint64 kMacBinarySize = 128;
constexpr qint64 kMacBinaryDataLengthOffset = 83;

constexpr qint64 kArchiveHeaderSize = 100;
constexpr qint64 kVersionOffset = 82;
constexpr quint8 kArchiveVersion = 5;
constexpr qint64 kTopCountOffset = 92;
constexpr qint64 kFirstEntryOffset = 94;

constexpr quint32 kEntryId = 0xA5A5A5A5;
constexpr qint64 kEntryVersionOffset = 4;
constexpr qint64 kHeaderLengthOffset = 6;
constexpr qint64 kFlagsOffset = 9;
constexpr qint64 kParentOffset = 26;
constexpr qint64 kNameLengthOffset = 30;
constexpr qint64 kDataLengthOffset = 34;
constexpr qint64 kDataPackedOffset = 38;
constexpr qint64 kDataMethodOffset = 46;
constexpr qint64 kFolderCountOffset = 46;
constexpr qint64 kKeyLengthOffset = 47;
constexpr qint64 kFixedHeaderSize = 48;
constexpr quint32 kNoEntry = 0xFFFFFFFF;

constexpr quint8 kFolderFlag = 0x40;
constexpr quint8 kEncryptedFlag = 0x20;

constexpr qint64 kSecondBlockFixed = 14; // resource bit, reserved, type, creator, flags
constexpr qint64 kVersion1Tail = 22;
constexpr qint64 kLaterTail = 18;
constexpr quint16 kHasResource = 0x01;
constexpr qint64 kResourceLengthOffset = 0;
constexpr qint64 kResourcePackedOffset = 4;
constexpr qint64 kResourceMethodOffset = 12;
constexpr qint64 kResourceKeyLengthOffset = 13;
constexpr qint64 kResourceFixed = 14;

bool SignatureAt(const ArchiveFile &file, qint64 offset)
{
    return file.has(offset, kArchiveHeaderSize)
           && std::memcmp(file.data() + offset, kSignature, kSignatureLength) == 0
           && file.u8(offset + kVersionOffset) == kArchiveVersion;
}

ListingError Damaged(qint64 at, const QString &what)
{
    return ListingError(QStringLiteral("The StuffIt archive is damaged: the entry at offset %1 "
                                       "%2. The files before it are listed.")
                            .arg(at)
                            .arg(what),
                        at);
}

// A folder as its entries name it: the folder column's text and the stored path.
struct Folder {
    QString path;      // "Outer\Inner\"
    QByteArray stored; // "Outer/Inner/"
};
} // namespace

qint64 FindStuffIt5Archive(const ArchiveFile &file)
{
    if (SignatureAt(file, 0))
        return 0;
    return SignatureAt(file, kMacBinarySize) ? kMacBinarySize : -1;
}

namespace {
// Where the archive ends: behind a MacBinary header the archive is the data fork.
qint64 ArchiveEnd(const ArchiveFile &file, qint64 base)
{
    if (base == kMacBinarySize) {
        const qint64 dataLength = file.u32be(kMacBinaryDataLengthOffset);
        if (dataLength >= kArchiveHeaderSize && dataLength <= file.size() - base)
            return base + dataLength;
    }
    return file.size();
}

// The name of the entry at `at` (cut at a NUL), checked to fit its header; `next` becomes
// the offset of the block after the header.
QByteArray EntryName(const ArchiveFile &file, qint64 at, bool folder, qint64 end, qint64 &next)
{
    const qint64 headerEnd = at + file.u16be(at + kHeaderLengthOffset);
    // A file's key stands before its name whenever its length is there, also for an
    // empty data fork.
    qint64 pos = at + kFixedHeaderSize;
    if (!folder)
        pos += file.u8(at + kKeyLengthOffset);
    QByteArray name = file.bytes(pos, file.u16be(at + kNameLengthOffset));
    const int nul = name.indexOf('\0');
    if (nul >= 0)
        name.truncate(nul);
    pos += file.u16be(at + kNameLengthOffset);
    if (pos > headerEnd || headerEnd > end)
        throw Damaged(at, QStringLiteral("has a header length that its name does not fit"));
    next = headerEnd;
    return name;
}

// Reports the file whose entry is at `at`; `pos` is where the resource fork's block would
// stand. The offset after the file's forks.
qint64 ReportFile(const ArchiveFile &file, qint64 at, qint64 pos, qint64 end, bool hasResource,
                  const QByteArray &storedName, const QString &folderPath, EntryReport &report)
{
    const quint8 flags = file.u8(at + kFlagsOffset);
    StuffItFile forks;
    forks.storedName = storedName;
    forks.folderPath = folderPath;
    forks.dataLength = file.u32be(at + kDataLengthOffset);
    forks.dataPacked = file.u32be(at + kDataPackedOffset);
    forks.dataMethod = file.u8(at + kDataMethodOffset);
    forks.dataEncrypted = (flags & kEncryptedFlag) && forks.dataLength != 0;
    if (hasResource) {
        file.need(pos, kResourceFixed);
        forks.resourceLength = file.u32be(pos + kResourceLengthOffset);
        forks.resourcePacked = file.u32be(pos + kResourcePackedOffset);
        forks.resourceMethod = file.u8(pos + kResourceMethodOffset);
        forks.resourceEncrypted = (flags & kEncryptedFlag) && forks.resourceLength != 0;
        pos += kResourceFixed + file.u8(pos + kResourceKeyLengthOffset);
    }
    const quint64 forkBytes = forks.resourcePacked + forks.dataPacked;
    if (pos > end || forkBytes > quint64(end - pos)) {
        throw ListingError(QStringLiteral("The StuffIt archive is damaged or cut short: the "
                                          "file whose entry is at offset %1 claims %2 bytes "
                                          "of forks, more than the archive holds after it. "
                                          "The files before it are listed.")
                               .arg(at)
                               .arg(forkBytes),
                           at);
    }
    ReportStuffItFile(forks, report);
    return pos + qint64(forkBytes);
}
} // namespace

void ReadStuffIt5Entries(const ArchiveFile &file, qint64 base, EntryReport &report)
{
    const qint64 end = ArchiveEnd(file, base);
    QHash<quint32, Folder> folders; // by the offset of the folder's header
    // Entries still to read: those of the top level, and those of each folder met. Every
    // entry takes at least its fixed header, so the walk ends with the file at the latest.
    quint64 remaining = file.u16be(base + kTopCountOffset);
    qint64 at = base + qint64(file.u32be(base + kFirstEntryOffset));
    while (remaining > 0) {
        if (at < base + kArchiveHeaderSize || at > end - kFixedHeaderSize)
            throw ListingError(QStringLiteral("The StuffIt archive is cut short: %1 more entries "
                                              "are announced after offset %2. The files before "
                                              "them are listed.")
                                   .arg(remaining)
                                   .arg(at),
                               at);
        if (file.u32be(at) != kEntryId)
            throw Damaged(at, QStringLiteral("lacks its id"));
        const bool folder = file.u8(at + kFlagsOffset) & kFolderFlag;
        if (folder && file.u32be(at + kDataLengthOffset) == kNoEntry) {
            at += kFixedHeaderSize;
            continue;
        }
        --remaining;

        qint64 pos = 0;
        const QByteArray name = EntryName(file, at, folder, end, pos);
        const bool hasResource = file.u16be(pos) & kHasResource;
        pos += kSecondBlockFixed
               + (file.u8(at + kEntryVersionOffset) == 1 ? kVersion1Tail : kLaterTail);
        const Folder parent = folders.value(file.u32be(at + kParentOffset));
        if (folder) {
            folders.insert(quint32(at - base), {parent.path + StuffItFolderText(name) + QLatin1Char('\\'),
                                                parent.stored + name + '/'});
            remaining += file.u16be(at + kFolderCountOffset);
            at = pos;
            continue;
        }
        at = ReportFile(file, at, pos, end, hasResource, parent.stored + name, parent.path, report);
        report.Passed(at);
    }
}
