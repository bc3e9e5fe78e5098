// foliant shot: the viewer on the headless machine, and its final screen.
#include <charconv>
#include <cstdio>

#include "cli/commands.h"
#include "cli/files.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/screen_dump.h"
#include "os/process_environment.h"
#include "viewer/run.h"

namespace foliant::cli {

int ShotCommand(const std::vector<std::string>& arguments) {
  std::string image_path;
  std::string keys;
  std::string out_path;
  headless::DumpFormat format = headless::DumpFormat::kText;
  headless::HeadlessOptions host_options;
  viewer::ViewerOptions viewer_options;
  viewer_options.commands = output::CommandPolicy::kRefuse;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--allow-commands") {
      viewer_options.commands = output::CommandPolicy::kRun;
      continue;
    }
    if (argument == "--keys" || argument == "--format" || argument == "-o" ||
        argument == "--mode") {
      if (i + 1 >= arguments.size()) {
        return Fail("shot: " + argument + " needs a value");
      }
      const std::string& value = arguments[++i];
      if (argument == "--keys") {
        keys = value;
      } else if (argument == "-o") {
        out_path = value;
      } else if (argument == "--format") {
        const std::optional<headless::DumpFormat> named = headless::DumpFormatNamed(value);
        if (!named) {
          return Fail("shot: unknown format '" + value + "' (txt, json, ansi or html)");
        }
        format = *named;
      } else {
        unsigned mode = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mode);
        if (error != std::errc() || end != value.data() + value.size() || mode > 255) {
          return Fail("shot: --mode takes a video mode number 0-255, not '" + value + "'");
        }
        host_options.video_mode = static_cast<uint8_t>(mode);
      }
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      return Fail("shot: unknown option '" + argument + "' (see foliant --help)");
    }
    if (!image_path.empty()) {
      return Fail("shot: more than one image given");
    }
    image_path = argument;
  }
  if (image_path.empty()) {
    return Fail(
        "shot: usage: foliant shot IMAGE [--keys SCRIPT] [--format txt|json|ansi|html] [-o FILE]");
  }
  headless::KeyScript script;
  std::string script_error;
  if (!headless::ParseKeyScript(keys, script, script_error)) {
    return Fail("shot: --keys: " + script_error);
  }
  const std::unique_ptr<document::DocumentImage> image = LoadImageFile(image_path);
  if (!image) {
    return kUsageError;
  }
  host_options.environment = os::ProcessEnvironment();
  headless::HeadlessHost host(std::move(script), std::move(host_options));
  platform::Machine machine(host);
  const viewer::RunOutcome outcome = viewer::RunViewer(machine, *image, viewer_options);
  const std::string screen =
      headless::DumpScreen(machine, format, {outcome.ended, outcome.exit_code});
  if (out_path.empty()) {
    std::fwrite(screen.data(), 1, screen.size(), stdout);
    return 0;
  }
  std::string error;
  if (!WriteWholeFile(out_path, std::vector<uint8_t>(screen.begin(), screen.end()),
                      FileMode::kPlain, error)) {
    return Fail(out_path + ": " + error);
  }
  return 0;
}

}  // namespace foliant::cli
