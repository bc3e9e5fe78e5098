// What the process was started with: its environment and its own executable.
#pragma once

#include <string>
#include <vector>

namespace foliant::os {

// The environment as NAME=value strings, in order.
std::vector<std::string> ProcessEnvironment();

// A variable's value, or "" when it is not set.
std::string EnvironmentValue(const char* name);

// A path that opens the running executable itself.
const char* RunningExecutablePath();

}  // namespace foliant::os
