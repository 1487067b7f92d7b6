#include "listing/entries.h"
#include "listing/headerhelpers.h"
#include "listing/rows.h"

#include <cstring>
#include <sys/mman.h>

namespace {
constexpr quintptr kHugePage = quintptr(2) << 20;

// Asks for the whole 2 MB pages inside [begin, begin + bytes) to be huge pages. Tens of MB in
// 4 KB pages are thousands of page faults, each a trap into the kernel; they cost as much as
// reading the entries that fill them.
void AskHugePages(const void *begin, quintptr bytes)
{
    const quintptr from = (quintptr(begin) + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr to = (quintptr(begin) + bytes) & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}
} // namespace

void SetEntryName(ArchiveEntry &entry, const QString &name, const QString &path)
{
    entry.SetName(name.left(12));
    entry.SetPath(path.left(132));
}

QString ArchiveEntry::FullName() const
{
    return DecodeName(NameBytes(StoredName), Coding);
}

QString ArchiveEntry::Name() const
{
    if (m_texts && !m_texts->name.isNull())
        return m_texts->name;
    return NameText(Layout, ShapedNameOf(StoredName, Coding)).left(12);
}

QString ArchiveEntry::ShapedName() const
{
    if (m_texts && !m_texts->name.isNull()) {
        // A name of the caller's own under 12 characters is whole.
        const QString &name = m_texts->name;
        if (name.size() < 12)
            return name.endsWith(QLatin1Char('\t')) ? name.chopped(1) : name;
    }
    return ShapedNameOf(StoredName, Coding);
}

QString ArchiveEntry::Path() const
{
    return Folder().left(132);
}

QString ArchiveEntry::Folder() const
{
    if (HasOwnFolder())
        return m_texts->folder;
    QString folder;
    QString name;
    SplitEntryPath(StoredName, folder, name, Coding);
    return folder;
}

void ArchiveEntry::NameAndFolder(QString &name, QString &folder) const
{
    if (m_texts && (!m_texts->folder.isNull() || !m_texts->name.isNull())) {
        name = ShapedName();
        folder = Folder();
        return;
    }
    SplitEntryPath(StoredName, folder, name, Coding);
}

const QString &ArchiveEntry::MethodText() const
{
    static const QString kNone;
    return m_texts ? m_texts->method : kNone;
}

void ArchiveEntry::SetMethodText(const QString &text)
{
    SetTexts(text, m_texts ? m_texts->folder : QString(), m_texts ? m_texts->name : QString());
}

void ArchiveEntry::SetPath(const QString &folder)
{
    SetTexts(MethodText(), folder, m_texts ? m_texts->name : QString());
}

void ArchiveEntry::SetName(const QString &name)
{
    SetTexts(MethodText(), m_texts ? m_texts->folder : QString(), name);
}

namespace {
// Null and empty differ here: a null folder or name is made from the stored name.
bool SameText(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && a == b;
}
} // namespace

void ArchiveEntry::SetTexts(const QString &method, const QString &folder, const QString &name)
{
    if (method.isNull() && folder.isNull() && name.isNull()) {
        m_texts.reset();
        return;
    }
    // Readers give the texts entry by entry; the entries of one folder and method follow
    // each other and share the texts of the last one.
    thread_local QExplicitlySharedDataPointer<EntryTexts> last;
    if (!last || !SameText(last->method, method) || !SameText(last->folder, folder)
        || !SameText(last->name, name)) {
        auto *texts = new EntryTexts;
        texts->method = method;
        texts->folder = folder;
        texts->name = name;
        last = texts;
    }
    m_texts = last;
}

namespace {
// The first block holds some 2,000 names of 30 bytes; each next one is twice as large, up
// to blocks of whole huge pages. A name longer than an eighth of the first keeps its own.
constexpr qsizetype kFirstBlock = 64 * 1024;
constexpr qsizetype kLargestBlock = 4 * 1024 * 1024;
constexpr qsizetype kPooledNameMax = kFirstBlock / 8;
} // namespace

QByteArray NamePool::Keep(const QByteArray &name)
{
    const char *bytes = name.constData();
    if (m_start && bytes >= m_start && bytes < m_free)
        return name;
    return Keep(QByteArrayView(name));
}

QByteArray NamePool::Keep(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    if (size == 0 || size > kPooledNameMax)
        return bytes.toByteArray();
    if (size + 1 > m_room) {
        // The names already kept hold the old block; it goes with the last of them.
        const qsizetype blockSize = m_block.isNull() ? kFirstBlock : qMin(m_block.size() * 2, kLargestBlock);
        m_block = QByteArray(blockSize, Qt::Uninitialized);
        m_start = m_free = m_block.data();
        m_room = blockSize;
        if (blockSize == kLargestBlock)
            AskHugePages(m_start, quintptr(blockSize));
    }
    char *at = m_free;
    memcpy(at, bytes.data(), size_t(size));
    at[size] = '\0'; // as every QByteArray's bytes end
    m_free += size + 1;
    m_room -= size + 1;
    // A second holder of the block that sees only this name: the block's count goes up by
    // one and comes down when this name's last copy goes.
    QByteArray::DataPointer &block = m_block.data_ptr();
    block.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(block.d_ptr(), at, size));
}

QString ArchiveEntry::DateText() const
{
    switch (StampKind) {
    case StampForm::Dos:
        return DosDateText(quint16(quint64(Stamp) >> 16));
    case StampForm::Unix:
        return UnixDateText(Stamp);
    case StampForm::None:
        break;
    }
    return QString();
}

QString ArchiveEntry::TimeText() const
{
    switch (StampKind) {
    case StampForm::Dos:
        return DosTimeText(quint16(Stamp & 0xFFFF));
    case StampForm::Unix:
        return UnixTimeText(Stamp);
    case StampForm::None:
        break;
    }
    return QString();
}

void ReserveEntries(QVector<ArchiveEntry> &entries, qsizetype count)
{
    entries.reserve(count);
    AskHugePages(entries.constData(), quintptr(count) * sizeof(ArchiveEntry));
}

QString ArchiveNameLabel(const QString &archivePath)
{
    return QStringLiteral("Archive Name:  ") + archivePath;
}

QString FileCountLabel(quint64 count)
{
    return QStringLiteral("# of Files: ") + GroupedNumber(count);
}

QString PackedTotalLabel(quint64 total)
{
    return QStringLiteral("Packed Size: ") + GroupedNumber(total) + QStringLiteral(" Bytes");
}

QString UnpackedTotalLabel(quint64 total)
{
    return QStringLiteral("Unpacked Size: ") + GroupedNumber(total) + QStringLiteral(" Bytes");
}

QString UnknownMethodText(int method)
{
    return QStringLiteral("Unknown - ") + QString::number(method);
}
