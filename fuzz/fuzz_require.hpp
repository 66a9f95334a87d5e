// The property check of the fuzz targets: a broken property aborts, so libFuzzer keeps the input.
// Included by the fuzz targets only.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require(bool condition, char const* what) {
    if (!condition) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}
