#include "listing/listarchive.h"
#include "listing/readers.h"

// This format's reader is still being written.
void ReadZooArchive(const QString &path, ListingRun &run)
{
    Q_UNUSED(path);
    run.sink.SetBusyPointer(false);
    run.sink.ShowMessage(QStringLiteral("Listing ZOO archives is not there yet."), 64, ViewerTitle);
}
