#pragma once

#include <string_view>

#include "check_listing.h"
#include "textio/text_writer.h"

namespace converter_check {

// Why a token is not a number, as far as its bytes suggest.
enum class TokenCause : std::uint8_t {
  kDecimalComma,  // digits with a "," in them: "1,5"
  kUnit,          // a number followed by letters: "12V", "5mV", "12abc"
  kLetter,        // a word or a letter: "INF", "NAN", "x"
  kExponent,      // a number with an exponent out of range or too large: "1E5000"
  kOther,         // anything else: "1.2.3", "1.5;"
};

TokenCause causeOf(std::string_view token) noexcept;

// Writes the report on found to out, one finding a line, each line ended by
// kReportLineEnd: the names, the table, the header, the data, the verdict.
void writeReport(const Findings& found, textio::TextWriter& out) noexcept;

}  // namespace converter_check
