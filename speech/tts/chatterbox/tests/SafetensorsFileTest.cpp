#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxTables.h"
#include "speech/tts/chatterbox/SafetensorsFile.h"

#include "speech/tts/testing/ModelFileWriters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace brannowick;
using namespace brannowick::testing;

namespace {

std::string failure(const std::string& bytes, const std::string& tensor = "", bool asTable = true) {
    try {
        auto f = SafetensorsFile::fromBytes(bytes, "t.safetensors");
        if (!tensor.empty()) {
            if (asTable) f.table(tensor);
            else f.int32s(tensor);
        }
    } catch (const ChatterboxError& e) {
        EXPECT_EQ(e.kind(), ChatterboxError::Kind::malformedAsset);
        return e.detail();
    }
    return "ok";
}

std::string withHeader(const std::string& json, const std::string& data = "", uint64_t length = UINT64_MAX) {
    const uint64_t n = length == UINT64_MAX ? json.size() : length;
    std::string out(8, '\0');
    for (int k = 0; k < 8; ++k) out[static_cast<std::size_t>(k)] = static_cast<char>((n >> (8 * k)) & 0xFF);
    return out + json + data;
}

} // namespace

TEST(SafetensorsFile, HeaderFaults) {
    EXPECT_EQ(failure(std::string(7, '\0')), "t.safetensors: truncated header");
    EXPECT_THROW(SafetensorsFile::fromBytes(std::string(8, '\0'), "t"), nlohmann::json::exception);
    EXPECT_EQ(failure(withHeader("{}", "", uint64_t{1} << 63)), "t.safetensors: bad JSON header");
    EXPECT_EQ(failure(withHeader("{}", "", 3)), "t.safetensors: bad JSON header");
    EXPECT_EQ(failure(withHeader("[1]")), "t.safetensors: bad JSON header");
    EXPECT_EQ(failure(withHeader(R"({"__metadata__": "x"})")), "ok");
    EXPECT_EQ(failure(withHeader(R"({"__metadata__": {"format": "pt"}})")), "ok");
}

TEST(SafetensorsFile, EntryFaultsNameTheKey) {
    const std::string data(16, '\0');
    struct Case {
        const char* entry;
        const char* result;
    } cases[] = {
        {R"({"a": {"dtype": "F32", "shape": [-1, 4], "data_offsets": [0, 16]}})", "t.safetensors: entry a"},
        {R"({"a": {"dtype": "F32", "shape": [4], "data_offsets": [0, 8, 16]}})", "t.safetensors: entry a"},
        {R"({"a": {"dtype": "F32", "shape": [4], "data_offsets": [8, 4]}})", "t.safetensors: entry a"},
        {R"({"a": {"dtype": "F32", "shape": [4], "data_offsets": [0, 17]}})", "t.safetensors: entry a"},
        {R"({"a": {"dtype": 3, "shape": [4], "data_offsets": [0, 16]}})", "t.safetensors: entry a"},
        {R"({"a": {"dtype": "F32", "shape": [1.5], "data_offsets": [0, 16]}})", "t.safetensors: entry a"},
        {R"({"a": [1]})", "t.safetensors: entry a"},
        {R"({"a": {"dtype": "F32", "shape": [4], "data_offsets": [0, 16], "extra": 1}})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(withHeader(c.entry, data)), c.result) << c.entry;
}

TEST(SafetensorsFile, ReadsTablesOfEveryShape) {
    const auto bytes = safetensors({
        {"scalar", "F32", {}, f32Bytes({2.5f})},
        {"cube", "F32", {2, 3, 4}, f32Bytes(std::vector<float>(24, 1.0f))},
        {"lead", "F32", {1, 1, 5}, f32Bytes({1, 2, 3, 4, 5})},
        {"half", "F16", {3}, f16Bytes({0.5f, -2.0f, 65504.0f})},
        {"halfOdd", "F16", {3}, std::string(5, '\0')},
        {"bf", "BF16", {2}, std::string(4, '\0')},
        {"bfOdd", "BF16", {2}, std::string(3, '\0')},
        {"empty", "F32", {0, 1024}, ""},
        {"ints", "I32", {3}, i32Bytes({1, -2, 3})},
        {"longs", "I64", {1}, std::string(8, '\0')},
        {"intsOdd", "I32", {1}, std::string(5, '\0')},
        {"mismatch", "F32", {2, 2}, f32Bytes({1, 2, 3})},
        {"huge", "F32", {INT64_MAX, 2}, ""},
    });
    const auto f = SafetensorsFile::fromBytes(bytes, "t.safetensors");
    auto t = f.table("scalar");
    EXPECT_EQ(t.rows, 1);
    EXPECT_EQ(t.cols, 1);
    EXPECT_EQ(t.values, std::vector<float>{2.5f});
    t = f.table("cube");
    EXPECT_EQ(t.rows, 6);
    EXPECT_EQ(t.cols, 4);
    t = f.table("lead");
    EXPECT_EQ(t.rows, 1);
    EXPECT_EQ(t.cols, 5);
    EXPECT_EQ(t.row(0)[4], 5.0f);
    EXPECT_EQ(f.floats("half"), (std::vector<float>{0.5f, -2.0f, 65504.0f}));
    t = f.table("empty");
    EXPECT_EQ(t.rows, 0);
    EXPECT_EQ(t.cols, 1024);
    EXPECT_EQ(f.int32s("ints"), (std::vector<int32_t>{1, -2, 3}));

    EXPECT_EQ(failure(bytes, "halfOdd"), "tensor 'halfOdd': 5 bytes not 2-aligned");
    EXPECT_EQ(failure(bytes, "bf"), "tensor 'bf': unsupported dtype BF16");
    EXPECT_EQ(failure(bytes, "bfOdd"), "tensor 'bfOdd': 3 bytes not 2-aligned");
    EXPECT_EQ(failure(bytes, "longs", false), "tensor 'longs': expected I32, got I64");
    EXPECT_EQ(failure(bytes, "intsOdd", false), "tensor 'intsOdd': 5 bytes not 4-aligned");
    EXPECT_EQ(failure(bytes, "mismatch"), "tensor 'mismatch' shape/data mismatch");
    EXPECT_EQ(failure(bytes, "huge"), "tensor 'huge': shape overflow");
    EXPECT_EQ(failure(bytes, "absent"), "missing tensor 'absent'");
}

namespace {
class TablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("chatterbox-tables-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    std::filesystem::path voice(int64_t tokens, int64_t featRows, int64_t width = 1024) {
        return write("voice.safetensors",
                     safetensors({f32Table("t3_cond_emb", 34, width), f32Table("prompt_feat", featRows, 80),
                                  {"prompt_token", "I32", {tokens}, i32Bytes(std::vector<int32_t>(static_cast<std::size_t>(tokens), 7))},
                                  f32Table("embedding", 1, 192)}));
    }
    std::string validationError(const ChatterboxTables::Multilingual& t, const ChatterboxTables::Voice& v) {
        try {
            ChatterboxTables::validateMultilingual(t, v);
        } catch (const ChatterboxError& e) {
            return e.detail();
        }
        return "ok";
    }
    std::filesystem::path dir;
};
} // namespace

TEST_F(TablesTest, VoiceLoadsAndIsJudgedByItsDimensions) {
    auto v = ChatterboxTables::Voice::load(voice(100, 200));
    EXPECT_EQ(v.promptTokens.size(), 100u);
    EXPECT_EQ(v.promptFeat.rows, 200);
    EXPECT_EQ(v.embedding.size(), 192u);
    EXPECT_EQ(v.condEmb.row(2)[3], 2.003f);

    // Tables at their smallest allowed sizes, in memory (the files would be large).
    ChatterboxTables::Multilingual t;
    auto table = [](int64_t rows, int64_t cols) {
        return ChatterboxTables::Table{rows, cols, std::vector<float>(static_cast<std::size_t>(rows * cols))};
    };
    t.textEmb = table(2454, 1024);
    t.speechEmb = table(8194, 1024);
    t.textPos = table(256, 1024);
    t.speechPos = table(1024, 1024);
    EXPECT_EQ(validationError(t, v), "ok");
    EXPECT_EQ(validationError(t, ChatterboxTables::Voice::load(voice(100, 201))), "voice dimensions mismatch");
    EXPECT_EQ(validationError(t, ChatterboxTables::Voice::load(voice(600, 1200))), "voice dimensions mismatch");
    auto bad = t;
    bad.textEmb = table(2453, 1024);
    EXPECT_EQ(validationError(bad, ChatterboxTables::Voice::load(voice(100, 201))), "tables dimensions mismatch");

    ChatterboxTables::Nano nano{table(50276, 768), table(6563, 768)};
    EXPECT_NO_THROW(ChatterboxTables::validateNano(nano, ChatterboxTables::Voice::load(voice(10, 20, 768))));
    EXPECT_THROW(ChatterboxTables::validateNano(nano, v), ChatterboxError);
}

TEST_F(TablesTest, MultilingualTablesReadInOrder) {
    const auto file = write("tables.safetensors", safetensors({f32Table("text_emb", 3, 4), f32Table("speech_emb", 2, 4),
                                                               f32Table("text_pos_emb", 1, 4)}));
    try {
        ChatterboxTables::load(file);
        FAIL();
    } catch (const ChatterboxError& e) {
        EXPECT_EQ(e.detail(), "missing tensor 'speech_pos_emb'");
    }
    EXPECT_THROW(ChatterboxTables::load(dir / "absent.safetensors"), std::filesystem::filesystem_error);
}
