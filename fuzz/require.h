#pragma once

#include <cstdio>
#include <cstdlib>

// What a fuzz target requires of what comes out: a fault found is said, then ends the run as a
// crash, which libFuzzer keeps the input of.
inline void require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}
