#pragma once
// One reader per format. Each takes the archive's full path, fills the entry table and
// the list through the run, and writes the totals. Each lives in its own file.

#include <QString>

class ListingRun;

void ReadArjArchive(const QString &path, ListingRun &run);
void ReadZipArchive(const QString &path, ListingRun &run);
void ReadLzhArchive(const QString &path, ListingRun &run);
void ReadArcArchive(const QString &path, ListingRun &run);
void ReadZooArchive(const QString &path, ListingRun &run);
void ReadTarArchive(const QString &path, ListingRun &run);
void ReadGzipFamily(const QString &path, ListingRun &run);
void ReadExpandFormat(const QString &path, ListingRun &run);
void ReadStuffItArchive(const QString &path, ListingRun &run);
