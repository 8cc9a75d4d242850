#include "textio/io_result.h"

namespace textio {

std::int16_t pendingIoError = 0;

}  // namespace textio
