// A test tool, preloaded into a host test (LD_PRELOAD): every read of a file
// under one folder is held for a while before it runs, as on a network
// folder or a disk that is spinning up. Configured by the environment:
//   KOVWIN_SLOW_READ_DIR  the folder (its files and everything below it)
//   KOVWIN_SLOW_READ_MS   the delay of each read, in milliseconds
// and at run time through kovwin_slow_read_configure, which a test finds with
// dlsym (so it can tell whether the shim is there at all).
//
// Held: read, pread and readv on descriptors opened under the folder, each
// read system call that stdio makes for a stream opened there (such streams
// are served through fopencookie, so stdio's own buffering decides how many
// reads there are, as it would on the real file), and opening a directory
// under it. Everything else passes straight through.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace {

// Each descriptor below this bound has a flag that says whether reads on it are held. track and
// isSlow ignore a descriptor at or above the bound, so reads on it are never held.
constexpr int kTrackedDescriptors = 65536;
std::atomic<bool> tracked[kTrackedDescriptors];
// The value -1 means not yet set. The environment's delay is taken only while the value is still
// negative.
std::atomic<long> delayMs { -1 };
std::mutex folderMutex;
std::string folder;
// Set by the first path check or by kovwin_slow_read_configure. After that, the environment is
// never read again.
std::atomic<bool> configured { false };

// Finds the next definition of the symbol after this library, which is the C library's own
// function that the shim overrides.
template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The compare-exchange lets only the first caller read the environment. Every later call returns
// at once.
void configureFromEnvironment()
{
    bool expected = false;
    if (!configured.compare_exchange_strong(expected, true))
        return;
    const char* dir = getenv("KOVWIN_SLOW_READ_DIR");
    const char* ms = getenv("KOVWIN_SLOW_READ_MS");
    std::lock_guard<std::mutex> lock(folderMutex);
    if (dir != nullptr && folder.empty())
        folder = dir;
    if (ms != nullptr && delayMs.load() < 0)
        delayMs = atol(ms);
}

// Returns true only for the folder itself or a path inside it. With folder /a/b, both /a/b and
// /a/b/x match, but /a/bc does not, because the character after the prefix must be the end or '/'.
// It is also false whenever the delay is zero or negative, so no descriptor is tracked as slow
// then.
bool underFolder(const char* path)
{
    configureFromEnvironment();
    if (path == nullptr || delayMs.load() <= 0)
        return false;
    std::lock_guard<std::mutex> lock(folderMutex);
    if (folder.empty() || strncmp(path, folder.c_str(), folder.size()) != 0)
        return false;
    const char after = path[folder.size()];
    return after == '\0' || after == '/';
}

// Sleeps for the whole delay: 1500 ms becomes 1 s plus 500000000 ns. When a signal interrupts
// nanosleep, it writes the time left into wait, and the loop sleeps the rest. hold rereads the
// delay, so setting it to 0 stops holding even on descriptors already tracked.
void hold()
{
    const long ms = delayMs.load();
    if (ms <= 0)
        return;
    timespec wait { ms / 1000, (ms % 1000) * 1000000L };
    while (nanosleep(&wait, &wait) != 0) {
    }
}

// A failed open returns a negative value, which is ignored here. Every successful open sets the
// flag afresh, so a reused descriptor number never keeps an old one.
void track(int fd, bool slow)
{
    if (fd >= 0 && fd < kTrackedDescriptors)
        tracked[fd] = slow;
}

bool isSlow(int fd)
{
    return fd >= 0 && fd < kTrackedDescriptors && tracked[fd].load();
}

using ReadFunction = ssize_t (*)(int, void*, size_t);
using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

// Calls the C library's read directly, bypassing this shim's read. A cookie stream's descriptor is
// tracked as slow, so going through the shim's read would hold it twice.
ssize_t realRead(int fd, void* buffer, size_t bytes)
{
    static const auto function = next<ReadFunction>("read");
    return function(fd, buffer, bytes);
}

// stdio calls this for each refill of the stream's buffer, so each such read system call is held
// once. The descriptor travels as the cookie pointer.
ssize_t cookieRead(void* cookie, char* buffer, size_t bytes)
{
    hold();
    return realRead(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buffer, bytes);
}

// Seeks the descriptor itself and writes the new position back through offset. Returning -1
// reports the failure to stdio.
int cookieSeek(void* cookie, off64_t* offset, int whence)
{
    const off64_t at = lseek64(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), *offset, whence);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

// Runs when fclose closes the stream, clearing the slow flag of the descriptor it owned.
int cookieClose(void* cookie)
{
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    track(fd, false);
    return close(fd);
}

// Streams served here, for fileno, and the buffers they were given.
std::mutex streamsMutex;
// At most this many slow streams are registered. A stream opened while every slot is full still
// reads slowly, but fileno and setvbuf treat it as a stream they do not know.
constexpr int kStreams = 4096;
FILE* streams[kStreams];
int streamDescriptors[kStreams];
char* streamBuffers[kStreams];
// stdio reads an unbuffered file with one read call per fread, but a cookie
// stream byte by byte: an unbuffered stream here gets a buffer this large
// instead, so that an fread of up to this size is one read, as on the file.
constexpr size_t kUnbufferedReadBytes = size_t{1} << 20;

// Linear search, with callers holding streamsMutex. Returns -1 for any stream not registered here.
int streamIndex(FILE* stream)
{
    for (int i = 0; i < kStreams; ++i)
        if (streams[i] == stream)
            return i;
    return -1;
}

// Returns nullptr for a mode that can write, which makes openStream fall back to the real fopen.
// It returns the marker (FILE*)-1 when the file or the stream cannot be made, so openStream
// returns null without trying again.
FILE* openSlowStream(const char* path, const char* mode)
{
    // Only reading streams: writes pass through untouched.
    if (strchr(mode, 'w') != nullptr || strchr(mode, 'a') != nullptr || strchr(mode, '+') != nullptr)
        return nullptr;
    static const auto realOpen = next<OpenFunction>("open");
    // The real open is called directly, so the open shim does not also track this descriptor; the
    // flag is set just below.
    const int fd = realOpen(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return reinterpret_cast<FILE*>(-1);
    track(fd, true);
    cookie_io_functions_t io { cookieRead, nullptr, cookieSeek, cookieClose };
    // The descriptor itself is the cookie, cast through intptr_t. There is no write callback,
    // since only reading modes get here.
    FILE* stream = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode, io);
    if (stream == nullptr) {
        close(fd);
        return reinterpret_cast<FILE*>(-1);
    }
    std::lock_guard<std::mutex> lock(streamsMutex);
    // Registered so that fileno can answer with the descriptor and fclose can free any buffer that
    // setvbuf gave the stream.
    for (int i = 0; i < kStreams; ++i) {
        if (streams[i] == nullptr) {
            streams[i] = stream;
            streamDescriptors[i] = fd;
            break;
        }
    }
    return stream;
}

// name selects which real function, fopen or fopen64, to fall back to.
FILE* openStream(const char* name, const char* path, const char* mode)
{
    if (underFolder(path)) {
        FILE* stream = openSlowStream(path, mode);
        if (stream == reinterpret_cast<FILE*>(-1))
            return nullptr;
        if (stream != nullptr)
            return stream;
    }
    using FopenFunction = FILE* (*)(const char*, const char*);
    return next<FopenFunction>(name)(path, mode);
}

} // namespace

extern "C" {

// Replaces the folder and the delay together and keeps the environment from being read later. A
// null folder or a delay of 0 turns holding off, which the test does while writing its files and
// again at its end.
__attribute__((visibility("default"))) void kovwin_slow_read_configure(const char* dir, long milliseconds)
{
    configured = true;
    std::lock_guard<std::mutex> lock(folderMutex);
    folder = dir != nullptr ? dir : "";
    delayMs = milliseconds;
}

__attribute__((visibility("default"))) FILE* fopen(const char* path, const char* mode)
{
    return openStream("fopen", path, mode);
}

__attribute__((visibility("default"))) FILE* fopen64(const char* path, const char* mode)
{
    return openStream("fopen64", path, mode);
}

// Unregisters the stream before the real fclose and frees the buffer only afterwards, because
// stdio may still use the buffer while it closes the stream.
__attribute__((visibility("default"))) int fclose(FILE* stream)
{
    char* buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(streamsMutex);
        const int i = streamIndex(stream);
        if (i >= 0) {
            streams[i] = nullptr;
            buffer = streamBuffers[i];
            streamBuffers[i] = nullptr;
        }
    }
    using FcloseFunction = int (*)(FILE*);
    static const auto function = next<FcloseFunction>("fclose");
    const int result = function(stream);
    free(buffer);
    return result;
}

// An unbuffered request on a registered stream becomes a full buffer allocated here, given at most
// once per stream and kept until fclose. With it, a 64 KiB fread is one held read. Every other
// stream or mode goes straight through.
__attribute__((visibility("default"))) int setvbuf(FILE* stream, char* buffer, int mode, size_t size)
{
    using SetvbufFunction = int (*)(FILE*, char*, int, size_t);
    static const auto function = next<SetvbufFunction>("setvbuf");
    if (mode == _IONBF) {
        std::lock_guard<std::mutex> lock(streamsMutex);
        const int i = streamIndex(stream);
        if (i >= 0 && streamBuffers[i] == nullptr) {
            streamBuffers[i] = static_cast<char*>(malloc(kUnbufferedReadBytes));
            if (streamBuffers[i] != nullptr)
                return function(stream, streamBuffers[i], _IOFBF, kUnbufferedReadBytes);
        }
    }
    return function(stream, buffer, mode, size);
}

// A registered stream answers with the descriptor it was opened on. Any other stream goes to the C
// library's fileno.
__attribute__((visibility("default"))) int fileno(FILE* stream)
{
    {
        std::lock_guard<std::mutex> lock(streamsMutex);
        const int i = streamIndex(stream);
        if (i >= 0)
            return streamDescriptors[i];
    }
    using FilenoFunction = int (*)(FILE*);
    static const auto function = next<FilenoFunction>("fileno");
    return function(stream);
}

// The mode is read from the variadic arguments only when the flags create a file, and it is passed
// on as 0 otherwise. Every returned descriptor gets its slow flag from the path.
#define KOVWIN_OPEN_SHIM(name)                                                  \
    __attribute__((visibility("default"))) int name(const char* path, int flags, ...) \
    {                                                                           \
        mode_t mode = 0;                                                        \
        if (flags & (O_CREAT | O_TMPFILE)) {                                    \
            va_list arguments;                                                  \
            va_start(arguments, flags);                                         \
            mode = static_cast<mode_t>(va_arg(arguments, int));                 \
            va_end(arguments);                                                  \
        }                                                                       \
        static const auto function = next<OpenFunction>(#name);                 \
        const int fd = function(path, flags, mode);                             \
        track(fd, underFolder(path));                                           \
        return fd;                                                              \
    }
// open64 is wrapped the same way. openat and openat64 below mark only absolute paths, because a
// relative path is taken against dirfd, which is not resolved here.
KOVWIN_OPEN_SHIM(open)
KOVWIN_OPEN_SHIM(open64)

#define KOVWIN_OPENAT_SHIM(name)                                                \
    __attribute__((visibility("default"))) int name(int dirfd, const char* path, int flags, ...) \
    {                                                                           \
        mode_t mode = 0;                                                        \
        if (flags & (O_CREAT | O_TMPFILE)) {                                    \
            va_list arguments;                                                  \
            va_start(arguments, flags);                                         \
            mode = static_cast<mode_t>(va_arg(arguments, int));                 \
            va_end(arguments);                                                  \
        }                                                                       \
        static const auto function = next<OpenAtFunction>(#name);               \
        const int fd = function(dirfd, path, flags, mode);                      \
        track(fd, path[0] == '/' && underFolder(path));      \
        return fd;                                                              \
    }
KOVWIN_OPENAT_SHIM(openat)
KOVWIN_OPENAT_SHIM(openat64)

__attribute__((visibility("default"))) int close(int fd)
{
    // Cleared before the real close, so a number that the kernel later hands out again through a
    // call this shim does not wrap, such as dup, is not held.
    track(fd, false);
    using CloseFunction = int (*)(int);
    static const auto function = next<CloseFunction>("close");
    return function(fd);
}

// Holds for the whole delay before the read, however many bytes it asks for.
__attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t bytes)
{
    if (isSlow(fd))
        hold();
    return realRead(fd, buffer, bytes);
}

// pread and pread64 are separate symbols, so each is wrapped and held the same way.
__attribute__((visibility("default"))) ssize_t pread(int fd, void* buffer, size_t bytes, off_t offset)
{
    if (isSlow(fd))
        hold();
    using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);
    static const auto function = next<PreadFunction>("pread");
    return function(fd, buffer, bytes, offset);
}

__attribute__((visibility("default"))) ssize_t pread64(int fd, void* buffer, size_t bytes, off64_t offset)
{
    if (isSlow(fd))
        hold();
    using PreadFunction = ssize_t (*)(int, void*, size_t, off64_t);
    static const auto function = next<PreadFunction>("pread64");
    return function(fd, buffer, bytes, offset);
}

// One hold covers the whole vector, as for a single read.
__attribute__((visibility("default"))) ssize_t readv(int fd, const struct iovec* vectors, int count)
{
    if (isSlow(fd))
        hold();
    using ReadvFunction = ssize_t (*)(int, const struct iovec*, int);
    static const auto function = next<ReadvFunction>("readv");
    return function(fd, vectors, count);
}

// Holds before the real opendir on any path under the folder. Reading the entries afterwards
// through the DIR is not wrapped here.
__attribute__((visibility("default"))) DIR* opendir(const char* path)
{
    if (underFolder(path))
        hold();
    using OpendirFunction = DIR* (*)(const char*);
    static const auto function = next<OpendirFunction>("opendir");
    return function(path);
}

} // extern "C"
