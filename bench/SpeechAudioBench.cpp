// Hot paths of the speech package's audio side.
//   BM_MelFeatures10Min       target: under 0.5 s per 10 minutes of 16 kHz audio, one core
//   BM_ConvertStereo44k10Min  target: under 2 s for a 10-minute 44.1 kHz stereo file to
//                             16 kHz mono, memory bounded by the block size (peak RSS
//                             growth reported as a counter)
//   BM_ResampleFileToArray44k10Min  the same file into one array (same 2 s target)
//   BM_PooledArray            target: no allocation per pooled array (counter allocs/iter)

#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/AudioMelSpectrogram.h"
#include "speech/foundation/AudioSampleSource.h"
#include "speech/foundation/SystemInfo.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

// The replacement operators below pair malloc with free; GCC cannot see that
// every operator new of this program is the one defined here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> gAllocations{0};

} // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace brannowick;

std::vector<float> speechLike(std::size_t n, int rate) {
    std::vector<float> x(n);
    uint32_t seed = 1;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.05f;
        x[i] = 0.3f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / static_cast<float>(rate)) + noise;
    }
    return x;
}

void BM_MelFeatures10Min(benchmark::State& state) {
    auto mel = AudioMelSpectrogram::standard();
    const auto audio = speechLike(16000 * 600, 16000);
    for (auto _ : state) {
        auto r = mel.computeFlat(audio, 0.0f);
        benchmark::DoNotOptimize(r.values.data());
    }
    state.counters["frames"] = static_cast<double>(mel.computeFlat(std::vector<float>(16000, 0.0f), 0.0f).frameCount);
}
BENCHMARK(BM_MelFeatures10Min)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::filesystem::path& stereoFile() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / "bench-stereo-44k-10min.wav";
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
        const auto block = speechLike(44100, 44100);
        std::vector<float> frames(block.size() * 2);
        for (std::size_t i = 0; i < block.size(); ++i) frames[2 * i] = frames[2 * i + 1] = block[i];
        for (int s = 0; s < 600; ++s) sf_writef_float(f, frames.data(), static_cast<sf_count_t>(block.size()));
        sf_close(f);
        return p;
    }();
    return path;
}

void BM_ConvertStereo44k10Min(benchmark::State& state) {
    const auto& file = stereoFile();
    const auto before = SystemInfo::peakResidentMemoryBytes().value_or(0);
    int64_t samples = 0;
    for (auto _ : state) {
        auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(file, 16000);
        samples = source.sampleCount();
        source.cleanup();
    }
    const auto after = SystemInfo::peakResidentMemoryBytes().value_or(0);
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["peakRssGrowthMB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
    state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ConvertStereo44k10Min)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same file into one in-memory array (the file-transcription path).
void BM_ResampleFileToArray44k10Min(benchmark::State& state) {
    const auto& file = stereoFile();
    AudioConverter converter;
    std::size_t samples = 0;
    for (auto _ : state) {
        auto out = converter.resampleAudioFile(file);
        samples = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_ResampleFileToArray44k10Min)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PooledArray(benchmark::State& state) {
    ANEMemoryOptimizer memory;
    const std::vector<int64_t> shape{1, 640, 1};
    const std::string key = "decoder.state";
    memory.getPooledBuffer(key, shape, ml::MultiArrayDataType::Float32);
    const long start = gAllocations.load();
    for (auto _ : state) {
        auto a = memory.getPooledBuffer(key, shape, ml::MultiArrayDataType::Float32);
        benchmark::DoNotOptimize(a.rawData());
    }
    state.counters["allocsPerIter"] =
        static_cast<double>(gAllocations.load() - start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PooledArray);

} // namespace
