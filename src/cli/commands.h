// The commands of the foliant program, each returning an exit status.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "document/document_image.h"
#include "output/run_command.h"

namespace foliant::cli {

inline constexpr int kUsageError = 2;

// Prints "foliant: WHAT" on standard error and returns the usage error status.
int Fail(const std::string& what);

// Loads an image file, or says on standard error what is wrong with it.
std::unique_ptr<document::DocumentImage> LoadImageFile(const std::string& path);

// The commands, each described by its command line (cli/arguments.h).
extern const CommandSpec kHtmlCommand;
extern const CommandSpec kPackCommand;
extern const CommandSpec kShotCommand;
extern const CommandSpec kViewCommand;

int ShowGuide();

// Shows a document on the terminal; when standard output is not a terminal
// the text is written there instead.
int ShowOnTerminal(const document::DocumentImage& document, output::CommandPolicy commands);

// Whether this build carries the web page's viewer.
bool HasWebViewer();

// Writes an image file's document as one self-contained web page; without
// the web page's viewer, says so and fails.
int WriteWebPage(std::span<const uint8_t> image_file, const std::string& out_path);

// The built-in guide as an image file's bytes.
std::vector<uint8_t> GuideImageFile();

}  // namespace foliant::cli
