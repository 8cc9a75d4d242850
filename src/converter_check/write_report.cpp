/*
 * Turns the finished Findings into the lines of the report. The writers go from the names through
 * the table, header and data to the verdict, and an early section decides whether later ones
 * appear: without an opened listing only the names and the verdict are written. They only read the
 * findings and keep no state between them, so a line depends on nothing but its arguments. Each
 * line is built in a ReportLine and sent out whole, so a line whose ending depends on a case is a
 * named variable that the branches add to. causeOf stands apart: it judges a refused token by its
 * bytes alone, and the data section words its answer.
 */
#include "write_report.h"

#include <cstddef>

#include "converter_state.h"
#include "report_line.h"

namespace converter_check {

namespace {

using Kind = textio::FileLook::Kind;

// How many bytes of a header line and of a token the report shows.
constexpr std::size_t kShownLineBytes = 60;
constexpr std::size_t kShownTokenBytes = 40;

// Compares ranges instead of asking the C library, so the result depends on no locale, and a byte
// above 7Fh, negative where char is signed, is simply not a digit.
bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Only the 52 unaccented Latin letters count. A unit that starts with another sign, such as a
// micro sign after "12", is therefore not seen as letters, and causeOf answers kOther for it.
bool isLetter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isHexDigit(char c) noexcept {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether text is an exponent's digits: an optional sign, then digits, or
// "$" and hexadecimal digits, and nothing more.
bool isExponentBody(std::string_view text) noexcept {
  // The sign goes before the "$" is looked for, so "-$1F" is accepted and "$-1F" is not.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const bool hex = !text.empty() && text.front() == '$';
  if (hex) text.remove_prefix(1);
  // A sign or a "$" with nothing after it is no exponent. For "1E+" causeOf therefore goes on past
  // the exponent test and answers kUnit, because the "E" is then just a letter after a number.
  if (text.empty()) return false;
  for (const char c : text) {
    if (hex ? !isHexDigit(c) : !isDigit(c)) return false;
  }
  return true;
}

// Takes the line by const reference so that a chain begun on a temporary ReportLine can be passed
// directly: the temporary lives until the end of the calling statement, after the write.
void line(textio::TextWriter& out, const ReportLine& text) noexcept {
  text.writeTo(out);
}

// "line L, column C" of place.
ReportLine& addPlace(ReportLine& text, const Place& place) noexcept {
  // Returns the line it was given, so a caller can go on adding to the same line after the place.
  return text.add("line ").add(place.line).add(", column ").add(place.column);
}

// A marker line found: its name, its number and its text.
void writeMarkerLine(textio::TextWriter& out, std::string_view name, std::uint64_t number,
                     const textio::LineText& text) noexcept {
  line(out, ReportLine().add(name).add(": line ").add(number).add(": ").quoted(text.view(),
                                                                               kShownLineBytes));
}

// Tells how far the names got. A missing word, a name that is too long and an opened listing each
// return early; what follows them explains why the listing did not open and then offers near
// misses.
void writeNames(const Findings& found, textio::TextWriter& out) noexcept {
  if (found.names == NameOutcome::kNoWord) {
    line(out, ReportLine().add("Base name: none: the command line holds no word"));
    return;
  }
  const std::uint64_t length = found.baseName.length();
  line(out, ReportLine()
                .add("Base name: ")
                .quoted(found.baseName.view(), textio::LineText::kMaxLength)
                .add(" (")
                .count(length, "byte", "bytes")
                .add("; at most ")
                .add(std::uint64_t{converter::kMaxBaseNameLength})
                .add(", its folders counted)"));
  // Returns without a listing line, since in this case the converter stops before it opens a file.
  if (found.names == NameOutcome::kTooLong) {
    line(out, ReportLine()
                  .add("Base name: too long: the converter refuses a base name over ")
                  .add(std::uint64_t{converter::kMaxBaseNameLength})
                  .add(" bytes before it opens any file"));
    // Compares the name without its folders against the same limit. Only if that part alone would
    // fit does the advice to change into the folder help, so otherwise the line is left out.
    if (found.ownNameLength <= converter::kMaxBaseNameLength) {
      line(out, ReportLine()
                    .add("Base name: the file's own name has ")
                    .count(found.ownNameLength, "byte", "bytes")
                    .add(": its folders make it too long; change into its folder and give "
                         "the name alone"));
    }
    return;
  }
  // Shared by the outcomes below: the name is put in once, and the branch taken adds its ending.
  ReportLine listing;
  listing.add("Listing: ").quoted(found.inputName.view(), textio::LineText::kMaxLength);
  if (found.names == NameOutcome::kListingOpened) {
    line(out, listing.add(": found and readable"));
    return;
  }
  // Reached only when the listing was not opened, so even an existing file or device is reported
  // as unreadable here, with the system code. A missing name or a directory explains itself and
  // gets no code.
  switch (found.listingLook.kind) {
    case Kind::kMissing:
      listing.add(": not found");
      break;
    case Kind::kDirectory:
      listing.add(": a directory, not a listing");
      break;
    case Kind::kFile:
    case Kind::kDevice:
      listing.add(": exists but cannot be read (system code ")
          .add(static_cast<std::uint64_t>(found.listingCode))
          .add(")");
      break;
    case Kind::kUnknown:
      listing.add(": cannot be opened (system code ")
          .add(static_cast<std::uint64_t>(found.listingCode))
          .add(")");
      break;
  }
  line(out, listing);
  // The near misses are separate tests, not alternatives, so one run can print several of them.
  if (found.endsWithSuffix) {
    line(out, ReportLine()
                  .add("Near miss: the base name ends in a suffix, and the converter adds \".O\" "
                       "itself: it looks for ")
                  .quoted(found.inputName.view(), textio::LineText::kMaxLength));
    // The suffix alone proves only a likely slip. The advice to drop it is given only when a file
    // of exactly the typed name exists.
    if (found.baseLook.kind == Kind::kFile) {
      line(out, ReportLine()
                    .add("Near miss: ")
                    .quoted(found.baseName.view(), textio::LineText::kMaxLength)
                    .add(" exists: give the base name without its \".O\""));
    }
  }
  if (found.smallSuffixLook.kind == Kind::kFile) {
    line(out, ReportLine()
                  .add("Near miss: ")
                  .quoted(found.smallSuffixName.view(), textio::LineText::kMaxLength)
                  .add(" exists: the suffix must be a capital \".O\"; rename it to ")
                  .quoted(found.inputName.view(), textio::LineText::kMaxLength));
  }
  if (found.baseLook.kind == Kind::kDirectory) {
    line(out, ReportLine()
                  .add("Near miss: ")
                  .quoted(found.baseName.view(), textio::LineText::kMaxLength)
                  .add(" is a directory: give the base name of a listing in it, folder and "
                       "name, without \".O\""));
  }
}

// Says what would happen to the table, in the conditional, from the look already taken; nothing is
// opened or changed here.
void writeTable(const Findings& found, textio::TextWriter& out) noexcept {
  const textio::FileLook& look = found.tableLook;
  ReportLine table;
  table.add("Table: ").quoted(found.outputName.view(), textio::LineText::kMaxLength);
  switch (look.kind) {
    case Kind::kMissing:
      // A missing table is the normal case for a first run, so the folder decides whether it is
      // good or bad news.
      table.add(look.folderTakesFiles
                    ? ": does not exist: it would be created"
                    : ": cannot be created: its folder does not exist or takes no new files");
      break;
    case Kind::kDirectory:
      table.add(": a directory: the converter cannot write it");
      break;
    case Kind::kFile:
    case Kind::kDevice:
      // The order of these tests picks the one reason shown. A table that is the listing itself is
      // reported as such even if it is also held or not writable, and the device and plain file
      // endings are reached only when none of the refusals applies.
      if (look.sameAsChannel) {
        table.add(": the listing itself (another name of it): the converter refuses it");
      } else if (look.held) {
        table.add(": held by a running converter or another program");
        // A holder of 0 or less names no process and is left out; cast to the unsigned type, a
        // negative one would print as a huge number. The refusal after it is added either way.
        if (look.holder > 0)
          table.add(" (process ").add(static_cast<std::uint64_t>(look.holder)).add(")");
        table.add(": the converter would refuse it now");
      } else if (!look.writable) {
        table.add(": exists and is not writable: the converter cannot take it");
      } else if (look.kind == Kind::kDevice) {
        table.add(": a device or pipe: the cells would go to it as they come");
      } else {
        table.add(": exists and is writable: it would be emptied and written anew");
      }
      break;
    case Kind::kUnknown:
      table.add(": cannot be looked at (system code ")
          .add(static_cast<std::uint64_t>(look.code))
          .add("): the converter could not take it");
      break;
  }
  line(out, table);
}

// The cause named whenever a marker line is missing and lines end with LF
// alone.
void writeLfCause(const Findings& found, textio::TextWriter& out) noexcept {
  // Callers may call this for any missing marker line: without a lone LF it writes nothing.
  if (found.lineEnds.lfAlone == 0) return;
  line(out, ReportLine()
                .add("Cause: lines end with LF alone (")
                .add(found.lineEnds.lfAlone)
                .add(" times): a lone LF does not end a line, so the header reads as one "
                     "line and its marker lines are not found; give the listing CR LF line "
                     "ends"));
}

// Follows the header in reading order, each part nested in the one it depends on: the column block
// is described only after a count-marker line, and the extra lines only after a header-marker
// line.
void writeHeader(const Findings& found, textio::TextWriter& out) noexcept {
  const HeaderFacts& header = found.header;
  const LineEndCounts& ends = found.lineEnds;
  line(out, ReportLine()
                .add("Line ends in the first ")
                .count(found.lineEndBytes, "byte:", "bytes:")
                .add(" ")
                .add(ends.crLf)
                .add(" CR LF, ")
                .add(ends.crAlone)
                .add(" CR alone, ")
                .add(ends.lfAlone)
                .add(" LF alone"));
  // Written only when such line ends occur, as an addition to the three counts above.
  if (ends.crCrLf != 0) {
    line(out, ReportLine()
                  .add("Line ends: ")
                  .count(ends.crCrLf, "line end is", "line ends are")
                  .add(" CR CR LF, which reads as a line end and then an empty line, so a "
                       "column block ends after its first line"));
  }
  if (header.countMarkerLine == 0) {
    line(out,
         ReportLine().add("Count-marker line: not found: no line holds \"X ...\" (a capital X, one "
                          "blank, three full stops)"));
    // After a failed read the marker line may be absent just because reading stopped, so the line
    // ends are not blamed then.
    if (header.readCode == 0) writeLfCause(found, out);
  } else {
    writeMarkerLine(out, "Count-marker line", header.countMarkerLine, header.countMarkerText);
    ReportLine block;
    block.add("Column block: ");
    // Three forms: an empty first line, a block cut off by the end of the listing, and a complete
    // block. The first test excludes the cut-off case, so a listing that ends before any block
    // line reads "after 0 lines" and not as an empty line.
    if (header.blockLines == 0 && !header.blockEndedAtEnd) {
      block.add("line ").add(header.blockFirstLine).add(" is empty at once");
    } else if (header.blockEndedAtEnd) {
      block.add("the listing ends inside it, after ").count(header.blockLines, "line", "lines");
    } else {
      block.add("lines ")
          .add(header.blockFirstLine)
          .add(" to ")
          .add(header.blockFirstLine + header.blockLines)
          .add(", ")
          .count(header.blockLines, "line", "lines")
          .add(" and the empty line");
    }
    block.add(": ")
        .count(static_cast<std::uint64_t>(header.columnCount), "value", "values")
        .add(" per row");
    line(out, block);
    if (header.headerMarkerLine == 0) {
      line(out,
           ReportLine().add("Header-marker line: not found: no line after the column block holds a "
                            "capital X"));
      if (header.readCode == 0) writeLfCause(found, out);
    } else {
      writeMarkerLine(out, "Header-marker line", header.headerMarkerLine, header.headerMarkerText);
      ReportLine extra;
      extra.add("Extra lines skipped: ");
      if (header.extraLines == 0) {
        extra.add("none");
      } else {
        extra.add(header.extraLines);
      }
      extra.add(" (for ")
          .count(static_cast<std::uint64_t>(header.columnCount), "value", "values")
          .add(" per row)");
      // extraLines is the number to skip and extraLinesRead the number that were there; fewer read
      // means that the listing ran out first.
      if (header.extraLinesRead < header.extraLines) extra.add("; the listing ends within them");
      line(out, extra);
    }
  }
  // Stands outside the branches above, so a failed read is reported after whatever part of the
  // header was found.
  if (header.readCode != 0) {
    line(out, ReportLine()
                  .add("Header: reading the listing failed (system code ")
                  .add(static_cast<std::uint64_t>(header.readCode))
                  .add(")"));
  }
}

// Adds the cause to the line that already names the token, so the text starts with a colon and the
// caller writes the line.
void writeCause(ReportLine& text, std::string_view token) noexcept {
  switch (causeOf(token)) {
    case TokenCause::kDecimalComma:
      text.add(": a decimal comma; the listing's numbers need a point");
      break;
    case TokenCause::kUnit:
      text.add(": a number followed by a unit or letters");
      break;
    case TokenCause::kLetter:
      text.add(": a word or letter, not a number");
      break;
    case TokenCause::kExponent:
      text.add(
          ": its exponent lies outside -4998 to 4998, or its value beyond the range of "
          "the arithmetic");
      break;
    case TokenCause::kOther:
      text.add(": characters that do not form a number");
      break;
  }
}

// The column count must not be 0 here, because the row figures divide by it. writeReport calls
// this only when the data section was found.
void writeData(const Findings& found, textio::TextWriter& out) noexcept {
  const DataFacts& data = found.data;
  const auto columns = static_cast<std::uint64_t>(found.header.columnCount);
  // True when the listing ends at the very offset where the data would begin, so not one byte of
  // data was there.
  const bool atEnd = data.end == DataEnd::kEndOfListing && data.endOffset == data.beginOffset;
  ReportLine begin;
  addPlace(begin.add("Data begin: "), data.begin);
  if (atEnd) begin.add(": the end of the listing, so there are no data");
  line(out, begin);
  line(out, ReportLine().add("Values converted: ").add(data.values));
  // Rows are derived from the number of values alone. With 10 values and 4 columns this gives 2
  // full rows, and the remainder below gives a short row of 2.
  line(out, ReportLine()
                .add("Full rows: ")
                .add(data.values / columns)
                .add(" of ")
                .count(columns, "value", "values"));
  ReportLine lastRow;
  lastRow.add("Last short row: ");
  if (data.values % columns == 0) {
    lastRow.add("none");
  } else {
    lastRow.count(data.values % columns, "value", "values").add(", with no line end");
  }
  line(out, lastRow);

  ReportLine end;
  end.add("Data end: ");
  const std::string_view token = data.tokenText.view();
  switch (data.end) {
    case DataEnd::kEndOfListing:
    // Both ends are regular and share the check for a dropped last number; they differ only in the
    // wording.
    case DataEnd::kEndMark:
      if (data.end == DataEnd::kEndMark) {
        end.add("at the 1Ah mark at byte offset ").add(data.endOffset).add(" (");
        addPlace(end, data.endPlace).add("): nothing after it is read");
      } else {
        end.add("at the end of the listing, ").count(data.endOffset, "byte", "bytes");
      }
      line(out, end);
      // A number that touches the end is read but not written, so it gets a line of its own with
      // its place and, at the end of the listing, the remedy.
      if (data.droppedAtEnd) {
        ReportLine dropped;
        dropped.add("Data end: the number ").quoted(token, kShownTokenBytes).add(" at ");
        addPlace(dropped, data.tokenPlace)
            .add(data.end == DataEnd::kEndMark
                     ? " stands right before the 1Ah mark, with no blank or line end between: "
                       "it is not written"
                     : " stands at the very end of the listing, with no line end after it: it "
                       "is not written; end the last line with a line end");
        line(out, dropped);
      }
      break;
    case DataEnd::kNotANumber:
      addPlace(end.add("at "), data.tokenPlace)
          .add(": ")
          .quoted(token, kShownTokenBytes)
          .add(" is not a number");
      // The cause shows in a token's first bytes, which a cut token lacks.
      if (!data.tokenCut) writeCause(end, token);
      line(out, end);
      break;
    case DataEnd::kBeyondDouble:
      // The token is a proper number here, only too large, so no cause is looked up for it.
      addPlace(end.add("at "), data.tokenPlace)
          .add(": ")
          .quoted(token, kShownTokenBytes)
          .add(
              " lies beyond the largest double (about 1.797693134862316E308), which no cell "
              "can show");
      line(out, end);
      break;
    case DataEnd::kReadFailed:
      end.add("reading the listing failed at byte offset ")
          .add(data.endOffset)
          .add(" (system code ")
          .add(static_cast<std::uint64_t>(data.readCode))
          .add(")");
      line(out, end);
      break;
  }
  // Qualifies the place and text printed above, so it comes after them. A failed read prints no
  // token, and the note would have nothing to refer to.
  if (data.tokenCut && data.end != DataEnd::kReadFailed) {
    line(out,
         ReportLine().add("Data end: the token is longer than the bytes the check keeps: its place "
                          "and text are those of its last part"));
  }
}

// Only puts the status already in found into words; it decides nothing itself, so the report and
// the status cannot differ here.
void writeVerdict(const Findings& found, textio::TextWriter& out) noexcept {
  ReportLine verdict;
  verdict.add("Status ").add(static_cast<std::uint64_t>(found.status)).add(": ");
  switch (found.status) {
    case converter::kExitDone:
      verdict.add("the conversion would end and the table be written");
      break;
    case converter::kExitInputNotOpened:
      verdict.add("the run would be refused, and no file changed");
      break;
    case converter::kExitIoFailure:
      verdict.add("reading the listing fails");
      break;
    case converter::kExitNoData:
      verdict.add("the listing has no data section, as a marker line is missing; ");
      // Status 3 leaves the table empty: a new one made empty, an old one
      // emptied, a device sent nothing.
      switch (found.tableLook.kind) {
        case textio::FileLook::Kind::kMissing:
          verdict.add("the table would be created empty");
          break;
        case textio::FileLook::Kind::kFile:
          verdict.add("the table would be emptied");
          break;
        // Takes devices and also the kinds for which no table can be made, such as a directory.
        default:
          verdict.add("nothing would be written to the table");
          break;
      }
      break;
    default:
      verdict.add("no base name: nothing would be opened");
      break;
  }
  line(out, verdict);
  // Only these two statuses leave a table whose size means something; the others end in a refusal,
  // a failed read or no base name.
  if (found.status == converter::kExitDone || found.status == converter::kExitNoData) {
    line(out, ReportLine().add("Table size: ").count(found.tableBytes, "byte", "bytes"));
  }
}

}  // namespace

// Works by elimination, so the order of the tests matters: comma, leading letter, exponent, unit,
// then the rest. It assumes a token that was already refused as a number, and does not test for
// that itself.
TokenCause causeOf(std::string_view token) noexcept {
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);
  bool digit = false;
  bool comma = false;
  // Looks at the whole token before any position is considered, so "1,5V" is reported for its
  // comma and not for its unit.
  for (const char c : token) {
    digit = digit || isDigit(c);
    comma = comma || c == ',';
  }
  if (digit && comma) return TokenCause::kDecimalComma;
  // The sign is already gone, so "-INF" counts as a word just like "INF".
  if (!token.empty() && isLetter(token.front())) return TokenCause::kLetter;
  // The mantissa: digits, a point, digits.
  std::size_t at = 0;
  while (at < token.size() && isDigit(token[at])) ++at;
  // Steps over one point only. In "1.2.3" the scan stops at the second point, which is neither an
  // exponent nor a letter, so the answer is kOther.
  if (at < token.size() && token[at] == '.') ++at;
  while (at < token.size() && isDigit(token[at])) ++at;
  // The first test catches a token such as "$12", where no mantissa was passed, and the second a
  // lone ".", where the scan moved on but met no digit.
  if (at == 0 || !digit) return TokenCause::kOther;
  // Checks only the form of the exponent, not its size: "1E5000" gets kExponent, but so would
  // "1E5". Must come before the unit test, which would take the "E" for a letter after a number.
  if (at < token.size() && (token[at] == 'E' || token[at] == 'e') &&
      isExponentBody(token.substr(at + 1))) {
    return TokenCause::kExponent;
  }
  // In "12V" the scan stops at 2, on the "V". In "1.5;" it stops on the ";", which is no letter,
  // and falls through to kOther.
  if (at < token.size() && isLetter(token[at])) return TokenCause::kUnit;
  return TokenCause::kOther;
}

// The table, header and data sections describe what reading the listing showed, so they are
// skipped when it was not opened. The verdict comes last in every case.
void writeReport(const Findings& found, textio::TextWriter& out) noexcept {
  writeNames(found, out);
  if (found.names == NameOutcome::kListingOpened) {
    writeTable(found, out);
    writeHeader(found, out);
    if (found.header.dataFound) writeData(found, out);
  }
  writeVerdict(found, out);
}

}  // namespace converter_check
