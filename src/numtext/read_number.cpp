#include "numtext/read_number.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion_flags_scope.h"
#include "decided_cell_of_token.h"
#include "number_token.h"
#include "number_value.h"
#include "numtext/byte_lanes.h"
#include "scientific_text.h"
#include "short_decimal_of_token.h"
#include "textio/end_mark.h"
#include "textio/io_result.h"
#include "textio/text_reader.h"

namespace numtext {

namespace {

static_assert(textio::TextReader::kScanSlack >= kNumberScanSlack,
              "scanNumber loads up to eight bytes from its stopping byte on");

// The number of bytes at the start of [begin, end) that are above 0x20, up
// to the first that is not: eight bytes at a time where eight remain.
std::size_t tokenByteRun(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
  const std::uint8_t* p = begin;
  while (end - p >= 8) {
    const int lane = firstSeparatorLane(loadLanes(p));
    if (lane < 8) return static_cast<std::size_t>(p - begin) + static_cast<std::size_t>(lane);
    p += 8;
  }
  while (p != end && *p > kLastSeparatorByte) ++p;
  return static_cast<std::size_t>(p - begin);
}

// Bytes of a token copied as one block where the scan would take a short
// run: the scan view always has this many readable bytes behind its end.
inline constexpr std::size_t kPieceCopy = 32;
static_assert(textio::TextReader::kScanSlack >= kPieceCopy);

// The result of a token that is no number: +0, and code 106 unless a code is
// pending. A code pending here comes from a refill that failed inside the
// token and cut it short. That failure is the truth about the token, so it
// stays: 106 would tell the caller that the listing holds a bad number where
// in fact it could not be read.
ExtendedReal notANumber() noexcept {
  if (textio::pendingIoError == 0) textio::storeIoError(textio::kIoErrorNotANumber);
  return ExtendedReal{};
}

// The value of a scanned number whose token has been consumed, or
// notANumber() when it overflows. Always inlined, as numberValue is: left
// out of line, it passes the description through memory.
[[gnu::always_inline]] inline ExtendedReal scannedValue(const NumberToken& scanned) noexcept {
  ExtendedReal value;
  if (numberValue(scanned, value)) return value;
  return notANumber();
}

// The token at start in the reader's scan view, a byte above 0x20 with
// separators only in front of it, when it is not a number that ends inside
// the view: the separators consumed, the token collected, keeping the first
// 64 bytes, and parsed. The byte that ends it (a separator or the end mark)
// stays unread; the end of the text or a failed refill ends it too. cutRun
// is, when a scan of the token has met the end of the view, the bytes it
// took: 1 to 64, the whole rest of the view; else 0. Never inlined: the
// rare way, which inlined would make readNumber too large for the inlining
// into its caller that the common way needs.
[[gnu::noinline]] ExtendedReal readTokenByBytes(textio::TextReader& reader,
                                                const std::uint8_t* start,
                                                std::size_t cutRun) noexcept {
  reader.consumeTo(start);
  // The kept bytes, followed by zeros that end the scan and fill the bytes
  // it may load behind them.
  std::uint8_t token[kMaxNumberTokenLength + kPieceCopy + kNumberScanSlack];
  std::size_t length = 0;
  bool more = true;  // whether the token may go on in the view
  if (cutRun != 0) {
    // A number cut by the end of the view, which is most of them (most
    // refills fall inside a token): its first piece and the start of the
    // refilled bytes are copied as blocks and scanned together, and when the
    // token ends inside that start it is taken at once.
    const std::uint8_t* const begin = reader.scanView().begin;
    std::memcpy(token, begin, cutRun <= kPieceCopy ? kPieceCopy : cutRun);
    length = cutRun;
    reader.consumeTo(begin + cutRun);
    more = reader.refillScanView();
    if (more) {
      const textio::TextReader::ScanView next = reader.scanView();
      const auto available = static_cast<std::size_t>(next.end - next.begin);
      std::memcpy(token + length, next.begin, kPieceCopy);
      std::memset(token + length + kPieceCopy, 0, kNumberScanSlack);
      // On the rare ways the description starts as zeros: the scan sets every
      // member that the value reads, but not every compiler can see that.
      NumberToken scanned{};
      const std::size_t stop = scanNumber(token, scanned);
      const std::size_t seen = available < kPieceCopy ? available : kPieceCopy;
      if (stop >= length && stop <= kMaxNumberTokenLength && stop - length < seen &&
          token[stop] <= kLastSeparatorByte) {
        reader.consumeTo(next.begin + (stop - length));
        return scannedValue(scanned);
      }
      // Otherwise the token goes on in the refilled bytes, behind the kept
      // ones.
    }
  }
  while (more) {
    const textio::TextReader::ScanView view = reader.scanView();
    const auto available = static_cast<std::size_t>(view.end - view.begin);
    const std::size_t run = tokenByteRun(view.begin, view.end);
    const std::size_t room = kMaxNumberTokenLength - length;
    const std::size_t taken = run < room ? run : room;
    std::memcpy(token + length, view.begin, taken);
    length += taken;
    reader.consumeTo(view.begin + run);
    // A run that stops inside the view has met its end; one that reaches
    // the view's end goes on behind a refill.
    more = run == available && reader.refillScanView();
  }
  std::memset(token + length, 0, kNumberScanSlack);

  NumberToken scanned{};
  if (!scanWholeToken(token, length, scanned)) return notANumber();
  return scannedValue(scanned);
}

// The digits of a number of at most eight digits as the lanes of a cell
// text: the low count lanes of lanes, "0" in the lanes above. Domain: count
// is 1 to 8.
constexpr std::uint64_t cellDigitLanes(std::uint64_t lanes, int count) noexcept {
  constexpr std::uint64_t kZeros = everyByte('0');
  const std::uint64_t kept = ~std::uint64_t{0} >> (8 * (8 - count));
  return (lanes & kept) | (kZeros & ~kept);
}

// The end of the token at p when it is a number whose cell shows its digits
// as they stand (the forms of readNumber's cell-writing form), with the
// cell written at cell; otherwise nullptr, with cell untouched. p is the
// token's first byte, above 20h, inside the view that ends at viewEnd. Its
// digits are at most eight (seven with a point), with a first digit that is
// not 0, so they are the number's significant digits, and its exponent has
// at most two digits, so it lies within the few-digit cell's limit: the
// cell is the few-digit cell of those digits. Reads p[0] to p[13] at most,
// which the scan slack keeps readable.
[[gnu::always_inline]] inline const std::uint8_t* writeCellOfText(const std::uint8_t* p,
                                                                  const std::uint8_t* viewEnd,
                                                                  char* cell, char point) noexcept {
  // p[13] with p the view's last byte is the 13th byte behind the view.
  static_assert(textio::TextReader::kScanSlack >= 13);
  static_assert(kShortDecimalExponentLimit >= 99 && detail::kShortDecimalMaxDigits >= 8);
  const bool negative = p[0] == '-';
  const std::uint8_t* const q = p + ((p[0] == '-' || p[0] == '+') ? 1 : 0);
  if (static_cast<std::uint8_t>(q[0] - '1') > 8) return nullptr;
  const std::uint64_t word = loadLanes(q);
  if (q[1] != '.') {
    // Digits alone: the first shown before the point, the exponent their
    // count less one.
    const int count = leadingDigitLanes(word);
    const std::uint8_t* const end = q + count;
    if (*end > kLastSeparatorByte || end == viewEnd) return nullptr;
    detail::writeCellTextOfDigitLanes(cell, negative, point, count - 1,
                                      cellDigitLanes(word, count));
    return end;
  }
  // One digit, the point and up to six digits (bytes 2 to 7 of the word),
  // then an exponent of one or two digits or the end.
  const int fractionDigits = leadingDigitLanes(word >> 16);
  const std::uint8_t* e = q + 2 + fractionDigits;
  int exponent = 0;
  if ((*e | 0x20) == 'e') {
    // One or two digits, tested byte by byte: scanNumber's word test, which
    // also takes three digits and the rare forms, is dearer on this path.
    // The sign's length and negation mask by one table load.
    const std::int8_t exponentSign = detail::kSignSteps[e[1]];
    e += 1 + (exponentSign & 1);
    const auto first = static_cast<std::uint32_t>(e[0] - '0');
    const auto second = static_cast<std::uint32_t>(e[1] - '0');
    if (first > 9) return nullptr;
    const bool two = second <= 9;
    const auto magnitude = static_cast<int>(two ? first * 10 + second : first);
    // The sign of a listing's exponents is random: negated without a
    // branch, (m ^ -1) + 1 = -m and (m ^ 0) - 0 = m.
    const int negateMask = exponentSign >> 7;
    exponent = (magnitude ^ negateMask) - negateMask;
    e += two ? 2 : 1;
  }
  if (*e > kLastSeparatorByte || e == viewEnd) return nullptr;
  detail::writeCellTextOfDigitLanes(
      cell, negative, point, exponent,
      cellDigitLanes((word & 0xFF) | ((word >> 16) << 8), 1 + fractionDigits));
  return e;
}

// readNumber's result in parts: its kind, with the value in value (kind
// kValue) or the number's ShortDecimal in shown (kind kShortDecimal), and
// lookMayEnd. readNumber makes its result of them at one place: built at
// each way out (those of the flags scope among them), the result would pass
// through memory; and a kind that each way out returns as a constant lets
// it lead straight to the caller's branch on the kind.
// With kCells, a number whose cell its text gives (writeCellOfText) or its
// digits decide (findDecidedDigits) is written at cell and gives
// kCellWritten; and the reader's guard is the caller's, who knows that no
// code is pending and the reader is open.
template <bool kCells>
[[gnu::always_inline]] inline NumberRead::Kind readNumberAt(textio::TextReader& reader,
                                                            bool& lookMayEnd, ExtendedReal& value,
                                                            ShortDecimal& shown, char* cell,
                                                            char point) noexcept {
  constexpr NumberRead::Kind kValue = NumberRead::Kind::kValue;
  lookMayEnd = true;
  // +0 on each way out that finds no number; every other way sets value or
  // returns a kind that holds none.
  if constexpr (kCells) {
    CONVERTER_PRECONDITION(textio::pendingIoError == 0 && reader.checkRead());
  } else {
    if (!reader.checkRead()) {
      value = ExtendedReal{};
      return kValue;
    }
  }

  // Skip separators. The end of the text, a failed refill (its code stays
  // pending) and a 0x1A byte all mean that no token follows. The end mark
  // behind the view stops the loop there, where the buffer is refilled, so
  // an exhausted buffer costs no test up front. The separators are consumed
  // together with the token.
  textio::TextReader::ScanView view;
  const std::uint8_t* p;
  for (;;) {
    view = reader.scanView();
    p = view.begin;
    // Most often one separator, the byte that ended the last token, stands
    // in front of the next token: then p[1] lies inside the view, and a
    // byte above 20h there ends the search at once.
    if (p[0] <= kLastSeparatorByte && p[0] != textio::kEofMark && p[1] > kLastSeparatorByte) {
      ++p;
      break;
    }
    while (*p <= kLastSeparatorByte && *p != textio::kEofMark) ++p;
    // A byte above 20h stands inside the view, since the end mark stops the
    // loop at its end: one test tells a token from both ends.
    if (*p != textio::kEofMark) break;
    reader.consumeTo(p);
    value = ExtendedReal{};
    if (p != view.end) return kValue;             // a 0x1A byte
    if (!reader.refillScanView()) return kValue;  // no token: +0, no code
  }

  // The common case: a number whose token ends inside the view is scanned
  // where it stands, in one pass that also finds its end, and consumed in
  // place. Anything else (a token that breaks the grammar, runs on to the
  // view's end or is longer than 64 bytes) is read byte by byte.
  // Every parse, by either path, starts and ends with clear flags.
  if constexpr (kCells) {
    // No arithmetic and no flag: the flags stay as the last parse left them,
    // clear.
    if (const std::uint8_t* const end = writeCellOfText(p, view.end, cell, point)) {
      lookMayEnd = reader.consumeTo(end);
      return NumberRead::Kind::kCellWritten;
    }
  }
  const ConversionFlagsScope flagsScope;
  NumberToken scanned;
  const std::size_t stop = scanNumber(p, scanned);
  const std::uint8_t* const end = p + stop;
  // The view's end lies at or behind the end of the last refill's bytes, so
  // only a token that reaches that far is tested for it, and consumeTo's
  // own test of that end is then known on the common way.
  if (stop == 0 || stop > kMaxNumberTokenLength || *end > kLastSeparatorByte ||
      !reader.inLastRefill(end)) [[unlikely]] {
    if (stop == 0 || stop > kMaxNumberTokenLength || *end > kLastSeparatorByte || end == view.end) {
      // A scan that stops at the view's end has taken all of it: the token
      // may go on behind the next refill.
      const bool cut = stop != 0 && stop <= kMaxNumberTokenLength && end == view.end;
      value = readTokenByBytes(reader, p, cut ? stop : 0);
      return kValue;
    }
  }
  const bool endMayFollow = reader.consumeTo(end);
  // Where its digits stand for the value, no arithmetic at all.
  if (findShortDecimal(scanned, shown)) {
    lookMayEnd = endMayFollow;
    return NumberRead::Kind::kShortDecimal;
  }
  if constexpr (kCells) {
    // Where its digits decide the cell, no arithmetic either.
    ScaledDecimal decided;
    if (findDecidedDigits(scanned, decided)) {
      detail::writeCellText(cell, scanned.negative, point, decided);
      lookMayEnd = endMayFollow;
      return NumberRead::Kind::kCellWritten;
    }
  }
  if (!numberValue(scanned, value)) {
    value = notANumber();
    return kValue;
  }
  lookMayEnd = endMayFollow;
  return kValue;
}

}  // namespace

NumberRead readNumber(textio::TextReader& reader) noexcept {
  bool lookMayEnd;
  ExtendedReal value;
  ShortDecimal shown;
  if (readNumberAt<false>(reader, lookMayEnd, value, shown, nullptr, 0) ==
      NumberRead::Kind::kShortDecimal) {
    return NumberRead::ofShortDecimal(shown, lookMayEnd);
  }
  return NumberRead::ofValue(value, lookMayEnd);
}

// Always inlined into its caller, the row loop, at link time: left to the
// inliner, the grown reading is called, and its result and the description
// of its token then pass through memory, a cost on every value that the
// inlined form does not have. The attribute on a function of external
// linkage draws a warning that it may not be inlinable, which it is where
// the whole program is optimised at once; elsewhere it is an ordinary call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] NumberRead readNumber(textio::TextReader& reader, char* cell,
                                             char point) noexcept {
  bool lookMayEnd;
  ExtendedReal value;
  ShortDecimal shown;
  switch (readNumberAt<true>(reader, lookMayEnd, value, shown, cell, point)) {
    case NumberRead::Kind::kCellWritten:
      return NumberRead::ofCellWritten(lookMayEnd);
    case NumberRead::Kind::kShortDecimal:
      return NumberRead::ofShortDecimal(shown, lookMayEnd);
    case NumberRead::Kind::kValue:
      break;
  }
  return NumberRead::ofValue(value, lookMayEnd);
}
#pragma GCC diagnostic pop

ExtendedReal shortDecimalValue(const ShortDecimal& shown) noexcept {
  CONVERTER_PRECONDITION(shown.digits != 0);
  // The description of a token with these digits and no point: its scale
  // puts the first digit at the exponent. A ShortDecimal's scale lies within
  // the tabulated powers, so the value is tabulatedTokenValue's, which
  // raises no flag.
  static_assert(kShortDecimalExponentLimit + static_cast<int>(detail::kShortDecimalMaxDigits) - 1 <=
                    kTabulatedPowerLimit,
                "the scales of digits whose first stands within the exponent limit");
  NumberToken token{};
  token.negative = shown.negative;
  token.digitCount = shown.count;
  token.mantissaLength = shown.count;
  token.exactDigits = shown.digits;
  token.writtenExponent = shown.exponent - (shown.count - 1);
  return detail::tabulatedTokenValue(token);
}

}  // namespace numtext
