// The image on a PC under DOS: its header keeps the end-of-file mark out of a
// TYPE listing, and its entry code, run by a small 8086 interpreter (and by
// dosbox where it is installed), prints one line and ends with code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "document/document_image.h"
#include "document/exe_header.h"
#include "document/image_layout.h"
#include "document/packer.h"
#include "support/tmux_session.h"

namespace foliant::document {
namespace {

constexpr const char* kDosLine =
    "This document is shown by its Linux viewer: run this file in a Linux terminal.\r\n";

PackResult Pack(const std::string& text) {
  return PackImage(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {});
}

// A text whose image file has exactly `file_size` bytes before any padding:
// one line of the length that gives it.
std::string TextForFileSize(uint32_t file_size) {
  const uint32_t fixed = kHeaderSize + kTextStart - kImageBase + 4;  // two table entries
  return std::string(file_size - fixed - 2, 'x') + "\n";
}

uint16_t Word(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// What DOS and the processor do with an image file, for the instructions a
// stub needs: MOV of an immediate to a register, CALL, RET, NOP, and the
// interrupts 21h (functions 09h and 4Ch) and 20h.
class Dos8086 {
 public:
  struct Outcome {
    std::string printed;
    std::optional<int> exit_code;
    std::string fault;  // what stopped the run otherwise
    int instructions = 0;
  };

  // Loads an image file as DOS loads an EXE program.
  explicit Dos8086(std::span<const uint8_t> file) : memory_(0x100000, 0xCC) {
    const uint32_t header = Word(file, 0x08) * 16u;
    const uint32_t pages = Word(file, 0x04);
    const uint32_t last = Word(file, 0x02);
    const uint32_t size = (pages - 1) * 512 + (last == 0 ? 512 : last);
    const uint32_t load = kPrefix + 0x10;
    std::copy(file.begin() + header, file.begin() + size, memory_.begin() + load * 16);
    module_paragraphs_ = (size - header + 15) / 16;
    min_extra_ = Word(file, 0x0A);
    cs_ = static_cast<uint16_t>(load + Word(file, 0x16));
    ip_ = Word(file, 0x14);
    ss_ = static_cast<uint16_t>(load + Word(file, 0x0E));
    sp_ = Word(file, 0x10);
    ds_ = kPrefix;
  }

  // The paragraphs DOS must give the program: the load module and the extra memory.
  uint32_t ParagraphsNeeded() const { return module_paragraphs_ + min_extra_; }
  uint16_t InitialCs() const { return cs_; }
  uint16_t InitialSs() const { return ss_; }
  static constexpr uint16_t kPrefix = 0x0800;

  Outcome Run() {
    Outcome outcome;
    while (!outcome.exit_code && outcome.fault.empty() && outcome.instructions < 1000) {
      ++outcome.instructions;
      Step(outcome);
    }
    return outcome;
  }

  // Every stack write, as offsets in the stack segment.
  const std::vector<uint16_t>& pushes() const { return pushes_; }

 private:
  uint8_t& At(uint16_t segment, uint16_t offset) {
    return memory_[(segment * 16u + offset) & 0xFFFFF];
  }
  uint8_t Fetch() { return At(cs_, ip_++); }
  uint16_t FetchWord() {
    const uint8_t low = Fetch();
    return static_cast<uint16_t>(low | (Fetch() << 8));
  }
  void Push(uint16_t value) {
    sp_ -= 2;
    pushes_.push_back(sp_);
    At(ss_, sp_) = static_cast<uint8_t>(value);
    At(ss_, static_cast<uint16_t>(sp_ + 1)) = static_cast<uint8_t>(value >> 8);
  }
  uint16_t Pop() {
    const uint16_t value =
        static_cast<uint16_t>(At(ss_, sp_) | (At(ss_, static_cast<uint16_t>(sp_ + 1)) << 8));
    sp_ += 2;
    return value;
  }

  void Step(Outcome& outcome) {
    const uint16_t at = ip_;
    const uint8_t opcode = Fetch();
    if (opcode >= 0xB8 && opcode <= 0xBF) {
      registers_[opcode - 0xB8] = FetchWord();
      if (opcode == 0xBC) {
        sp_ = registers_[4];
      }
    } else if (opcode >= 0xB0 && opcode <= 0xB7) {
      const int index = (opcode - 0xB0) & 3;
      const bool high = opcode >= 0xB4;
      const uint8_t value = Fetch();
      registers_[index] = high ? static_cast<uint16_t>((registers_[index] & 0x00FF) | (value << 8))
                               : static_cast<uint16_t>((registers_[index] & 0xFF00) | value);
    } else if (opcode == 0xE8) {
      const uint16_t relative = FetchWord();
      Push(ip_);
      ip_ = static_cast<uint16_t>(ip_ + relative);
    } else if (opcode == 0xC3) {
      ip_ = Pop();
    } else if (opcode == 0x90) {
    } else if (opcode == 0xCD) {
      Interrupt(Fetch(), outcome);
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "opcode %02Xh at %04X:%04X", opcode, cs_, at);
      outcome.fault = text;
    }
  }

  void Interrupt(uint8_t number, Outcome& outcome) {
    const uint8_t function = static_cast<uint8_t>(registers_[0] >> 8);
    if (number == 0x20) {
      outcome.exit_code = 0;
    } else if (number == 0x21 && function == 0x09) {
      for (uint16_t offset = registers_[2]; outcome.printed.size() < 4096; ++offset) {
        const char c = static_cast<char>(At(ds_, offset));
        if (c == '$') {
          return;
        }
        outcome.printed.push_back(c);
      }
      outcome.fault = "a DOS string without its '$'";
    } else if (number == 0x21 && function == 0x4C) {
      outcome.exit_code = registers_[0] & 0xFF;
    } else {
      outcome.fault =
          "interrupt " + std::to_string(number) + " function " + std::to_string(function);
    }
  }

  std::vector<uint8_t> memory_;
  std::array<uint16_t, 8> registers_{};  // AX CX DX BX SP BP SI DI
  uint16_t cs_ = 0;
  uint16_t ip_ = 0;
  uint16_t ss_ = 0;
  uint16_t sp_ = 0;
  uint16_t ds_ = 0;
  uint32_t module_paragraphs_ = 0;
  uint32_t min_extra_ = 0;
  std::vector<uint16_t> pushes_;
};

TEST(DosStub, PrintsOneLineAndEndsWithCodeZero) {
  for (const uint32_t file_size : {0x1800u, 0x191Au, 0x3201u, 0xF000u}) {
    const PackResult packed = Pack(TextForFileSize(file_size));
    ASSERT_EQ(packed.error, "");
    Dos8086 pc(packed.file);
    // DOS gives the program the 64 KB segment after its prefix, and all its
    // segment registers start at the prefix.
    EXPECT_EQ(pc.ParagraphsNeeded(), (0x10000u - 0x100u) / 16);
    EXPECT_EQ(pc.InitialCs(), Dos8086::kPrefix);
    EXPECT_EQ(pc.InitialSs(), Dos8086::kPrefix);
    const Dos8086::Outcome outcome = pc.Run();
    EXPECT_EQ(outcome.fault, "") << file_size;
    EXPECT_EQ(outcome.printed, kDosLine);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_LE(outcome.instructions, 10);
    // The call's return address goes on the stack the entry code set up.
    for (const uint16_t push : pc.pushes()) {
      EXPECT_GE(push, 0x11DD);
      EXPECT_LT(push + 1, kStackTop);
    }
  }
}

// For every image size a document can have, the padding is the least that
// keeps the end-of-file mark out of the header, and it always fits.
TEST(EndOfFileMark, PaddingKeepsItOutOfEveryHeader) {
  int padded = 0;
  for (uint32_t size = kTextStart - kImageBase; size <= kSegmentSize - kImageBase; ++size) {
    const uint32_t padding = EndOfFilePadding(size);
    const auto has_mark = [](uint32_t image_size) {
      const std::array<uint8_t, 64> header = MakeExeHeader(image_size);
      return std::find(header.begin(), header.end(), kEndOfFileMark) != header.end();
    };
    ASSERT_FALSE(has_mark(size + padding)) << size;
    ASSERT_LE(size + padding, kSegmentSize - kImageBase) << size;
    if (padding > 0) {
      ASSERT_TRUE(has_mark(size + padding - 1)) << size;
      ++padded;
    }
  }
  EXPECT_GT(padded, 500);  // the sizes that need it are not few
}

// A TYPE listing of the image file shows the header and the entry code and
// then the whole banner: the first end-of-file mark is the banner's last byte.
TEST(EndOfFileMark, TypeListsTheWholeBannerWhateverTheSize) {
  const std::size_t banner = kHeaderSize + kBanner - kImageBase;
  // File sizes whose header would hold the mark: size fields 1Ah, 26 pages
  // (the longest padding), extra paragraphs 1Ah; and one that needs none.
  for (const uint32_t file_size : {0x191Au, 0x3201u, 0x3300u, 0x401Au, 0xE2B0u, 0x2000u}) {
    const PackResult packed = Pack(TextForFileSize(file_size));
    ASSERT_EQ(packed.error, "");
    const std::vector<uint8_t>& file = packed.file;
    const auto mark = std::find(file.begin(), file.end(), kEndOfFileMark);
    ASSERT_GT(mark - file.begin(), static_cast<std::ptrdiff_t>(banner)) << file_size;
    const std::string last_lines = "\nenter the name of the file from the DOS prompt.\r\n\x1A";
    EXPECT_EQ(std::string(mark + 1 - static_cast<std::ptrdiff_t>(last_lines.size()), mark + 1),
              last_lines)
        << file_size;
    EXPECT_EQ(file.size(), file_size + EndOfFilePadding(file_size - kHeaderSize)) << file_size;
    // The loader takes the padded image, and its text is the document's.
    const LoadResult loaded = DocumentImage::FromFileBytes(file);
    ASSERT_EQ(loaded.error, "") << file_size;
    EXPECT_EQ(loaded.image->TextLength(), file_size - (kHeaderSize + kTextStart - kImageBase + 4));
  }
}

// The loader takes exactly the packer's padding after the line table, or
// none: any other length, or a padding byte that is not zero, is refused.
TEST(EndOfFileMark, LoaderAcceptsOnlyThePackersPadding) {
  const uint32_t file_size = 0x3201;  // 26 pages: the longest padding, 512 bytes
  const PackResult packed = Pack(TextForFileSize(file_size));
  ASSERT_EQ(packed.error, "");
  ASSERT_EQ(packed.file.size(), file_size + 512);
  const auto with_size = [](std::vector<uint8_t> file, std::size_t size) {
    file.resize(size, 0);
    const std::array<uint8_t, 64> header = MakeExeHeader(static_cast<uint32_t>(size - 64));
    std::copy(header.begin(), header.end(), file.begin());
    return file;
  };
  EXPECT_EQ(DocumentImage::FromFileBytes(with_size(packed.file, file_size)).error, "");
  for (const std::size_t size : {file_size + 1u, file_size + 511u, file_size + 513u}) {
    EXPECT_NE(DocumentImage::FromFileBytes(with_size(packed.file, size)).error, "") << size;
  }
  std::vector<uint8_t> dirty = packed.file;
  dirty[file_size + 100] = 1;
  EXPECT_NE(DocumentImage::FromFileBytes(dirty).error, "");
  dirty = packed.file;
  dirty.back() = 0x1A;
  EXPECT_NE(DocumentImage::FromFileBytes(dirty).error, "");
}

// The same image under dosbox, headless, where dosbox is installed.
TEST(DosStub, RunsUnderDosbox) {
  int status = -1;
  testing::RunProgram({"sh", "-c", "command -v dosbox"}, &status);
  if (status != 0) {
    GTEST_SKIP() << "dosbox is not installed";
  }
  testing::TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ASSERT_EQ(testing::RunProgram({"mkdir", folder.File("c")}), "");
  const PackResult packed = Pack("A document for Linux.\n");
  ASSERT_EQ(packed.error, "");
  testing::WriteFileBytes(folder.File("c/DOC.EXE"), packed.file);
  const std::string config =
      "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n"
      "[speaker]\npcspeaker=false\n[autoexec]\nmount c " +
      folder.File("c") +
      "\nc:\nDOC.EXE > OUT.TXT\nif errorlevel 1 goto failed\n"
      "echo 0 > CODE.TXT\nexit\n:failed\necho 1 > CODE.TXT\nexit\n";
  testing::WriteFileBytes(folder.File("dosbox.conf"),
                          std::vector<uint8_t>(config.begin(), config.end()));
  // Its own home, so that dosbox leaves nothing behind; its messages go to a log.
  testing::RunProgram({"sh", "-c",
                       "cd " + testing::ShellQuote(folder.path()) +
                           " && HOME=$PWD SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "
                           "dosbox -conf dosbox.conf -noconsole > log 2>&1"},
                      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::ReadFileText(folder.File("c/OUT.TXT")), kDosLine);
  EXPECT_EQ(testing::ReadFileText(folder.File("c/CODE.TXT")), "0\r\n");
}

}  // namespace
}  // namespace foliant::document
