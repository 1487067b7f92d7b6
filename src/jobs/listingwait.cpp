/*
 * Runs ListArchive on a worker thread while the calling thread wakes at least every kSliceMs to
 * let the host handle its events, check for Cancel and refresh the status line. The two threads
 * share a ListingControl: the waiting thread sets its stop flag, and the caption is built from its
 * byte and entry counts. A mutex and a condition variable guard the done flag, so the loop ends as
 * soon as the worker signals. An exception thrown by the worker is carried across and rethrown
 * after the join.
 */
#include "jobs/listingwait.h"
#include "listing/listarchive.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {
// A reading shorter than this shows nothing: the status line would only flicker.
constexpr int kQuietMs = 150;
// The status line is brought up to date this often.
constexpr int kStatusEveryMs = 200;
// The host handles its events at least this often while it waits.
constexpr int kSliceMs = 20;
} // namespace

QString ReadingCaption(const QString &archiveName, qint64 bytesPassed, qint64 bytesTotal, qint64 entries)
{
    QString caption = QStringLiteral("Reading \" %1 \"").arg(archiveName);
    QStringList parts;
    if (bytesTotal > 0 && bytesPassed > 0)
        parts << QStringLiteral("%1 %").arg(qMin<qint64>(100, bytesPassed * 100 / bytesTotal));
    if (entries > 0)
        parts << (entries == 1 ? QStringLiteral("1 entry")
                               : QStringLiteral("%1 entries").arg(QLocale::c().toString(entries)));
    if (!parts.isEmpty())
        caption += QStringLiteral("  ") + parts.join(QStringLiteral(", "));
    return caption;
}

bool ListWhileLive(const ListRequest &request, ListingSink &sink, Listing &state, const JobContext &context)
{
    ListingControl control;
    ListRequest live = request;
    live.control = &control;

    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::exception_ptr failure;
    // The lambda captures every local by reference; the join below keeps them alive until the
    // worker ends.
    std::thread reader([&] {
        try {
            ListArchive(live, sink, state);
        } catch (...) {
            failure = std::current_exception();
        }
        // done is set under the lock after failure is stored, so once the waiting thread sees done
        // it also sees any exception.
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        wake.notify_all();
    });

    const QString name = QFileInfo(request.spec.trimmed()).fileName();
    QElapsedTimer clock;
    clock.start();
    qint64 shownAt = -1;
    bool cancelled = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (wake.wait_for(lock, std::chrono::milliseconds(kSliceMs), [&] { return done; }))
                break;
        }
        context.host.ProcessEvents();
        if (context.Cancelled()) {
            cancelled = true;
            control.stop = true;
        }
        const qint64 now = clock.elapsed();
        // Nothing shows during the first kQuietMs, then at most once per kStatusEveryMs: a first
        // caption at 160 ms means the next comes at 360 ms or later.
        if (now < kQuietMs || (shownAt >= 0 && now - shownAt < kStatusEveryMs))
            continue;
        const QString caption = ReadingCaption(name, control.bytesPassed, control.bytesTotal, control.entries);
        // The progress display is brought up once, with the first caption; later rounds only
        // update the status line.
        if (shownAt < 0)
            context.host.ShowProgress(caption);
        context.host.SetStatus(caption);
        shownAt = now;
    }
    reader.join();
    if (failure)
        std::rethrow_exception(failure);
    // A Cancel seen while its box was up, when the reading had ended, still counts.
    return !control.stopped && !cancelled && !context.Cancelled();
}
