#include "word_file.h"

#include "tokenizer.h"
#include "word_pieces.h"
#include "word_set.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// The first pass of the run empties the chains (they start empty anyway).
void ready_word_table()
{
    if (!word_table_ready) {
        std::fill(std::begin(word_table), std::end(word_table), nullptr);
        word_table_ready = true;
    }
}

// What one read goes into: the bytes carried over from the read before, then
// room for one more read and the NUL after it.
struct ReadBuffer {
    ReadBuffer() = default;
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    ~ReadBuffer() { std::free(data); }

    // False when memory runs out; the kept bytes are still there.
    bool make_room(std::size_t kept)
    {
        if (capacity >= kept + word_file_read_size + 1)
            return true;
        const std::size_t grown = std::max(capacity * 2, kept + word_file_read_size + 1);
        char* moved = static_cast<char*>(std::realloc(data, grown));
        if (!moved)
            return false;
        data = moved;
        capacity = grown;
        return true;
    }

    char* data = nullptr;
    std::size_t capacity = 0;
};

// One read on a thread of its own, so that its bytes come in while those
// of the read before are split; read at once when no thread can be started.
class ReadAhead {
public:
    ReadAhead(std::FILE* file, char* into) : file_(file), into_(into)
    {
        running_ = pthread_create(&thread_, nullptr, &ReadAhead::read, this) == 0;
        if (!running_)
            read(this);
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() { finish(); }

    // The number of bytes read: fewer than a full read at the end of the file
    // or on a read error.
    std::size_t finish()
    {
        if (running_)
            pthread_join(thread_, nullptr);
        running_ = false;
        return got_;
    }

private:
    static void* read(void* self)
    {
        auto* ahead = static_cast<ReadAhead*>(self);
        ahead->got_ = std::fread(ahead->into_, 1, word_file_read_size, ahead->file_);
        return nullptr;
    }

    std::FILE* file_;
    char* into_;
    pthread_t thread_{};
    bool running_ = false;
    std::size_t got_ = 0;
};

}  // namespace

LONG file_length(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    if (end < 0 || end > std::numeric_limits<LONG>::max())
        return -1;
    return LONG(end);
}

bool load_word_file(std::FILE* file)
{
    ready_word_table();
    Scratches scratch;
    // Two buffers: one being split while the next read goes into the
    // other behind the word that the first ended inside.
    ReadBuffer buffers[2];
    ReadBuffer* current = &buffers[0];
    ReadBuffer* other = &buffers[1];
    std::size_t kept = 0;  // word characters carried to the start of current
    std::size_t filled = 0;
    bool ok = current->make_room(0);
    if (ok)
        filled = std::fread(current->data, 1, word_file_read_size, file);
    bool at_end = filled < word_file_read_size;  // end of file or a read error
    while (ok) {
        char* bytes = current->data;
        if (at_end) {
            bytes[filled] = '\0';
            ok = offer_words(bytes, filled, scratch);
            break;
        }
        // The kept bytes are all word characters, so the search for the
        // start of the word that runs to the end never walks back over them
        // again: a word spanning many reads costs its length once.
        std::size_t complete = filled;
        while (complete > kept && is_word_char(bytes[complete - 1]))
            --complete;
        if (complete == kept) {
            // All one word so far: it grows in place until its end comes.
            // Out of memory before then, it is no word of the file and is
            // left out.
            kept = filled;
            ok = current->make_room(kept);
            if (ok) {
                const std::size_t read = std::fread(current->data + kept, 1, word_file_read_size, file);
                filled = kept + read;
                at_end = read < word_file_read_size;
            }
            continue;
        }
        const std::size_t carried = filled - complete;
        if (!other->make_room(carried)) {
            offer_words(bytes, complete, scratch);
            ok = false;
            break;
        }
        std::memcpy(other->data, bytes + complete, carried);
        ReadAhead next(file, other->data + carried);
        ok = offer_words(bytes, complete, scratch);
        const std::size_t read = next.finish();
        std::swap(current, other);
        kept = carried;
        filled = carried + read;
        at_end = read < word_file_read_size;
    }
    std::fclose(file);
    build_word_list();
    return ok;
}

bool split_words(char* buffer, std::size_t length)
{
    ready_word_table();
    Scratches scratch;
    const bool ok = offer_words(buffer, length, scratch);
    build_word_list();
    return ok;
}
