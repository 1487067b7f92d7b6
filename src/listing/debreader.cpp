// Debian packages: an ar archive of three members, "debian-binary" (the format's version),
// "control.tar[.gz|.xz|.zst]" (the package's control files) and "data.tar[.gz|.xz|.zst|.bz2]"
// (the files it installs). The package lists as the TAR archive inside its data member, with
// the control files under a "DEBIAN/" folder, as a package's tree is laid out for building it.
//
// ar archive: the magic "!<arch>\n", then each member as a 60-byte header of text fields
// followed by its data, padded to an even length:
//
//   offset size field
//        0   16 name, padded with blanks (GNU ar ends it with '/')
//       16   12 modification time (decimal)
//       28    6 owner id
//       34    6 group id
//       40    8 mode (octal)
//       48   10 size of the data (decimal)
//       58    2 "`\n"

#include "listing/archivefile.h"
#include "listing/listarchive.h"
#include "listing/readers.h"

#include <cstring>

namespace {
constexpr char kArMagic[] = "!<arch>\n";
constexpr qint64 kArMagicSize = 8;
constexpr qint64 kArHeaderSize = 60;
constexpr qint64 kArNameSize = 16;
constexpr qint64 kArSizeOffset = 48;
constexpr qint64 kArSizeSize = 10;
constexpr qint64 kArEndOffset = 58;
constexpr char kFirstMember[] = "debian-binary";

struct ArMember {
    QByteArray name;
    qint64 start = 0; // where the data begin
    qint64 size = 0;
};

// The members of the ar archive, in their order. A header that does not read, or data past
// the end, is damage.
QList<ArMember> ArMembers(const ArchiveFile &file)
{
    QList<ArMember> members;
    qint64 at = kArMagicSize;
    while (at < file.size()) {
        if (!file.has(at, kArHeaderSize) || file.bytes(at + kArEndOffset, 2) != "`\n") {
            throw ListingError(QStringLiteral("The Debian package is damaged: no valid member header at offset %1.")
                                   .arg(at),
                               at);
        }
        bool ok = false;
        const qint64 size = file.bytes(at + kArSizeOffset, kArSizeSize).trimmed().toLongLong(&ok);
        if (!ok || size < 0 || !file.has(at + kArHeaderSize, size)) {
            throw ListingError(QStringLiteral("The Debian package is cut short or damaged: the member whose header "
                                              "is at offset %1 reaches past the end of the file.")
                                   .arg(at),
                               at);
        }
        QByteArray name = file.bytes(at, kArNameSize).trimmed();
        if (name.endsWith('/'))
            name.chop(1);
        members.append({name, at + kArHeaderSize, size});
        at += kArHeaderSize + size + (size & 1);
    }
    return members;
}

// Hands the entries of a TAR member on: the control files named below "DEBIAN/", every
// offset counted from the start of the package.
class MemberReport : public EntryReport {
public:
    MemberReport(EntryReport &report, qint64 base, bool control) : m_report(report), m_base(base), m_control(control) {}
    void AddEntry(ArchiveEntry entry) override
    {
        if (m_control) {
            QByteArray name = entry.StoredName;
            while (name.startsWith("./"))
                name.remove(0, 2);
            entry.StoredName = "DEBIAN/" + name;
        }
        m_report.AddEntry(std::move(entry));
    }
    void AddNote(const QString &text) override { m_report.AddNote(text); }
    void Passed(qint64 offset) override { m_report.Passed(offset < 0 ? offset : m_base + offset); }

private:
    EntryReport &m_report;
    qint64 m_base;
    bool m_control;
};

void ReadTarMember(const ArchiveFile &file, const ArMember &member, bool control, EntryReport &report)
{
    const ArchiveFile view(file.data() + member.start, member.size);
    MemberReport inner(report, member.start, control);
    if (StartsAsCompressedTar(view))
        ReadCompressedTarEntries(view, inner);
    else
        ReadTarEntries(view, inner);
}
} // namespace

bool StartsAsDebianPackage(const ArchiveFile &file)
{
    return file.has(0, kArMagicSize + kArNameSize) && std::memcmp(file.data(), kArMagic, kArMagicSize) == 0
           && std::memcmp(file.data() + kArMagicSize, kFirstMember, sizeof kFirstMember - 1) == 0;
}

void ReadDebianPackage(const ArchiveFile &file, EntryReport &report)
{
    const QList<ArMember> members = ArMembers(file);
    const ArMember *control = nullptr;
    const ArMember *data = nullptr;
    for (const ArMember &member : members) {
        if (!control && member.name.startsWith("control.tar"))
            control = &member;
        else if (!data && member.name.startsWith("data.tar"))
            data = &member;
    }
    if (!control || !data) {
        throw ListingError(QStringLiteral("The Debian package is damaged: it lacks its %1 member.")
                               .arg(control ? QStringLiteral("data.tar") : QStringLiteral("control.tar")));
    }
    ReadTarMember(file, *control, true, report);
    ReadTarMember(file, *data, false, report);
}
