// The self-contained web page of a document: the page's template with the
// viewer compiled to WebAssembly, the page's script and the document image
// inline, so that it opens from a file or any server with nothing to fetch.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace foliant::web {

// What the build makes of the page: the template (HTML with the marks
// @@TITLE@@, @@VIEWER_WASM@@, @@IMAGE@@, @@VIEWER_SCRIPT@@, @@PAGE_SCRIPT@@
// and @@SCREEN@@),
// the page's script, emscripten's script for the viewer, and the viewer's
// WebAssembly compressed with gzip.
struct PageAssets {
  std::string_view page_template;
  std::string_view page_script;
  std::string_view viewer_script;
  std::span<const uint8_t> viewer_wasm_gzip;
};

// The page's title: the stored title line's text (code page 437, NULs and
// blanks around it dropped), or "Foliant" when it has none.
std::string PageTitle(std::span<const uint8_t> title_line);

// What the page draws the screen with, as JSON: the Unicode glyph of each
// code page 437 character and the 16 colours of the VGA palette, from the
// tables the other hosts use, so that the page can draw its glyphs while
// the viewer is still being compiled.
std::string ScreenTables();

// The page for an image file (the 64-byte header and the image).
std::string MakeWebPage(const PageAssets& assets,
                        std::span<const uint8_t> image_file,
                        std::span<const uint8_t> title_line);

// Base64 (RFC 4648, with padding).
std::string Base64(std::span<const uint8_t> bytes);

}  // namespace foliant::web
