// Writes COUNT distinct random words of 3 to 24 small letters, one a line,
// in the order drawn, for the word-load benchmark's all-distinct corpus.
// Fixed seed, so the corpus is the same on every run.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_set>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s COUNT\n", argv[0]);
        return 2;
    }
    const std::size_t count = std::strtoull(argv[1], nullptr, 10);
    std::mt19937_64 random(20261220);
    std::uniform_int_distribution<int> length(3, 24);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::unordered_set<std::string> seen;
    seen.reserve(count);
    std::string word;
    while (seen.size() < count) {
        word.assign(std::size_t(length(random)), ' ');
        for (char& c : word)
            c = char(letter(random));
        if (seen.insert(word).second) {
            std::fwrite(word.data(), 1, word.size(), stdout);
            std::fputc('\n', stdout);
        }
    }
    return 0;
}
