#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "precondition/precondition.h"

namespace textio {

// A text of at most 255 single-byte characters, held in place.
//
// Invariant: length() <= kMaxLength. Storing or appending keeps the first
// kMaxLength characters and silently drops the rest. Characters are bytes
// 0..255 with no meaning attached; a NUL byte is an ordinary character.
class LineText {
 public:
  static constexpr std::size_t kMaxLength = 255;

  constexpr LineText() noexcept = default;
  // The first kMaxLength characters of text.
  constexpr explicit LineText(std::string_view text) noexcept { append(text); }

  constexpr std::size_t length() const noexcept { return length_; }
  constexpr bool empty() const noexcept { return length_ == 0; }
  constexpr bool full() const noexcept { return length_ == kMaxLength; }
  constexpr const char* data() const noexcept { return chars_; }
  // The bytes that may be read from data() on, whatever length() is: the
  // whole storage. Those behind the text hold no meaning.
  static constexpr std::size_t storageSize() noexcept { return sizeof(chars_); }
  constexpr std::string_view view() const noexcept { return {chars_, length_}; }

  // The character at 0-based index.
  constexpr char operator[](std::size_t index) const noexcept {
    CONVERTER_PRECONDITION(index < length_);
    return chars_[index];
  }
  // Replaces the character at 0-based index.
  constexpr void setAt(std::size_t index, char c) noexcept {
    CONVERTER_PRECONDITION(index < length_);
    chars_[index] = c;
  }

  constexpr void clear() noexcept { length_ = 0; }
  // Sets the length to count and returns the characters, for the caller to
  // write the new text in place; until it does, they hold what they held
  // before.
  constexpr char* resizeForOverwrite(std::size_t count) noexcept {
    CONVERTER_PRECONDITION(count <= kMaxLength);
    length_ = static_cast<std::uint8_t>(count);
    return chars_;
  }
  // Appends c unless the text is full; returns whether it was stored.
  constexpr bool append(char c) noexcept {
    if (length_ == kMaxLength) return false;
    chars_[length_++] = c;
    return true;
  }
  // Appends as much of text as fits: the count is settled once and the
  // characters are copied in one run.
  constexpr void append(std::string_view text) noexcept {
    const std::size_t room = kMaxLength - length_;
    const std::size_t count = text.size() < room ? text.size() : room;
    std::copy_n(text.data(), count, chars_ + length_);
    length_ = static_cast<std::uint8_t>(length_ + count);  // <= kMaxLength
  }

 private:
  std::uint8_t length_ = 0;  // 255 fits in 8 bits
  char chars_[kMaxLength] = {};
};

}  // namespace textio
