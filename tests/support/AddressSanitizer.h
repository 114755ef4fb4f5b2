#pragma once

// Whether the tests were built with AddressSanitizer, whose shadow memory makes a process's
// resident set say nothing about what the code itself holds: memory bounds are measured in
// plain builds only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
