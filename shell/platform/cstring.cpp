/*
 * Implements a byte string reached through one character pointer, with its length and capacity
 * stored just in front of the characters. A null pointer is the empty string and needs no memory.
 * Text is added through Append, which has reserve supply a larger block when the present one is
 * full; the copying constructors and the += operators build on it. A string made by Placed lives
 * in its caller's block, marked by a special capacity: that block is not freed here, and the
 * string moves to the heap once it must grow.
 */
#include "platform/cstring.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One block holds this and the characters after it, so the character pointer alone is enough to
// find both.
struct Header {
    int length;
    int capacity;  // bytes for characters, terminating NUL not counted
};

// The capacity of a string in memory it does not own.
constexpr int placed = -1;

// Valid only for a non-null pointer to the first character after a Header.
Header* header_of(char* data) noexcept
{
    return reinterpret_cast<Header*>(data) - 1;
}

// Characters data has room for in its block: a placed string has none
// beyond its own.
int room(char* data) noexcept
{
    const Header* header = header_of(data);
    return header->capacity == placed ? header->length : header->capacity;
}

// memcmp compares as unsigned bytes, which is the order strcmp gives.
int compare_bytes(const char* a, std::size_t a_length, const char* b, std::size_t b_length) noexcept
{
    const int order = std::memcmp(a, b, std::min(a_length, b_length));
    if (order != 0)
        return order < 0 ? -1 : 1;
    // Equal up to the shorter length, so the shorter one sorts first: "ab" comes before "abc".
    return a_length == b_length ? 0 : (a_length < b_length ? -1 : 1);
}

// Lengths are ints: a longer text is refused as memory that cannot be had.
int checked_length(std::size_t length)
{
    if (length > std::size_t(INT_MAX))
        throw std::bad_alloc();
    return int(length);
}

}  // namespace

CString::CString(const char* text) : CString(text, text ? checked_length(std::strlen(text)) : 0) {}

CString::CString(const char* bytes, int length)
{
    Append(bytes, length);
}

// The copy gets a heap block of its own even when other is placed, so it does not depend on that
// memory.
CString::CString(const CString& other) : CString(other.data_, other.GetLength()) {}

CString::CString(CString&& other) noexcept : data_(other.data_)
{
    other.data_ = nullptr;
}

CString::~CString()
{
    Empty();
}

CString& CString::operator=(const CString& other)
{
    if (this != &other) {
        // Copying before the swap leaves this string unchanged if the allocation throws. The old
        // block goes with the temporary.
        CString copy(other);
        std::swap(data_, copy.data_);
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    // The old block passes to other and is released when other is emptied or destroyed; moving a
    // string onto itself changes nothing.
    std::swap(data_, other.data_);
    return *this;
}

CString& CString::operator=(const char* text)
{
    // The old characters live until the copy is destroyed, so text may point into this very
    // string.
    CString copy(text);
    std::swap(data_, copy.data_);
    return *this;
}

int CString::GetLength() const noexcept
{
    return data_ ? header_of(data_)->length : 0;
}

void CString::Empty() noexcept
{
    // A placed block belongs to whoever supplied it; only the pointer to it is dropped.
    if (data_ && header_of(data_)->capacity != placed)
        std::free(header_of(data_));
    data_ = nullptr;
}

void CString::reserve(int capacity)
{
    const std::size_t bytes = sizeof(Header) + std::size_t(capacity) + 1;
    const bool owned = data_ && header_of(data_)->capacity != placed;
    // Only a block that came from the heap may go to realloc, which carries header and characters
    // over. A placed string is copied by hand below. On failure the old block and data_ are still
    // intact.
    void* block = owned ? std::realloc(header_of(data_), bytes) : std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    Header* header = static_cast<Header*>(block);
    if (!data_) {
        header->length = 0;
    } else if (!owned) {
        header->length = header_of(data_)->length;
        std::memcpy(header + 1, data_, std::size_t(header->length));
    }
    // For a string that was placed, this replaces the mark with a real capacity, so the new block
    // counts as owned from here on.
    header->capacity = capacity;
    data_ = reinterpret_cast<char*>(header + 1);
    data_[header->length] = '\0';
}

void CString::Append(const char* bytes, int length)
{
    if (length <= 0)
        return;
    const int old_length = GetLength();
    // Tested by subtraction, because the sum itself could overflow an int.
    if (length > INT_MAX - old_length)
        throw std::bad_alloc();
    const int needed = old_length + length;
    if (!data_ || needed > room(data_)) {
        // Appending a piece of ourselves: the block may move, so keep the offset.
        const bool from_self = data_ && bytes >= data_ && bytes < data_ + old_length;
        const std::ptrdiff_t offset = from_self ? bytes - data_ : 0;
        // The first allocation is exact (most strings never grow); growth
        // after that is geometric so that repeated appends stay linear, up to
        // the longest length there is.
        const int grown = old_length + std::min(old_length / 2, INT_MAX - old_length);
        // A full string of 100 characters that gains 1 gets room for 150; one that gains 80 gets
        // exactly 180.
        reserve(data_ ? std::max(needed, grown) : needed);
        if (from_self)
            bytes = data_ + offset;
    }
    std::memmove(data_ + old_length, bytes, std::size_t(length));
    header_of(data_)->length = needed;
    data_[needed] = '\0';
}

void CString::Preallocate(int length)
{
    // Zero, negative and already fitting lengths do nothing, so this never shrinks a string.
    if (length > (data_ ? room(data_) : 0))
        reserve(length);
}

std::size_t CString::PlacedSize(std::size_t length) noexcept
{
    return sizeof(Header) + length + 1;
}

// The block must hold PlacedSize of the pieces' total length, be aligned for a Header and outlive
// the string's use of it.
CString CString::Placed(void* block, std::initializer_list<std::string_view> pieces)
{
    std::size_t length = 0;
    for (std::string_view piece : pieces)
        length += piece.size();
    Header* header = static_cast<Header*>(block);
    header->length = checked_length(length);
    header->capacity = placed;
    char* characters = reinterpret_cast<char*>(header + 1);
    for (std::string_view piece : pieces) {
        // An empty view may carry a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!piece.empty())
            std::memcpy(characters, piece.data(), piece.size());
        characters += piece.size();
    }
    *characters = '\0';
    CString placed_string;
    // Set directly, as going through Append would allocate a heap block.
    placed_string.data_ = reinterpret_cast<char*>(header + 1);
    return placed_string;
}

CString& CString::operator+=(const char* text)
{
    if (text)
        Append(text, checked_length(std::strlen(text)));
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    Append(other.data_, other.GetLength());
    return *this;
}

CString& CString::operator+=(char c)
{
    Append(&c, 1);
    return *this;
}

CString CString::Right(int count) const
{
    const int length = GetLength();
    // Must come before the subtraction below, which would otherwise start in front of the
    // characters.
    if (count >= length)
        return *this;
    if (count <= 0)
        return CString();
    return CString(data_ + length - count, count);
}

int CString::Compare(const char* text) const noexcept
{
    // A null text compares as an empty one.
    const char* theirs = text ? text : "";
    return compare_bytes(GetString(), std::size_t(GetLength()), theirs, std::strlen(theirs));
}

int CString::Compare(const CString& other) const noexcept
{
    return compare_bytes(GetString(), std::size_t(GetLength()), other.GetString(), std::size_t(other.GetLength()));
}

CString operator+(const CString& a, const char* b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}
