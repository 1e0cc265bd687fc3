/*
 * Grows TextBuffer's storage by copying its kept bytes into a larger block, and inserts one byte
 * by shifting the bytes after it.
 */
#include "shared/text_buffer.h"

void TextBuffer::reserve(std::size_t capacity)
{
    if (capacity <= capacity_) return;
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

void TextBuffer::insert(std::size_t at, char c)
{
    room(1);
    std::memmove(bytes_.get() + at + 1, bytes_.get() + at, size_ - at);
    bytes_[at] = c;
    ++size_;
}
