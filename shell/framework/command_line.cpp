/*
 * Reads the arguments into StartOptions or answers them with an exit status, and moves the process
 * into a chosen folder. Reading only records the folder; enter_start_folder does the move as a
 * separate call. Whether a folder counts at all depends on the resource table, which also shapes
 * the usage text. In both functions an empty result means that the program goes on.
 */
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "shown_text.h"

namespace {

// Without a resource table no folder is taken, so plain arguments are ignored and the usage does
// not mention DIR.
bool takes_folder(HINSTANCE resources)
{
    return resources && resources->takes_folder;
}

void print_usage(std::FILE* out, const char* program, HINSTANCE resources)
{
    std::fprintf(out,
                 "Usage: %s [--terminal]%s\n"
                 "       %s --help | --version\n",
                 program, takes_folder(resources) ? " [DIR]" : "", program);
    if (resources && resources->summary)
        std::fprintf(out, "%s.\n", resources->summary);
    std::fputs("\n", out);
    if (takes_folder(resources))
        std::fputs("  DIR         start in this folder instead of the current one\n", out);
    std::fputs("  --terminal  run in this terminal even where a graphical display answers\n"
               "  -h, --help  show this help and exit\n"
               "  --version   show the version and exit\n",
               out);
    if (resources && resources->keys)
        std::fprintf(out, "\nKeys:\n%s", resources->keys);
}

void print_version(const char* program, HINSTANCE resources)
{
    const VersionInfo* version = resources ? resources->version : nullptr;
    if (!version) {
        std::printf("%s\n", program);
        return;
    }
    const WORD* v = version->file_version;
    std::printf("%s %u.%u.%u.%u\n", program, unsigned(v[0]), unsigned(v[1]), unsigned(v[2]), unsigned(v[3]));
}

// An answer that did not reach standard output (a full disk, a closed pipe)
// must not end with the status of success.
int written_status()
{
    // The flush forces buffered text out so that its failure is seen here; ferror also catches a
    // write that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return 1;
    return 0;
}

}  // namespace

std::optional<int> read_command_line(int argc, char** argv, const char* program, HINSTANCE resources,
                                     StartOptions& options)
{
    bool options_ended = false;
    // Holds the latest folder after the first: for "a b c", options.folder is a and the message
    // names c.
    const char* second_folder = nullptr;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        if (!options_ended && std::strcmp(arg, "--") == 0) {
            options_ended = true;
            continue;
        }
        // After "--" even "-x" is a folder name, which is how a folder starting with a dash can be
        // given. A lone "-" is a name too.
        if (options_ended || arg[0] != '-' || arg[1] == '\0') {
            if (!takes_folder(resources))
                continue;
            // Told once every option is read: --help after it still helps.
            (options.folder ? second_folder : options.folder) = arg;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            print_usage(stdout, program, resources);
            return written_status();
        }
        if (std::strcmp(arg, "--version") == 0) {
            print_version(program, resources);
            return written_status();
        }
        if (std::strcmp(arg, "--terminal") == 0) {
            options.terminal = true;
            continue;
        }
        std::fprintf(stderr, "%s: unknown option '%s'\n", program, arg);
        print_usage(stderr, program, resources);
        return 2;
    }
    // Reached only when no argument has returned before: "a b --help" prints the help with status
    // 0, and "a b --bad" reports the option instead.
    if (second_folder) {
        std::fprintf(stderr, "%s: one folder at most, not also '%s'\n", program,
                     shown_file_name(second_folder).c_str());
        print_usage(stderr, program, resources);
        return 2;
    }
    return std::nullopt;
}

std::optional<int> enter_start_folder(const char* program, const char* folder)
{
    // Opened for reading first: a folder that may be entered but not listed
    // would scan as empty.
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Entering through the descriptor reaches the very folder that was opened, even if its path is
    // renamed in between. When open fails, fchdir is skipped and errno still tells why open
    // failed.
    const bool entered = fd >= 0 && fchdir(fd) == 0;
    // Saved at once, because close and the calls that build the message may change errno. The
    // value means something only when entered is false.
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (entered)
        return std::nullopt;
    std::fprintf(stderr, "%s: cannot start in '%s': %s\n", program, shown_file_name(folder).c_str(),
                 std::strerror(error));
    return 2;
}
