// A rotating disk for the benchmarks: every fsync and fdatasync of the process takes 8 ms more.
// Preloaded (LD_PRELOAD) into a benchmark's second run.
#include <dlfcn.h>
#include <time.h>

namespace
{
using SyncCall = int (*)(int);

void Wait()
{
    const timespec pause{0, 8L * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

SyncCall Next(const char *Name)
{
    return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, Name));
}
} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int Descriptor)
{
    static const SyncCall real = Next("fsync");
    Wait();
    return real(Descriptor);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int Descriptor)
{
    static const SyncCall real = Next("fdatasync");
    Wait();
    return real(Descriptor);
}
