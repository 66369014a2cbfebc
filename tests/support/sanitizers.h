// Whether the tests are built with the address sanitizer, whose allocator
// ends the process when memory runs out rather than failing the allocation.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TAMARIND_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMARIND_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TAMARIND_TEST_ADDRESS_SANITIZER
#define TAMARIND_TEST_ADDRESS_SANITIZER 0
#endif
