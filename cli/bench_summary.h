// The bench's summary: every device by how it ended, each group with its count, in the order
// the bench met them; and the status the session ends with.
#pragma once

#include <string>

namespace cli {

struct BenchSession;

// Shows the summary under head, and returns it.
std::string Summary(BenchSession& session, const std::string& head);

// The session is over: its summary, and its exit status.
int EndSession(BenchSession& session);

}  // namespace cli
