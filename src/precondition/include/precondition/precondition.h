#pragma once

// CONVERTER_PRECONDITION(condition) states what a function requires of its
// caller. In the checked builds (CONVERTER_CHECKED defined: the sanitizer and
// fuzz builds) a false condition prints the file, the line and the condition
// on the standard error and aborts. Otherwise the condition is not
// evaluated at all, so that it costs nothing in the tool; it must not have
// side effects.
#if defined(CONVERTER_CHECKED)

#include <cstdio>
#include <cstdlib>

namespace precondition::detail {

[[noreturn]] inline void preconditionFailed(const char* file, int line,
                                            const char* condition) noexcept {
  std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace precondition::detail

#define CONVERTER_PRECONDITION(condition) \
  ((condition) ? static_cast<void>(0)     \
               : ::precondition::detail::preconditionFailed(__FILE__, __LINE__, #condition))

#else

// The condition stays in an unevaluated operand, so that it is still
// compiled (and its names still count as used) but never run.
#define CONVERTER_PRECONDITION(condition) static_cast<void>(sizeof((condition) ? 1 : 0))

#endif
