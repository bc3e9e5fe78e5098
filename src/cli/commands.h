// The commands of the foliant program, each returning an exit status.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/files.h"
#include "document/document_image.h"
#include "os/posix_files.h"
#include "output/run_command.h"

namespace foliant::cli {

inline constexpr int kUsageError = 2;

// Prints "foliant: WHAT" on standard error and returns the usage error status.
int Fail(const std::string& what);
// Writes the bytes to standard output: 0, or the usage error status after
// one line on standard error that says why they could not be written (a
// full disk, a closed standard output).
int WriteToStandardOutput(std::span<const uint8_t> bytes);

// Text from outside with every byte that is not printable text (controls, C1
// characters, invalid UTF-8) written as \xHH.
std::string PrintableText(std::string_view text);

// Loads an image file or the image of a bound executable, or says on
// standard error what is wrong with it; `identity`, when given, receives the
// file's identity.
std::unique_ptr<document::DocumentImage> LoadImageFile(const std::string& path,
                                                       FileIdentity* identity = nullptr);

// The commands, each described by its command line (cli/arguments.h).
extern const CommandSpec kCheckCommand;
extern const CommandSpec kHtmlCommand;
extern const CommandSpec kPackCommand;
extern const CommandSpec kShotCommand;
extern const CommandSpec kUnpackCommand;
extern const CommandSpec kViewCommand;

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
