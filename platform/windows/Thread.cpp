/*
 * Runs a thread body through _beginthreadex, keeping its handle and id so join can wait on and
 * close them, and wraps an SRWLOCK stored in a pointer-sized field as an exclusive mutex. start
 * joins any earlier thread first, and the body is kept in work so the static entry can reach it
 * through this.
 */
#include "platform/Thread.h"

#include <cstdint>
#include <process.h>
#include <system_error>

#include <windows.h>

namespace platform {

// The lock lives in a pointer-sized member and is reinterpreted, so the sizes must match.
static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is kept in one pointer");

void Thread::start(std::function<void()> body)
{
    join();
    work = std::move(body);
    // _beginthreadex rather than CreateThread: the body uses the C runtime.
    const std::uintptr_t started = _beginthreadex(nullptr, 0, &Thread::entry, this, 0, &threadId);
    if (started == 0)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "cannot start a thread");
    handle = reinterpret_cast<void*>(started);
}

void Thread::join()
{
    // Skipped on the thread's own body, which would otherwise wait on itself forever.
    if (handle == nullptr || threadId == GetCurrentThreadId())
        return;
    WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
    CloseHandle(static_cast<HANDLE>(handle));
    handle = nullptr;
    threadId = 0;
}

bool Thread::isRunning() const
{
    return handle != nullptr;
}

unsigned __stdcall Thread::entry(void* self)
{
    static_cast<Thread*>(self)->work();
    return 0;
}

void SystemMutex::lock()
{
    AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srwLock));
}

bool SystemMutex::try_lock()
{
    return TryAcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srwLock)) != 0;
}

void SystemMutex::unlock()
{
    ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srwLock));
}

void sleepMs(int milliseconds)
{
    Sleep(milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds));
}

} // namespace platform
