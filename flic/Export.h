// ZOETRA_FLIC_API marks what the format library exports. It is built with
// hidden visibility, so a shared build exports these and nothing else; in a
// static build the mark changes nothing.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZOETRA_FLIC_API __attribute__((visibility("default")))
#else
#define ZOETRA_FLIC_API
#endif
