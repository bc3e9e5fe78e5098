#include "show/show_on_terminal.h"
#include "show/terminal_options.h"

#include "hosts/terminal/terminal_host.h"
#include "os/process_environment.h"
#include "show/messages.h"
#include "viewer/plain_text.h"
#include "viewer/run.h"

namespace foliant::show {

namespace {

constexpr int kTerminalError = 1;

}  // namespace

terminal::TerminalHostOptions TerminalOptions(const std::string& image_path) {
  terminal::TerminalHostOptions options;
  options.terminal_type = os::EnvironmentValue("TERM");
  options.escape_delay_ms =
      terminal::EscapeDelayFromEnvironment(os::EnvironmentValue("ESCDELAY").c_str());
  options.mouse_wheel = os::EnvironmentValue("FOLIANT_MOUSE") == "1";
  options.keep_corner = os::EnvironmentValue("FOLIANT_CORNER") == "1";
  options.environment = os::ProcessEnvironment();
  options.utf8 = os::LocaleUsesUtf8();
  options.kept_files = KeptFiles(image_path);
  return options;
}

int ShowOnTerminal(const document::DocumentImage& document,
                   output::CommandPolicy commands,
                   const std::string& image_path) {
  // As pagers do: into a pipe or a file goes the text as a reader wants it
  // there (foliant unpack gives the bytes as stored).
  if (!terminal::StandardOutputIsTerminal()) {
    const std::string text = viewer::PlainText(document);
    return WriteToStandardOutput(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  const terminal::TerminalHostOptions options = TerminalOptions(image_path);
  std::string error;
  // The host gives the terminal back when it goes out of scope, whichever
  // way that happens; its signal handlers cover the ways that skip scopes.
  std::unique_ptr<terminal::TerminalHost> host = terminal::TerminalHost::Open(options, error);
  if (!host) {
    Tell(error);
    return kTerminalError;
  }
  platform::Machine machine(*host);
  viewer::ViewerOptions viewer_options;
  viewer_options.commands = commands;
  const viewer::RunOutcome outcome = viewer::RunViewer(machine, document, viewer_options);
  host->Close();
  if (!host->DescriptionNotice().empty()) {
    Tell(host->DescriptionNotice());
  }
  return outcome.exit_code.value_or(0);
}

}  // namespace foliant::show
