// What the command line tells its user (show/messages.h): one line on
// standard error for a fault, and output to standard output.
#pragma once

#include "show/messages.h"

namespace foliant::cli {

using show::Fail;
using show::kUsageError;
using show::PrintableText;
using show::Tell;
using show::WriteStandardOutput;
using show::WriteToStandardOutput;

}  // namespace foliant::cli
