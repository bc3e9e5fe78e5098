/*
 * Builds one web page as a string by filling the marks of a template with scripts, Base64 data,
 * the screen's tables as JSON and a title. MakeWebPage drives the work: it first puts every value
 * into a form the page can hold, then splices the values in during a scan of the template. The
 * functions share no mutable state, so each result depends on the arguments and the fixed code
 * page and colour tables.
 */
#include "hosts/web/web_page.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "cp437/cp437.h"
#include "platform/pc_colours.h"

namespace foliant::web {

namespace {

constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Escaping the double quote as well lets the text stand in a double-quoted attribute; a single
// quote passes unchanged, so a single-quoted one would not hold it. Bytes of UTF-8 sequences are
// copied as they are.
void AppendHtmlText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
}

// A script goes inside a script element, which only "</script" can end: the
// slash of that spelling is escaped (the same string to JavaScript).
std::string InlineScript(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    out.push_back(script[i]);
    // The mark is eight characters long, so i + 7 must still be inside the script. The comparison
    // ignores case because HTML does: "</SCRIPT" becomes "<\/SCRIPT".
    if (script[i] == '<' && i + 7 < script.size() && script[i + 1] == '/') {
      std::string next(script.substr(i + 2, 6));
      std::transform(next.begin(), next.end(), next.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (next == "script") {
        out.push_back('\\');
      }
    }
  }
  return out;
}

}  // namespace

std::string Base64(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group =
        (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) {
      out.push_back(kBase64Digits[(group >> shift) & 0x3F]);
    }
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // One or two bytes remain, and the missing ones count as zero bits. The bytes 4D 61 give the
    // digits 19, 22 and 4, so "TWE="; 4D alone gives "TQ==".
    const uint32_t group =
        (uint32_t{bytes[i]} << 16) | (left == 2 ? uint32_t{bytes[i + 1]} << 8 : 0u);
    out.push_back(kBase64Digits[(group >> 18) & 0x3F]);
    out.push_back(kBase64Digits[(group >> 12) & 0x3F]);
    out.push_back(left == 2 ? kBase64Digits[(group >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

std::string ScreenTables() {
  std::string json = "{\"glyphs\": [";
  for (int code = 0; code < 256; ++code) {
    // A glyph's position in the array is its character code, so all 256 must be written in order.
    json += (code == 0 ? "" : ",") + std::to_string(cp437::Cp437Glyph(static_cast<uint8_t>(code)));
  }
  json += "], \"palette\": [";
  for (int colour = 0; colour < 16; ++colour) {
    const platform::Rgb rgb = platform::PcColourRgb(colour);
    char css[16];
    std::snprintf(css, sizeof css, "%s\"#%02X%02X%02X\"", colour == 0 ? "" : ",", rgb.red,
                  rgb.green, rgb.blue);
    json += css;
  }
  return json + "]}";
}

std::string PageTitle(std::span<const uint8_t> title_line) {
  const auto blank = [](uint8_t code) { return code == 0x00 || code == 0x20 || code == 0xFF; };
  auto first = std::find_if_not(title_line.begin(), title_line.end(), blank);
  auto last = std::find_if_not(title_line.rbegin(), title_line.rend(), blank).base();
  std::string title;
  // On an all-blank line first is the end and last the beginning, so the test must be < and not
  // !=; the title then stays empty and the default is used.
  for (auto at = first; at < last; ++at) {
    cp437::AppendCp437AsUtf8(title, *at);
  }
  return title.empty() ? "Foliant" : title;
}

std::string MakeWebPage(const PageAssets& assets,
                        std::span<const uint8_t> image_file,
                        std::span<const uint8_t> title_line) {
  std::string title;
  AppendHtmlText(title, PageTitle(title_line));
  const std::array<std::pair<std::string_view, std::string>, 6> fills{{
      {"@@SCREEN@@", ScreenTables()},
      {"@@TITLE@@", title},
      {"@@VIEWER_WASM@@", Base64(assets.viewer_wasm_gzip)},
      {"@@IMAGE@@", Base64(image_file)},
      {"@@VIEWER_SCRIPT@@", InlineScript(assets.viewer_script)},
      {"@@PAGE_SCRIPT@@", InlineScript(assets.page_script)},
  }};
  // One pass over the template: what is filled in is never searched for marks.
  std::string page;
  std::string_view rest = assets.page_template;
  for (;;) {
    std::size_t next = std::string_view::npos;
    const std::pair<std::string_view, std::string>* fill = nullptr;
    for (const auto& candidate : fills) {
      const std::size_t at = rest.find(candidate.first);
      // The earliest mark wins, whatever the order of fills. An absent mark gives npos, which is
      // never less than next, so fill stays null once no marks remain.
      if (at < next) {
        next = at;
        fill = &candidate;
      }
    }
    if (fill == nullptr) {
      page += rest;
      return page;
    }
    page += rest.substr(0, next);
    page += fill->second;
    rest.remove_prefix(next + fill->first.size());
  }
}

}  // namespace foliant::web
