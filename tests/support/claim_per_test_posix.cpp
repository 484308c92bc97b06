// Every test program claims the devices under a name of its own, before any test runs: the
// programs it starts inherit it, so tests that run side by side never meet at the claim, while
// the programs of one test still exclude each other.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct ClaimPerTest {
    ClaimPerTest() {
        setenv("TAVIK_DEVICE_CLAIM", ("test-" + std::to_string(getpid())).c_str(), 0);
    }
} const g_claimPerTest;

}  // namespace
