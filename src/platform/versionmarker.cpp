#include "platform/versionmarker.h"

namespace {
// The marker and the version follow each other in the program file as one string.
[[gnu::used]] const char kVersionMarker[] = "ZVVERSION:" ZARVEL_VERSION;
} // namespace

const char *VersionMarker()
{
    return kVersionMarker;
}
