// Audio hot paths: the render thread's ring write, the capture resampler's
// 10 ms block, and cue synthesis at the highest output rate.
// Targets: ring write of 480 stereo frames under 5 µs with no allocation;
// 48 kHz -> 16 kHz per 10 ms block under 20 µs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/CaptureResampler.h"
#include "audio/CaptureSampleRing.h"
#include "audio/SoundEffectGenerator.h"

namespace {

using namespace zorel;

void BM_RingWriteStereo480(benchmark::State& state) {
  CaptureSampleRing ring(96000, 2, 48000);
  std::vector<float> interleaved(960);
  for (size_t i = 0; i < 480; ++i) {
    interleaved[2 * i] = 0.5f * std::sin(0.05f * i);
    interleaved[2 * i + 1] = 0.3f * std::sin(0.07f * i);
  }
  const float* ptr = interleaved.data();
  std::vector<float> scratch;
  scratch.reserve(96000);
  int64_t blocks = 0;
  for (auto _ : state) {
    ring.write(CaptureBufferList{&ptr, 1}, 480, 2, true, nullptr);
    // Keep room, as the 10 ms drain does; its copy (under 1 % of the time) stays in the figure.
    if (++blocks % 100 == 0) ring.read(scratch);
  }
  state.SetItemsProcessed(state.iterations() * 480);
}
BENCHMARK(BM_RingWriteStereo480);

void BM_Resample48kTo16kBlock(benchmark::State& state) {
  auto resampler = CaptureResampler::create(48000, 16000);
  std::vector<float> block(480);
  for (size_t i = 0; i < block.size(); ++i) block[i] = 0.5f * std::sin(2 * M_PI * 440 * i / 48000.0);
  std::vector<float> out;
  out.reserve(1 << 16);
  for (auto _ : state) {
    resampler->process(block.data(), 480, out);
    if (out.size() > 60000) out.clear();
  }
  state.SetItemsProcessed(state.iterations() * 480);
}
BENCHMARK(BM_Resample48kTo16kBlock);

void BM_CueSynthesis384k(benchmark::State& state) {
  SoundEffectGenerator generator("SoundEffectGenerator", [] { return 384000.0; });
  const auto type = static_cast<StopSoundType>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(generator.makeStopSound(type));
  state.SetLabel(std::string(storedName(type)));
}
// Pulse Cascade Settle (the longest cue, 0.34 s), Thud, Chord Settle.
BENCHMARK(BM_CueSynthesis384k)->Arg(13)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
