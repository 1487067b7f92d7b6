#include "listing/findcommand.h"
#include "listing/collection.h"
#include "listing/innerarchives.h"
#include "listing/listarchive.h"
#include "listing/listingerror.h"
#include "listing/listingpresenter.h"
#include "listing/namepattern.h"
#include "listing/standardoutput.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>

namespace {
// Between an archive and the archive inside it in a hit's first column.
constexpr char kInside[] = "//";
constexpr int kProgressMs = 250;
// What the archives inside one archive on disk may unpack to, besides its own bytes.
constexpr qint64 kInnerBudgetBeyondFile = 16 * kInnerUnpackLimit;

// Lines of output that belong after entry `index` of the archive being read (its own hit,
// then the hits inside it), so that the lines stand in the order of the entries.
struct Lines {
    int index = 0;
    QByteArray text;
};

QByteArray InOrder(QVector<Lines> &pieces)
{
    std::stable_sort(pieces.begin(), pieces.end(), [](const Lines &a, const Lines &b) { return a.index < b.index; });
    QByteArray text;
    for (const Lines &piece : std::as_const(pieces))
        text += piece.text;
    return text;
}

// What the search of one file gave.
struct FileResult {
    QByteArray hits;
    QByteArray messages;
    qint64 entries = 0;
    int found = 0;
    bool gaveUp = false; // the regular expression gave up on a name
};

// Matches one stored name: a hit is noted as `index`, a name the matcher gave up on as a
// message (the archive's name goes before it).
void MatchName(const NamePattern &pattern, int index, const QString &name, QVector<Lines> &hits,
               QVector<QByteArray> &gaveUp)
{
    switch (pattern.Match(name)) {
    case NameMatch::Yes:
        hits.append({index, name.toUtf8()});
        break;
    case NameMatch::GaveUp:
        gaveUp.append(HitField(name.toUtf8()) + ": the regular expression gave up on this name: "
                      + HitField(pattern.GaveUpReason().toUtf8()));
        break;
    case NameMatch::No:
        break;
    }
}

// The entries of a file the dispatcher lists: the hits, and the members that may be
// archives to look into.
class FindSink : public ListingSink {
public:
    FindSink(const NamePattern &pattern, bool lookInside) : m_pattern(pattern), m_lookInside(lookInside) {}

    bool KeepsEntries() const override { return false; }
    // Only the stored names are matched: the rows' columns are never made.
    bool UsesRowFields() const override { return false; }
    void NotListed() override { m_notListed = true; }
    void AddEntry(const ArchiveEntry &entry, const Listing &, const RowFields &) override
    {
        const int index = m_count++;
        // A StuffIt file's resource fork is the row after its data fork, under the same name.
        if (entry.Layout == RowLayout::ResourceFork)
            return;
        const QString name = entry.FullName();
        MatchName(m_pattern, index, name, hits, gaveUp);
        if (m_lookInside && !entry.IsDirectory && InnerKindOfName(name) != InnerKind::None)
            inside.append({index, name.toUtf8()});
    }
    void NotThisFormat(NotFormat format) override
    {
        m_notThisFormat = true;
        problems << NotFormatMessage(format).text.trimmed();
    }
    void Damaged(const QString &text, qint64) override { problems << text.trimmed(); }

    int Count() const { return m_count; }
    bool NotListedTold() const { return m_notListed; }
    bool NotThisFormatTold() const { return m_notThisFormat; }

    QVector<Lines> hits;   // stored names found
    QVector<Lines> inside; // stored names of members that may be archives
    QVector<QByteArray> gaveUp; // names the matcher gave up on, told
    QStringList problems;

private:
    const NamePattern &m_pattern;
    bool m_lookInside;
    bool m_notListed = false;
    bool m_notThisFormat = false;
    int m_count = 0;
};

// The walk of an archive held in memory: its hits, and the places of its members that may
// be archives in turn.
class InnerWalk : public MemberPlaces {
public:
    InnerWalk(InnerKind kind, qint64 firstPass, const NamePattern &pattern, bool lookInside)
        : MemberPlaces(kind, firstPass), m_pattern(pattern), m_lookInside(lookInside)
    {
    }
    QVector<Lines> hits;
    QVector<QByteArray> gaveUp;
    int count = 0;
    int notLookedInto = 0; // archives inside, deeper than the search goes

protected:
    bool Wanted(int index, const ArchiveEntry &entry) override
    {
        ++count;
        if (entry.Layout == RowLayout::ResourceFork)
            return false;
        const QString name = entry.FullName();
        MatchName(m_pattern, index, name, hits, gaveUp);
        const bool archive = !entry.IsDirectory && InnerKindOfName(name) != InnerKind::None;
        notLookedInto += archive && !m_lookInside ? 1 : 0;
        return m_lookInside && archive;
    }

private:
    const NamePattern &m_pattern;
    bool m_lookInside;
};

// One worker's search: the pattern is its own (a compiled expression is not shared
// between threads).
class Searcher {
public:
    explicit Searcher(const FindCommandOptions &options)
        : m_pattern(options.pattern, options.regex), m_depth(options.depth)
    {
    }

    FileResult Search(const CollectionFile &file)
    {
        FileResult result;
        const QByteArray display = QFile::encodeName(file.path);
        const QFileInfo info(file.path);
        FindSink sink(m_pattern, m_depth > 0);
        Listing state;
        ListArchive({info.fileName(), QDir::cleanPath(info.absolutePath()), true}, sink, state);
        result.entries = sink.Count();
        // A file found in a folder that is no archive at all is passed over in silence.
        const bool noArchive = sink.NotListedTold()
                               || (sink.NotThisFormatTold() && sink.Count() == 0 && NamesProgram(file.path));
        if (noArchive && !file.named)
            return result;
        if (sink.NotListedTold())
            result.messages += HitField(display) + ": this kind of file cannot be listed\n";
        for (const QString &problem : std::as_const(sink.problems))
            result.messages += HitField(display) + ": " + HitField(problem.toLocal8Bit()) + '\n';
        for (const QByteArray &name : std::as_const(sink.gaveUp))
            result.messages += HitField(display) + ": " + name + '\n';
        result.gaveUp = !sink.gaveUp.isEmpty();

        QVector<Lines> pieces;
        for (const Lines &hit : std::as_const(sink.hits)) {
            pieces.append({hit.index, HitField(display) + '\t' + HitField(hit.text) + '\n'});
            ++result.found;
        }
        if (!sink.inside.isEmpty() && !state.Entries.isEmpty())
            SearchMembers(file.path, state.Entries.first().Kind, sink.inside, display, pieces, result);
        result.hits = InOrder(pieces);
        return result;
    }

private:
    // The members of the file on disk that may be archives: their places are found by a
    // second walk of the file, with the reader the listing used.
    void SearchMembers(const QString &path, qint16 listedKind, const QVector<Lines> &inside,
                       const QByteArray &display, QVector<Lines> &pieces, FileResult &result)
    {
        try {
            const ArchiveFile file(path);
            const InnerKind kind = InnerKindOfListing(listedKind, file);
            if (kind == InnerKind::None)
                return;
            // The archives inside may take the file's own bytes, and a few times the most one
            // member may unpack to.
            m_budget = file.size() + kInnerBudgetBeyondFile;
            MemberPlaces places(kind, FirstPassOf(file, kind));
            for (const Lines &member : inside)
                places.Want(member.index);
            try {
                WalkInner(file, kind, places);
            } catch (const ListingError &) {
                // The listing told the damage; the members before it are looked into.
            }
            if (file.Changed()) {
                result.messages += HitField(display) + ": " + FileChangedMessage().toUtf8() + '\n';
                return;
            }
            m_open = {&file};
            QVector<Lines> found;
            const int foundBefore = result.found;
            for (const MemberPlace &place : places.Places())
                found.append({place.index, SearchMember(display, file, kind, place, m_depth, result)});
            if (file.Changed()) {
                result.found = foundBefore;
                result.messages += HitField(display) + ": " + FileChangedMessage().toUtf8() + '\n';
                return;
            }
            pieces += found;
        } catch (const ListingError &) {
        } catch (const std::bad_alloc &) {
        }
    }

    // The hits inside member `place` of `outer`, `depth` levels deep at most.
    QByteArray SearchMember(const QByteArray &display, const ArchiveFile &outer, InnerKind outerKind,
                            const MemberPlace &place, int depth, FileResult &result)
    {
        const QByteArray inner = display + kInside + place.name.toUtf8();
        QString problem;
        const std::unique_ptr<ArchiveFile> file = MemberArchive(outer, outerKind, place, m_budget, problem);
        if (!file) {
            if (!problem.isEmpty())
                result.messages += HitField(inner) + ": " + problem.toLocal8Bit() + '\n';
            return QByteArray();
        }
        // An archive that holds itself (or one that holds it) would be searched again and
        // again: the same bytes met again on one path are searched once.
        for (qsizetype level = 0; level < m_open.size(); ++level) {
            const ArchiveFile *open = m_open.at(level);
            if (open->size() == file->size() && std::memcmp(open->data(), file->data(), size_t(file->size())) == 0) {
                result.messages += HitField(inner) + ": not looked into again: it holds the same bytes as "
                                   + HitField(inner.left(OpenNameLength(inner, m_open.size() - level)))
                                   + ", which holds it\n";
                return QByteArray();
            }
        }
        const InnerKind kind = InnerKindOfName(place.name);
        InnerWalk walk(kind, FirstPassOf(*file, kind), m_pattern, depth > 1);
        try {
            WalkInner(*file, kind, walk);
        } catch (const ListingError &error) {
            result.messages += HitField(inner) + ": " + HitField(error.text().toLocal8Bit()) + '\n';
        } catch (const std::bad_alloc &) {
            result.messages += HitField(inner) + ": out of memory\n";
        }
        result.entries += walk.count;
        for (const QByteArray &name : std::as_const(walk.gaveUp))
            result.messages += HitField(inner) + ": " + name + '\n';
        result.gaveUp = result.gaveUp || !walk.gaveUp.isEmpty();
        if (walk.notLookedInto > 0 && depth == 1 && m_depth == kMostFindDepth)
            result.messages += HitField(inner) + ": " + QByteArray::number(walk.notLookedInto)
                               + " archives inside it are not looked into: archives inside archives are looked "
                                 "into "
                               + QByteArray::number(kMostFindDepth) + " levels deep at most\n";
        QVector<Lines> pieces;
        for (const Lines &hit : std::as_const(walk.hits)) {
            pieces.append({hit.index, HitField(inner) + '\t' + HitField(hit.text) + '\n'});
            ++result.found;
        }
        m_open.append(file.get());
        for (const MemberPlace &member : walk.Places())
            pieces.append({member.index, SearchMember(inner, *file, kind, member, depth - 1, result)});
        m_open.removeLast();
        return InOrder(pieces);
    }

    // The length of the name of the archive `up` levels above the end of `inner`
    // ("a.zip//b.zip//c.zip", 2: "a.zip//b.zip" is 12 long).
    static qsizetype OpenNameLength(const QByteArray &inner, qsizetype up)
    {
        qsizetype end = inner.size();
        for (qsizetype i = 0; i < up && end > 0; ++i)
            end = inner.lastIndexOf(kInside, end - 1);
        return qMax<qsizetype>(end, 0);
    }

    NamePattern m_pattern;
    int m_depth;
    qint64 m_budget = 0; // bytes the archives inside the file being searched may still take
    QVector<const ArchiveFile *> m_open; // the archives that hold the one being searched, outermost first
};

// The shared state of a search: the files, their results as the workers finish them, and
// which ones wait for the main thread (their listing forks a child, which only a program
// with no other busy thread may do).
class Search {
public:
    Search(const FindCommandOptions &options, QVector<CollectionFile> files)
        : m_options(options), m_files(std::move(files)), m_results(m_files.size()), m_state(m_files.size(), Waiting),
          m_asDone(!qEnvironmentVariableIsEmpty(kAsDoneVariable)), m_progress(::isatty(STDERR_FILENO) == 1)
    {
    }

    int Run()
    {
        m_clock.start();
        const int jobs = int(qMin<qsizetype>(m_options.jobs > 0 ? m_options.jobs : QThread::idealThreadCount(),
                                             m_files.size()));
        std::vector<std::thread> workers;
        for (int i = 0; i < jobs; ++i)
            workers.emplace_back([this] { Work(); });
        PrintWhileWorking(jobs);
        for (std::thread &worker : workers)
            worker.join();
        // Only this thread is left: the listings that fork are made here, in order.
        Searcher searcher(m_options);
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            if (m_state[i] == Deferred) {
                m_results[i] = searcher.Search(m_files.at(i));
                Done(i);
            }
        }
        PrintReady();
        ClearProgress();
        if (!StandardOutputWritten())
            return 1;
        if (m_gaveUp)
            return 2;
        return m_found > 0 ? 0 : 1;
    }

private:
    enum State : char { Waiting, Deferred, Ready };

    void Work()
    {
        Searcher searcher(m_options);
        for (;;) {
            const qsizetype i = m_next.fetch_add(1);
            if (i >= m_files.size())
                break;
            if (ListsInChild(m_files.at(i).path)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_state[i] = Deferred;
                continue;
            }
            FileResult result = searcher.Search(m_files.at(i));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results[i] = std::move(result);
            m_state[i] = Ready;
            m_finishedOrder.push_back(i);
            ++m_done;
            m_entries += m_results[i].entries;
            m_changed.notify_one();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_finished;
        m_changed.notify_one();
    }

    void Done(qsizetype i)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_finishedOrder.push_back(i);
        lock.unlock();
        m_state[i] = Ready;
        ++m_done;
        m_entries += m_results[i].entries;
        PrintReady();
    }

    // Prints the results that stand next in order as they come, and the progress.
    void PrintWhileWorking(int jobs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_finished < jobs) {
            m_changed.wait_for(lock, std::chrono::milliseconds(kProgressMs));
            lock.unlock();
            PrintReady();
            lock.lock();
        }
    }

    void PrintReady()
    {
        for (;;) {
            FileResult result;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_asDone) {
                    // Each file's hits as soon as it is done, each line led by the file's place.
                    if (m_printedDone >= m_finishedOrder.size())
                        break;
                    const qsizetype i = m_finishedOrder[m_printedDone++];
                    result = std::move(m_results[i]);
                    result.hits = Tagged(result.hits, i);
                    ++m_printed;
                } else {
                    if (m_printed >= m_files.size() || m_state[m_printed] != Ready)
                        break;
                    result = std::move(m_results[m_printed]);
                    ++m_printed;
                }
            }
            if (!result.hits.isEmpty() || !result.messages.isEmpty())
                ClearProgress();
            std::fwrite(result.hits.constData(), 1, size_t(result.hits.size()), stdout);
            if (!result.messages.isEmpty()) {
                std::fflush(stdout);
                std::fputs(result.messages.constData(), stderr);
            }
            m_found += result.found;
            m_gaveUp = m_gaveUp || result.gaveUp;
        }
        ShowProgress();
    }

    // The lines of `hits`, each led by `place` and a tab.
    static QByteArray Tagged(const QByteArray &hits, qsizetype place)
    {
        const QByteArray tag = QByteArray::number(place) + '\t';
        QByteArray tagged;
        for (qsizetype start = 0; start < hits.size();) {
            qsizetype end = hits.indexOf('\n', start);
            end = end < 0 ? hits.size() : end + 1;
            tagged += tag + hits.mid(start, end - start);
            start = end;
        }
        return tagged;
    }

    void ShowProgress()
    {
        if (!m_progress || m_clock.elapsed() < kProgressMs)
            return;
        qint64 done = 0;
        qint64 entries = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            done = m_done;
            entries = m_entries;
        }
        std::fflush(stdout);
        const double seconds = qMax<double>(m_clock.elapsed() / 1000.0, 0.001);
        std::fprintf(stderr, "\r%lld of %lld archives, %lld entries, %.0f archives/s, %.0f entries/s\x1b[K",
                     static_cast<long long>(done), static_cast<long long>(m_files.size()),
                     static_cast<long long>(entries), done / seconds, entries / seconds);
        std::fflush(stderr);
        m_progressShown = true;
    }

    void ClearProgress()
    {
        if (!m_progressShown)
            return;
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        m_progressShown = false;
    }

    const FindCommandOptions &m_options;
    const QVector<CollectionFile> m_files;
    std::vector<FileResult> m_results;
    std::vector<State> m_state;
    std::vector<qsizetype> m_finishedOrder; // the files in the order they were done
    size_t m_printedDone = 0;               // of m_finishedOrder
    const bool m_asDone;
    std::atomic<qsizetype> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_finished = 0;
    qint64 m_done = 0;
    qint64 m_entries = 0;
    qsizetype m_printed = 0;
    qint64 m_found = 0;
    bool m_gaveUp = false;
    QElapsedTimer m_clock;
    const bool m_progress;
    bool m_progressShown = false;
};
} // namespace

QString FindPatternProblem(const FindCommandOptions &options)
{
    return NamePattern(options.pattern, options.regex).Problem();
}

int RunFindCommand(const FindCommandOptions &options)
{
    bool complete = true;
    QVector<CollectionFile> files = CollectionFiles(options.paths, complete);
    Search search(options, std::move(files));
    return search.Run();
}

namespace {
// How many bytes at `at` make one control character a terminal acts on: a C0 control or
// DEL (1), a C1 control in UTF-8 (U+0080 to U+009F, 2), or a byte 0x80 to 0x9F outside any
// UTF-8 sequence, which a terminal of 8-bit characters takes as C1 (1). 0: none.
int ControlLength(const QByteArray &text, qsizetype at)
{
    const uchar c = uchar(text.at(at));
    if (c < 0x20 || c == 0x7F)
        return 1;
    if (c < 0x80)
        return 0;
    // The length of a well-formed UTF-8 sequence starting here, 0 when there is none.
    const int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool whole = length > 0 && at + length <= text.size();
    for (int i = 1; whole && i < length; ++i)
        whole = (uchar(text.at(at + i)) & 0xC0) == 0x80;
    if (whole)
        return c == 0xC2 && uchar(text.at(at + 1)) < 0xA0 ? 2 : 0;
    return c < 0xA0 ? 1 : 0;
}

// The length of the character (or stray byte) at `at`.
int CharacterLength(const QByteArray &text, qsizetype at)
{
    const uchar c = uchar(text.at(at));
    const int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    for (int i = 1; i < length; ++i) {
        if (at + i >= text.size() || (uchar(text.at(at + i)) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

bool HoldsControl(const QByteArray &text)
{
    for (qsizetype i = 0; i < text.size(); i += qMax(1, CharacterLength(text, i))) {
        if (ControlLength(text, i) > 0)
            return true;
    }
    return false;
}

void AppendOctal(QByteArray &field, uchar c)
{
    field += '\\';
    field += char('0' + ((c >> 6) & 7));
    field += char('0' + ((c >> 3) & 7));
    field += char('0' + (c & 7));
}
} // namespace

QByteArray HitField(const QByteArray &text)
{
    if (!HoldsControl(text) && !text.startsWith("$'"))
        return text;
    QByteArray field("$'");
    for (qsizetype i = 0; i < text.size();) {
        const char c = text.at(i);
        const int control = ControlLength(text, i);
        const int length = control > 0 ? control : CharacterLength(text, i);
        switch (c) {
        case '\\':
            field += "\\\\";
            break;
        case '\'':
            field += "\\'";
            break;
        case '\t':
            field += "\\t";
            break;
        case '\n':
            field += "\\n";
            break;
        case '\r':
            field += "\\r";
            break;
        default:
            if (control > 0) {
                for (int k = 0; k < length; ++k)
                    AppendOctal(field, uchar(text.at(i + k)));
            } else {
                field += text.mid(i, length);
            }
        }
        i += length;
    }
    return field + '\'';
}

QByteArray TerminalLines(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines)
        line = HitField(line);
    return lines.join('\n');
}

QByteArray HitFieldText(const QByteArray &field)
{
    if (field.size() < 3 || !field.startsWith("$'") || !field.endsWith('\''))
        return field;
    QByteArray text;
    const qsizetype end = field.size() - 1;
    for (qsizetype i = 2; i < end; ++i) {
        const char c = field.at(i);
        if (c != '\\' || i + 1 >= end) {
            text += c;
            continue;
        }
        const char next = field.at(++i);
        if (next == 't') {
            text += '\t';
        } else if (next == 'n') {
            text += '\n';
        } else if (next == 'r') {
            text += '\r';
        } else if (next >= '0' && next <= '7' && i + 2 < end) {
            text += char(((next - '0') << 6) | ((field.at(i + 1) - '0') << 3) | (field.at(i + 2) - '0'));
            i += 2;
        } else {
            text += next; // \\ and \'
        }
    }
    return text;
}
