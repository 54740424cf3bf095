#include "speech/tts/text/LexiconAssetCache.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/platform/MemorySystemLog.h"
#include "speech/tts/TTSError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace brannowick;
namespace fs = std::filesystem;

namespace {
class LexiconAssetCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lexicon-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& json) { std::ofstream(dir / "us_lexicon_cache.json", std::ios::trunc) << json; }

    std::string messageOf(LexiconAssetCache& cache, const std::set<std::string>& allowed) {
        try {
            cache.ensureLoaded(dir, allowed);
        } catch (const TTSError& e) {
            EXPECT_EQ(e.kind(), TTSError::Kind::processingFailed);
            return e.what();
        }
        return "loaded";
    }

    fs::path dir;
};

const char* kLexicon = R"({"lower": {"hello": ["h", "ə", "l", "oʊ"], "xyz": ["q"]},
                          "caseSensitive": {"Hello": ["h", "ɛ", "l", "oʊ", "h"]}})";
} // namespace

TEST_F(LexiconAssetCacheTest, LoadsAndFiltersToAllowedTokens) {
    write(kLexicon);
    LexiconAssetCache cache;
    EXPECT_FALSE(cache.isLoaded());
    auto log = std::make_shared<MemorySystemLog>();
    auto previous = AppLogger::systemLog();
    AppLogger::setSystemLog(log);
    cache.ensureLoaded(dir, {"h", "l", "oʊ"});
    AppLogger::setSystemLog(previous);
    EXPECT_TRUE(cache.isLoaded());
    const auto l = cache.lexicons();
    EXPECT_EQ(l.word.at("hello"), (std::vector<std::string>{"h", "l", "oʊ"}));
    EXPECT_EQ(l.word.at("xyz"), std::vector<std::string>{});  // kept, with nothing allowed
    EXPECT_EQ(l.caseSensitive.at("Hello"), (std::vector<std::string>{"h", "l", "oʊ", "h"}));
    bool logged = false;
    for (const auto& entry : log->entries())
        logged |= entry.category == "LexiconAssetCache" && entry.message == "Loaded lexicon cache: 2 entries";
    EXPECT_TRUE(logged);
}

TEST_F(LexiconAssetCacheTest, NothingAllowedStillLoadsEveryWord) {
    write(kLexicon);
    LexiconAssetCache cache;
    cache.ensureLoaded(dir, {});
    EXPECT_EQ(cache.lexicons().word.size(), 2u);
    EXPECT_TRUE(cache.lexicons().word.at("hello").empty());
}

TEST_F(LexiconAssetCacheTest, SecondLoadDoesNotReadTheFileAgain) {
    write(kLexicon);
    LexiconAssetCache cache;
    cache.ensureLoaded(dir, {"h"});
    write("not json");
    cache.ensureLoaded(dir, {"l"});
    EXPECT_EQ(cache.lexicons().word.at("hello"), std::vector<std::string>{"h"});
}

TEST_F(LexiconAssetCacheTest, EmptyCaseSensitiveMapReadsAgain) {
    write(R"({"lower": {"a": ["x"]}, "caseSensitive": {}})");
    LexiconAssetCache cache;
    cache.ensureLoaded(dir, {"x"});
    write(R"({"lower": {"b": ["x"]}, "caseSensitive": {}})");
    cache.ensureLoaded(dir, {"x"});
    EXPECT_TRUE(cache.lexicons().word.count("b"));
}

TEST_F(LexiconAssetCacheTest, Failures) {
    LexiconAssetCache cache;
    EXPECT_EQ(messageOf(cache, {"x"}), "Processing failed: Missing lexicon cache (expected us_lexicon_cache.json)");
    EXPECT_FALSE(cache.isLoaded());

    write(R"({"lower": {}, "caseSensitive": {"A": ["x"]}})");
    EXPECT_EQ(messageOf(cache, {"x"}), "Processing failed: us_lexicon_cache.json had no entries within the allowed token set");

    const char* malformed[] = {"{", R"({"lower": {"a": ["x"]}})", R"({"lower": {"a": "x"}, "caseSensitive": {}})",
                               R"({"lower": [], "caseSensitive": {}})", "[]"};
    for (const char* json : malformed) {
        write(json);
        EXPECT_EQ(messageOf(cache, {"x"}).rfind("Processing failed: Failed to load lexicon cache: ", 0), 0u) << json;
    }
}

TEST_F(LexiconAssetCacheTest, FailedDecodeEmptiesALoadedCacheButNoEntriesKeepsIt) {
    write(R"({"lower": {"a": ["x"]}, "caseSensitive": {}})");
    LexiconAssetCache cache;
    cache.ensureLoaded(dir, {"x"});
    write(R"({"lower": {}, "caseSensitive": {}})");
    EXPECT_THROW(cache.ensureLoaded(dir, {"x"}), TTSError);
    EXPECT_TRUE(cache.isLoaded());
    EXPECT_EQ(cache.lexicons().word.size(), 1u);
    write("{broken");
    EXPECT_THROW(cache.ensureLoaded(dir, {"x"}), TTSError);
    EXPECT_FALSE(cache.isLoaded());
    EXPECT_TRUE(cache.lexicons().word.empty());
    EXPECT_TRUE(cache.lexicons().caseSensitive.empty());
}
