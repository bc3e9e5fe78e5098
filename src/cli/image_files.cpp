#include "cli/image_files.h"

#include <array>
#include <span>

#include "cli/messages.h"
#include "document/binding.h"
#include "document/elf_file.h"
#include "document/pe_file.h"

namespace foliant::cli {

namespace {

// Reads exactly `into.size()` bytes at `offset`, or says it could not.
bool ReadExactly(InputFile& file, uint64_t offset, std::span<uint8_t> into) {
  std::string ignored;
  const std::optional<std::size_t> got = file.ReadAt(offset, into, ignored);
  return got && *got == into.size();
}

document::ReadAt ReaderOf(InputFile& reader) {
  return [&reader](uint64_t offset, std::span<uint8_t> into) {
    return ReadExactly(reader, offset, into);
  };
}

// The image file in an executable's slot.
std::optional<std::vector<uint8_t>> ImageInSlot(std::span<const uint8_t> slot, std::string& error) {
  const document::SlotContents contents = document::ReadSlot(slot);
  switch (contents.state) {
    case document::SlotState::kBound:
      return std::vector<uint8_t>(contents.image_file.begin(), contents.image_file.end());
    case document::SlotState::kEmpty:
      error = "a foliant program with no document bound to it";
      return std::nullopt;
    case document::SlotState::kDamaged:
      break;
  }
  error = "a bound executable whose document is damaged: " + contents.error;
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> ReadSlotOf(InputFile& reader, std::string& error) {
  const std::optional<document::ElfSection> section =
      document::FindElfSection(ReaderOf(reader), document::kSlotSectionName, error);
  if (!section) {
    error = "not a document image, and an executable without a bound document (" + error + ")";
    return std::nullopt;
  }
  if (section->size != document::kSlotSize) {
    error = "the executable's document slot has " + std::to_string(section->size) + " bytes, not " +
            std::to_string(document::kSlotSize);
    return std::nullopt;
  }
  std::vector<uint8_t> slot(document::kSlotSize);
  if (!ReadExactly(reader, section->offset, slot)) {
    error = "the executable is cut short inside its document slot";
    return std::nullopt;
  }
  return ImageInSlot(slot, error);
}

// A Windows executable's slot, as the Windows loader maps its section.
std::optional<std::vector<uint8_t>> ReadPeSlotOf(InputFile& reader, std::string& error) {
  const std::optional<document::PeSection> section =
      document::FindPeSection(ReaderOf(reader), document::kPeSlotSectionName, error);
  if (!section) {
    error =
        "not a document image, and a Windows executable without a bound document (" + error + ")";
    return std::nullopt;
  }
  if (section->memory_size != document::kSlotSize) {
    error = "the executable's document slot has " + std::to_string(section->memory_size) +
            " bytes, not " + std::to_string(document::kSlotSize);
    return std::nullopt;
  }
  const std::optional<std::vector<uint8_t>> slot =
      document::LoadPeSection(ReaderOf(reader), *section, error);
  if (!slot) {
    return std::nullopt;
  }
  return ImageInSlot(*slot, error);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadDocumentFile(const std::string& path,
                                                     std::string& error,
                                                     FileIdentity* identity) {
  std::optional<InputFile> reader = InputFile::Open(path, error);
  if (!reader) {
    return std::nullopt;
  }
  if (identity != nullptr) {
    *identity = reader->identity();
  }
  std::array<uint8_t, 4> start{};
  if (ReadExactly(*reader, 0, start) && document::HasElfSignature(start)) {
    return ReadSlotOf(*reader, error);
  }
  if (document::HasPeHeader(ReaderOf(*reader))) {
    return ReadPeSlotOf(*reader, error);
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
  if (!loaded.image) {
    Fail(path + ": " + loaded.error);
  }
  return std::move(loaded.image);
}

}  // namespace foliant::cli
