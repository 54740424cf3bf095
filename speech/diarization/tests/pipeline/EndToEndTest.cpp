// Two synthetic voices of different pitch (espeak-ng), joined into one
// recording with sox, through DiarizerManager on stand-in models: the
// segmentation stand-in marks speech by energy and puts each stretch of
// speech in the slot of its pitch range; the embedding stand-in turns the
// masked audio's pitch into a vector. The diarizer must find two speakers
// and their turns. With BRANNOWICK_TEST_MODELS_DIR naming a folder holding the
// two real compiled models, the same recording also runs through them.
#include "speech/diarization/DiarizationDER.h"
#include "speech/diarization/DiarizerManager.h"
#include "speech/foundation/AudioConverter.h"

#include "FakeDiarizerModels.h"
#include "TwoVoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

using namespace brannowick;
using namespace brannowick::test;
namespace fs = std::filesystem;

TEST_F(TwoVoices, FakeModelsFindTwoSpeakersAndTheirTurns) {
    auto segmentation = segmentationFake([cache = std::map<int, std::vector<int>>()](std::span<const float> audio, int call,
                                                                                   int64_t frame) mutable {
        auto it = cache.find(call);
        if (it == cache.end()) it = cache.emplace(call, speechSlots(audio)).first;
        const int slot = it->second[static_cast<std::size_t>(frame)];
        return slot < 0 ? 0 : slot + 1;  // powerset classes 1 and 2 are slots 0 and 1 alone
    });
    DiarizerManager manager;
    manager.initialize(fakeModels(segmentation, embeddingFake(pitchEmbedding)));
    const auto samples = AudioConverter().resampleAudioFile(recording);
    expectTwoSpeakersAndTheirTurns(manager.performCompleteDiarization(samples));
}

TEST_F(TwoVoices, RealModelsWhenAFolderIsGiven) {
    const char* folder = std::getenv("BRANNOWICK_TEST_MODELS_DIR");
    if (!folder) GTEST_SKIP() << "set BRANNOWICK_TEST_MODELS_DIR to a folder with the two compiled diarizer models";
    const fs::path root(folder);
    DiarizerManager manager;
    manager.initialize(DiarizerModels::load(root / "pyannote_segmentation.mlmodelc", root / "wespeaker_v2.mlmodelc"));
    const auto samples = AudioConverter().resampleAudioFile(recording);
    expectTwoSpeakersAndTheirTurns(manager.performCompleteDiarization(samples));
}
