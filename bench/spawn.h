// Starting a child directly, for the floors the benchmarks compare against.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Spawns args (no shell) with stdout and stderr on one pipe, drains the pipe, reaps the child.
void SpawnAndDrain(const std::vector<std::string>& args);

// Words of a command line split on spaces.
std::vector<std::string> Words(const std::string& line);

}  // namespace bench
