// Heap use of a long disk-backed transcription: a 60-minute 16-bit WAV of the
// fake model kit's audio goes through AsrManager::transcribe(file) (converted
// to a mapped temporary file, then chunked on 4 workers). Target: the peak of
// live heap bytes during the transcription stays under 100 MiB (the mapped
// file is not heap). Prints the peak and the time taken.
#include "speech/asr/AsrManager.h"
#include "speech/asr/testing/FakeAsrKit.h"

#include <malloc.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {

std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void track(long long delta) {
    const long long now = gLive += delta;
    for (long long peak = gPeak.load(); now > peak && !gPeak.compare_exchange_weak(peak, now);) {
    }
}

} // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    track(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (!p) return;
    track(-static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

int main() {
    using namespace brannowick;
    namespace fake = brannowick::testing;
    const auto file = std::filesystem::temp_directory_path() / ("zorel-chunked-memory-" + std::to_string(::getpid()) + ".wav");
    {
        // One minute of script, written sixty times: a token every 5 frames.
        std::vector<fake::FrameSpec> minute(750, fake::blank());
        for (int f = 2; f < 740; f += 5) minute[static_cast<std::size_t>(f)] = fake::token(1 + (f / 5) % 150);
        const std::vector<float> samples = fake::makeAudio(minute);
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
        if (!out) return 1;
        for (int k = 0; k < 60; ++k) sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(out);
    }
    const auto kit = fake::FakeAsrKit::make(AsrModelVersion::v3);
    AsrManager manager(ASRConfig::defaultConfig(), kit.models);
    TdtDecoderState state(2);
    const long long before = gLive.load();
    gPeak = before;
    const auto start = std::chrono::steady_clock::now();
    const ASRResult result = manager.transcribe(file, state, std::nullopt);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove(file);
    const double peakMiB = static_cast<double>(gPeak.load() - before) / (1024.0 * 1024.0);
    std::printf("60 min disk-backed: %.1f s, %zu tokens, peak heap above start %.1f MiB (target < 100 MiB)\n", seconds,
                result.tokenTimings ? result.tokenTimings->size() : 0, peakMiB);
    return peakMiB < 100.0 ? 0 : 1;
}
