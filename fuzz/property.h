// The properties a fuzz target checks on every input. A broken one ends the run as a finding:
// libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Require(bool bHolds, const char* pszProperty) {
    if (bHolds) return;
    std::fprintf(stderr, "property broken: %s\n", pszProperty);
    std::abort();
}

}  // namespace fuzz
