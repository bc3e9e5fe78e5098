// Packing a text into a document image and loading images, good and bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "document/document_image.h"
#include "document/exe_header.h"
#include "document/image_layout.h"
#include "document/packer.h"
#include "support/case_names.h"

namespace foliant::document {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

std::vector<uint8_t> Bytes(std::string_view text) {
  // The braces pick the vector's iterator-pair constructor, since an iterator does not convert to
  // uint8_t; each character becomes one byte, NULs included.
  return {text.begin(), text.end()};
}

PackResult Pack(std::string_view text, const PackOptions& options = {}) {
  // The span only borrows the caller's characters, and its length comes from the view, so a NUL in
  // the text does not cut it short.
  return PackImage(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
}

// Loads a file that is meant to be good. On a refusal the loader's reason is reported as a failure
// and the image comes back null, so a test that goes on to use the image checks the pointer first.
std::unique_ptr<DocumentImage> Load(const std::vector<uint8_t>& file) {
  LoadResult loaded = DocumentImage::FromFileBytes(file);
  // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which a function with
  // a result cannot do.
  EXPECT_EQ(loaded.error, "");
  // The move is spelled out because a member of a local variable is not moved from implicitly, and
  // a unique_ptr cannot be copied.
  return std::move(loaded.image);
}

// A field of an image file, by its offset in the segment.
uint16_t FileWord(const std::vector<uint8_t>& file, uint32_t offset) {
  // The 64-byte header is in the file but not in the segment, and the image's first byte has
  // offset 100h there. So offset 1768h is file byte 64 + 5992 - 256 = 5800.
  const std::size_t at = kHeaderSize + offset - kImageBase;
  return static_cast<uint16_t>(file[at] | (file[at + 1] << 8));
}
// The same mapping as in FileWord, as an index that the corruption cases can write through.
// Offsets below the image base have no place in the file.
std::size_t At(uint32_t segment_offset) {
  return kHeaderSize + segment_offset - kImageBase;
}

std::string FileBytes(const std::vector<uint8_t>& file, uint32_t offset, std::size_t size) {
  // subspan does not check its range, so the file must reach to offset + size; a test has to be
  // sure of the packed size before it reads this way.
  const auto bytes = std::span(file).subspan(kHeaderSize + offset - kImageBase, size);
  return std::string(bytes.begin(), bytes.end());
}

// Pins the layout with literal offsets instead of the layout constants, so that a constant changed
// by mistake fails here rather than moving the expectation along with it.
TEST(PackImage, FixedFieldsStandWhereTheLayoutPutsThem) {
  PackOptions options;
  options.title = "Doc";
  options.text_attribute = 0x2E;
  const PackResult packed = Pack("ab\ncd\n", options);
  ASSERT_EQ(packed.error, "");
  const std::vector<uint8_t>& file = packed.file;
  // The image ends with its line table: text at 1768h, then three entries.
  ASSERT_EQ(file.size(), kHeaderSize + 0x1768 + 8 + 6 - kImageBase);

  EXPECT_EQ(FileBytes(file, 0x100, 3), "\xBC\xDB\x15");  // the stack at 15DBh
  EXPECT_EQ(FileBytes(file, 0x103, 1), "\xE8");          // then a near call to the start-up
  // This is where the near call at 103h returns to, three bytes on: function 4Ch with code 0, then
  // interrupt 20h. The explicit length is needed because the second byte is NUL, which would end a
  // C string.
  EXPECT_EQ(FileBytes(file, 0x106, 8), std::string("\xB8\x00\x4C\xCD\x21\xCD\x20\x90", 8));
  // The two messages and the fields after them touch: 293h + 35 = 2B6h, and 2B6h + 41 = 2DFh. A
  // message that changes length would move or overwrite what follows it.
  EXPECT_EQ(FileBytes(file, 0x293, 35), "\r\nPress any key to continue.......$");
  EXPECT_EQ(FileBytes(file, 0x2B6, 41), "\aWrong video mode, cannot display text\r\n$");
  EXPECT_EQ(FileWord(file, 0x2DF), 0xB000);
  EXPECT_EQ(FileWord(file, 0x2E1), 0x3BA);
  EXPECT_EQ(FileWord(file, 0x2E3), 0);
  EXPECT_EQ(FileBytes(file, 0x2E5, 7), std::string(7, '\0'));  // requests and DirectVideo
  EXPECT_EQ(FileBytes(file, 0x100D, 1), "\x2E");
  EXPECT_EQ(FileBytes(file, 0x100E, 80),
            "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,"
            "PgUp,PgDn,Home,End,Row=0000,Col=000 ");
  EXPECT_EQ(FileBytes(file, 0x1085, 15),
            "\x4B\x4D\x47\x4F\x01\x49\x51\x50\x48\x14\x21\x2E\x31\x1F\x16");
  // Three characters leave 77 of 80 columns free; half of that, rounded down, is 38 NULs in front,
  // and 40 more fill the 81 bytes.
  EXPECT_EQ(FileBytes(file, 0x1095, 81), std::string(38, '\0') + "Doc" + std::string(40, '\0'));
  EXPECT_EQ(FileWord(file, 0x11D1), 0);  // top line
  EXPECT_EQ(FileWord(file, 0x11D3), 0);  // horizontal offset
  EXPECT_EQ(FileWord(file, 0x11D5), 0);  // drawing row
  EXPECT_EQ(FileWord(file, 0x11D7), 8);  // text length
  EXPECT_EQ(FileWord(file, 0x11D9), 3);  // entries: lines + 1
  // The table follows the text at once, at 1768h + 8 = 1770h. Its entries, read below, are segment
  // offsets, and the last one is the end of the text, which is the table's own address here.
  EXPECT_EQ(FileWord(file, 0x11DB), 0x1768 + 8);
  EXPECT_EQ(FileBytes(file, 0x1768, 8), "ab\r\ncd\r\n");
  EXPECT_EQ(FileWord(file, 0x1770), 0x1768);
  EXPECT_EQ(FileWord(file, 0x1772), 0x176C);
  EXPECT_EQ(FileWord(file, 0x1774), 0x1770);
}

TEST(PackImage, ExecutableHeaderLoadsTheImageLikeAComProgram) {
  const PackResult packed = Pack("ab\ncd\n");
  ASSERT_EQ(packed.error, "");
  const std::vector<uint8_t>& file = packed.file;
  // Takes plain file offsets, unlike FileWord, because the header lies in front of the image and
  // has no segment offset.
  auto word = [&](int offset) {
    return static_cast<uint16_t>(file[offset] | (file[offset + 1] << 8));
  };
  const uint32_t size = static_cast<uint32_t>(file.size());
  EXPECT_EQ(file[0], 'M');
  EXPECT_EQ(file[1], 'Z');
  // For this file of 5814 bytes the last page holds 182 bytes and there are 12 pages. A size that
  // is a multiple of 512 would store 0 here, which means a full last page.
  EXPECT_EQ(word(0x02), size % 512);
  EXPECT_EQ(word(0x04), (size + 511) / 512);
  EXPECT_EQ(word(0x06), 0);       // no relocations
  EXPECT_EQ(word(0x08), 4);       // four header paragraphs
  EXPECT_EQ(word(0x0C), 0xFFFF);  // maximum extra memory
  // DOS adds the load segment to this value modulo 64K, so FFF0h steps back 16 paragraphs, the 256
  // bytes of the prefix. With CS set the same way, offset 100h is the image's first byte, as in a
  // COM program.
  EXPECT_EQ(word(0x0E), 0xFFF0);  // SS: the program prefix's segment
  EXPECT_EQ(word(0x10), 0xFFFE);
  EXPECT_EQ(word(0x12), 0);  // checksum
  EXPECT_EQ(word(0x14), 0x100);
  EXPECT_EQ(word(0x16), 0xFFF0);  // CS: the program prefix's segment
  // The image in whole paragraphs and the extra memory fill the 64 KB after
  // the program prefix.
  const uint32_t image_paragraphs = (size - kHeaderSize + 15) / 16;
  // Here 5750 image bytes round up to 360 paragraphs, so the minimum extra memory must be 3720 to
  // reach 4080.
  EXPECT_EQ(word(0x0A) + image_paragraphs, (0x10000u - 0x100u) / 16);
}

TEST(PackImage, BannerIsWhatTheTypeCommandLists) {
  PackOptions options;
  options.notice = {"Copyright line one", "Line two"};
  const PackResult packed = Pack("text\n", options);
  ASSERT_EQ(packed.error, "");
  const std::vector<uint8_t>& file = packed.file;
  const std::size_t banner = kHeaderSize + 0x10E - kImageBase;
  const auto end = std::find(file.begin() + banner, file.end(), 0x1A);
  ASSERT_NE(end, file.end());
  // The mark may stand at 292h at the latest, the banner's last byte; the key prompt starts at
  // 293h.
  EXPECT_LE(end - file.begin(), static_cast<std::ptrdiff_t>(kHeaderSize + 0x292 - kImageBase));
  const std::string text(file.begin() + banner, end + 1);
  // rfind with position 0 can only match at the very start, so this tests the prefix.
  EXPECT_EQ(text.rfind("FOLIANT Conversion utility. Vers 2.06\r\n", 0), 0u) << text;
  // Starts with the CR LF that ends the second identification line. That is why the count below,
  // which stops where the tail begins, expects one line feed for two lines.
  const std::string tail =
      "\r\nCopyright line one\r\nLine two\r\n\nenter the name of the file from the DOS "
      "prompt.\r\n\x1A";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // Exactly two identification lines come before the notice.
  EXPECT_EQ(std::count(text.begin(), text.end() - static_cast<std::ptrdiff_t>(tail.size()), '\n'),
            1);
  // Nothing before the banner ends the listing early.
  EXPECT_EQ(std::count(file.begin(), file.begin() + banner, 0x1A), 0);
}

// A notice byte that C strings would stop at still leaves the banner whole.
TEST(PackImage, BannerKeepsEveryNoticeByte) {
  PackOptions options;
  // The length 3 keeps the NUL and the b; built from the literal alone, the string would end after
  // the a.
  options.notice = {std::string("a\0b", 3)};
  const PackResult packed = Pack("text\n", options);
  ASSERT_EQ(packed.error, "");
  const std::string tail = std::string("\r\na") + '\0' +
                           "b\r\n\nenter the name of the file from the DOS prompt.\r\n\x1A";
  const std::size_t banner = kHeaderSize + 0x10E - kImageBase;
  // The search is limited to the banner's own 293h - 10Eh = 389 bytes, so a mark further on, such
  // as the arrow 1Ah in the help line, cannot stand in for a missing one.
  const auto banner_bytes = std::span(packed.file).subspan(banner, At(0x293) - banner);
  const std::string file(banner_bytes.begin(), banner_bytes.end());
  const std::size_t end = file.find('\x1A');
  ASSERT_NE(end, std::string::npos);
  // Guards the subtraction below, which is unsigned and would wrap to a huge position if the mark
  // came too early.
  ASSERT_GE(end + 1, tail.size());
  EXPECT_EQ(file.substr(end + 1 - tail.size(), tail.size()), tail);
}

TEST(PackImage, RefusesNoticeLinesThatOverrunTheBanner) {
  PackOptions options;
  // 400 characters are more than the banner's 389 bytes even before its fixed lines are counted.
  options.notice = {std::string(400, 'n')};
  const PackResult packed = Pack("text\n", options);
  EXPECT_NE(packed.error, "");
  EXPECT_TRUE(packed.file.empty());
}

struct LineEndCase {
  const char* name;
  std::string input;
  std::string stored;
  std::vector<uint16_t> starts;  // LineTable entries, relative to the text start
};

class LineEndTest : public ::testing::TestWithParam<LineEndCase> {};

// The image always stores CR LF line ends, and the line table lists the start
// of every line and, last, the end of the text.
TEST_P(LineEndTest, StoresCrLfAndListsEveryLineStart) {
  const LineEndCase& c = GetParam();
  const PackResult packed = Pack(c.input);
  ASSERT_EQ(packed.error, "");
  const std::unique_ptr<DocumentImage> image = Load(packed.file);
  ASSERT_NE(image, nullptr);
  const auto text = image->Text();
  EXPECT_EQ(std::string(text.begin(), text.end()), c.stored);
  EXPECT_EQ(image->TextLength(), c.stored.size());
  // Fatal, because the loop below asks the image for as many entries as the case lists.
  ASSERT_EQ(image->EntryCount(), static_cast<int>(c.starts.size()));
  // The last entry marks the end of the text and starts no line, so an empty text has one entry
  // and no lines.
  EXPECT_EQ(image->LineCount(), static_cast<int>(c.starts.size()) - 1);
  for (std::size_t i = 0; i < c.starts.size(); ++i) {
    // The image gives segment offsets, while the cases count from the start of the text.
    EXPECT_EQ(image->LineStart(static_cast<int>(i)), kTextStart + c.starts[i]) << "entry " << i;
  }
  // The normalising step by itself must give the same bytes as the packed image, so the two cannot
  // drift apart.
  EXPECT_EQ(NormaliseLineEnds(Bytes(c.input)), Bytes(c.stored));
}

// Only LF ends a line, and a CR directly before it belongs to that end. Any other CR is text:
// "ab\r" keeps its CR and gets a CR LF of its own, 5 bytes in all. A last line without an end is
// given one, but an empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    LineEndTest,
    ::testing::Values(LineEndCase{"LineFeeds", "ab\ncd\n", "ab\r\ncd\r\n", {0, 4, 8}},
                      LineEndCase{"CrLf", "ab\r\ncd\r\n", "ab\r\ncd\r\n", {0, 4, 8}},
                      LineEndCase{"Mixed", "ab\r\ncd\nef\r\n", "ab\r\ncd\r\nef\r\n", {0, 4, 8, 12}},
                      LineEndCase{"LoneCrStaysInItsLine", "a\rb\nc\n", "a\rb\r\nc\r\n", {0, 5, 8}},
                      LineEndCase{"CrBeforeCrLf", "a\r\r\nb\n", "a\r\r\nb\r\n", {0, 4, 7}},
                      LineEndCase{"LastLineWithoutEnd", "ab\ncd", "ab\r\ncd\r\n", {0, 4, 8}},
                      LineEndCase{"OnlyLineWithoutEnd", "x", "x\r\n", {0, 3}},
                      LineEndCase{"LastCrAlone", "ab\r", "ab\r\r\n", {0, 5}},
                      LineEndCase{"EmptyText", "", "", {0}},
                      LineEndCase{"OneEmptyLine", "\n", "\r\n", {0, 2}},
                      LineEndCase{"EmptyLines", "\n\r\n\n", "\r\n\r\n\r\n", {0, 2, 4, 6}},
                      LineEndCase{"LfCrLf", "a\n\r\nb", "a\r\n\r\nb\r\n", {0, 3, 5, 8}}),
    CaseName());

struct TitleCase {
  const char* name;
  std::size_t length;
  std::size_t lead;  // NULs before the title
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

// Half the free columns, rounded down, go before the title; NULs fill the
// rest of the 81 bytes.
TEST_P(TitleTest, IsCentredAmongNuls) {
  const TitleCase& c = GetParam();
  PackOptions options;
  options.title = std::string(c.length, 'T');
  const std::unique_ptr<DocumentImage> image = Load(Pack("x\n", options).file);
  ASSERT_NE(image, nullptr);
  const auto title = image->StoredTitleLine();
  ASSERT_EQ(title.size(), 81u);
  const std::string expected =
      std::string(c.lead, '\0') + options.title + std::string(81 - c.lead - c.length, '\0');
  EXPECT_EQ(std::string(title.begin(), title.end()), expected);
}

// The lead is (80 - length) / 2: 3 gives 38, and 79 gives 0 because the one free column goes after
// the title. At 80 the title fills the bar and the 81st byte is still NUL.
INSTANTIATE_TEST_SUITE_P(Lengths,
                         TitleTest,
                         ::testing::Values(TitleCase{"None", 0, 40},
                                           TitleCase{"One", 1, 39},
                                           TitleCase{"Odd", 3, 38},
                                           TitleCase{"Even", 10, 35},
                                           TitleCase{"SeventyNine", 79, 0},
                                           TitleCase{"Eighty", 80, 0}),
                         CaseName());

// 81 characters would fit the stored field but leave no closing NUL, so the limit is the bar's 80
// columns, and the message has to state it.
TEST(PackImage, RefusesATitleWiderThanTheBar) {
  PackOptions options;
  options.title = std::string(81, 'T');
  const PackResult packed = Pack("x\n", options);
  EXPECT_NE(packed.error.find("80"), std::string::npos) << packed.error;
  EXPECT_TRUE(packed.file.empty());
}

TEST(PackImage, ColourIsStoredAsTheTextAttribute) {
  // Without a colour in the options the attribute is 1Fh.
  EXPECT_EQ(Load(Pack("x\n").file)->TextAttribute(), 0x1F);
  PackOptions options;
  options.text_attribute = 0x4E;
  EXPECT_EQ(Load(Pack("x\n", options).file)->TextAttribute(), 0x4E);
}

// One line of text and its CR LF plus two table entries fill the segment
// exactly; a byte more is refused.
TEST(PackImage, FitsTheSegmentToTheLastByte) {
  const uint32_t room = 0x10000 - 0x1768;
  // The room is 59544 bytes. 59538 characters, CR LF and two table entries of 2 bytes use all of
  // it, and the text ends at FFFCh.
  const std::string largest(room - 4 - 2, 'x');  // the LF becomes CR LF
  const PackResult packed = Pack(largest + "\n");
  ASSERT_EQ(packed.error, "");
  const std::unique_ptr<DocumentImage> image = Load(packed.file);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->TextEnd() + 2u * image->EntryCount(), 0x10000u);

  const PackResult refused = Pack(largest + "x\n");
  EXPECT_TRUE(refused.file.empty());
  // The message must give both the size needed, 59545, and the room, 59544, and stay on one line.
  EXPECT_NE(refused.error.find(std::to_string(room + 1)), std::string::npos) << refused.error;
  EXPECT_NE(refused.error.find(std::to_string(room)), std::string::npos) << refused.error;
  EXPECT_EQ(refused.error.find('\n'), std::string::npos);
}

// Each empty line costs 4 bytes, its CR LF and its entry, and the closing entry 2 more: 14885
// lines need 59542 of the 59544 bytes.
TEST(PackImage, ManyEmptyLinesCountTheirTableEntries) {
  // 14886 lines of CR LF take 29772 bytes and their table 29774: two more
  // than the room.
  EXPECT_EQ(Pack(std::string(14885, '\n')).error, "");
  EXPECT_NE(Pack(std::string(14886, '\n')).error, "");
}

TEST(LoadImage, ReadsTheStoredSettings) {
  PackOptions options;
  options.title = "T";
  const std::unique_ptr<DocumentImage> image = Load(Pack("~1Ehello\nworld\n", options).file);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->DirectVideo(), 0);
  EXPECT_EQ(image->Byte(0x1768), '~');
  EXPECT_EQ(image->TextByte(image->LineStart(1)), 'w');
  // Every reader of a line meets a CR, even outside the text.
  EXPECT_EQ(image->TextByte(image->TextEnd()), 0x0D);
  EXPECT_EQ(image->TextByte(0x1767), 0x0D);
  EXPECT_EQ(image->TextByte(0xFFFF), 0x0D);
  const auto scan = image->ScanTable();
  // This form of equal compares as many bytes as the image's table has, so the standard table must
  // be at least that long.
  EXPECT_TRUE(std::equal(scan.begin(), scan.end(), kStandardScanTable.begin()));
  EXPECT_EQ(image->WrongModeMessage()[0], 0x07);
}

// --- Corrupted images ---

// A file to corrupt: three lines, so that entries have neighbours.
std::vector<uint8_t> GoodFile() {
  // The stored text takes 12 bytes, so the entries are 1768h, 176Ch, 1770h and 1774h, and the file
  // ends at 177Ch in segment offsets.
  return Pack("ab\ncd\nef\n").file;
}

// Writes low byte first, the order FileWord reads. The header's sizes do not depend on the fields,
// so no FixHeader is needed afterwards.
void PutWord(std::vector<uint8_t>& file, uint32_t segment_offset, uint16_t value) {
  file[At(segment_offset)] = static_cast<uint8_t>(value & 0xFF);
  file[At(segment_offset) + 1] = static_cast<uint8_t>(value >> 8);
}

// Rewrites the header's size fields for the file as it now is.
void FixHeader(std::vector<uint8_t>& file) {
  // MakeExeHeader wants the size without the header. The file must still have its 64 header bytes,
  // or the subtraction wraps and the copy runs past the end.
  const auto header = MakeExeHeader(static_cast<uint32_t>(file.size() - kHeaderSize));
  std::copy(header.begin(), header.end(), file.begin());
}

constexpr uint32_t kTable = 0x1768 + 12;  // the good file's line table

struct CorruptCase {
  const char* name;
  // A plain function pointer, so the lambdas in the cases must not capture anything.
  void (*corrupt)(std::vector<uint8_t>&);
  const char* fault;  // a word of the message that names the fault
};

class CorruptImageTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptImageTest, IsRefusedWithItsFault) {
  const CorruptCase& c = GetParam();
  std::vector<uint8_t> file = GoodFile();
  // Shows that the file loads before the damage, so that the refusal below comes from the damage
  // alone.
  ASSERT_NE(Load(file), nullptr);
  c.corrupt(file);
  const LoadResult loaded = DocumentImage::FromFileBytes(file);
  EXPECT_EQ(loaded.image, nullptr);
  EXPECT_NE(loaded.error.find(c.fault), std::string::npos) << loaded.error;
  EXPECT_EQ(loaded.error.find('\n'), std::string::npos) << loaded.error;
}

// The loader reports one fault for a file, so each case has to pass the checks that come before
// its own. Cases that change the file's length call FixHeader to get past the size checks; those
// that test these checks leave the header alone.
INSTANTIATE_TEST_SUITE_P(
    Faults,
    CorruptImageTest,
    ::testing::Values(
        CorruptCase{"Empty", [](auto& f) { f.clear(); }, "too short"},
        CorruptCase{"ShorterThanTheHeader", [](auto& f) { f.resize(40); }, "too short"},
        CorruptCase{"Signature", [](auto& f) { f[0] = 'Z'; }, "MZ"},
        CorruptCase{"HeaderParagraphs", [](auto& f) { f[8] = 2; }, "header"},
        CorruptCase{"Relocations", [](auto& f) { f[6] = 1; }, "header"},
        CorruptCase{"EntryPoint", [](auto& f) { f[0x15] = 0; }, "header"},
        CorruptCase{"PageCountTooLarge", [](auto& f) { f[4] += 1; }, "truncated"},
        CorruptCase{"PageCountZero",
                    [](auto& f) {
                      f[4] = 0;
                      f[5] = 0;
                    },
                    "size"},
        CorruptCase{"LastPageTooLarge",
                    [](auto& f) {
                      // Stores 200h, that is 512 bytes in the last page; a full page is written as
                      // 0, so 511 is the largest count.
                      f[2] = 0;
                      f[3] = 2;
                    },
                    "size"},
        CorruptCase{"TruncatedByOneByte", [](auto& f) { f.pop_back(); }, "truncated"},
        CorruptCase{"TrailingByteHeaderUnchanged", [](auto& f) { f.push_back(0); }, "size"},
        CorruptCase{"TruncatedInTheTable",
                    [](auto& f) {
                      f.resize(f.size() - 2);
                      FixHeader(f);
                    },
                    "truncated"},
        CorruptCase{"TruncatedInTheFixedFields",
                    [](auto& f) {
                      // Leaves 1000h bytes of image, which end at offset 1100h, before the text
                      // length and table fields at 11D7h and up.
                      f.resize(kHeaderSize + 0x1000);
                      FixHeader(f);
                    },
                    "truncated"},
        CorruptCase{"TrailingBytes",
                    [](auto& f) {
                      // Zero bytes after the table are accepted only as the padding that the
                      // packer would add, and this size needs none.
                      f.push_back(0);
                      f.push_back(0);
                      FixHeader(f);
                    },
                    "after the end"},
        CorruptCase{"LargerThanTheSegment",
                    [](auto& f) {
                      f.resize(kHeaderSize + 0x10000 - kImageBase + 1);
                      FixHeader(f);
                    },
                    "64 KB"},
        CorruptCase{"TextLengthOneMore", [](auto& f) { PutWord(f, 0x11D7, 13); },
                    "line table offset"},
        CorruptCase{"TableOffsetOneLess", [](auto& f) { PutWord(f, 0x11DB, kTable - 1); },
                    "line table offset"},
        CorruptCase{"LengthAndOffsetAgree",
                    [](auto& f) {
                      // Length and table offset now fit each other, so that check passes. Four
                      // entries from 1772h end at 177Ah, though, two bytes short of the file's
                      // end.
                      PutWord(f, 0x11D7, 10);
                      PutWord(f, 0x11DB, 0x1768 + 10);
                    },
                    "after the end"},
        CorruptCase{"NoEntries", [](auto& f) { PutWord(f, 0x11D9, 0); }, "no entries"},
        CorruptCase{"OneEntryMore", [](auto& f) { PutWord(f, 0x11D9, 5); }, "truncated"},
        CorruptCase{"OneEntryLess", [](auto& f) { PutWord(f, 0x11D9, 3); }, "after the end"},
        CorruptCase{"TextOutsideTheSegment",
                    [](auto& f) {
                      // The table would start at FFFCh, and its four entries need 8 bytes where
                      // the segment has 4 left.
                      PutWord(f, 0x11D7, 0x10000 - 0x1768 - 4);
                      PutWord(f, 0x11DB, 0x10000 - 4);
                    },
                    "64 KB"},
        CorruptCase{"FirstEntryNotTheTextStart", [](auto& f) { PutWord(f, kTable, 0x1769); },
                    "entry 0"},
        CorruptCase{"LastEntryNotTheTextEnd", [](auto& f) { PutWord(f, kTable + 6, 0x1768 + 10); },
                    "last"},
        CorruptCase{"EntriesSwapped",
                    [](auto& f) {
                      // The entries become 0, 8, 4, 12 from the text start. The fault named is the
                      // line end that entry 1 skips at 4, not the order.
                      PutWord(f, kTable + 2, 0x1768 + 8);
                      PutWord(f, kTable + 4, 0x1768 + 4);
                    },
                    "line end"},
        CorruptCase{"EntriesEqual", [](auto& f) { PutWord(f, kTable + 4, 0x1768 + 4); },
                    "out of order"},
        CorruptCase{"EntryPastTheText", [](auto& f) { PutWord(f, kTable + 4, 0x1768 + 20); },
                    "out of the text"},
        CorruptCase{"EntryNotAfterCrLf", [](auto& f) { PutWord(f, kTable + 2, 0x1768 + 5); },
                    "CR LF"},
        CorruptCase{"LastLineWithoutLf", [](auto& f) { f[At(0x1768 + 11)] = 'x'; }, "CR LF"},
        CorruptCase{"LineEndTheTableDoesNotList",
                    [](auto& f) {
                      f[At(0x1768 + 4)] = '\r';
                      f[At(0x1768 + 5)] = '\n';
                    },
                    "line end"},
        CorruptCase{"ModeMessageWithoutDollar", [](auto& f) { f[At(0x2B6 + 40)] = '.'; }, "'$'"},
        CorruptCase{"PressKeyMessageWithoutDollar", [](auto& f) { f[At(0x293 + 34)] = '.'; },
                    "'$'"}),
    CaseName());

}  // namespace
}  // namespace foliant::document
