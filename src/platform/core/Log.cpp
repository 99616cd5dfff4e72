/*
 * print() writes to the current standard error when enabled. error() builds one line in a
 * 1024-byte buffer and sends it with a single write() to a descriptor that keepErrorStream() can
 * point at a copy of the original standard error.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<bool> g_enabled { true };
std::atomic<int> g_errorFd { STDERR_FILENO };
}

void Log::print(const char* format, ...)
{
    if (!g_enabled.load(std::memory_order_relaxed))
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void Log::setEnabled(bool enabled)
{
    g_enabled.store(enabled, std::memory_order_relaxed);
}

bool Log::isEnabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}

void Log::error(const char* format, ...)
{
    char line[1024];
    int n = std::snprintf(line, sizeof line, "zolto: ");
    va_list args;
    va_start(args, format);
    // One byte is left for the newline. With the 7-byte prefix, the message keeps at most 1015
    // characters and the line at most 1023 bytes.
    int m = std::vsnprintf(line + n, sizeof line - std::size_t(n) - 1, format, args);
    va_end(args);
    std::size_t length = std::size_t(n) + (m < 0 ? 0 : std::min<std::size_t>(std::size_t(m), sizeof line - std::size_t(n) - 2));
    // One line: embedded line breaks would split it.
    for (std::size_t i = std::size_t(n); i < length; ++i) {
        if (line[i] == '\n' || line[i] == '\r')
            line[i] = ' ';
    }
    // Trailing spaces are trimmed, including those left by a replaced final newline, so "msg\n"
    // ends with a single newline.
    while (length > std::size_t(n) && line[length - 1] == ' ')
        --length;
    line[length++] = '\n';
    // A single write, so that lines from two threads never interleave.
    ssize_t ignored = ::write(g_errorFd.load(std::memory_order_relaxed), line, length);
    (void)ignored;
}

void Log::keepErrorStream()
{
    // Only the first call takes a copy; later calls keep it.
    if (g_errorFd.load() != STDERR_FILENO)
        return;
    std::fflush(stderr);
    // Pending buffered output is flushed first. The copy gets a descriptor of 3 or above that
    // child processes do not inherit. On failure, error() keeps writing to descriptor 2.
    const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd >= 0)
        g_errorFd.store(fd);
}

}
