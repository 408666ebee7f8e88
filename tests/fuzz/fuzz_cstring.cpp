// CString against std::string over any sequence of operations on three
// strings: after each operation every string holds exactly its model's
// bytes, NUL-terminated, and comparisons agree in sign. A length past
// INT_MAX is refused with the string kept. A string laid out in a block of
// the caller's never changes or frees the block. The input is read as operations
// and their operands; strings stay below 4 KiB so that runs stay short.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cstring.h"
#include "property.h"

namespace {

constexpr std::size_t longest = 1 << 12;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ == size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The next count bytes, fewer at the end.
    std::string bytes(std::size_t count)
    {
        count = std::min(count, size_ - at_);
        const std::string taken(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return taken;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

int sign(int order)
{
    return (order > 0) - (order < 0);
}

void check_holds(const CString& s, const std::string& model)
{
    check(s.GetLength() == int(model.size()));
    check(s.IsEmpty() == model.empty());
    check(std::memcmp(s.GetString(), model.data(), model.size()) == 0);
    check(s.GetString()[model.size()] == '\0');
    check(static_cast<const char*>(s) == s.GetString());
    for (std::size_t i = 0; i < model.size(); i += 1 + model.size() / 4)
        check(s.GetAt(int(i)) == model[i] && s[int(i)] == model[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    // Blocks strings were laid out in, with their bytes as laid out; they
    // outlive the strings.
    std::vector<std::pair<std::unique_ptr<int[]>, std::string>> blocks;
    CString s[3];
    std::string m[3];
    while (!in.empty()) {
        const int op = in.byte() % 17;
        const int a = in.byte() % 3;
        const int b = in.byte() % 3;
        const std::size_t n = in.byte();
        switch (op) {
        case 0: {
            const std::string bytes = in.bytes(n);
            s[a] = CString(bytes.data(), int(bytes.size()));
            m[a] = bytes;
            break;
        }
        case 1: {
            const std::string text = in.bytes(n);  // c_str() ends it at its first NUL
            s[a] = text.c_str();
            m[a] = std::string(text.c_str());
            break;
        }
        case 2:
            s[a] = s[b];
            m[a] = m[b];
            break;
        case 3:
            if (a != b) {
                s[a] = std::move(s[b]);
                s[b].Empty();
                m[a] = std::exchange(m[b], std::string());
            } else {
                CString moved(std::move(s[a]));
                s[a] = moved;
            }
            break;
        case 4: {
            const std::string text = in.bytes(n);
            s[a] += text.c_str();
            m[a] += text.c_str();
            break;
        }
        case 5:
            if (m[a].size() + m[b].size() <= longest) {
                s[a] += s[b];
                m[a] += std::string(m[b]);
            }
            break;
        case 6: {
            const char c = char(in.byte());
            s[a] += c;
            m[a] += c;
            break;
        }
        case 7: {
            const std::string bytes = in.bytes(n);
            s[a].Append(bytes.data(), int(bytes.size()));
            m[a] += bytes;
            break;
        }
        case 8:
            // A piece of the string itself, which may move while it grows.
            if (!m[a].empty() && m[a].size() * 2 <= longest) {
                const std::size_t from = n % m[a].size();
                const std::size_t count = in.byte() % (m[a].size() - from + 1);
                s[a].Append(s[a].GetString() + from, int(count));
                m[a] += m[a].substr(from, count);
            }
            break;
        case 9:
            s[a].Preallocate(int(n * 64) - 64);
            break;
        case 10: {
            const int count = int(n) - 64;
            s[a] = s[b].Right(count);
            m[a] = count <= 0 ? std::string() : m[b].substr(m[b].size() - std::min(m[b].size(), std::size_t(count)));
            break;
        }
        case 11: {
            const std::string text = in.bytes(n);
            s[a] = s[b] + text.c_str();
            m[a] = m[b] + text.c_str();
            break;
        }
        case 12:
            if (m[b].size() + m[a].size() <= longest) {
                s[a] = s[b] + s[a];
                m[a] = m[b] + m[a];
            }
            break;
        case 13: {
            const std::string text = in.bytes(n);
            check(sign(s[a].Compare(text.c_str())) == sign(m[a].compare(text.c_str())));
            check(sign(s[a].Compare(s[b])) == sign(m[a].compare(m[b])));
            check((s[a] == s[b]) == (m[a] == m[b]));
            check((s[a] == text.c_str()) == (m[a] == text.c_str()));
            break;
        }
        case 14:
            s[a].Empty();
            m[a].clear();
            break;
        case 15:
            // Refused before a byte is read: the short buffer stands in.
            if (!m[a].empty()) {
                const int past = INT_MAX - int(m[a].size()) + 1 + int(n % m[a].size());
                bool refused = false;
                try {
                    s[a].Append("x", past);
                } catch (const std::bad_alloc&) {
                    refused = true;
                }
                check(refused);
            }
            break;
        case 16: {
            const std::size_t bytes = CString::PlacedSize(m[a].size());
            auto block = std::make_unique<int[]>(bytes / sizeof(int) + 1);
            const std::string_view whole(m[a]);
            const std::size_t cut = n % (whole.size() + 1);
            s[a] = CString::Placed(block.get(), {whole.substr(0, cut), whole.substr(cut)});
            std::string laid_out(reinterpret_cast<const char*>(block.get()), bytes);
            blocks.emplace_back(std::move(block), std::move(laid_out));
            break;
        }
        }
        for (int i = 0; i < 3; ++i) {
            if (m[i].size() > longest) {
                s[i].Empty();
                m[i].clear();
            }
            check_holds(s[i], m[i]);
        }
    }
    for (const auto& [block, laid_out] : blocks)
        check(std::memcmp(block.get(), laid_out.data(), laid_out.size()) == 0);
    return 0;
}
