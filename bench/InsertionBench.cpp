// The clipboard part of a paste on an X server: save another program's
// 10 MiB image clipboard (read through INCR), write the text over it and put
// the image back. Target: under 100 ms. Needs an X server
// (ZOREL_TEST_X11_DISPLAY or DISPLAY); skipped without one.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "insertion/PasteboardIO.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/pasteboard/X11SelectionPasteboard.h"

namespace {

using namespace zorel;

std::string display() {
  if (const char* d = std::getenv("ZOREL_TEST_X11_DISPLAY")) return d;
  if (const char* d = std::getenv("DISPLAY")) return d;
  return {};
}

void BM_SnapshotAndWriteBackOfA10MiBImage(benchmark::State& state) {
  if (display().empty()) {
    state.SkipWithError("no X server");
    return;
  }
  auto owner = platform::X11SelectionPasteboard::connect({.display = display()});
  auto ours = platform::X11SelectionPasteboard::connect({.display = display(), .readTimeout = std::chrono::seconds(5)});
  if (!owner || !ours) {
    state.SkipWithError("no X server");
    return;
  }
  platform::PasteboardData image(10 * 1024 * 1024);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  PasteboardIO io([&](std::string_view) { return ours.get(); });
  for (auto _ : state) {
    state.PauseTiming();
    owner->clearContents();
    owner->setDataForType(image, platform::pasteboard_type::kPng);
    state.ResumeTiming();
    const auto saved = PasteboardIO::captureRestorableSnapshot(*ours, {}, true);
    const auto writeBack = PasteboardIO::makePasteboardItems(saved.items);
    const auto text = PasteboardIO::makePasteboardItems({PasteboardIO::insertionItem("dictated text", "TOKEN")});
    const auto written = PasteboardIO::conditionalWrite(text, *ours, saved.changeCount, false);
    const auto restored = io.writeBack(*ours, writeBack, *written.changeCount);
    benchmark::DoNotOptimize(restored);
  }
}
BENCHMARK(BM_SnapshotAndWriteBackOfA10MiBImage)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
