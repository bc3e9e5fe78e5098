// foliant preview: a text packed in memory and shown at once, as pack would
// make it; with --watch, shown again, at the line it was at, each time the
// file is saved, so that an author edits in one pane and reads in another.
#include <array>
#include <cstdio>

#include "cli/commands.h"
#include "cli/packing.h"
#include "document/packer.h"
#include "document/text_check.h"
#include "document/text_conversion.h"
#include "hosts/terminal/terminal_host.h"
#include "os/file_watch.h"
#include "show/show_on_terminal.h"
#include "show/terminal_options.h"
#include "viewer/run.h"

namespace foliant::cli {

namespace {

using document::Finding;

constexpr int kTerminalError = 1;

// Preview takes every pack option, as check does (so that the commands swap
// in a command line): what and where pack would write has no meaning here.
constexpr std::array<CommandOption, 2> kPreviewOwnOptions = {{
    {"watch", 0, Takes::kNothing, "", Required::kNo},
    {"allow-commands", 0, Takes::kNothing, "", Required::kNo},
}};
constexpr auto kPreviewOptions = PackOptionsFor(false, kPreviewOwnOptions);

struct Shown {
  std::unique_ptr<document::DocumentImage> image;
  std::string text_name;
  std::vector<Finding> findings;
  std::string error;  // why the text could not be shown, when it could not
};

// The text packed as pack would pack it.
Shown Make(const ParsedArguments& arguments) {
  Shown shown;
  std::optional<Prepared> prepared = Prepare("preview", arguments, shown.error);
  if (prepared) {
    shown.image = std::move(prepared->image);
    shown.text_name = prepared->text_name;
    shown.findings = std::move(prepared->findings);
    if (document::NearlyFull(*shown.image)) {
      shown.findings.push_back(document::SizeNote(*shown.image));
    }
  }
  return shown;
}

// What the window shows while a saved text cannot be shown: why, until the
// next save.
std::unique_ptr<document::DocumentImage> Trouble(const std::string& error) {
  const std::string text = "The text as saved cannot be shown:\n\n" + PrintableText(error) +
                           "\n\nIt is shown again when it is saved again.\n";
  document::ConversionOptions conversion;
  conversion.literal = true;
  const document::ConvertedText converted = document::ConvertText(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), conversion);
  document::PackOptions options;
  options.title = "foliant preview";
  options.text_attribute = 0x4F;  // bright white on red
  const document::PackResult packed = document::PackImage(converted.bytes, options);
  return std::move(document::DocumentImage::FromFileBytes(packed.file).image);
}

// Shows the document; with a watch, shows it again after every save until
// the reader ends it. Returns the exit status and leaves in `last` what was
// shown last.
int ShowWatched(Shown& last,
                const ParsedArguments& arguments,
                output::CommandPolicy commands,
                os::FileWatch* watch) {
  // The T key never writes over the text itself.
  const std::string& path = arguments.operands[0];
  terminal::TerminalHostOptions options = show::TerminalOptions(path == "-" ? "" : path);
  if (watch != nullptr) {
    options.watch_fd = watch->descriptor();
    options.watch_changed = [watch] { return watch->TakeSaves(); };
  }
  std::string error;
  std::unique_ptr<terminal::TerminalHost> host = terminal::TerminalHost::Open(options, error);
  if (!host) {
    Tell(error);
    return kTerminalError;
  }
  std::unique_ptr<document::DocumentImage> trouble;
  viewer::ViewerOptions viewer_options;
  viewer_options.commands = commands;
  viewer::RunOutcome outcome;
  for (;;) {
    const document::DocumentImage& document = trouble ? *trouble : *last.image;
    platform::Machine machine(*host);
    viewer::Viewer shown_viewer(machine, document, viewer_options);
    outcome = viewer::RunViewer(shown_viewer);
    if (!host->TakeWatchFired()) {
      break;  // the reader ended it, or the terminal went away
    }
    if (!trouble) {  // where the document was: where its next version starts
      viewer_options.start_line = shown_viewer.view().top_line;
      viewer_options.start_offset = shown_viewer.view().horizontal_offset;
    }
    Shown saved = Make(arguments);
    if (saved.image) {
      last = std::move(saved);
      trouble.reset();
    } else {
      last.error = saved.error;
      trouble = Trouble(saved.error);
    }
  }
  host->Close();
  if (!host->DescriptionNotice().empty()) {
    Tell(host->DescriptionNotice());
  }
  return outcome.exit_code.value_or(0);
}

int RunPreview(const ParsedArguments& arguments) {
  Shown shown = Make(arguments);
  if (!shown.image) {
    return Fail(shown.error);
  }
  const std::size_t warnings = WarningCount(shown.findings);
  if (arguments.Has("strict") && warnings > 0) {
    Report(stderr, shown.text_name, shown.findings, "error");
    return Fail("preview: " + Warnings(warnings) + ", which --strict makes errors");
  }
  const output::CommandPolicy commands = arguments.Has("allow-commands")
                                             ? output::CommandPolicy::kRun
                                             : output::CommandPolicy::kRefuse;
  int status = 0;
  if (!terminal::StandardOutputIsTerminal()) {
    status = show::ShowOnTerminal(*shown.image, commands);
  } else {
    std::optional<os::FileWatch> watch;
    if (arguments.Has("watch")) {
      const std::string& path = arguments.operands[0];
      if (path == "-") {
        return Fail("preview: --watch watches a file; standard input is none");
      }
      std::string error;
      watch = os::FileWatch::Start(path, error);
      if (!watch) {
        return Fail(path + ": cannot be watched: " + error);
      }
    }
    status = ShowWatched(shown, arguments, commands, watch ? &*watch : nullptr);
  }
  // What pack would have told, once the terminal is the shell's again.
  if (!arguments.Has("quiet")) {
    Report(stderr, shown.text_name, shown.findings, "warning");
    if (!shown.error.empty()) {
      Tell(shown.error);
    }
  }
  return status;
}

}  // namespace

const Command kPreviewCommand = {
    "preview",
    "TEXT",
    1,
    kPreviewOptions,
    "pack a text in memory and show it at once (pack's other options are taken too; --watch: "
    "show it again, at the same line, whenever the file is saved)",
    RunPreview};

}  // namespace foliant::cli
