// Any 64-bit pattern and width: the text has the promised shape; a finite
// double's table cell (width 23) by the cell path of formatRoundedCell is
// the same text; and a normal one's is the text of the stages one by one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "conversion_flags_scope.h"
#include "numtext/extended_real.h"
#include "numtext/format_scientific.h"
#include "scale_to_eighteen_digits.h"
#include "scientific_text.h"
#include "textio/line_text.h"

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Checks a finite value's text: sign, digit, ".", s - 1 digits, "E", sign,
// four digits.
void checkFiniteText(const char* text, std::size_t length, std::size_t s, bool negative) {
  // One sign, one digit, the point, s - 1 decimals, "E", its sign and four exponent digits add up
  // to s + 8; 15 digits give 23 characters.
  if (length != s + 8) std::abort();
  if (text[0] != (negative ? '-' : ' ')) std::abort();
  if (!isDigit(text[1]) || text[2] != '.') std::abort();
  for (std::size_t i = 3; i < s + 2; ++i) {
    if (!isDigit(text[i])) std::abort();
  }
  if (text[s + 2] != 'E' || (text[s + 3] != '+' && text[s + 3] != '-')) std::abort();
  for (std::size_t i = s + 4; i < s + 8; ++i) {
    if (!isDigit(text[i])) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Eight bytes of bit pattern and two of width; -1 tells libFuzzer to keep any other size out of
  // the corpus.
  if (size != 10) return -1;
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, sizeof bits);
  std::int16_t width = 0;
  std::memcpy(&width, data + 8, sizeof width);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);

  textio::LineText text;
  numtext::formatScientific(value, width, text);
  // Eight characters of a finite text are not significant digits, so width 23 leaves 15; the count
  // is held to 2 for widths below 10, negative ones included, and to 18 above 26.
  const std::size_t s = width < 10 ? 2 : (width > 26 ? 18 : static_cast<std::size_t>(width - 8));
  // Taken from the sign bit, since a comparison with zero would miss -0.0, whose text must start
  // with '-'.
  const bool negative = (bits >> 63) != 0;
  const bool isNaN =
      (bits & 0x7FF0000000000000u) == 0x7FF0000000000000u && (bits & 0x000FFFFFFFFFFFFFu) != 0;
  const bool isInfinite = (bits & 0x7FFFFFFFFFFFFFFFu) == 0x7FF0000000000000u;
  const char* body = isNaN ? "NAN" : (isInfinite ? (negative ? "-INF" : "INF") : nullptr);
  const std::size_t bodyLength = body != nullptr ? std::strlen(body) : s + 8;
  // The field pads on the left and never cuts: width 30 gives 18 digits, a body of 26 and 4
  // blanks, while width 5 still gives the full 10 characters.
  const std::size_t fieldWidth =
      width < 0 ? 0 : (width > 255 ? 255 : static_cast<std::size_t>(width));
  const std::size_t expectedLength = bodyLength > fieldWidth ? bodyLength : fieldWidth;
  if (text.length() != expectedLength) std::abort();
  const std::size_t pad = expectedLength - bodyLength;
  for (std::size_t i = 0; i < pad; ++i) {
    if (text[i] != ' ') std::abort();
  }
  if (body != nullptr) {
    if (std::memcmp(text.data() + pad, body, bodyLength) != 0) std::abort();
  } else {
    checkFiniteText(text.data() + pad, bodyLength, s, negative);
  }
  const std::uint64_t field = (bits >> 52) & 0x7FF;
  // Zeros and subnormals are compared here too; only the exponent field of infinities and NaNs is
  // left out.
  if (width == 23 && field != 0x7FF) {
    textio::LineText cell;
    if (!numtext::formatRoundedCell(numtext::ExtendedReal::fromDouble(value), cell)) std::abort();
    if (cell.view() != text.view()) std::abort();
  }
  // A zero exponent field means zero or a subnormal, and both skip the staged comparison.
  if (width == 23 && field != 0 && field != 0x7FF) {
    const numtext::ConversionFlagsScope flagsScope;
    const numtext::ScaledDecimal scaled =
        numtext::scaleToEighteenDigits(numtext::ExtendedReal::fromDouble(value).absolute());
    textio::LineText staged;
    // The scaling saw only the magnitude, so the sign is passed separately; 15 is the digit count
    // s has at width 23.
    numtext::composeScientific(negative, scaled.exponent, scaled.digits, 15, 23, staged);
    if (text.view() != staged.view()) std::abort();
  }
  return 0;
}
