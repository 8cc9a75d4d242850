#include "numtext/format_scientific.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion_flags_scope.h"
#include "number_token.h"
#include "precondition/precondition.h"
#include "scale_to_eighteen_digits.h"
#include "scientific_text.h"

namespace numtext {

namespace {

// The top 16 bits of an infinity's significand: the integer bit alone.
constexpr std::uint64_t kInfinityTop16 = 0x8000;
constexpr int kTop16Shift = 48;

constexpr auto kCellTextLength = static_cast<std::size_t>(kCellWidth);

// detail::roundedCell of v itself, the scaled value's nearest integer,
// corrected by ten where it reaches 10^18: where
// detail::roundedCellOfWidenedDouble leaves the rounding undecided. Out of
// line: it is rare, and inline it makes the common path of the row loop
// dearer.
[[gnu::noinline]] ScaledDecimal roundedCellOfNearestInteger(int doubleField,
                                                            std::uint64_t significand) noexcept {
  return detail::roundedCell(
      correctedByTen(detail::scaleWidenedDoubleUncorrected(doubleField, significand)));
}

}  // namespace

void fitIntoField(std::string_view text, std::int16_t width, textio::LineText& result) noexcept {
  CONVERTER_PRECONDITION(text.length() <= textio::LineText::kMaxLength);
  const std::size_t field = width < 0 ? 0
                            : static_cast<std::size_t>(width) > textio::LineText::kMaxLength
                                ? textio::LineText::kMaxLength
                                : static_cast<std::size_t>(width);
  result.clear();
  for (std::size_t blanks = field > text.length() ? field - text.length() : 0; blanks > 0;
       --blanks) {
    result.append(' ');
  }
  result.append(text);
}

namespace {

// The E and the 18-digit integer of a finite double widened exactly: for a
// zero E = 0 and an empty digit string, which reads as zeros. Leaves the
// flags as scaleToEighteenDigits without raising leaves them.
ScaledDecimal decimalOfFinite(const ExtendedReal& widened) noexcept {
  if (widened.exponentField() == 0) return {};
  return scaleToEighteenDigits<FlagRaising::kSkip>(widened.absolute());
}

// The cell of a zero or a subnormal double: the general steps of
// formatScientific, whose cell fills its field, so that it is written in
// place; its "." stands at kCellPointPlace like every finite value's. Out of
// line, so that the row loop that inlines the common path of
// formatRoundedCellAt keeps its registers.
[[gnu::noinline]] void formatZeroOrSubnormalCell(double value, char* cell, char point) noexcept {
  const ConversionFlagsScope flagsScope;
  const ExtendedReal widened = ExtendedReal::fromDouble(value);
  const ScaledDecimal scaled = decimalOfFinite(widened);
  detail::composeText(cell, widened.isNegative(), scaled.exponent, scaled.digits,
                      detail::kCellDigitCount);
  cell[kCellPointPlace] = point;
}

}  // namespace

// Every value, width and class by the same steps; a table cell's text comes
// from formatRoundedCell, whose common path is these steps in integer code.
void formatScientific(double value, std::int16_t width, textio::LineText& text) noexcept {
  const ConversionFlagsScope flagsScope;
  const int s = significantDigitsForWidth(width);
  const ExtendedReal widened = ExtendedReal::fromDouble(value);
  if (widened.exponentField() == ExtendedReal::kMaxExponentField) {
    if ((widened.significand() >> kTop16Shift) == kInfinityTop16) {
      fitIntoField(widened.isNegative() ? "-INF" : "INF", width, text);
    } else {
      fitIntoField("NAN", width, text);
    }
    return;
  }
  // The flags are cleared on the way out whatever they are.
  const ScaledDecimal scaled = decimalOfFinite(widened);
  composeScientific(widened.isNegative(), scaled.exponent, scaled.digits, s, width, text);
}

bool formatRoundedCell(const ExtendedReal& value, textio::LineText& text, char point) noexcept {
  const std::size_t length = text.length();
  if (formatRoundedCellAt(value, text.resizeForOverwrite(kCellTextLength), point)) return true;
  text.resizeForOverwrite(length);  // nothing was stored
  return false;
}

bool formatRoundedCellAt(const ExtendedReal& value, char* cell, char point) noexcept {
  const int doubleField = value.exponentField() - detail::kDoubleFieldShift;
  if (detail::isNormalDoubleAfterCarry(doubleField)) [[likely]] {
    // A normal double: its significand goes straight to the arithmetic stage,
    // rounded to the double's 53 bits in place, with no test of its
    // finiteness and class. Both stages in integer code, which raise no flag,
    // so one clearing leaves them all clear.
    clearArithmeticFlags();
    int field = doubleField;
    const std::uint64_t widened = detail::nearestDoubleSignificand(field, value.significand());
    ScaledDecimal rounded;
    if (!detail::roundedCellOfWidenedDouble(field, widened, rounded)) [[unlikely]] {
      rounded = roundedCellOfNearestInteger(field, widened);
    }
    detail::writeRoundedCellText(cell, value.isNegative(), point, rounded.exponent, rounded.digits);
    return true;
  }
  const double rounded = value.toDouble<FlagRaising::kSkip>();
  if (!std::isfinite(rounded)) return false;
  formatZeroOrSubnormalCell(rounded, cell, point);
  return true;
}

void formatShortDecimalCell(const ShortDecimal& shown, textio::LineText& text,
                            char point) noexcept {
  formatShortDecimalCellAt(shown, text.resizeForOverwrite(kCellTextLength), point);
}

void formatShortDecimalCellAt(const ShortDecimal& shown, char* cell, char point) noexcept {
  CONVERTER_PRECONDITION(shown.count >= 1 && shown.count <= detail::kCellDigitCount &&
                         shown.digits >= detail::kTenPowers[shown.count - 1u] &&
                         shown.digits < detail::kTenPowers[shown.count] &&
                         shown.exponent >= -kShortDecimalExponentLimit &&
                         shown.exponent <= kShortDecimalExponentLimit);
  constexpr std::size_t kHalf = 4;
  constexpr std::size_t kGroup = 2 * kHalf;
  if (shown.count <= kHalf) {
    // The digits fill the first half alone: no split.
    detail::writeCellTextOfHalves(
        cell, shown.negative, point, shown.exponent,
        static_cast<std::uint32_t>(shown.digits * detail::kTenPowers[kHalf - shown.count]), 0);
    return;
  }
  if (shown.count <= kGroup) {
    // The digits fill the first group alone, which needs no division of
    // 64 bits.
    const auto group =
        static_cast<std::uint32_t>(shown.digits * detail::kTenPowers[kGroup - shown.count]);
    constexpr std::uint32_t kTenToFour = 10000;
    detail::writeCellTextOfHalves(cell, shown.negative, point, shown.exponent, group / kTenToFour,
                                  group % kTenToFour);
    return;
  }
  detail::writeRoundedCellText(cell, shown.negative, point, shown.exponent,
                               shown.digits * detail::kTenPowers[kDigitCount - shown.count]);
}

}  // namespace numtext
