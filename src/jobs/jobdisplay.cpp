/*
 * Hands out the installed display, or one static plain display while none is installed.
 */
#include "jobs/jobdisplay.h"

namespace {
JobDisplay *gDisplay = nullptr;
} // namespace

JobDisplay &CurrentJobDisplay()
{
    static JobDisplay plain;
    return gDisplay ? *gDisplay : plain;
}

void SetJobDisplay(JobDisplay *display)
{
    gDisplay = display;
}
