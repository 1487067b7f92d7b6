#pragma once
// Reading an archive's listing off the thread of the host, which stays live meanwhile.

#include "jobs/jobhost.h"
#include "listing/entries.h"
#include "listing/listingsink.h"

// Lists `request` into `state` on a worker thread while the host handles its events. The
// sink hears the reports on the worker thread, so it must touch nothing of the host (the
// window keeps them in a DeferredSink). After a moment the status line shows "Reading
// NAME" with how far the reading has come. A Cancel (the context's) stops the reading; the
// answer is then false and `state` holds nothing the caller may use.
bool ListWhileLive(const ListRequest &request, ListingSink &sink, Listing &state, const JobContext &context);

// The status text of a reading: the archive's name, the share of its bytes read where the
// reader tells it, and the entries read so far.
QString ReadingCaption(const QString &archiveName, qint64 bytesPassed, qint64 bytesTotal, qint64 entries);
