// The viewer as the page runs it: the web host, the document the page carries,
// and the functions the page's script calls. Built with emscripten only.
//
// The program has one viewer at a time, for the one page it serves. It runs
// until the document ends, shows the final screen, and starts the document
// again at the reader's next key or click. Every wait of the viewer hands
// control to the browser (through Asyncify, in foliant_browser_yield), so
// this C++ reads as the other hosts' programs do, with no loop of its own.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "document/document_image.h"
#include "document/image_layout.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_keys.h"
#include "viewer/run.h"

// What the page's script does for the program (browser_bindings.js).
extern "C" {
double foliant_browser_microseconds();
void foliant_browser_yield(int milliseconds);
void foliant_browser_show(const uint8_t* cells, int row, int column);
void foliant_browser_beep();
void foliant_browser_download(const char* name, const uint8_t* bytes, int size);
void foliant_browser_print(const char* text, int size);
void foliant_browser_ended(int ended, int exit_code);
}

namespace foliant::browser {

namespace {

static_assert(sizeof(platform::Cell) == 2, "the page reads the cells as byte pairs");

class PageBrowser final : public web::Browser {
 public:
  int64_t MicrosecondsSinceMidnight() override {
    return static_cast<int64_t>(foliant_browser_microseconds());
  }
  void Yield(int milliseconds) override { foliant_browser_yield(milliseconds); }
  void Show(std::span<const platform::Cell, platform::kCellCount> cells,
            platform::CursorPosition cursor) override {
    foliant_browser_show(reinterpret_cast<const uint8_t*>(cells.data()), cursor.row, cursor.column);
  }
  void Beep() override { foliant_browser_beep(); }
  void Download(const std::string& name, std::span<const uint8_t> bytes) override {
    foliant_browser_download(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  }
  void Print(const std::string& text) override {
    foliant_browser_print(text.data(), static_cast<int>(text.size()));
  }
};

enum class Phase { kLoading, kRunning, kEnded, kStopped };

struct Page {
  PageBrowser browser;
  web::WebHost host{browser};
  std::unique_ptr<document::DocumentImage> document;
  std::string error;
  Phase phase = Phase::kLoading;
  bool restart = false;
};

Page& ThePage() {
  static Page page;
  return page;
}

enum KeyModifier { kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8 };

}  // namespace

}  // namespace foliant::browser

using foliant::browser::Phase;
using foliant::browser::ThePage;

extern "C" {

// Loads the image file the page carries; the reason it is no image, or null.
EMSCRIPTEN_KEEPALIVE const char* foliant_load(const uint8_t* bytes, int size) {
  auto& page = ThePage();
  foliant::document::LoadResult loaded = foliant::document::DocumentImage::FromFileBytes(
      std::span<const uint8_t>(bytes, static_cast<std::size_t>(size)));
  if (!loaded.image) {
    page.error = loaded.error;
    return page.error.c_str();
  }
  page.document = std::move(loaded.image);
  return nullptr;
}

// Runs the document, again and again, until a test stops it. The page never
// runs a command: a run escape goes as `view` without --allow-commands.
EMSCRIPTEN_KEEPALIVE void foliant_run() {
  auto& page = ThePage();
  if (!page.document) {
    return;
  }
  foliant::viewer::ViewerOptions options;
  options.commands = foliant::output::CommandPolicy::kRefuse;
  for (;;) {
    page.phase = Phase::kRunning;
    foliant::platform::Machine machine(page.host);
    const foliant::viewer::RunOutcome outcome =
        foliant::viewer::RunViewer(machine, *page.document, options);
    if (!outcome.ended) {
      page.phase = Phase::kStopped;
      foliant_browser_ended(0, 0);
      return;
    }
    page.phase = Phase::kEnded;
    page.restart = false;
    foliant_browser_ended(1, outcome.exit_code.value_or(0));
    while (!page.restart) {
      foliant_browser_yield(-1);
    }
    page.host.DiscardTypedAhead();
  }
}

// Where the page writes a key's name and code (KeyboardEvent's key and code,
// each NUL-terminated within its half) before it calls foliant_key. The page
// calls the export itself: ccall, while the viewer waits, would hand back a
// promise of the answer and keep its strings on the stack until the run ends.
EMSCRIPTEN_KEEPALIVE char* foliant_key_text() {
  static char text[128];
  return text;
}

// A key pressed in the page (the character it types, or else its name):
// whether the viewer takes it; the page then keeps the browser from acting on
// it, and leaves every other key to the browser. After the end, a key the
// viewer takes starts the document again.
EMSCRIPTEN_KEEPALIVE int foliant_key(uint32_t character,
                                     const char* name,
                                     const char* code,
                                     int modifiers) {
  using foliant::browser::KeyModifier;
  auto& page = ThePage();
  const std::span<const uint8_t> scan_table =
      page.document ? page.document->ScanTable()
                    : std::span<const uint8_t>(foliant::document::kStandardScanTable);
  const std::optional<foliant::platform::Key> pc_key = foliant::web::PageKeyOf(
      {character, name, code, (modifiers & KeyModifier::kShift) != 0,
       (modifiers & KeyModifier::kCtrl) != 0, (modifiers & KeyModifier::kAlt) != 0,
       (modifiers & KeyModifier::kMeta) != 0},
      scan_table);
  if (!pc_key) {
    return 0;
  }
  if (page.phase == Phase::kEnded) {
    page.restart = true;
  } else if (page.phase != Phase::kStopped) {
    page.host.Type(*pc_key);  // keys typed while the page starts are typed ahead
  }
  return 1;
}

EMSCRIPTEN_KEEPALIVE void foliant_click() {
  auto& page = ThePage();
  if (page.phase == Phase::kEnded) {
    page.restart = true;
  }
}

// What a test drives: the clock, the typed keys and the end of the run.
EMSCRIPTEN_KEEPALIVE void foliant_test_manual_clock() {
  ThePage().host.UseManualClock();
}

EMSCRIPTEN_KEEPALIVE void foliant_test_advance(int ticks) {
  ThePage().host.AdvanceClock(static_cast<uint32_t>(ticks));
}

EMSCRIPTEN_KEEPALIVE void foliant_test_hold_keys(int wait) {
  ThePage().host.HoldTypedKeys(static_cast<uint32_t>(wait));
}

EMSCRIPTEN_KEEPALIVE void foliant_test_release_keys() {
  ThePage().host.ReleaseTypedKeys();
}

EMSCRIPTEN_KEEPALIVE void foliant_test_stop(int wait) {
  ThePage().host.RequestStop(static_cast<uint32_t>(wait));
}

// The host's state in five words: ticks, buffer empty, keys typed, the tick
// the buffer emptied at, stopped.
EMSCRIPTEN_KEEPALIVE const uint32_t* foliant_test_state() {
  static uint32_t words[5];
  const foliant::web::WebHostState state = ThePage().host.State();
  words[0] = state.ticks;
  words[1] = state.buffer_empty ? 1 : 0;
  words[2] = static_cast<uint32_t>(state.typed);
  words[3] = state.emptied_at;
  words[4] = state.stopped ? 1 : 0;
  return words;
}

}  // extern "C"
