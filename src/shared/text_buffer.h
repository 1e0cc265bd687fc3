#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

// Output gathered in memory before it is written. Unlike a std::string it
// never fills the room it grows into with zeros, and a writer may copy a
// fixed-size block at its end and keep only part of it: a script's hundreds
// of kilobytes are built with few instructions a byte.
class TextBuffer {
public:
    explicit TextBuffer(std::size_t expected_size = 0) { reserve(expected_size); }

    // At least `count` bytes of room at the end, to be written and then kept
    // with `keep`.
    char* room(std::size_t count)
    {
        if (capacity_ - size_ < count) reserve(2 * capacity_ + count);
        return bytes_.get() + size_;
    }
    void keep(char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }

    void append(std::string_view text)
    {
        char* put = room(text.size());
        std::memcpy(put, text.data(), text.size());
        size_ += text.size();
    }
    // A text known when compiling is copied without a call.
    template <std::size_t N>
    void append(const char (&literal)[N])
    {
        std::memcpy(room(N - 1), literal, N - 1);
        size_ += N - 1;
    }
    void append(char c) { *room(1) = c, ++size_; }

    // Inserts `c` at `at`, moving what follows.
    void insert(std::size_t at, char c);

    std::size_t size() const { return size_; }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    void reserve(std::size_t capacity);

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};
