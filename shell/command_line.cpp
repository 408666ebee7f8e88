/*
 * Sorts the command line into answers and settings. The first argument that calls for an answer
 * ends the reading with an exit status, while --terminal only sets a field in the caller's options
 * and lets the reading go on. Text for --help and --version goes to standard output and then
 * through one flush check, which turns a failed write into status 1.
 */
#include "command_line.h"

#include <cstdio>
#include <cstring>

namespace {

void print_usage(std::FILE* out, const char* program, HINSTANCE resources)
{
    std::fprintf(out,
                 "Usage: %s [--terminal]\n"
                 "       %s --help | --version\n",
                 program, program);
    if (resources && resources->summary)
        std::fprintf(out, "%s.\n", resources->summary);
    std::fputs("\n"
               "  --terminal  run in this terminal even where a graphical display answers\n"
               "  -h, --help  show this help and exit\n"
               "  --version   show the version and exit\n",
               out);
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
    // Output is buffered, so a full disk may show up only at this flush. The ferror test adds
    // failures of earlier writes, which a later successful flush would not report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return 1;
    return 0;
}

}  // namespace

std::optional<int> read_command_line(int argc, char** argv, const char* program, HINSTANCE resources,
                                     StartOptions& options)
{
    // Order matters: "--help --bad" prints the help and never reaches the unknown option, while
    // "--bad --help" returns 2.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break;
        // A lone "-" counts as no option. An empty argument stops at the first test, so arg[1] is
        // not read past its end.
        if (arg[0] != '-' || arg[1] == '\0')
            continue;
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
    return std::nullopt;
}
