#pragma once
// Two synthetic voices of different pitch (espeak-ng), joined into one
// recording with sox, and stand-ins that tell them apart: speech frames by
// energy put in the slot of their pitch range, and an embedding that is a
// bump around the pitch. Shared by the diarizers' end-to-end tests.
#include "speech/diarization/DiarizationDER.h"
#include "speech/diarization/DiarizerTypes.h"
#include "speech/foundation/AudioConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <stdlib.h>

namespace brannowick::test {

namespace fs = std::filesystem;

inline constexpr int64_t kVoiceFrames = 589;  // frames per 10 s window

constexpr int64_t kFrameStep = 270;     // samples
constexpr int64_t kFrameLength = 991;   // samples
constexpr double kSplitHz = 125;        // between the two voices (about 85 and 170 Hz)

inline bool onPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Fundamental frequency from the autocorrelation peak between 60 and 400 Hz;
// 0 for too little audio.
inline double pitchOf(std::span<const float> samples) {
    const std::size_t n = std::min<std::size_t>(samples.size(), 6000);
    if (n < 600) return 0;
    std::vector<double> scores(267, 0.0);
    double best = 0;
    for (int lag = 40; lag <= 266; ++lag) {
        double sum = 0, a = 0, b = 0;
        for (std::size_t i = 0; i + lag < n; ++i) {
            sum += samples[i] * samples[i + lag];
            a += samples[i] * samples[i];
            b += samples[i + lag] * samples[i + lag];
        }
        scores[static_cast<std::size_t>(lag)] = a > 0 && b > 0 ? sum / std::sqrt(a * b) : 0;
        best = std::max(best, scores[static_cast<std::size_t>(lag)]);
    }
    // The shortest lag nearly as good as the best: multiples of the period
    // correlate as well as the period itself.
    for (int lag = 40; lag <= 266; ++lag)
        if (best > 0 && scores[static_cast<std::size_t>(lag)] >= 0.9 * best) return 16000.0 / lag;
    return 0;
}

// Speech frames of a window by energy, short pauses closed; each stretch of
// speech goes to slot 0 (low voice) or slot 1 (high voice).
inline std::vector<int> speechSlots(std::span<const float> audio) {
    std::vector<int> active(static_cast<std::size_t>(kVoiceFrames), 0);
    for (int64_t f = 0; f < kVoiceFrames; ++f) {
        const auto from = static_cast<std::size_t>(f * kFrameStep);
        double sum = 0;
        for (std::size_t i = from; i < from + kFrameLength && i < audio.size(); ++i) sum += audio[i] * audio[i];
        active[static_cast<std::size_t>(f)] = std::sqrt(sum / kFrameLength) > 0.02;
    }
    std::vector<int> slots(static_cast<std::size_t>(kVoiceFrames), -1);
    int64_t f = 0;
    while (f < kVoiceFrames) {
        if (!active[static_cast<std::size_t>(f)]) {
            ++f;
            continue;
        }
        int64_t end = f, quiet = 0;
        for (int64_t g = f; g < kVoiceFrames && quiet <= 20; ++g) {
            if (active[static_cast<std::size_t>(g)]) {
                end = g + 1;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        const auto from = static_cast<std::size_t>(f * kFrameStep);
        const auto to = std::min(audio.size(), static_cast<std::size_t>(end * kFrameStep + kFrameLength));
        const double pitch = pitchOf(audio.subspan(from, to - from));
        const int slot = pitch < kSplitHz ? 0 : 1;
        for (int64_t g = f; g < end; ++g) slots[static_cast<std::size_t>(g)] = slot;
        f = end;
    }
    return slots;
}

// A bump around the pitch: equal voices give equal vectors, voices an octave
// apart nearly orthogonal ones.
// widthHz: how far apart two pitches may lie and still give similar vectors.
inline std::vector<float> pitchEmbeddingOfWidth(std::span<const float> waveform, std::span<const float> mask, double widthHz) {
    // The longest masked stretch carries the voice.
    int64_t bestStart = 0, bestLength = 0;
    for (int64_t f = 0; f < static_cast<int64_t>(mask.size());) {
        if (mask[static_cast<std::size_t>(f)] <= 0) {
            ++f;
            continue;
        }
        int64_t g = f;
        while (g < static_cast<int64_t>(mask.size()) && mask[static_cast<std::size_t>(g)] > 0) ++g;
        if (g - f > bestLength) {
            bestStart = f;
            bestLength = g - f;
        }
        f = g;
    }
    const auto from = static_cast<std::size_t>(bestStart * kFrameStep);
    const auto to = std::min(waveform.size(), static_cast<std::size_t>((bestStart + bestLength) * kFrameStep));
    const double pitch = pitchOf(waveform.subspan(from, to > from ? to - from : 0));
    std::vector<float> v(256, 0.0f);
    const double center = std::clamp(pitch - 40, 0.0, 255.0);
    for (int i = 0; i < 256; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(std::exp(-std::pow((i - center) / widthHz, 2)));
    return v;
}

inline std::vector<float> pitchEmbedding(std::span<const float> waveform, std::span<const float> mask) {
    return pitchEmbeddingOfWidth(waveform, mask, 12.0);
}

struct Turn {
    std::string voice;
    double start, end;
};

class TwoVoices : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("espeak-ng") || !onPath("sox")) GTEST_SKIP() << "espeak-ng and sox are needed (scripts/setup installs them)";
        std::string pattern = (fs::temp_directory_path() / "brannowick-diarize-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        const std::vector<std::pair<std::string, std::string>> lines = {
            {"low", "The quarterly numbers look better than we expected this time."},
            {"high", "I agree, but the second half will be much harder for everyone."},
            {"low", "Then we should plan the budget carefully, starting next week."},
            {"high", "Let us meet on Monday and go through every line together."},
        };
        std::string join = "sox";
        double at = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto raw = dir / ("raw" + std::to_string(i) + ".wav");
            const auto turn = dir / ("turn" + std::to_string(i) + ".wav");
            const char* pitch = lines[i].first == "low" ? "5" : "95";
            run("espeak-ng -p " + std::string(pitch) + " -s 150 -w '" + raw.string() + "' '" + lines[i].second + "'");
            // Speech only (silence trimmed at both ends), then 0.8 s of pause.
            run("sox '" + raw.string() + "' -r 16000 -c 1 '" + turn.string() +
                "' silence 1 0.02 1% reverse silence 1 0.02 1% reverse pad 0 0.8");
            double seconds = static_cast<double>(AudioConverter().resampleAudioFile(turn).size()) / 16000.0;
            // The models see ten-second windows: a turn cut by a window edge
            // leaves a piece too short to count. Start such a turn after the edge.
            const double edge = std::floor((at + seconds - 0.8) / 10.0) * 10.0;
            if (edge > at) {
                const auto shifted = dir / ("shifted" + std::to_string(i) + ".wav");
                const double lead = edge + 0.5 - at;
                run("sox '" + turn.string() + "' '" + shifted.string() + "' pad " + std::to_string(lead) + " 0");
                fs::rename(shifted, turn);
                at += lead;
                seconds += lead;
                turns.push_back({lines[i].first, at, at + seconds - lead - 0.8});
                at += seconds - lead;
            } else {
                turns.push_back({lines[i].first, at, at + seconds - 0.8});
                at += seconds;
            }
            join += " '" + turn.string() + "'";
        }
        recording = dir / "dialogue.wav";
        run(join + " '" + recording.string() + "'");
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    // Joins one speaker's consecutive segments that are less than 0.5 s apart.
    static std::vector<TimedSpeakerSegment> joined(const std::vector<TimedSpeakerSegment>& segments) {
        std::vector<TimedSpeakerSegment> out;
        for (const auto& s : segments) {
            if (!out.empty() && out.back().speakerId == s.speakerId && s.startTimeSeconds - out.back().endTimeSeconds < 0.5f)
                out.back().endTimeSeconds = std::max(out.back().endTimeSeconds, s.endTimeSeconds);
            else
                out.push_back(s);
        }
        return out;
    }

    void expectTwoSpeakersAndTheirTurns(const DiarizationResult& result) {
        const auto segments = joined(result.segments);
        std::set<std::string> speakers;
        for (const auto& s : segments) speakers.insert(s.speakerId);
        EXPECT_EQ(speakers.size(), 2u);
        ASSERT_EQ(segments.size(), turns.size());
        std::map<std::string, std::string> voiceOf;
        std::vector<DERSpeakerSegment> reference, hypothesis;
        for (std::size_t i = 0; i < turns.size(); ++i) {
            EXPECT_NEAR(segments[i].startTimeSeconds, turns[i].start, 0.3) << "turn " << i;
            EXPECT_NEAR(segments[i].endTimeSeconds, turns[i].end, 0.3) << "turn " << i;
            // One voice per speaker id, and the other way round.
            auto [it, inserted] = voiceOf.emplace(segments[i].speakerId, turns[i].voice);
            EXPECT_EQ(it->second, turns[i].voice) << "turn " << i;
            reference.push_back({turns[i].voice, turns[i].start, turns[i].end});
            hypothesis.push_back({segments[i].speakerId, segments[i].startTimeSeconds, segments[i].endTimeSeconds});
        }
        const auto score = std::get<DERResult>(DiarizationDER::compute(reference, hypothesis, 0.01, 0.5));
        EXPECT_LT(score.der, 0.1);
        EXPECT_DOUBLE_EQ(score.confusion, 0);
    }

    fs::path dir, recording;
    std::vector<Turn> turns;
};


} // namespace brannowick::test
