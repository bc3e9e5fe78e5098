// Showing a document on the terminal, or writing its text where standard
// output is not one.
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/files.h"
#include "hosts/terminal/terminal_host.h"
#include "os/process_environment.h"
#include "viewer/plain_text.h"
#include "viewer/run.h"

namespace foliant::cli {

namespace {

constexpr int kTerminalError = 1;

}  // namespace

int ShowOnTerminal(const document::DocumentImage& document, output::CommandPolicy commands) {
  // As pagers do: into a pipe or a file goes the text as a reader wants it
  // there (foliant unpack gives the bytes as stored).
  if (!terminal::StandardOutputIsTerminal()) {
    const std::string text = viewer::PlainText(document);
    std::string error;
    if (!WriteStandardOutput(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                             error)) {
      return Fail("standard output: " + error);
    }
    return 0;
  }
  terminal::TerminalHostOptions options;
  options.terminal_type = os::EnvironmentValue("TERM");
  options.escape_delay_ms =
      terminal::EscapeDelayFromEnvironment(os::EnvironmentValue("ESCDELAY").c_str());
  options.environment = os::ProcessEnvironment();
  std::string error;
  // The host gives the terminal back when it goes out of scope, whichever
  // way that happens; its signal handlers cover the ways that skip scopes.
  std::unique_ptr<terminal::TerminalHost> host = terminal::TerminalHost::Open(options, error);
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
