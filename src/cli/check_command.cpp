// foliant check: what pack would tell the author about a text, on standard
// output, without writing anything.
#include <cstdio>

#include "cli/commands.h"
#include "cli/packing.h"
#include "document/text_check.h"

namespace foliant::cli {

namespace {

using document::Finding;

// Check takes pack's options without needing any: -o, when given, is checked,
// and what pack would write is chosen as pack chooses it.
constexpr auto kCheckOptions = PackOptionsFor(true);

// The report on standard output: the findings, the size, and a count; exit
// 0 when there is nothing to warn about, 1 when there is.
int RunCheck(const ParsedArguments& arguments) {
  std::string prepare_error;
  if (!ChooseOutput("check", arguments, prepare_error)) {
    return Fail(prepare_error);
  }
  std::optional<Prepared> prepared = Prepare("check", arguments, prepare_error);
  if (!prepared) {
    return Fail(prepare_error);
  }
  std::vector<Finding> told = std::move(prepared->findings);
  told.push_back(document::SizeNote(*prepared->image));
  const std::size_t warnings = WarningCount(told);
  const bool strict = arguments.Has("strict");
  if (!arguments.Has("quiet")) {
    Report(stdout, prepared->text_name, told, strict ? "error" : "warning");
    std::printf("%s: %s\n", PrintableText(prepared->text_name).c_str(),
                warnings == 0 ? "nothing to warn about" : Warnings(warnings).c_str());
  }
  if (std::fflush(stdout) != 0) {
    return Fail("standard output: cannot be written");
  }
  if (warnings == 0) {
    return 0;
  }
  return strict ? kUsageError : 1;
}

}  // namespace

const Command kCheckCommand = {
    "check",
    "TEXT",
    1,
    kCheckOptions,
    "tell what pack would warn about, with line numbers, and write nothing (pack's other options "
    "are taken too; exit 0: nothing to warn about, 1: warnings)",
    RunCheck};

}  // namespace foliant::cli
