// Opt-in: the recognizer on real downloaded models. BRANNOWICK_TEST_MODELS_DIR
// names one root for every real-model test of the speech package, laid out
// like the model cache (one folder per repository); each test skips, naming
// the folder it looked for, when its repository is not there.
#include "speech/asr/AsrManager.h"
#include "speech/asr/AsrModelFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace brannowick {
namespace {

TEST(RealModels, ParakeetV3DecodesSilenceToNothing) {
    const char* root = std::getenv("BRANNOWICK_TEST_MODELS_DIR");
    if (!root || !*root) GTEST_SKIP() << "BRANNOWICK_TEST_MODELS_DIR is not set";
    const std::filesystem::path folder = std::filesystem::path(root) / "parakeet-tdt-0.6b-v3";
    if (!std::filesystem::exists(folder / "Preprocessor.mlmodelc")) GTEST_SKIP() << "no model repository at " << folder;
    AsrManager manager(ASRConfig::defaultConfig(), AsrModelFolder::load(folder, AsrModelVersion::v3));
    ASSERT_TRUE(manager.isAvailable());
    TdtDecoderState state(manager.decoderLayerCount());
    const std::vector<float> silence(32000, 0.0f);
    const ASRResult result = manager.transcribe(std::span<const float>(silence), state, std::nullopt);
    EXPECT_EQ(result.text, "");
    EXPECT_FLOAT_EQ(result.confidence, 0.1f);
    EXPECT_DOUBLE_EQ(result.duration, 2.0);
}

} // namespace
} // namespace brannowick
