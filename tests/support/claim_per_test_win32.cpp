// Every test program claims the devices under a name of its own, before any test runs: the
// programs it starts inherit it, so tests that run side by side never meet at the claim, while
// the programs of one test still exclude each other.
#include <windows.h>

#include <string>

namespace {

struct ClaimPerTest {
    ClaimPerTest() {
        if (GetEnvironmentVariableA("TAVIK_DEVICE_CLAIM", nullptr, 0) != 0) return;
        const std::string name = "test-" + std::to_string(GetCurrentProcessId());
        SetEnvironmentVariableA("TAVIK_DEVICE_CLAIM", name.c_str());
    }
} const g_claimPerTest;

}  // namespace
