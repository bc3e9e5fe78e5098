// Time the viewer takes on the headless machine: loading an image and drawing
// the first page, and the redraws of paging through a document.
#include <benchmark/benchmark.h>

#include <string>

#include "document/document_image.h"
#include "document/packer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"
#include "viewer/run.h"

namespace {

using namespace foliant;

std::vector<uint8_t> LargeImageFile() {
  std::string text = "~1F~/H{Benchmark}\n";
  // The size is tested before each line goes in, so the text ends just past the limit: 783
  // numbered lines, 50,020 bytes.
  for (int i = 0; text.size() < 50000; ++i) {
    text +=
        "Line " + std::to_string(i) + ": the quick brown ~4Efox~1F jumps over the lazy dog ~#5\n";
  }
  return document::PackImage(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                             {})
      .file;
}

// Each run needs its own script, host and machine, because the script is moved into the host;
// their setup is therefore part of both timings.
void RunScript(const document::DocumentImage& image, const std::string& keys) {
  headless::KeyScript script;
  std::string error;
  headless::ParseKeyScript(keys, script, error);
  headless::HeadlessHost host(std::move(script), {});
  platform::Machine machine(host);
  // Using the result keeps the compiler from discarding the run.
  benchmark::DoNotOptimize(viewer::RunViewer(machine, image));
}

void BM_LoadAndFirstPage(benchmark::State& state) {
  // Packing stays outside the timed loop; loading is inside it.
  const std::vector<uint8_t> file = LargeImageFile();
  for (auto _ : state) {
    document::LoadResult loaded = document::DocumentImage::FromFileBytes(file);
    RunScript(*loaded.image, "");
  }
}
BENCHMARK(BM_LoadAndFirstPage);

void BM_PageDownThrough(benchmark::State& state) {
  const std::vector<uint8_t> file = LargeImageFile();
  // Loaded once, untimed, so iterations measure the viewer run alone.
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(file);
  std::string keys;
  for (int i = 0; i < 100; ++i) {
    keys += "PgDn ";
  }
  for (auto _ : state) {
    RunScript(*loaded.image, keys);
  }
  // Counts key presses, giving a rate per PgDn; the 100 must match the loop that fills keys.
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PageDownThrough);

}  // namespace

BENCHMARK_MAIN();
