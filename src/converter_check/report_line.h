#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/line_text.h"
#include "textio/text_writer.h"

namespace converter_check {

// The line end of the report: what the platform's console shows as one.
#ifdef _WIN32
inline constexpr std::string_view kReportLineEnd = "\r\n";
#else
inline constexpr std::string_view kReportLineEnd = "\n";
#endif

// One line of the report, built in place and then written whole. A line
// longer than the storage keeps its first kCapacity bytes.
class ReportLine {
 public:
  static constexpr std::size_t kCapacity = 480;

  ReportLine& add(std::string_view text) noexcept;
  ReportLine& add(std::uint64_t number) noexcept;
  // text in double quotes, at most shown bytes of it and "..." when there
  // is more; control bytes as <CR>, <LF>, <TAB> or <hex>, so that the
  // line stays one line.
  ReportLine& quoted(std::string_view text, std::size_t shown) noexcept;
  // number, then a blank and singular or plural as number is 1 or not.
  ReportLine& count(std::uint64_t number, std::string_view singular,
                    std::string_view plural) noexcept;
  // Writes the line and the report's line end to out.
  void writeTo(textio::TextWriter& out) const noexcept;

 private:
  char chars_[kCapacity] = {};
  std::size_t length_ = 0;
};

}  // namespace converter_check
