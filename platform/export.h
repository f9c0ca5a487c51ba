// ZOETRA_API marks what the libraries export: the classes and functions a
// host may use. The libraries are built with hidden visibility, so a
// shared build exports these and nothing else; in a static build the mark
// changes nothing.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZOETRA_API __attribute__((visibility("default")))
#else
#define ZOETRA_API
#endif
