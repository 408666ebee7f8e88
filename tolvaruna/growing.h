// A malloc'd array of plain values that reports a failed growth instead of
// throwing: the load runs on threads where an exception would end the
// program.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

template <class T>
class Growing {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Growing() = default;
    Growing(const Growing&) = delete;
    Growing& operator=(const Growing&) = delete;
    ~Growing() { std::free(data_); }

    bool push(const T& value)
    {
        if (size_ == capacity_ && !reserve(std::max<std::size_t>(64, capacity_ * 2)))
            return false;
        data_[size_++] = value;
        return true;
    }
    // Keeps the contents; false when memory runs out, the array unchanged.
    bool reserve(std::size_t capacity)
    {
        if (capacity <= capacity_)
            return true;
        T* grown = static_cast<T*>(std::realloc(data_, capacity * sizeof(T)));
        if (!grown)
            return false;
        data_ = grown;
        capacity_ = capacity;
        return true;
    }
    // Gives back the room beyond capacity where the array holds no more than
    // that; keeps the contents. Left as it is if realloc fails.
    void shrink(std::size_t capacity)
    {
        if (capacity == 0 || capacity < size_ || capacity >= capacity_)
            return;
        if (T* shrunk = static_cast<T*>(std::realloc(data_, capacity * sizeof(T)))) {
            data_ = shrunk;
            capacity_ = capacity;
        }
    }
    std::size_t capacity() const { return capacity_; }
    void clear() { size_ = 0; }
    // Within the reserved capacity.
    void resize(std::size_t size) { size_ = size; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
