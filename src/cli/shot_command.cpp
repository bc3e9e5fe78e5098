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

namespace {

constexpr CommandOption kShotOptions[] = {
    {"keys", 0, Takes::kValue, "SCRIPT", Required::kNo},
    {"format", 0, Takes::kValue, "txt|json|ansi|html", Required::kNo},
    {"output", 'o', Takes::kValue, "FILE", Required::kNo},
    {"mode", 0, Takes::kValue, "N", Required::kNo},
    {"allow-commands", 0, Takes::kNothing, "", Required::kNo},
};

// Settles the options, the key script, the image and the output path before the viewer starts, so
// that a fault in one of them costs no run. The status tells whether the shot was made; the
// viewer's own exit code goes into the dump instead.
int RunShot(const ParsedArguments& arguments) {
  const std::string& image_path = arguments.operands[0];
  const std::string keys = arguments.Value("keys").value_or("");
  const std::string out_path = arguments.Value("output").value_or("");
  headless::DumpFormat format = headless::DumpFormat::kText;
  headless::HeadlessOptions host_options;
  viewer::ViewerOptions viewer_options;
  // Commands in the document are refused unless the option allows them.
  viewer_options.commands = arguments.Has("allow-commands") ? output::CommandPolicy::kRun
                                                            : output::CommandPolicy::kRefuse;
  if (const std::optional<std::string> value = arguments.Value("format")) {
    const std::optional<headless::DumpFormat> named = headless::DumpFormatNamed(*value);
    if (!named) {
      return Fail("shot: unknown format '" + *value + "' (txt, json, ansi or html)");
    }
    format = *named;
  }
  if (const std::optional<std::string> value = arguments.Value("mode")) {
    unsigned mode = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), mode);
    // The mode is parsed as unsigned, so "-1" fails in from_chars, and the end is compared so that
    // "3x" fails too. 255 passes and 256 does not, which keeps the cast below exact.
    if (error != std::errc() || end != value->data() + value->size() || mode > 255) {
      return Fail("shot: --mode takes a video mode number 0-255, not '" + *value + "'");
    }
    host_options.video_mode = static_cast<uint8_t>(mode);
  }
  headless::KeyScript script;
  std::string script_error;
  // Without --keys an empty script is parsed here like any other.
  if (!headless::ParseKeyScript(keys, script, script_error)) {
    return Fail("shot: --keys: " + script_error);
  }
  FileIdentity image_identity;
  const std::unique_ptr<document::DocumentImage> image = LoadImageFile(image_path, &image_identity);
  if (!image) {
    return kUsageError;
  }
  // Checked before the run, so that a run with commands is not wasted.
  if (!out_path.empty()) {
    // The image's identity goes along so that the output path is checked against the file being
    // shown.
    if (const std::string refused = CheckOutputPath(out_path, std::span(&image_identity, 1));
        !refused.empty()) {
      return Fail(out_path + ": " + refused);
    }
  }
  host_options.environment = os::ProcessEnvironment();
  host_options.kept_files = KeptFiles(image_path);
  // Both arguments are moved from, so the script and the host options must be complete by now and
  // are not used again.
  headless::HeadlessHost host(std::move(script), std::move(host_options));
  platform::Machine machine(host);
  const viewer::RunOutcome outcome = viewer::RunViewer(machine, *image, viewer_options);
  // The screen is read from the machine after the run, so the machine and its host must outlive
  // RunViewer.
  const std::string screen =
      headless::DumpScreen(machine, format, {outcome.ended, outcome.exit_code});
  // The span only points into `screen`, which must stay unchanged until the bytes are written.
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(screen.data()), screen.size());
  if (out_path.empty()) {
    return WriteToStandardOutput(bytes);
  }
  std::string error;
  // The identity is passed again because the whole run lies between the check above and this
  // write.
  if (!WriteOutputFile(out_path, bytes, FileMode::kPlain, std::span(&image_identity, 1), error)) {
    return Fail(OutputName(out_path) + ": " + error);
  }
  return 0;
}

}  // namespace

const Command kShotCommand = {
    "shot",
    "IMAGE",
    1,
    kShotOptions,
    "run the viewer headless, feed it the key script, and write the final screen",
    RunShot};

}  // namespace foliant::cli
