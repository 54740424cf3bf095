#include "speech/asr/ModelFamilyHelpers.h"
#include "speech/foundation/ml/Float16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <unistd.h>

using namespace brannowick;
namespace fs = std::filesystem;

namespace {

// Sets (or unsets) an environment variable for one test and restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(ModelsCacheDirectory, FollowsTheDataFolderAndFallsBackToTheTemporaryFolder) {
    const fs::path data = fs::temp_directory_path() / ("vad-models-" + std::to_string(::getpid()));
    struct Case {
        std::optional<std::string> xdg, home;
        fs::path expected;
    };
    const Case cases[] = {
        {data.string(), "/home/u", data / "Brannowick" / "Models"},
        {std::nullopt, "/home/u", "/home/u/.local/share/Brannowick/Models"},
        {std::nullopt, std::nullopt, fs::temp_directory_path() / "Brannowick" / "Models"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(modelsCacheDirectory(), c.expected) << c.xdg.value_or("-") << " " << c.home.value_or("-");
    }
    EXPECT_FALSE(fs::exists(data)); // nothing is created
}

namespace {

// Logits [1, frames, classes] with `rowStride` elements from frame to frame.
ml::MultiArray logits(const std::vector<std::vector<float>>& rows, ml::MultiArrayDataType type, int64_t rowStride) {
    const auto frames = static_cast<int64_t>(rows.size());
    const auto classes = static_cast<int64_t>(rows[0].size());
    auto array = ml::MultiArray::withStrides({1, frames, classes}, type, {frames * rowStride, rowStride, 1});
    for (int64_t i = 0; i < frames; ++i)
        for (int64_t c = 0; c < classes; ++c) {
            const float v = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
            if (type == ml::MultiArrayDataType::Float16) array.data<uint16_t>()[i * rowStride + c] = ml::floatToHalf(v);
            else array.data<float>()[i * rowStride + c] = v;
        }
    // Padding between rows holds large values that must never be read.
    for (int64_t i = 0; i + 1 < frames; ++i)
        for (int64_t c = classes; c < rowStride; ++c) {
            if (type == ml::MultiArrayDataType::Float16) array.data<uint16_t>()[i * rowStride + c] = ml::floatToHalf(1000);
            else array.data<float>()[i * rowStride + c] = 1000;
        }
    return array;
}

} // namespace

TEST(ArgmaxPerFrame, GivesTheSameIndicesForFloat32Float16AndStridedRows) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = 6e-8f; // a Float16 subnormal
    const std::vector<std::vector<float>> rows = {
        {0.1f, 0.7f, 0.2f, -1.0f},   // clear winner
        {0.5f, 0.2f, 0.5f, 0.5f},    // tie: the lowest index
        {-3.0f, -2.0f, -4.0f, -2.0f},
        {0.0f, tiny, 0.0f, -tiny},   // subnormals keep their order
        {1.0f, inf, 2.0f, 3.0f},
        {nan, 0.25f, nan, 0.5f},     // NaN never wins
        {-inf, -inf, -inf, -inf},
    };
    const std::vector<int> expected = {1, 0, 1, 1, 1, 3, 0};
    for (auto type : {ml::MultiArrayDataType::Float32, ml::MultiArrayDataType::Float16})
        for (int64_t stride : {4, 7}) {
            const auto array = logits(rows, type, stride);
            EXPECT_EQ(argmaxPerFrame(array, 7), expected) << ml::dataTypeName(type) << " stride " << stride;
            EXPECT_EQ(argmaxPerFrame(array, 3), std::vector<int>(expected.begin(), expected.begin() + 3));
            EXPECT_TRUE(argmaxPerFrame(array, 0).empty());
        }
}

TEST(ArgmaxPerFrame, RefusesArraysOutsideItsContract) {
    EXPECT_THROW(argmaxPerFrame(ml::MultiArray({4, 5}, ml::MultiArrayDataType::Float32), 1), std::invalid_argument);
    const ml::MultiArray three({1, 4, 5}, ml::MultiArrayDataType::Float32);
    EXPECT_THROW(argmaxPerFrame(three, 5), std::invalid_argument);
    EXPECT_THROW(argmaxPerFrame(three, -1), std::invalid_argument);
    const auto classMajor = ml::MultiArray::withStrides({1, 4, 5}, ml::MultiArrayDataType::Float32, {20, 1, 4});
    EXPECT_THROW(argmaxPerFrame(classMajor, 2), std::invalid_argument);
}

TEST(MergeTokenSequences, JoinsOverlappingWindows) {
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int k = from; k <= to; ++k) v.push_back(k);
        return v;
    };
    auto concat = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<int> a = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        std::vector<int> gathered, next, expected;
    };
    const std::vector<Case> cases = {
        {"nothing gathered", {}, {5, 6}, {5, 6}},
        {"nothing next", a, {}, a},
        {"run of four", a, {5, 6, 7, 8, 9, 10}, concat(a, {9, 10})},
        {"run of three is too short", {1, 2, 6, 7, 8}, {6, 7, 8, 9}, {1, 2, 6, 7, 8, 6, 7, 8, 9}},
        {"gathered ids after the run stay", {1, 2, 3, 4, 5, 6, 40}, {3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 40, 7}},
        {"first longest run wins", {10, 11, 12, 13, 20, 21, 22, 23}, {20, 21, 22, 23, 10, 11, 12, 13, 99},
         {10, 11, 12, 13, 20, 21, 22, 23, 99}},
        // A run more than 32 ids back in the gathered ids is not found...
        {"run too far back", concat({500, 501, 502, 503}, range(1, 32)), {500, 501, 502, 503, 7},
         concat(concat({500, 501, 502, 503}, range(1, 32)), {500, 501, 502, 503, 7})},
        // ...nor one more than 32 ids into the next window.
        {"run too far in", {600, 601, 602, 603}, concat(range(1, 29), {600, 601, 602, 603}),
         concat({600, 601, 602, 603}, concat(range(1, 29), {600, 601, 602, 603}))},
        {"run just inside both windows", concat({600, 601, 602, 603}, range(1, 28)), concat(range(100, 127), {600, 601, 602, 603, 9}),
         concat(concat({600, 601, 602, 603}, range(1, 28)), {9})},
    };
    for (const auto& c : cases) EXPECT_EQ(mergeTokenSequences(c.gathered, c.next, 32, 4), c.expected) << c.name;
}
