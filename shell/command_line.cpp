#include "command_line.h"

#include <cstdio>
#include <cstring>

namespace {

void print_usage(std::FILE* out, const char* program)
{
    std::fprintf(out,
                 "Usage: %s [--terminal]\n"
                 "       %s --help | --version\n"
                 "\n"
                 "  --terminal  run in this terminal even where a graphical display answers\n"
                 "  --help      show this help and exit\n"
                 "  --version   show the version and exit\n",
                 program, program);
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

}  // namespace

std::optional<int> read_command_line(int argc, char** argv, const char* program, HINSTANCE resources,
                                     StartOptions& options)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break;
        if (arg[0] != '-' || arg[1] == '\0')
            continue;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            print_usage(stdout, program);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            print_version(program, resources);
            return 0;
        }
        if (std::strcmp(arg, "--terminal") == 0) {
            options.terminal = true;
            continue;
        }
        std::fprintf(stderr, "%s: unknown option '%s'\n", program, arg);
        print_usage(stderr, program);
        return 2;
    }
    return std::nullopt;
}
