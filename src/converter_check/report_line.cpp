/*
 * Builds one report line in a fixed buffer and sends it to a TextWriter. Numbers, quoted text and
 * counted nouns all pass through the text add, so its capacity check covers them all. Only writeTo
 * supplies the line end, so a full buffer cannot crowd it out.
 */
#include "report_line.h"

namespace converter_check {

ReportLine& ReportLine::add(std::string_view text) noexcept {
  for (const char c : text) {
    // Text past the capacity is dropped without a sign.
    if (length_ == kCapacity) break;
    chars_[length_++] = c;
  }
  return *this;
}

ReportLine& ReportLine::add(std::uint64_t number) noexcept {
  // Twenty digits hold the largest 64-bit value; 407 is stored as 7, 0, 4 and added backwards.
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) add(std::string_view(&digits[--count], 1));
  return *this;
}

ReportLine& ReportLine::quoted(std::string_view text, std::size_t shown) noexcept {
  static constexpr char kHex[] = "0123456789ABCDEF";
  add("\"");
  // The limit counts bytes of text, not characters added: a CR is one byte but adds four.
  const std::size_t kept = text.size() < shown ? text.size() : shown;
  for (std::size_t i = 0; i < kept; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == 0x0D) {
      add("<CR>");
    } else if (byte == 0x0A) {
      add("<LF>");
    } else if (byte == 0x09) {
      add("<TAB>");
    } else if (byte < 0x20 || byte == 0x7F) {
      const char hex[] = {'<', kHex[byte >> 4], kHex[byte & 0x0F], '>'};
      add(std::string_view(hex, sizeof hex));
    } else {
      add(text.substr(i, 1));
    }
  }
  add("\"");
  if (kept < text.size()) add("...");
  return *this;
}

ReportLine& ReportLine::count(std::uint64_t number, std::string_view singular,
                              std::string_view plural) noexcept {
  return add(number).add(" ").add(number == 1 ? singular : plural);
}

void ReportLine::writeTo(textio::TextWriter& out) const noexcept {
  // A LineText holds at most 255 bytes: the line goes out in pieces.
  for (std::size_t at = 0; at < length_; at += textio::LineText::kMaxLength) {
    // A line of 300 bytes goes out as 255, then 45.
    const std::size_t rest = length_ - at;
    const std::size_t piece =
        rest < textio::LineText::kMaxLength ? rest : textio::LineText::kMaxLength;
    out.writeText(textio::LineText(std::string_view(chars_ + at, piece)));
  }
  out.writeText(textio::LineText(kReportLineEnd));
}

}  // namespace converter_check
