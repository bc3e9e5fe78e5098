/*
 * Gets a document out of a file that may be an image or an executable. ReadDocumentFile opens the
 * file once and looks at its first bytes: an executable format sends it to ReadSlotOf, which finds
 * and reads the slot, and anything else is read whole up to a limit. LoadImageFile builds on it,
 * turning the bytes into a document and printing the error that ReadDocumentFile merely returns.
 */
#include "cli/image_files.h"

#include <array>
#include <span>

#include "cli/messages.h"
#include "document/binding.h"
#include "document/targets.h"

namespace foliant::cli {

namespace {

// Reads exactly `into.size()` bytes at `offset`, or says it could not.
bool ReadExactly(InputFile& file, uint64_t offset, std::span<uint8_t> into) {
  // The reason is dropped because callers report the failure in their own words. A read that ends
  // early counts as a failure too.
  std::string ignored;
  const std::optional<std::size_t> got = file.ReadAt(offset, into, ignored);
  return got && *got == into.size();
}

// The image file bound to an executable, found as the executable's loader
// maps the file (document/targets.h).
std::optional<std::vector<uint8_t>> ReadSlotOf(InputFile& reader,
                                               document::ExecutableFormat format,
                                               std::string& error) {
  // The search reads through this callback, so just the parts it asks for are fetched and a large
  // executable is not loaded whole.
  const std::optional<document::LoadedSlot> found = document::FindBoundSlot(
      format,
      [&reader](uint64_t offset, std::span<uint8_t> into) {
        return ReadExactly(reader, offset, into);
      },
      error);
  if (!found) {
    error = "not a document image, and an executable without a bound document (" + error + ")";
    return std::nullopt;
  }
  std::vector<uint8_t> slot(document::kSlotSize);
  if (!ReadExactly(reader, found->offset, slot)) {
    error = "the executable is cut short inside its document slot";
    return std::nullopt;
  }
  const document::SlotContents contents = document::ReadSlot(slot, found->format);
  switch (contents.state) {
    case document::SlotState::kBound:
      // Copied into a vector of its own, since `slot` is gone once the function returns.
      return std::vector<uint8_t>(contents.image_file.begin(), contents.image_file.end());
    case document::SlotState::kEmpty:
      error = found->format == document::SlotFormat::kOlder
                  ? "an earlier foliant program, with no document bound to it"
                  : "a Foliant viewer with no document bound to it";
      return std::nullopt;
    // Leaves the switch for the shared ending below, which adds the reason ReadSlot gave.
    case document::SlotState::kDamaged:
      break;
  }
  error = "a bound executable whose document is damaged: " + contents.error;
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadDocumentFile(const std::string& path,
                                                     std::string& error,
                                                     FileIdentity* identity) {
  std::optional<InputFile> reader = InputFile::Open(path, error);
  if (!reader) {
    return std::nullopt;
  }
  // Set as soon as the file is open, so the caller has it even when reading the document fails
  // later.
  if (identity != nullptr) {
    *identity = reader->identity();
  }
  std::array<uint8_t, document::kExecutableStartSize> start{};
  std::string ignored;
  const std::optional<std::size_t> got = reader->ReadAt(0, start, ignored);
  const std::optional<document::ExecutableFormat> format =
      document::ExecutableFormatOf(std::span(start).first(got.value_or(0)));
  // Only the bytes really read are examined: a file of 3 bytes gives a span of 3, and a failed
  // read gives an empty one, not the zeros the array started with.
  if (format) {
    return ReadSlotOf(*reader, *format, error);
  }
  // Read on from the start, whatever size the file claims (/proc files claim none).
  return reader->ReadToEnd(document::kLargestImageFile, "a document image", error);
}

std::unique_ptr<document::DocumentImage> LoadImageFile(const std::string& path,
                                                       FileIdentity* identity) {
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadDocumentFile(path, error, identity);
  if (!bytes) {
    Fail(path + ": " + error);
    return nullptr;
  }
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(*bytes);
  // No return is needed here: the image is null, and the last line hands that null to the caller
  // as the sign of failure.
  if (!loaded.image) {
    Fail(path + ": " + loaded.error);
  }
  // A member of a local is not moved implicitly on return, and a unique_ptr cannot be copied, so
  // the move must be spelled out.
  return std::move(loaded.image);
}

}  // namespace foliant::cli
