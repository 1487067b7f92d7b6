#pragma once
// What the extraction tests share: an archiver folder with arj and this build's pkunzip,
// listing archives as the window does, and reading back what an extraction wrote.

#include "listing/entries.h"
#include "listing/listarchive.h"
#include "testsink.h"
#include "tools.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <memory>

class ExtractFixture {
public:
    ExtractFixture()
    {
        const QString arj = QStandardPaths::findExecutable(QStringLiteral("arj"));
        if (!arj.isEmpty())
            QFile::link(arj, arjDir.path() + QStringLiteral("/arj"));
        QFile::link(QStringLiteral(ZARVEL_BIN_DIR "/pkunzip"), arjDir.path() + QStringLiteral("/pkunzip"));
    }

    // The archiver folder, ending in "/".
    QString ArjDir() const { return arjDir.path() + QLatin1Char('/'); }

    // Lists `archive` as the window does: the listing a job is handed.
    static std::shared_ptr<const Listing> List(const QString &archive)
    {
        TestSink sink;
        sink.dir = QFileInfo(archive).absolutePath();
        sink.spec = QFileInfo(archive).fileName();
        return std::make_shared<const Listing>(ReadListing({sink.spec, sink.dir, sink.listMode}, sink));
    }

    // The rows of `listing` whose entries have these full stored names.
    static QList<int> RowsOf(const Listing &listing, const QStringList &names)
    {
        QList<int> rows;
        for (int k = 0; k < listing.EntryCount; ++k) {
            const QByteArray stored = listing.Entries.at(k + 1).StoredName;
            if (names.contains(QString::fromUtf8(stored)))
                rows << k;
        }
        return rows;
    }

    // Every file below `dir`, relative, with its bytes; links as "-> target".
    static QMap<QString, QByteArray> Tree(const QString &dir)
    {
        QMap<QString, QByteArray> tree;
        QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (it.fileInfo().isSymLink())
                tree.insert(path.mid(dir.size() + 1), "-> " + QFile::encodeName(it.fileInfo().symLinkTarget()));
            else if (file.open(QIODevice::ReadOnly))
                tree.insert(path.mid(dir.size() + 1), file.readAll());
        }
        return tree;
    }

    QTemporaryDir arjDir;
};

// Every link below `dir` that resolves to a place outside it, as realpath resolves it (what
// exists of the way followed, links included; a missing rest taken as written).
inline QStringList LinksLeadingOut(const QString &folder)
{
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    QStringList out;
    const QString root = QFileInfo(dir).canonicalFilePath();
    QDirIterator it(dir, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isSymLink())
            continue;
        QByteArray resolved;
        if (RunTool(QStringLiteral("realpath"), {QStringLiteral("-m"), QStringLiteral("--"), path}, dir, &resolved) != 0)
            return {path + QStringLiteral(": realpath failed")};
        const QString target = QFile::decodeName(resolved.trimmed());
        if (target != root && !target.startsWith(root + QLatin1Char('/')))
            out << path.mid(dir.size() + 1);
    }
    return out;
}
