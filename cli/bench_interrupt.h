// Ctrl-C at the bench: every run stops as a single run does (see interrupt_policy.h), and the
// summary tells where each device was left.
#pragma once

namespace cli {

struct BenchSession;

[[noreturn]] void Interrupted(BenchSession& session);

}  // namespace cli
