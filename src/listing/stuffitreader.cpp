// Classic Macintosh StuffIt archives, also behind a 128-byte MacBinary header. Every file
// has a data fork and a resource fork and gives two rows, data first. Folders are marked
// by a start header and an end header around their contents. All numbers are big-endian.
//
// Archive header, 22 bytes:
//
//   offset size field
//        0    4 signature "SIT!"
//        4    2 number of files at the top level
//        6    4 archive length
//       10    4 second signature "rLau"
//       14    1 version
//       15    7 reserved
//
// File header, 112 bytes, followed by the compressed resource fork, then the compressed
// data fork:
//
//   offset size field
//        0    1 resource fork method
//        1    1 data fork method; 32 starts a folder, 33 ends one
//        2    1 name length
//        3   63 name (Macintosh Roman)
//       66    4 file type
//       70    4 file creator
//       74    2 Finder flags
//       76    4 creation date
//       80    4 modification date
//       84    4 resource fork length
//       88    4 data fork length
//       92    4 compressed resource fork length
//       96    4 compressed data fork length
//      100    2 resource fork CRC
//      102    2 data fork CRC
//      104    6 reserved
//      110    2 header CRC
//
// A method byte keeps the method in its low four bits; 0x10 marks an encrypted fork.
// Names are Mac Roman text.

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/readers.h"
#include "listing/stuffitforks.h"

#include <QVector>

namespace {
constexpr qint64 kMacBinarySize = 128;
constexpr qint64 kMacBinaryDataLengthOffset = 83;
constexpr qint64 kArchiveHeaderSize = 22;
constexpr qint64 kFileHeaderSize = 112;

constexpr qint64 kResourceMethodOffset = 0;
constexpr qint64 kDataMethodOffset = 1;
constexpr qint64 kNameLengthOffset = 2;
constexpr qint64 kNameOffset = 3;
constexpr qint64 kNameSize = 63;
constexpr qint64 kResourceLengthOffset = 84;
constexpr qint64 kDataLengthOffset = 88;
constexpr qint64 kResourcePackedOffset = 92;
constexpr qint64 kDataPackedOffset = 96;

constexpr quint8 kFolderStart = 32;
constexpr quint8 kFolderEnd = 33;
constexpr quint8 kEncrypted = 0x10;

bool SignatureAt(const ArchiveFile &file, qint64 offset)
{
    return file.has(offset, 4) && memcmp(file.data() + offset, "SIT!", 4) == 0;
}

// The name bytes of a header: as many as its length byte says (at most 63), up to a NUL.
QByteArray StoredNameAt(const ArchiveFile &file, qint64 header)
{
    const qint64 length = qMin<qint64>(file.u8(header + kNameLengthOffset), kNameSize);
    QByteArray name = file.bytes(header + kNameOffset, length);
    const int nul = name.indexOf('\0');
    if (nul >= 0)
        name.truncate(nul);
    return name;
}


// The open folders, outermost first, as the path column shows them ("B\A\") and as
// their stored names give them ("B/A/").
class FolderStack {
public:
    void Push(const QString &shaped, const QByteArray &stored)
    {
        m_marks.append({int(m_path.size()), int(m_stored.size())});
        m_path += shaped + QLatin1Char('\\');
        m_stored += stored + '/';
    }
    void Pop()
    {
        if (m_marks.isEmpty())
            return; // an end marker without its start: nothing to close
        m_path.truncate(m_marks.last().first);
        m_stored.truncate(m_marks.last().second);
        m_marks.removeLast();
    }
    const QString &Path() const { return m_path; }
    const QByteArray &Stored() const { return m_stored; }

private:
    QString m_path;
    QByteArray m_stored;
    QVector<QPair<int, int>> m_marks;
};
} // namespace

QString StuffItMethodText(int method, bool encrypted)
{
    if (encrypted)
        return QStringLiteral("Password");
    switch (method) {
    case 0:
        return QStringLiteral("None");
    case 1:
        return QStringLiteral("RLE");
    case 2:
        return QStringLiteral("LZW");
    case 3:
        return QStringLiteral("Huffman");
    case 5:
        return QStringLiteral("LZH");
    case 6:
        return QStringLiteral("Fixed Huffman");
    case 8:
        return QStringLiteral("Bigram");
    case 13:
        return QStringLiteral("LZ+Huffman");
    case 14:
        return QStringLiteral("Installer");
    case 15:
        return QStringLiteral("Arsenic");
    default:
        return UnknownMethodText(method);
    }
}

void ReportStuffItFile(const StuffItFile &file, EntryReport &report)
{
    ArchiveEntry dataFork;
    dataFork.Layout = RowLayout::DataFork;
    dataFork.StoredName = file.storedName;
    dataFork.Coding = NameCoding::MacRoman;
    dataFork.SetPath(file.folderPath + QLatin1String("data"));
    dataFork.PackedSize = file.dataPacked;
    dataFork.UnpackedSize = file.dataLength;
    dataFork.Method = qint16(file.dataMethod);
    dataFork.SetMethodText(StuffItMethodText(file.dataMethod, file.dataEncrypted));
    ArchiveEntry resourceFork = dataFork;
    resourceFork.Layout = RowLayout::ResourceFork;
    resourceFork.SetPath(file.folderPath + QLatin1String("resource"));
    resourceFork.PackedSize = file.resourcePacked;
    resourceFork.UnpackedSize = file.resourceLength;
    resourceFork.Method = qint16(file.resourceMethod);
    resourceFork.SetMethodText(StuffItMethodText(file.resourceMethod, file.resourceEncrypted));
    report.AddEntry(std::move(dataFork));
    report.AddEntry(std::move(resourceFork));
}

QString StuffItFolderText(const QByteArray &name)
{
    QString dir;
    QString shaped;
    SplitEntryPath(name, dir, shaped, NameCoding::MacRoman);
    return shaped;
}

qint64 FindStuffItArchive(const ArchiveFile &file)
{
    if (SignatureAt(file, 0))
        return 0;
    return SignatureAt(file, kMacBinarySize) ? kMacBinarySize : -1;
}

void ReadStuffItEntries(const ArchiveFile &file, qint64 base, EntryReport &report)
{
    // Behind a MacBinary header the archive is the data fork; what follows it (padding
    // to 128 bytes, a resource fork) is not part of the archive.
    qint64 end = file.size();
    if (base == kMacBinarySize) {
        const qint64 dataLength = file.u32be(kMacBinaryDataLengthOffset);
        if (dataLength >= kArchiveHeaderSize && dataLength <= file.size() - base)
            end = base + dataLength;
    }

    FolderStack folders;
    // The next header lies after this one and its forks. The fork lengths are unsigned,
    // so the walk only ever moves forward, by at least one header: a damaged length
    // cannot send it back or hold it in place, only past the end, which is reported.
    qint64 h = base + kArchiveHeaderSize;
    while (end - h >= kFileHeaderSize) {
        const quint8 resourceMethod = file.u8(h + kResourceMethodOffset);
        const quint8 dataMethod = file.u8(h + kDataMethodOffset);
        qint64 next = h + kFileHeaderSize;

        if (dataMethod == kFolderStart) {
            folders.Push(StuffItFolderText(StoredNameAt(file, h)), StoredNameAt(file, h));
        } else if (dataMethod == kFolderEnd) {
            folders.Pop();
        } else {
            const quint32 resourcePacked = file.u32be(h + kResourcePackedOffset);
            const quint32 dataPacked = file.u32be(h + kDataPackedOffset);
            next += qint64(resourcePacked) + qint64(dataPacked);
            if (next > end) {
                throw ListingError(
                    QStringLiteral("The StuffIt archive is damaged or cut short: the file "
                                   "whose header is at offset %1 claims %2 bytes of forks, "
                                   "but the archive ends %3 bytes after that header. The "
                                   "files before it are listed.")
                        .arg(h)
                        .arg(qint64(resourcePacked) + qint64(dataPacked))
                        .arg(end - h - kFileHeaderSize));
            }

            StuffItFile forks;
            forks.storedName = folders.Stored() + StoredNameAt(file, h);
            forks.folderPath = folders.Path();
            forks.dataPacked = dataPacked;
            forks.dataLength = file.u32be(h + kDataLengthOffset);
            forks.resourcePacked = resourcePacked;
            forks.resourceLength = file.u32be(h + kResourceLengthOffset);
            forks.dataMethod = dataMethod;
            forks.resourceMethod = resourceMethod;
            forks.dataEncrypted = dataMethod & kEncrypted;
            forks.resourceEncrypted = resourceMethod & kEncrypted;
            ReportStuffItFile(forks, report);
        }

        h = next;
    }
}
