#include "hosts/web/web_page.h"

#include <gtest/gtest.h>

#include <string>

namespace foliant::web {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(WebPage, Base64OfEveryLengthOfTheLastGroup) {
  EXPECT_EQ(Base64(Bytes("")), "");
  EXPECT_EQ(Base64(Bytes("f")), "Zg==");
  EXPECT_EQ(Base64(Bytes("fo")), "Zm8=");
  EXPECT_EQ(Base64(Bytes("foo")), "Zm9v");
  EXPECT_EQ(Base64(Bytes("foobar")), "Zm9vYmFy");
  const uint8_t high[] = {0xFF, 0xFE, 0x00, 0x80};
  EXPECT_EQ(Base64(high), "//4AgA==");
}

TEST(WebPage, TheTitleIsTheStoredTitleLinesText) {
  std::string line(80, '\0');
  line.replace(30, 11, "My \x82l\x82gie");
  EXPECT_EQ(PageTitle(Bytes(line)), "My \u00E9l\u00E9gie");
  EXPECT_EQ(PageTitle(Bytes(std::string(80, '\0'))), "Foliant");
  EXPECT_EQ(PageTitle(Bytes(std::string(80, ' '))), "Foliant");
}

TEST(WebPage, EveryMarkIsFilledOnceAndWhatFillsItIsNotSearched) {
  const std::string page_template =
      "<title>@@TITLE@@</title><i>@@IMAGE@@</i><w>@@VIEWER_WASM@@</w>"
      "<script>@@VIEWER_SCRIPT@@</script><script>@@PAGE_SCRIPT@@</script><a>@@TITLE@@</a>";
  const std::string wasm = "wasm";
  const PageAssets assets{page_template, "page('@@IMAGE@@')", "viewer()", Bytes(wasm)};
  std::string title(80, '\0');
  title.replace(0, 14, "A <b>&\"c\"</b>");
  const std::string page = MakeWebPage(assets, Bytes("image"), Bytes(title));
  EXPECT_EQ(page,
            "<title>A &lt;b&gt;&amp;&quot;c&quot;&lt;/b&gt;</title><i>aW1hZ2U=</i><w>d2FzbQ==</w>"
            "<script>viewer()</script><script>page('@@IMAGE@@')</script>"
            "<a>A &lt;b&gt;&amp;&quot;c&quot;&lt;/b&gt;</a>");
}

TEST(WebPage, AScriptCannotEndItsElement) {
  const PageAssets assets{"<script>@@PAGE_SCRIPT@@</script>",
                          "s = '</script><b>'; t = '</SCRIPT>'; u = '</scrip'",
                          "",
                          {}};
  EXPECT_EQ(MakeWebPage(assets, {}, {}),
            "<script>s = '<\\/script><b>'; t = '<\\/SCRIPT>'; u = '</scrip'</script>");
}

}  // namespace
}  // namespace foliant::web
