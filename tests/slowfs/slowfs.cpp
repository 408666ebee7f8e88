// slowfs: a read-only FUSE passthrough of one directory that stands for a
// file system whose every request takes time (NFS, SMB, sshfs). Each
// metadata request (getattr, opendir, readdir, readlink) first sleeps a
// fixed delay; the most requests it had in flight at once and the number of
// requests go to a report file when it is unmounted. Two modes make it
// misbehave: --fail-dir=NAME lists a directory named NAME with its first
// --fail-after entries and then fails with --fail-errno (a name such as
// ESTALE or a number; EIO unless given), and --block=NAME never
// answers a request below a directory named NAME (until the requester is
// interrupted, as a killed process is, or the file system is unmounted).
// The kernel caches nothing of it, so every run pays every request.
//
//   slowfs SOURCE MOUNTPOINT [--delay-us=N] [--report=FILE] [--fail-dir=NAME
//          --fail-after=N [--fail-errno=E]] [--block=NAME] [FUSE options, e.g. -f]
#define FUSE_USE_VERSION 312

#include <fuse3/fuse.h>
#include <fuse3/fuse_lowlevel.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Options {
    char* source = nullptr;
    unsigned delay_us = 0;
    char* report = nullptr;
    char* fail_dir = nullptr;
    unsigned fail_after = 0;
    char* fail_errno_text = nullptr;
    char* block = nullptr;
};

Options options;
int fail_errno = EIO;
int source_fd = -1;
std::atomic<int> in_flight{0};
std::atomic<int> most_in_flight{0};
std::atomic<long> requests{0};

const fuse_opt option_spec[] = {
    {"--delay-us=%u", offsetof(Options, delay_us), 0},
    {"--report=%s", offsetof(Options, report), 0},
    {"--fail-dir=%s", offsetof(Options, fail_dir), 0},
    {"--fail-after=%u", offsetof(Options, fail_after), 0},
    {"--fail-errno=%s", offsetof(Options, fail_errno_text), 0},
    {"--block=%s", offsetof(Options, block), 0},
    FUSE_OPT_END,
};

// The first argument that is no option is the source.
int take_source(void*, const char* arg, int key, fuse_args*)
{
    if (key == FUSE_OPT_KEY_NONOPT && !options.source) {
        options.source = strdup(arg);
        return 0;
    }
    return 1;
}

// The path relative to the source, for the *at calls.
const char* relative(const char* path)
{
    return path[1] ? path + 1 : ".";
}

bool has_component(const char* path, const char* name)
{
    if (!name)
        return false;
    std::string wrapped = path;
    wrapped += '/';
    std::string wanted = "/";
    wanted += name;
    wanted += '/';
    return wrapped.find(wanted) != std::string::npos;
}

// An errno by its name (ETIMEDOUT) or number; 0 for neither.
int errno_named(const char* text)
{
    char* end;
    const long number = std::strtol(text, &end, 10);
    if (*text && !*end)
        return number > 0 && number < 4096 ? int(number) : 0;
    for (int code = 1; code < 4096; ++code)
        if (const char* name = strerrorname_np(code); name && std::strcmp(name, text) == 0)
            return code;
    return 0;
}

std::string_view base_name(const char* path)
{
    const std::string_view whole(path);
    return whole.substr(whole.rfind('/') + 1);
}

// One metadata request: counted while it lasts, delayed, and held for good
// below the blocked directory.
class Request {
public:
    explicit Request(const char* path)
    {
        requests.fetch_add(1, std::memory_order_relaxed);
        const int now = in_flight.fetch_add(1) + 1;
        int most = most_in_flight.load();
        while (now > most && !most_in_flight.compare_exchange_weak(most, now)) {
        }
        if (options.delay_us)
            std::this_thread::sleep_for(std::chrono::microseconds(options.delay_us));
        if (has_component(path, options.block)) {
            fuse_session* session = fuse_get_session(fuse_get_context()->fuse);
            while (!fuse_interrupted() && !fuse_session_exited(session))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            interrupted_ = true;
        }
    }
    ~Request() { in_flight.fetch_sub(1); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    bool interrupted() const { return interrupted_; }

private:
    bool interrupted_ = false;
};

int slow_getattr(const char* path, struct stat* info, fuse_file_info*)
{
    const Request request(path);
    if (request.interrupted())
        return -EINTR;
    return fstatat(source_fd, relative(path), info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int slow_readlink(const char* path, char* buffer, std::size_t size)
{
    const Request request(path);
    if (request.interrupted())
        return -EINTR;
    const ssize_t got = readlinkat(source_fd, relative(path), buffer, size - 1);
    if (got < 0)
        return -errno;
    buffer[got] = '\0';
    return 0;
}

int slow_opendir(const char* path, fuse_file_info* file)
{
    const Request request(path);
    if (request.interrupted())
        return -EINTR;
    const int fd = openat(source_fd, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* listing = fdopendir(fd);
    if (!listing) {
        close(fd);
        return -ENOMEM;
    }
    file->fh = reinterpret_cast<std::uintptr_t>(listing);
    return 0;
}

// Entries carry their position as offset, so that the kernel asks again
// from where a full buffer stopped; a failing directory stops after its
// first entries and fails the next request.
int slow_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* file,
                 fuse_readdir_flags)
{
    const Request request(path);
    if (request.interrupted())
        return -EINTR;
    const bool failing = options.fail_dir && base_name(path) == options.fail_dir;
    if (failing && offset >= off_t(options.fail_after))
        return -fail_errno;
    DIR* listing = reinterpret_cast<DIR*>(file->fh);
    rewinddir(listing);
    off_t position = 0;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (position++ < offset)
            continue;
        if (failing && position > off_t(options.fail_after))
            break;
        struct stat info {};
        info.st_ino = entry->d_ino;
        info.st_mode = DTTOIF(entry->d_type);
        if (fill(buffer, name, &info, position, fuse_fill_dir_flags{}))
            break;
    }
    return 0;
}

int slow_releasedir(const char*, fuse_file_info* file)
{
    closedir(reinterpret_cast<DIR*>(file->fh));
    return 0;
}

int slow_open(const char* path, fuse_file_info* file)
{
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = openat(source_fd, relative(path), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

int slow_read(const char*, char* buffer, std::size_t size, off_t offset, fuse_file_info* file)
{
    const ssize_t got = pread(int(file->fh), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int slow_release(const char*, fuse_file_info* file)
{
    close(int(file->fh));
    return 0;
}

void* slow_init(fuse_conn_info* connection, fuse_config* config)
{
    // A listing is one request: readdirplus would look every entry up
    // inside it, one delay after the other.
    connection->want &= ~unsigned(FUSE_CAP_READDIRPLUS);
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return nullptr;
}

void slow_destroy(void*)
{
    if (!options.report)
        return;
    if (FILE* report = std::fopen(options.report, "w")) {
        std::fprintf(report, "max_in_flight %d\nrequests %ld\n", most_in_flight.load(), requests.load());
        std::fclose(report);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &options, option_spec, take_source) != 0 || !options.source) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT [--delay-us=N] [--report=FILE] [--fail-dir=NAME "
                             "--fail-after=N [--fail-errno=E]] [--block=NAME] [FUSE options]\n", argv[0]);
        return 2;
    }
    if (options.fail_errno_text && !(fail_errno = errno_named(options.fail_errno_text))) {
        std::fprintf(stderr, "%s: no errno %s\n", argv[0], options.fail_errno_text);
        return 2;
    }
    source_fd = open(options.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source_fd < 0) {
        std::perror(options.source);
        return 1;
    }
    fuse_opt_add_arg(&args, "-oro");
    fuse_operations operations{};
    operations.getattr = slow_getattr;
    operations.readlink = slow_readlink;
    operations.opendir = slow_opendir;
    operations.readdir = slow_readdir;
    operations.releasedir = slow_releasedir;
    operations.open = slow_open;
    operations.read = slow_read;
    operations.release = slow_release;
    operations.init = slow_init;
    operations.destroy = slow_destroy;

    // Mounted by hand: fuse_main of libfuse 3.14.0 drops max_threads, and
    // enough threads that the file system itself never limits the requests
    // in flight are the point (their number is what the report tells). Idle
    // ones stay: beyond the idle limit each burst of requests starts and
    // ends threads, whose system time then outweighs the delay.
    fuse_cmdline_opts cmdline{};
    if (fuse_parse_cmdline(&args, &cmdline) != 0 || !cmdline.mountpoint)
        return 2;
    fuse* fs = fuse_new(&args, &operations, sizeof operations, nullptr);
    int status = 1;
    if (fs && fuse_mount(fs, cmdline.mountpoint) == 0) {
        if (fuse_daemonize(cmdline.foreground) == 0 && fuse_set_signal_handlers(fuse_get_session(fs)) == 0) {
            fuse_loop_config* loop = fuse_loop_cfg_create();
            fuse_loop_cfg_set_max_threads(loop, 1024);
            fuse_loop_cfg_set_idle_threads(loop, 1024);
            status = fuse_loop_mt(fs, loop) == 0 ? 0 : 1;
            fuse_loop_cfg_destroy(loop);
            fuse_remove_signal_handlers(fuse_get_session(fs));
        }
        fuse_unmount(fs);
    }
    if (fs)
        fuse_destroy(fs);
    free(cmdline.mountpoint);
    fuse_opt_free_args(&args);
    return status;
}
