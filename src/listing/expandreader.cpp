// The expand-format listing: one row for a file compressed for the Windows expand tool,
// listed under the name it expands to. libmspack reads the SZDD header:
//
//   offset size field
//        0    8 signature "SZDD" 88 F0 27 33
//        8    1 compression mode, 'A'
//        9    1 the last character of the original name (0 when not stored)
//       10    4 size of the expanded file, little-endian

#include "listing/expandedname.h"

#include "listing/archivefile.h"
#include "listing/headerhelpers.h"
#include "listing/listarchive.h"
#include "listing/readers.h"
#include "platform/pathutils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <mspack.h>

#include <unistd.h>

ExpandedName ExpandedNameOf(const QString &path)
{
    ExpandedName result;
    result.path = path;
    msszdd_decompressor *decompressor = mspack_create_szdd_decompressor(nullptr);
    if (!decompressor)
        return result;
    // Read through a descriptor taken only when it is a plain file: a FIFO would block.
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        mspack_destroy_szdd_decompressor(decompressor);
        return result;
    }
    const QByteArray nativePath = "/proc/self/fd/" + QByteArray::number(fd);
    msszddd_header *header = decompressor->open(decompressor, nativePath.constData());
    if (header) {
        result.compressed = true;
        result.length = header->length > 0 ? quint64(header->length) : 0;
        const char missing = header->missing_char;
        if (missing != 0 && path.endsWith(QLatin1Char('_'))) {
            // The restored letter follows the case of the name's last letter.
            QChar restored = QChar::fromLatin1(missing);
            for (int i = path.size() - 2; i >= 0; --i) {
                const QChar c = path.at(i);
                if (c == QLatin1Char('/'))
                    break;
                if (c.isLetter()) {
                    restored = c.isLower() ? restored.toLower() : restored.toUpper();
                    break;
                }
            }
            result.path.chop(1);
            result.path += restored;
        } else if (missing == 0 && path.endsWith(QLatin1Char('_')) && FileNamePart(path).size() > 1) {
            // The compressor kept no letter: the name is the stored one without its "_"
            // (SETUP.EX_ gives SETUP.EX), as expand tools write it.
            result.path.chop(1);
        }
        decompressor->close(decompressor, header);
    }
    mspack_destroy_szdd_decompressor(decompressor);
    ::close(fd);
    return result;
}

void ReadExpandedFile(const ArchiveFile &file, const QString &path, EntryReport &report)
{
    const ExpandedName expanded = ExpandedNameOf(path);
    QString dir;
    QString name;
    SplitEntryPath(expanded.path.toUtf8(), dir, name, NameCoding::Utf8);

    ArchiveEntry entry;
    entry.Layout = RowLayout::Expanded;
    // The folder column shows the folder of the file itself.
    entry.SetPath(dir);
    entry.PackedSize = quint64(file.size());
    entry.UnpackedSize = expanded.length;
    entry.UnpackedKnown = expanded.compressed;
    entry.SetMethodText(QStringLiteral("LZW"));
    entry.StampKind = StampForm::Unix;
    entry.Stamp = QFileInfo(path).lastModified().toSecsSinceEpoch();
    entry.StoredName = QFile::encodeName(FileNamePart(expanded.path));
    entry.Coding = NameCoding::Utf8;
    report.AddEntry(std::move(entry));
}
