#include "speech/diarization/offline/ChunkEmbeddingExport.h"
#include "speech/diarization/offline/OfflineDiarizationError.h"
#include "speech/diarization/tests/records/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <unistd.h>

namespace brannowick {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("offline-export-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
    AppLogger logger{"OfflineDiarizer"};
};

TimedEmbedding timed(int64_t chunk, int64_t speaker, float value) {
    TimedEmbedding t;
    t.chunkIndex = chunk;
    t.speakerIndex = speaker;
    t.startFrame = 3;
    t.endFrame = 9;
    t.frameWeights = {1, 1};
    t.startTime = 1.5;
    t.endTime = 2.25;
    t.embedding256 = {value, 0.1f};
    t.rho128 = {0.25, -1.0};
    return t;
}

TEST_F(ExportTest, EmptyListWritesAnEmptyArray) {
    test::LogCapture capture;
    const auto path = (folder / "e.json").string();
    exportChunkEmbeddings({}, {}, path, logger);
    EXPECT_EQ(readFile(path), "[]");
    EXPECT_TRUE(capture.contains("Exported 0 embeddings to " + path));
}

TEST_F(ExportTest, RecordsCarryEveryKeyAndMissingClustersAreMinusOne) {
    const auto path = folder / "e.json";
    {
        std::ofstream old(path);
        old << "old content";
    }
    exportChunkEmbeddings({timed(0, 1, 0.5f), timed(1, 0, 2.0f)}, {4}, path.string(), logger);
    const auto json = nlohmann::json::parse(readFile(path));
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["cluster"], 4);
    EXPECT_EQ(json[1]["cluster"], -1);
    EXPECT_EQ(json[0].size(), 9u);  // frameWeights are not exported
    EXPECT_NE(readFile(path).find("\"embedding256\":[0.5,0.1]"), std::string::npos);
    ExportPayload back = json[1].get<ExportPayload>();
    EXPECT_EQ(back.chunkIndex, 1);
    EXPECT_EQ(back.endFrame, 9);
    EXPECT_EQ(back.rho128, (std::vector<double>{0.25, -1.0}));
    EXPECT_THROW(nlohmann::json::parse(R"({"chunkIndex":1})").get<ExportPayload>(), nlohmann::json::exception);
}

TEST_F(ExportTest, NonFiniteValuesLeaveNoFile) {
    const auto path = folder / "e.json";
    auto bad = timed(0, 0, std::numeric_limits<float>::quiet_NaN());
    try {
        exportChunkEmbeddings({timed(0, 1, 1), bad}, {0, 1}, path.string(), logger);
        FAIL();
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::exportFailed);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_THROW(exportChunkEmbeddings({timed(0, 0, 1)}, {0}, (folder / "missing" / "e.json").string(), logger),
                 fs::filesystem_error);
}

TEST(PublicChunkEmbeddings, SpeakerIdsAndCountMismatch) {
    test::LogCapture capture;
    AppLogger logger("OfflineDiarizer");
    const auto chunks = publicChunkEmbeddings({timed(0, 0, 1), timed(2, 1, 1)}, {0, 4}, logger);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].speakerId, "S1");
    EXPECT_EQ(chunks[1].speakerId, "S5");
    EXPECT_EQ(chunks[1].chunkIndex, 2);
    EXPECT_EQ(chunks[1].startTimeSeconds, 1.5);
    EXPECT_TRUE(publicChunkEmbeddings({timed(0, 0, 1)}, {}, logger).empty());
    EXPECT_TRUE(capture.contains("buildPublicChunkEmbeddings: timedEmbeddings.count (1) != assignments.count (0); "
                                 "chunkEmbeddings will be empty"));
}

} // namespace
} // namespace brannowick
