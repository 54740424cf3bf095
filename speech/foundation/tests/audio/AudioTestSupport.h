#pragma once
// Fixtures for the audio tests: temporary folders and audio files written
// with libsndfile at test time, so no binary fixture is checked in.

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace audiotest {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bw-audio-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Writes interleaved float frames with the given container/encoding.
inline void writeAudio(const std::filesystem::path& file, const std::vector<float>& interleaved, int channels, int rate,
                       int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error(std::string("sf_open: ") + sf_strerror(nullptr));
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
}

// A sine of `hz` at amplitude 0.5, per channel scaled by (channel + 1) / channels.
inline std::vector<float> sine(int frames, int channels, int rate, double hz) {
    std::vector<float> out(std::size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[std::size_t(i) * channels + c] =
                static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / rate) * (c + 1) / channels);
    return out;
}

} // namespace audiotest
