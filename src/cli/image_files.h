// Loading the document of an image file or of a bound executable, whichever
// the file named on the command line is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/files.h"
#include "document/document_image.h"

namespace foliant::cli {

// The image file's bytes in a file that is either a document image or a
// bound executable. It reads with a bound: an image file whole, of an
// executable only its headers and its document slot. On failure, says why
// in `error`.
// `identity`, when given, receives the file's identity.
std::optional<std::vector<uint8_t>> ReadDocumentFile(const std::string& path,
                                                     std::string& error,
                                                     FileIdentity* identity = nullptr);

// Loads an image file or the image of a bound executable, or says on
// standard error what is wrong with it; `identity`, when given, receives the
// file's identity.
std::unique_ptr<document::DocumentImage> LoadImageFile(const std::string& path,
                                                       FileIdentity* identity = nullptr);

}  // namespace foliant::cli
