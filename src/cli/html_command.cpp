// foliant html, and the page that pack --html writes: the document as one
// self-contained web page (hosts/web/web_page.h).
#include <string_view>

#include "cli/commands.h"
#include "cli/files.h"
#include "hosts/web/web_page.h"

namespace foliant::cli {

#ifdef FOLIANT_WEB_VIEWER
// The page's pieces, compiled in by the build (src/CMakeLists.txt).
extern const unsigned char kWebPageTemplate[];
extern const std::size_t kWebPageTemplateSize;
extern const unsigned char kWebPageScript[];
extern const std::size_t kWebPageScriptSize;
extern const unsigned char kWebViewerScript[];
extern const std::size_t kWebViewerScriptSize;
extern const unsigned char kWebViewerWasm[];
extern const std::size_t kWebViewerWasmSize;
#endif

namespace {

constexpr char kNoWebViewer[] = "this build has no web viewer (it was built without FOLIANT_WEB)";

constexpr OptionSpec kHtmlOptions[] = {
    {"output", 'o', Takes::kValue, "OUT.html", Required::kYes},
};

#ifdef FOLIANT_WEB_VIEWER
std::string_view Text(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}
#endif

// An image file's bytes, or those of the image bound to an executable.
std::optional<std::vector<uint8_t>> ReadImageBytes(const std::string& path) {
  std::string error;
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, error);
  if (!bytes) {
    Fail(path + ": " + error);
    return std::nullopt;
  }
  const document::LoadResult loaded = document::DocumentImage::FromFileBytes(*bytes);
  if (loaded.image) {
    return bytes;
  }
  if (std::optional<std::vector<uint8_t>> bound = ReadBoundImage(path)) {
    return bound;
  }
  Fail(path + ": " + loaded.error);
  return std::nullopt;
}

int RunHtml(const ParsedArguments& arguments) {
  if (!HasWebViewer()) {
    return Fail(kNoWebViewer);
  }
  const std::optional<std::vector<uint8_t>> image = ReadImageBytes(arguments.operands[0]);
  if (!image) {
    return kUsageError;
  }
  return WriteWebPage(*image, *arguments.Value("output"));
}

}  // namespace

bool HasWebViewer() {
#ifdef FOLIANT_WEB_VIEWER
  return true;
#else
  return false;
#endif
}

int WriteWebPage(std::span<const uint8_t> image_file, const std::string& out_path) {
#ifdef FOLIANT_WEB_VIEWER
  const document::LoadResult loaded = document::DocumentImage::FromFileBytes(image_file);
  if (!loaded.image) {
    return Fail(out_path + ": " + loaded.error);
  }
  const web::PageAssets assets{
      Text(kWebPageTemplate, kWebPageTemplateSize),
      Text(kWebPageScript, kWebPageScriptSize),
      Text(kWebViewerScript, kWebViewerScriptSize),
      std::span<const uint8_t>(kWebViewerWasm, kWebViewerWasmSize),
  };
  const std::string page = web::MakeWebPage(assets, image_file, loaded.image->StoredTitleLine());
  std::string error;
  if (!WriteWholeFile(out_path, std::vector<uint8_t>(page.begin(), page.end()), FileMode::kPlain,
                      error)) {
    return Fail(out_path + ": " + error);
  }
  return 0;
#else
  (void)image_file;
  (void)out_path;
  return Fail(kNoWebViewer);
#endif
}

const CommandSpec kHtmlCommand = {
    "html",
    "IMAGE",
    1,
    kHtmlOptions,
    "write a document image, or the document of a bound executable, as one self-contained web "
    "page",
    RunHtml};

}  // namespace foliant::cli
