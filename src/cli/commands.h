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

namespace foliant::cli {

// The commands, each described by its command line (cli/arguments.h).
extern const Command kCheckCommand;
extern const Command kHtmlCommand;
extern const Command kPackCommand;
extern const Command kShotCommand;
extern const Command kUnpackCommand;
extern const Command kViewCommand;

int ShowGuide();

// Shows a document on the terminal; when standard output is not a terminal
// the text is written there instead. The image file (when the document came
// from one) and the running program are never written over by the T key.
int ShowOnTerminal(const document::DocumentImage& document,
                   output::CommandPolicy commands,
                   const std::string& image_path = {});

// The files a write-out never replaces: the image file, when there is one,
// and the running program.
std::vector<os::KeptFile> KeptFiles(const std::string& image_path);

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
