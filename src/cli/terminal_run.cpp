// Showing a document on the terminal, or writing its text where standard
// output is not one.
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "platform/process_environment.h"
#include "platform/terminal_host.h"
#include "viewer/run.h"

namespace foliant::cli {

namespace {

constexpr int kTerminalError = 1;

}  // namespace

int ShowOnTerminal(const document::DocumentImage& document, output::CommandPolicy commands) {
  // As pagers do: into a pipe or a file goes the text as stored.
  if (!platform::StandardOutputIsTerminal()) {
    const auto text = document.Text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kTerminalError;
  }
  platform::TerminalHostOptions options;
  options.terminal_type = platform::EnvironmentValue("TERM");
  options.escape_delay_ms = platform::EscapeDelayFromEnvironment(platform::EnvironmentValue("ESCDELAY").c_str());
  options.environment = platform::ProcessEnvironment();
  std::string error;
  // The host gives the terminal back when it goes out of scope, whichever
  // way that happens; its signal handlers cover the ways that skip scopes.
  std::unique_ptr<platform::TerminalHost> host = platform::TerminalHost::Open(options, error);
  if (!host) {
    std::fprintf(stderr, "foliant: %s\n", error.c_str());
    return kTerminalError;
  }
  platform::Machine machine(*host);
  host->Attach(machine);
  viewer::ViewerOptions viewer_options;
  viewer_options.commands = commands;
  const viewer::RunOutcome outcome = viewer::RunViewer(machine, document, viewer_options);
  host->Close();
  return outcome.exit_code.value_or(0);
}

}  // namespace foliant::cli
