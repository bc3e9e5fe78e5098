// Images that Foliant's packer did not write: a small writer of its own,
// made from the documented layout alone (no header or code of the packer),
// fills every place the layout leaves to the viewer with other bytes, and
// view, shot and unpack show exactly what the documented fields hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/cli_fixture.h"

namespace foliant::testing {
namespace {

// The documented layout: offsets in the 64 KB segment; the file holds a
// 64-byte header and then the segment from 100h on.
constexpr uint32_t kLoadOffset = 0x100;
constexpr uint32_t kBanner = 0x10E;
constexpr uint32_t kPressKey = 0x293;
constexpr uint32_t kWrongMode = 0x2B6;
constexpr uint32_t kScreenSegment = 0x2DF;
constexpr uint32_t kStatusPort = 0x2E1;
constexpr uint32_t kDirectVideo = 0x2EB;
constexpr uint32_t kTextAttribute = 0x100D;
constexpr uint32_t kStatusLine = 0x100E;
constexpr uint32_t kScanTable = 0x1085;
constexpr uint32_t kTitleLine = 0x1095;
constexpr uint32_t kTextLength = 0x11D7;
constexpr uint32_t kEntries = 0x11D9;
constexpr uint32_t kTableOffset = 0x11DB;
constexpr uint32_t kText = 0x1768;

struct ForeignDocument {
  std::vector<std::string> lines;  // each stored with CR LF after it
  std::string title;               // placed from column `title_column`
  int title_column = 0;
  std::string status;  // the stored status line, padded with spaces to 80
  uint8_t attribute = 0x2E;
  uint8_t direct_video = 0;
  uint8_t filler = 0xA5;  // every byte the layout leaves to the viewer
};

void Put(std::vector<uint8_t>& segment, uint32_t at, const std::string& bytes) {
  std::copy(bytes.begin(), bytes.end(), segment.begin() + at);
}

void PutWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The header that makes DOS load the image like a COM program: no
// relocations, four paragraphs of header, CS:IP 0100h and SS:SP FFFEh in
// the program prefix's segment (10h paragraphs below the load module).
std::vector<uint8_t> Header(uint32_t image_size) {
  std::vector<uint8_t> header(64, 0);
  const uint32_t file_size = image_size + 64;
  header[0] = 'M';
  header[1] = 'Z';
  PutWord(header, 0x02, file_size % 512);
  PutWord(header, 0x04, (file_size + 511) / 512);
  PutWord(header, 0x08, 4);
  PutWord(header, 0x0A, 0x0A98);
  PutWord(header, 0x0C, 0xFFFF);
  PutWord(header, 0x0E, 0xFFF0);
  PutWord(header, 0x10, 0xFFFE);
  PutWord(header, 0x14, 0x0100);
  PutWord(header, 0x16, 0xFFF0);
  PutWord(header, 0x18, 0x40);
  return header;
}

std::string Written(const ForeignDocument& document) {
  std::vector<uint8_t> segment(0x10000, document.filler);
  Put(segment, 0x100, std::string(14, '\x90'));  // entry code: the viewer's own
  Put(segment, kBanner,
      "FOLIANT Conversion utility. Vers 2.06\r\nWritten elsewhere\r\n\nenter the name of the "
      "file from the DOS prompt.\r\n\x1A");
  Put(segment, kPressKey, "\r\nPress any key to continue.......$");
  Put(segment, kWrongMode, "\aWrong video mode, cannot display text\r\n$");
  PutWord(segment, kScreenSegment, 0xB000);
  PutWord(segment, kStatusPort, 0x3BA);
  PutWord(segment, 0x2E3, 0);
  Put(segment, 0x2E5, std::string(6, '\0'));
  segment[kDirectVideo] = document.direct_video;
  segment[kTextAttribute] = document.attribute;
  std::string status = document.status;
  status.resize(80, ' ');
  Put(segment, kStatusLine, status);
  Put(segment, kScanTable, "\x4B\x4D\x47\x4F\x01\x49\x51\x50\x48\x14\x21\x2E\x31\x1F\x16");
  std::string title(81, '\0');
  title.replace(static_cast<std::size_t>(document.title_column), document.title.size(),
                document.title);
  Put(segment, kTitleLine, title);
  Put(segment, 0x11D1, std::string(6, '\0'));  // the view: top line, offset, row
  std::string text;
  std::vector<uint32_t> starts{kText};
  for (const std::string& line : document.lines) {
    text += line + "\r\n";
    starts.push_back(kText + static_cast<uint32_t>(text.size()));
  }
  const uint32_t table = kText + static_cast<uint32_t>(text.size());
  Put(segment, kText, text);
  PutWord(segment, kTextLength, static_cast<uint32_t>(text.size()));
  PutWord(segment, kEntries, static_cast<uint32_t>(starts.size()));
  PutWord(segment, kTableOffset, table);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    PutWord(segment, table + 2 * static_cast<uint32_t>(i), starts[i]);
  }
  const uint32_t end = table + 2 * static_cast<uint32_t>(starts.size());
  const std::vector<uint8_t> header = Header(end - kLoadOffset);
  std::string file(header.begin(), header.end());
  file.append(reinterpret_cast<const char*>(segment.data()) + kLoadOffset, end - kLoadOffset);
  return file;
}

class ForeignImageTest : public CliTest {
 protected:
  std::vector<std::string> ShotRows(const std::string& image, const std::string& keys = "") {
    const Outcome outcome = Run({"shot", image, "--keys", keys});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return SplitLines(outcome.out);
  }

  // The "attrs" rows of shot's JSON.
  std::vector<std::string> AttributeRows(const std::string& image) {
    const std::string json = Run({"shot", image, "--format", "json"}).out;
    std::vector<std::string> rows;
    std::size_t at = json.find('[', json.find("\"attrs\""));
    const std::size_t end = json.find(']', at);
    for (;;) {
      const std::size_t open = json.find('"', at);
      if (open == std::string::npos || open > end) {
        return rows;
      }
      const std::size_t close = json.find('"', open + 1);
      rows.push_back(json.substr(open + 1, close - open - 1));
      at = close + 1;
    }
  }

  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
};

TEST_F(ForeignImageTest, ShowsWhatItsFieldsHold) {
  ForeignDocument document;
  document.lines = {"Written by another tool.", "~4Fred line~2E and back", "~#1Label here",
                    "Last line"};
  document.title = "Elsewhere";
  document.title_column = 3;
  document.status = "Keys: Esc";
  Write("doc.img", Written(document));

  const Outcome view = Run({"view", "doc.img"});
  EXPECT_EQ(view.status, 0) << view.err;
  EXPECT_EQ(view.out, "Written by another tool.\nred line and back\nLabel here\nLast line\n");

  const Outcome unpacked = Run({"unpack", "doc.img", "-o", "-"});
  EXPECT_EQ(
      unpacked.out,
      "Written by another tool.\r\n~4Fred line~2E and back\r\n~#1Label here\r\nLast line\r\n");

  const std::vector<std::string> rows = ShotRows("doc.img");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "   Elsewhere" + std::string(68, ' '));
  EXPECT_EQ(rows[1].substr(0, 24), "Written by another tool.");
  EXPECT_EQ(rows[24].substr(0, 9), "Keys: Esc");
  // The digits go into the stored line; its labels are this writer's blanks.
  EXPECT_EQ(rows[24].substr(63, 17), "    0001     001 ");

  // Row 1 in the stored colour, row 2 from the red escape on.
  const std::vector<std::string> attributes = AttributeRows("doc.img");
  ASSERT_EQ(attributes.size(), 25u);
  EXPECT_EQ(attributes[1].substr(0, 8), "2E2E2E2E");
  EXPECT_EQ(attributes[2].substr(0, 8), "4F4F4F4F");

  // F1 finds the label on line 3 and shows it on row 1.
  EXPECT_EQ(ShotRows("doc.img", "F1")[1].substr(0, 10), "Label here");
}

// The direct screen path from the start, as the stored flag asks, shows the
// same screen.
TEST_F(ForeignImageTest, TheStoredScreenPathIsTaken) {
  ForeignDocument document;
  document.lines = {"one", "two"};
  Write("firmware.img", Written(document));
  document.direct_video = 1;
  Write("direct.img", Written(document));
  EXPECT_EQ(ShotRows("direct.img"), ShotRows("firmware.img"));
}

// The edges of the layout: no lines at all, a file whose size is a
// multiple of 512 (its last-page field is 0), and the largest image, whose
// line table ends at the end of the segment.
TEST_F(ForeignImageTest, EdgesOfTheLayout) {
  ForeignDocument empty;
  Write("empty.img", Written(empty));
  const Outcome shown = Run({"view", "empty.img"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "");

  // 64 + (1768h - 100h) + 340 bytes of text + 4 of table = 6144, twelve pages.
  ForeignDocument pages;
  pages.lines = {std::string(338, 'p')};
  const std::string page_sized = Written(pages);
  ASSERT_EQ(page_sized.size() % 512, 0u);
  Write("pages.img", page_sized);
  EXPECT_EQ(Run({"view", "pages.img"}).out, pages.lines[0] + "\n");

  ForeignDocument largest;
  const uint32_t room = 0x10000 - kText;  // text and table
  const uint32_t lines = 100;
  const uint32_t text_size = room - 2 * (lines + 1);
  std::string view_text;
  for (uint32_t i = 0; i < lines; ++i) {
    const uint32_t length = (text_size / lines) - 2 + (i == lines - 1 ? text_size % lines : 0);
    largest.lines.push_back(std::string(length, static_cast<char>('a' + i % 26)));
    view_text += largest.lines.back() + "\n";
  }
  const std::string image = Written(largest);
  ASSERT_EQ(image.size(), 64u + 0x10000 - kLoadOffset);
  Write("largest.img", image);
  const Outcome outcome = Run({"view", "largest.img"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, view_text);
}

}  // namespace
}  // namespace foliant::testing
