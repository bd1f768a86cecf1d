// The body of this folder's libFuzzer targets: a check's failure (a broken
// property) aborts, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

template <class Check>
int abortOnFailure(const char* reader, const Check& result) {
    if (!result.failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", reader, result.failure.c_str());
        std::abort();
    }
    return 0;
}
