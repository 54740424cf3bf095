#include "speech/tts/chatterbox/ChatterboxAssets.h"
#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxTables.h"

#include "speech/foundation/AssetDownloader.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"
#include "speech/tts/testing/ModelFileWriters.h"

#include <gtest/gtest.h>

using namespace brannowick;
using namespace brannowick::testing;

namespace {

const char* kRepo = "Tessermond/chatterbox-nano-coreml";

std::string voiceFile(int64_t featRows) {
    return safetensors({f32Table("t3_cond_emb", 2, 768), f32Table("prompt_feat", featRows, 80),
                        {"prompt_token", "I32", {5}, i32Bytes({1, 2, 3, 4, 5})}, f32Table("embedding", 1, 192)});
}

class ChatterboxAssetsTest : public HubTest {
protected:
    ChatterboxAssets::Source source{kRepo, "chatterbox-nano ", {"tables/voice-default.safetensors", "tokenizer/merges.txt"}};
    AppLogger logger{"ChatterboxNanoModels"};
    int loads = 0;
    // Loads the voice and judges its dimensions as the Nano engine does.
    std::function<void()> loadVoice() {
        return [this] {
            ++loads;
            auto voice = ChatterboxTables::Voice::load(temp / "tables" / "voice-default.safetensors");
            if (voice.promptFeat.rows != 2 * static_cast<int64_t>(voice.promptTokens.size()))
                throw ChatterboxError::malformedAsset("voice dimensions mismatch");
        };
    }
};

} // namespace

TEST_F(ChatterboxAssetsTest, FetchesOnlyTheMissingFilesFromMain) {
    hub().addFile(kRepo, "tables/voice-default.safetensors", HubFile(voiceFile(10)));
    hub().addFile(kRepo, "tokenizer/merges.txt", HubFile("a b\n"));
    writeFile(temp / "tokenizer" / "merges.txt", "local\n");
    ChatterboxAssets::fetchAuxAssets(temp, source, logger);
    EXPECT_EQ(readFile(temp / "tables" / "voice-default.safetensors"), voiceFile(10));
    EXPECT_EQ(readFile(temp / "tokenizer" / "merges.txt"), "local\n");
    EXPECT_EQ(hub().requestsFor("/Tessermond/chatterbox-nano-coreml/resolve/main/tables/voice-default.safetensors").size(), 1u);
    EXPECT_TRUE(hub().requestsFor("merges.txt").empty());
    EXPECT_FALSE(hub().requestsFor("voice-default").front().has("authorization"));
}

TEST_F(ChatterboxAssetsTest, NotFoundWritesNothing) {
    hub();  // a hub without the file
    try {
        ChatterboxAssets::fetchAuxAssets(temp, source, logger);
        FAIL();
    } catch (const AssetDownloader::Error& e) {
        EXPECT_EQ(e.statusCode(), 404);
        EXPECT_EQ(e.description(), "chatterbox-nano tables/voice-default.safetensors");
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "tables" / "voice-default.safetensors"));
}

TEST_F(ChatterboxAssetsTest, BrokenAssetsAreFetchedAgainOnce) {
    hub().addFile(kRepo, "tables/voice-default.safetensors", HubFile(voiceFile(10)));
    hub().addFile(kRepo, "tokenizer/merges.txt", HubFile("a b\n"));
    writeFile(temp / "tables" / "voice-default.safetensors", voiceFile(11));
    writeFile(temp / "tokenizer" / "merges.txt", "old\n");
    ChatterboxAssets::loadWithOneRefetch(temp, source, logger, loadVoice());
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(readFile(temp / "tokenizer" / "merges.txt"), "a b\n");  // every auxiliary file is fetched anew
    bool warned = false;
    for (const auto& m : log->messages("ChatterboxNanoModels"))
        warned |= m.rfind("Aux assets failed to load (", 0) == 0 && m.find("); re-fetching") != std::string::npos;
    EXPECT_TRUE(warned);

    // Still broken after the fetch: the second failure reaches the caller, with no third try.
    std::filesystem::remove(temp / "tables" / "voice-default.safetensors");
    writeFile(temp / "tables" / "voice-default.safetensors", voiceFile(11));
    hub().addFile(kRepo, "tables/voice-default.safetensors", HubFile(voiceFile(11)));
    loads = 0;
    try {
        ChatterboxAssets::loadWithOneRefetch(temp, source, logger, loadVoice());
        FAIL();
    } catch (const ChatterboxError& e) {
        EXPECT_EQ(e.detail(), "voice dimensions mismatch");
    }
    EXPECT_EQ(loads, 2);
}

TEST_F(ChatterboxAssetsTest, OfflineKeepsTheBrokenFiles) {
    writeFile(temp / "tables" / "voice-default.safetensors", voiceFile(11));
    ModelHub::setOfflineMode(true);
    EXPECT_THROW(ChatterboxAssets::loadWithOneRefetch(temp, source, logger, loadVoice()), ChatterboxError);
    EXPECT_EQ(readFile(temp / "tables" / "voice-default.safetensors"), voiceFile(11));
    const auto messages = log->messages("ChatterboxNanoModels");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("Offline mode: aux assets failed to load and re-fetch blocked. ", 0), 0u);
}
