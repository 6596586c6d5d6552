#pragma once
// Whether this build runs under AddressSanitizer. Its shadow memory and its quarantine of freed
// blocks make a process's resident memory no measure of what the code itself takes, so memory
// figures are checked in the normal build only; the sanitizer build checks for leaks instead.

namespace quorvane::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace quorvane::testing
