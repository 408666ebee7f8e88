// Bump allocation from chunks linked through their first bytes, so that they
// can all be freed at once. A block longer than a chunk gets a chunk of its
// own. Only the last block can be taken back on its own.
#pragma once

#include <cstddef>
#include <cstdlib>

class Arena {
public:
    // Null when memory is exhausted.
    char* allocate(std::size_t size)
    {
        if (std::size_t(end_ - next_) >= size) {
            char* block = next_;
            next_ += size;
            return block;
        }
        const std::size_t chunk = chunks_made_ < small_chunks ? chunk_size : large_chunk_size;
        if (size > chunk - header_size)
            return add_chunk(header_size + size);
        char* data = add_chunk(chunk);
        if (!data)
            return nullptr;
        next_ = data + size;
        end_ = data + (chunk - header_size);
        return data;
    }

    // Takes back the block of the last allocate, which came from the chunk
    // being filled.
    void give_back(std::size_t size) { next_ -= size; }

    void free_all()
    {
        while (chunks_) {
            Chunk* previous = chunks_->previous;
            std::free(chunks_);
            chunks_ = previous;
        }
        next_ = end_ = nullptr;
        chunks_made_ = 0;
    }

private:
    struct alignas(16) Chunk {
        Chunk* previous;
    };
    static constexpr std::size_t header_size = sizeof(Chunk);
    static constexpr std::size_t chunk_size = std::size_t(1) << 20;
    // An arena that has filled this many chunks holds millions of words:
    // its further chunks are larger. They are not asked for on huge pages:
    // measured, faulting those in cost more system time than the TLB misses
    // they saved.
    static constexpr int small_chunks = 4;
    static constexpr std::size_t large_chunk_size = std::size_t(4) << 20;

    char* add_chunk(std::size_t size)
    {
        Chunk* chunk = static_cast<Chunk*>(std::malloc(size));
        if (!chunk)
            return nullptr;
        ++chunks_made_;
        chunk->previous = chunks_;
        chunks_ = chunk;
        return reinterpret_cast<char*>(chunk) + header_size;
    }

    char* next_ = nullptr;
    char* end_ = nullptr;
    Chunk* chunks_ = nullptr;
    int chunks_made_ = 0;
};
