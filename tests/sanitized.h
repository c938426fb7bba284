// Whether the tests are built with a sanitizer, whose shadow memory cannot
// live under an address-space limit and which slows the code many times
// over: tests that set such a limit, or size their rounds, ask here.
#pragma once

namespace tests {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer) ||
                                   __has_feature(memory_sanitizer) ||
                                   __has_feature(thread_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tests
