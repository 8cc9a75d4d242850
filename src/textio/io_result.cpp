#include "textio/io_result.h"

namespace textio {

std::int16_t pendingIoError = 0;

std::int16_t ioResult() noexcept {
  const std::int16_t code = pendingIoError;
  pendingIoError = 0;
  return code;
}

}  // namespace textio
