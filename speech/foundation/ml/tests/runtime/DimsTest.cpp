// The kernels' short integer lists against std::vector doing the same edits,
// on both sides of the switch from in-place storage to the heap.
#include "speech/foundation/ml/runtime/internal/Dims.h"

#include <gtest/gtest.h>

#include <vector>

using brannowick::ml::runtime::Dims;

namespace {

void expectSame(const Dims& d, const std::vector<int64_t>& v, const char* step) {
    EXPECT_EQ(d.vector(), v) << step;
    EXPECT_EQ(d.size(), v.size()) << step;
}

TEST(Dims, EditsMatchAVectorAcrossTheInlineLimit) {
    for (const std::size_t start : {std::size_t{0}, std::size_t{3}, Dims::kInline - 1, Dims::kInline, Dims::kInline + 5}) {
        std::vector<int64_t> v(start);
        for (std::size_t k = 0; k < start; ++k) v[k] = static_cast<int64_t>(k * 7 + 1);
        Dims d(v);
        expectSame(d, v, "construct");
        d.push_back(-1);
        v.push_back(-1);
        expectSame(d, v, "push_back");
        d.insert(d.begin(), 42);
        v.insert(v.begin(), 42);
        expectSame(d, v, "insert at the front");
        const std::vector<int64_t> tail = {5, 6, 7};
        d.insert(d.begin() + 1, tail.begin(), tail.end());
        v.insert(v.begin() + 1, tail.begin(), tail.end());
        expectSame(d, v, "insert a range");
        d.erase(d.begin() + 2);
        v.erase(v.begin() + 2);
        expectSame(d, v, "erase");
        // Copies are deep: the copy keeps its values when the source changes.
        Dims copy = d;
        d[0] = 99;
        d.resize(d.size() + 9, 3);
        v[0] = 99;
        v.resize(v.size() + 9, 3);
        expectSame(d, v, "resize");
        EXPECT_EQ(copy[0], 42);
        copy = d;
        expectSame(copy, v, "assign");
        d.assign(2, 8);
        expectSame(d, {8, 8}, "assign a count");
    }
}

} // namespace
