// A test hook loaded with LD_PRELOAD into a real program: every directory
// listing read under the folder SLOW_LISTING_UNDER names takes
// SLOW_LISTING_MS longer, so that a scan of a small fixture runs as long as
// a big one would. Listings elsewhere (the toolkit's own) are not slowed.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>

extern "C" ssize_t getdents64(int fd, void* buffer, size_t length)
{
    using Real = ssize_t (*)(int, void*, size_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getdents64"));
    const char* under = std::getenv("SLOW_LISTING_UNDER");
    const char* delay = std::getenv("SLOW_LISTING_MS");
    if (under && delay) {
        char link[64];
        char target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t got = readlink(link, target, sizeof target - 1);
        if (got > 0 && std::strncmp(target, under, std::strlen(under)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    }
    return real(fd, buffer, length);
}
