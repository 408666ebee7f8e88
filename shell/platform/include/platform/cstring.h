// CString: the growable 8-bit string of the dialogs and the programs' logic.
// It holds bytes, not text: lengths and positions count bytes, nothing is
// decoded, and a NUL byte may sit inside it. It is one pointer wide so that
// structures holding many strings (a scanned tree) stay small: the length
// and capacity live in a header in front of the characters.
//
// A string holds at most INT_MAX bytes. An operation that would need more
// memory than there is, or a longer string, throws std::bad_alloc and leaves
// the string as it was; the framework reports it as its out-of-memory
// message, so the programs' own code neither throws nor catches.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

class CString {
public:
    CString() noexcept = default;
    CString(const char* text);
    CString(const char* bytes, int length);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);

    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;

    char GetAt(int index) const noexcept { return data_[index]; }
    char operator[](int index) const noexcept { return data_[index]; }
    // Always NUL-terminated, also when empty.
    const char* GetString() const noexcept { return data_ ? data_ : ""; }
    operator const char*() const noexcept { return GetString(); }

    CString& operator+=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(char c);
    void Append(const char* bytes, int length);
    // Makes room for length bytes in one allocation, so that a string built
    // from known pieces neither moves nor keeps spare capacity.
    void Preallocate(int length);

    // A string laid out in memory of the caller's (an arena's, where a
    // million small heap blocks would cost their headers and a free each):
    // block holds PlacedSize(length) bytes, aligned for an int, and outlives
    // the string. The pieces are joined into it. The string never frees the
    // block nor writes to it again: a change copies the string to the heap.
    static std::size_t PlacedSize(std::size_t length) noexcept;
    static CString Placed(void* block, std::initializer_list<std::string_view> pieces);

    // The last count bytes, or the whole string when it is shorter.
    CString Right(int count) const;

    // Byte-wise, case-sensitive: 0 when equal, else the sign of the first
    // difference (a prefix sorts first).
    int Compare(const char* text) const noexcept;
    int Compare(const CString& other) const noexcept;

    friend bool operator==(const CString& a, const CString& b) noexcept { return a.Compare(b) == 0; }
    friend bool operator==(const CString& a, const char* b) noexcept { return a.Compare(b) == 0; }

private:
    void reserve(int capacity);

    char* data_ = nullptr;  // null for the empty string
};

CString operator+(const CString& a, const char* b);
CString operator+(const CString& a, const CString& b);
