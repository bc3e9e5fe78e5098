/*
 * Checks how a web page is built by filling @@ marks in a template with scripts, a title and
 * Base64 data. Base64, PageTitle and ScreenTables are checked by their own results, and
 * MakeWebPage by comparing its whole output. The inputs are small literals, so each expected
 * string can be worked out by hand.
 */
#include "hosts/web/web_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace foliant::web {
namespace {

// The span borrows the text, so a temporary string passed here lasts just to the end of the full
// expression.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(WebPage, Base64OfEveryLengthOfTheLastGroup) {
  EXPECT_EQ(Base64(Bytes("")), "");
  EXPECT_EQ(Base64(Bytes("f")), "Zg==");
  EXPECT_EQ(Base64(Bytes("fo")), "Zm8=");
  EXPECT_EQ(Base64(Bytes("foo")), "Zm9v");
  EXPECT_EQ(Base64(Bytes("foobar")), "Zm9vYmFy");
  // Bytes of 80h and more must not be sign-extended. FF FE 00 fills one group, //4A, and the lone
  // 80 gives gA and two padding signs.
  const uint8_t high[] = {0xFF, 0xFE, 0x00, 0x80};
  EXPECT_EQ(Base64(high), "//4AgA==");
}

TEST(WebPage, TheTitleIsTheStoredTitleLinesText) {
  std::string line(80, '\0');
  line.replace(30, 11, "My \x82l\x82gie");
  EXPECT_EQ(PageTitle(Bytes(line)), "My \u00E9l\u00E9gie");
  // A line of nothing but NULs or spaces has no text, so the page falls back to a fixed title.
  EXPECT_EQ(PageTitle(Bytes(std::string(80, '\0'))), "Foliant");
  EXPECT_EQ(PageTitle(Bytes(std::string(80, ' '))), "Foliant");
}

TEST(WebPage, EveryMarkIsFilledOnceAndWhatFillsItIsNotSearched) {
  const std::string page_template =
      "<title>@@TITLE@@</title><i>@@IMAGE@@</i><w>@@VIEWER_WASM@@</w>"
      "<script>@@VIEWER_SCRIPT@@</script><script>@@PAGE_SCRIPT@@</script><a>@@TITLE@@</a>";
  const std::string wasm = "wasm";
  // The page script holds a mark itself, which must come out unfilled: a second pass over the
  // result would put the image there.
  const PageAssets assets{page_template, "page('@@IMAGE@@')", "viewer()", Bytes(wasm)};
  std::string title(80, '\0');
  title.replace(0, 14, "A <b>&\"c\"</b>");
  const std::string page = MakeWebPage(assets, Bytes("image"), Bytes(title));
  EXPECT_EQ(page,
            "<title>A &lt;b&gt;&amp;&quot;c&quot;&lt;/b&gt;</title><i>aW1hZ2U=</i><w>d2FzbQ==</w>"
            "<script>viewer()</script><script>page('@@IMAGE@@')</script>"
            "<a>A &lt;b&gt;&amp;&quot;c&quot;&lt;/b&gt;</a>");
}

// The page draws with the glyph table and the palette of the other hosts.
TEST(WebPage, TheScreenTablesAreTheHostsOwn) {
  const std::string tables = ScreenTables();
  EXPECT_EQ(tables.rfind("{\"glyphs\": [32,9786,9787,", 0), 0u) << tables.substr(0, 40);
  // The commas on both sides make this match a whole entry, not part of a longer number.
  EXPECT_NE(tables.find(",9472,"), std::string::npos);  // C4h, the horizontal line
  EXPECT_NE(tables.find("\"palette\": [\"#000000\",\"#0000AA\",\"#00AA00\""), std::string::npos);
  EXPECT_EQ(tables.substr(tables.size() - 11), "\"#FFFFFF\"]}");
  // 256 glyphs have 255 commas between them, 16 colours have 15, and one more parts the two lists.
  EXPECT_EQ(std::count(tables.begin(), tables.end(), ','), 255 + 15 + 1);
  const std::string page = MakeWebPage({"<script>@@SCREEN@@</script>", "", "", {}}, {}, {});
  EXPECT_EQ(page, "<script>" + tables + "</script>");
}

TEST(WebPage, AScriptCannotEndItsElement) {
  const PageAssets assets{"<script>@@PAGE_SCRIPT@@</script>",
                          "s = '</script><b>'; t = '</SCRIPT>'; u = '</scrip'",
                          "",
                          {}};
  // In a JavaScript string <\/ means the same as </, but HTML no longer sees an end tag. Case is
  // ignored in the match and kept in the output; the incomplete </scrip stays as it is.
  EXPECT_EQ(MakeWebPage(assets, {}, {}),
            "<script>s = '<\\/script><b>'; t = '<\\/SCRIPT>'; u = '</scrip'</script>");
}

}  // namespace
}  // namespace foliant::web
