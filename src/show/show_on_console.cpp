// Showing a document on Windows (show/show_on_terminal.h): in the console
// window, or as text where standard output is not a console.
#include "hosts/windows_console/console_host.h"
#include "os/process_environment.h"
#include "show/messages.h"
#include "show/show_on_terminal.h"
#include "viewer/plain_text.h"
#include "viewer/run.h"

namespace foliant::show {

namespace {

constexpr int kConsoleError = 1;

}  // namespace

int ShowOnTerminal(const document::DocumentImage& document,
                   output::CommandPolicy commands,
                   const std::string& image_path) {
  // As on Linux: into a pipe or a file goes the text as a reader wants it
  // there, in UTF-8 with LF line ends.
  if (!windows_console::StandardOutputIsConsole()) {
    const std::string text = viewer::PlainText(document);
    return WriteToStandardOutput(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  windows_console::ConsoleHostOptions options;
  options.environment = os::ProcessEnvironment();
  options.kept_files = KeptFiles(image_path);
  std::string error;
  // The host gives the console back when it goes out of scope, whichever way
  // that happens; its handlers cover the ways that skip scopes.
  std::unique_ptr<windows_console::WindowsConsoleHost> host =
      windows_console::WindowsConsoleHost::Open(options, error);
  if (!host) {
    Tell(error);
    return kConsoleError;
  }
  platform::Machine machine(*host);
  viewer::ViewerOptions viewer_options;
  viewer_options.commands = commands;
  const viewer::RunOutcome outcome = viewer::RunViewer(machine, document, viewer_options);
  host->Close();
  return outcome.exit_code.value_or(0);
}

}  // namespace foliant::show
