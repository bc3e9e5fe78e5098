// foliant html, and the page that pack --html writes: the document as one
// self-contained web page (hosts/web/web_page.h).
#include <string_view>

#include "cli/commands.h"
#include "cli/files.h"
#include "cli/image_files.h"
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

// Shared by the early refusal in RunHtml and by WriteWebPage in a build without the viewer, so
// both say the same.
constexpr char kNoWebViewer[] = "this build has no web viewer (it was built without FOLIANT_WEB)";

// The output is required, and RunHtml relies on this when it dereferences the option's value
// without a test.
constexpr CommandOption kHtmlOptions[] = {
    {"output", 'o', Takes::kValue, "OUT.html", Required::kYes},
};

#ifdef FOLIANT_WEB_VIEWER
// A view of the compiled-in bytes, without a copy. The length is passed along, so the array needs
// no terminating zero and may contain zeros.
std::string_view Text(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}
#endif

// Settles what can go wrong before the page is made: the viewer's presence, then the input, then
// the output name. The input's identity is kept from reading, so that the output can be refused if
// it is the same file.
int RunHtml(const ParsedArguments& arguments) {
  if (!HasWebViewer()) {
    return Fail(kNoWebViewer);
  }
  const std::string& path = arguments.operands[0];
  std::string error;
  FileIdentity identity;
  const std::optional<std::vector<uint8_t>> image = ReadDocumentFile(path, error, &identity);
  if (!image) {
    return Fail(path + ": " + error);
  }
  // Loaded here just to test it, so that a bad image is reported under the input's name;
  // WriteWebPage loads the bytes again and would blame the output's name.
  if (const document::LoadResult loaded = document::DocumentImage::FromFileBytes(*image);
      !loaded.image) {
    return Fail(path + ": " + loaded.error);
  }
  const std::string out_path = *arguments.Value("output");
  const FileIdentity inputs[] = {identity};
  if (const std::string refused = CheckOutputPath(out_path, inputs); !refused.empty()) {
    return Fail(out_path + ": " + refused);
  }
  return WriteWebPage(*image, out_path, inputs);
}

}  // namespace

bool HasWebViewer() {
#ifdef FOLIANT_WEB_VIEWER
  return true;
#else
  return false;
#endif
}

// Callers pass the image file's bytes, not a loaded document, because the page is made from the
// bytes and the loaded form supplies just the title line. RunHtml and pack's --html both end here.
int WriteWebPage(std::span<const uint8_t> image_file,
                 const std::string& out_path,
                 std::span<const FileIdentity> inputs) {
#ifdef FOLIANT_WEB_VIEWER
  const document::LoadResult loaded = document::DocumentImage::FromFileBytes(image_file);
  if (!loaded.image) {
    return Fail(out_path + ": " + loaded.error);
  }
  // The values are matched to the fields by position. The first three have the same type, so
  // swapping two of them would still compile and put the wrong text into the page.
  const web::PageAssets assets{
      Text(kWebPageTemplate, kWebPageTemplateSize),
      Text(kWebPageScript, kWebPageScriptSize),
      Text(kWebViewerScript, kWebViewerScriptSize),
      std::span<const uint8_t>(kWebViewerWasm, kWebViewerWasmSize),
  };
  const std::string page = web::MakeWebPage(assets, image_file, loaded.image->StoredTitleLine());
  std::string error;
  // The page is text in a std::string, while the writer takes bytes; the span borrows the string's
  // storage, which lives until the function returns.
  if (!WriteOutputFile(out_path,
                       std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()),
                       FileMode::kPlain, inputs, error)) {
    return Fail(OutputName(out_path) + ": " + error);
  }
  return 0;
#else
  (void)image_file;
  (void)out_path;
  (void)inputs;
  // Callers get a failing status here, not an empty page. RunHtml asks HasWebViewer first and does
  // not come this far in such a build.
  return Fail(kNoWebViewer);
#endif
}

const Command kHtmlCommand = {
    "html",
    "IMAGE",
    1,
    kHtmlOptions,
    "write a document image, or the document of a bound executable, as one self-contained web "
    "page",
    RunHtml};

}  // namespace foliant::cli
