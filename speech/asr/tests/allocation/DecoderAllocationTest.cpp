// A joint decision allocates nothing: the step arrays, output backings and
// option maps are made once per decode call. This binary replaces the global
// allocation functions to count; the fakes' results come from malloc, so the
// count is the decoder's own.
#include "speech/asr/TdtDecoderV3.h"
#include "speech/asr/testing/FakeAsrKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* allocate(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace brannowick {
namespace {

// Allocations of one decode over `frames` blank frames (one decision each).
long allocationsOfDecode(int frames) {
    const ASRConfig config = ASRConfig().withEncoderHiddenSize(1024);
    const TdtDecoderV3 decoder(config);
    testing::FakePredictionNetwork network;
    testing::FakeJoint joint(8192);
    const ml::MultiArray encoder({1, 1024, frames}, ml::MultiArrayDataType::Float32); // zeros: every frame blank
    TdtDecoderState state(2);
    TdtDecodeArguments args;
    args.isLastChunk = false;
    gAllocations = 0;
    gCounting = true;
    const TdtHypothesis hyp = decoder.decode(encoder, frames, frames, network, joint, state, args);
    gCounting = false;
    EXPECT_TRUE(hyp.ySequence.empty());
    EXPECT_EQ(joint.predictions.load(), frames);
    return gAllocations.load();
}

TEST(TdtDecoderAllocation, AThousandJointDecisionsAllocateNothing) {
    allocationsOfDecode(10); // first use builds the process-wide id sets
    const long few = allocationsOfDecode(10);
    const long many = allocationsOfDecode(1010);
    EXPECT_GT(few, 0); // the per-call set-up is counted...
    EXPECT_EQ(many, few) << "allocations grew with the number of decisions";
}

} // namespace
} // namespace brannowick
