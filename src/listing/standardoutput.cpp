/*
 * Flushes standard output and reports a failed write on standard error; at startup, reopens closed
 * standard streams on /dev/null so later files never take descriptors 0 to 2.
 */
#include "listing/standardoutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

bool StandardOutputWritten()
{
    // Cleared so that an errno left by an earlier call is not reported as the flush's cause.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "zarvel32: the output could not be written: %s\n",
                 error != 0 ? std::strerror(error) : "a write to standard output failed");
    std::fflush(stderr);
    return false;
}

void KeepStandardStreamsTaken()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Standard error is written to and dropped; the others refuse writes.
        const int opened = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        // Earlier closed descriptors are filled first, so open, which takes the lowest free
        // number, usually returns fd itself.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}
