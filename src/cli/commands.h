// The commands of the foliant program, each returning an exit status.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/files.h"
#include "cli/image_files.h"
#include "cli/messages.h"
#include "document/document_image.h"
#include "os/posix_files.h"
#include "output/run_command.h"
#include "show/show_on_terminal.h"

namespace foliant::cli {

// The commands, each described by its command line (cli/arguments.h).
extern const Command kCheckCommand;
extern const Command kHtmlCommand;
extern const Command kPackCommand;
extern const Command kPreviewCommand;
extern const Command kShotCommand;
extern const Command kUnpackCommand;
extern const Command kViewCommand;

int ShowGuide();

using show::KeptFiles;
using show::ShowOnTerminal;

// Whether this build carries the web page's viewer.
bool HasWebViewer();

// Writes an image file's document as one self-contained web page; without
// the web page's viewer, says so and fails.
// `inputs` are the files it was made from, which it never replaces.
int WriteWebPage(std::span<const uint8_t> image_file,
                 const std::string& out_path,
                 std::span<const FileIdentity> inputs);

// The built-in guide as an image file's bytes.
std::vector<uint8_t> GuideImageFile();

}  // namespace foliant::cli
