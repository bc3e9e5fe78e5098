// foliant pack: a text file into a document image or a self-displaying
// executable, telling the author first what the document will do.
#include "cli/bound_executable.h"
#include "cli/commands.h"
#include "cli/packing.h"
#include "document/targets.h"
#include "document/text_check.h"
#include "hosts/terminal/terminal_host.h"

namespace foliant::cli {

namespace {

using document::Finding;

// Everything that can be refused is checked before the output is touched: first the options and
// the viewer, then the text and its findings. Writing comes last, so a refusal leaves an existing
// output as it was.
int RunPack(const ParsedArguments& arguments) {
  // Dereferenced without a test, so kPackOptions must keep the output option required.
  const std::string out_path = *arguments.Value("output");
  std::string error;
  // The result has three cases: an empty optional is an error, a null pointer means no executable
  // is wanted, and any other pointer names the target to build for.
  const std::optional<const document::Target*> target = ChooseOutput("pack", arguments, error);
  if (!target) {
    return Fail(error);
  }
  const bool executable = *target != nullptr;
  std::optional<std::string> viewer;
  if (executable) {
    viewer = FindViewer(**target, error);
    if (!viewer) {
      return Fail(error);
    }
  }
  // A web page is text and may go to a terminal, so --html is exempt.
  if (out_path == kStandardOutput && !arguments.Has("html") &&
      terminal::StandardOutputIsTerminal()) {
    return Fail(
        "pack: standard output is a terminal, and a document is binary; redirect it or give a "
        "file name");
  }
  std::string prepare_error;
  std::optional<Prepared> prepared = Prepare("pack", arguments, prepare_error);
  if (!prepared) {
    return Fail(prepare_error);
  }
  std::vector<Finding> told = std::move(prepared->findings);
  // The size is mentioned just when space runs short, whereas check adds this note each time. It
  // joins the list before the count, so it is counted on the same terms as the other findings.
  if (document::NearlyFull(*prepared->image)) {
    told.push_back(document::SizeNote(*prepared->image));
  }
  const std::size_t warnings = WarningCount(told);
  // Comes before the test for --quiet, so a strict failure lists its findings even when both
  // options are given.
  if (arguments.Has("strict") && warnings > 0) {
    Report(stderr, prepared->text_name, told, "error");
    return Fail("pack: " + Warnings(warnings) + ", which --strict makes errors; " +
                OutputName(out_path) + " is not written");
  }
  if (!arguments.Has("quiet")) {
    Report(stderr, prepared->text_name, told, "warning");
  }
  // Must stay ahead of the move below, which takes the image file's bytes out of `prepared`.
  if (arguments.Has("html")) {
    return WriteWebPage(prepared->image_file, out_path, prepared->inputs);
  }
  std::vector<uint8_t> output = std::move(prepared->image_file);
  FileMode mode = FileMode::kPlain;
  if (executable) {
    // `output` holds the image file going in and is replaced by the whole program, so one write
    // below serves both kinds.
    std::optional<std::vector<uint8_t>> program =
        MakeBoundExecutable(output, **target, *viewer, error);
    if (!program) {
      return Fail("pack: " + error);
    }
    output = std::move(*program);
    mode = FileMode::kExecutable;
  }
  if (!WriteOutputFile(out_path, output, mode, prepared->inputs, error)) {
    return Fail(OutputName(out_path) + ": " + error);
  }
  return 0;
}

}  // namespace

const Command kPackCommand = {
    "pack",
    "TEXT",
    1,
    kPackOptions,
    "make a self-displaying executable from a text file (- reads standard input) for a target "
    "system (the list below); with --image, the document image alone",
    RunPack};

}  // namespace foliant::cli
