#include "audio/CaptureSampleRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

// Counts heap allocations made on the calling thread, to prove the render
// path allocates nothing.
namespace {
thread_local long gAllocations = 0;
}
void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zorel {
namespace {

// Writes interleaved frames through the ring's producer side.
void writeInterleaved(CaptureSampleRing& ring, const std::vector<float>& data, int64_t channels,
                      const CaptureTimeStamp* ts = nullptr) {
  const float* ptr = data.data();
  ring.write(CaptureBufferList{&ptr, 1}, static_cast<int64_t>(data.size()) / channels, channels, true, ts);
}

std::vector<float> interleave(const std::vector<float>& l, const std::vector<float>& r) {
  std::vector<float> out;
  for (size_t i = 0; i < l.size(); ++i) {
    out.push_back(l[i]);
    out.push_back(r[i]);
  }
  return out;
}

std::vector<float> tone(size_t n, float amplitude, float phase = 0) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = amplitude * std::sin(0.05f * static_cast<float>(i) + phase);
  return x;
}

TEST(CaptureSampleRing, DegenerateSizesAreRaisedToOne) {
  CaptureSampleRing ring(0, 0, 48000);
  EXPECT_EQ(ring.capacity(), 1);
  writeInterleaved(ring, {0.5f, 0.25f}, 1);
  std::vector<float> out;
  EXPECT_EQ(ring.read(out), 1);
  EXPECT_EQ(out, std::vector<float>{0.5f});
  EXPECT_EQ(ring.dropped(), 1);
}

TEST(CaptureSampleRing, OverflowKeepsFirstFramesAndCountsTheRest) {
  CaptureSampleRing ring(4, 1, 48000);
  writeInterleaved(ring, {1, 2, 3}, 1);
  writeInterleaved(ring, {4, 5, 6}, 1);  // one frame of room
  EXPECT_EQ(ring.dropped(), 2);
  writeInterleaved(ring, {7, 8}, 1);  // full: all dropped, written unchanged
  EXPECT_EQ(ring.dropped(), 4);
  EXPECT_EQ(ring.written(), 4);
  std::vector<float> out;
  EXPECT_EQ(ring.read(out), 4);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ring.read(out), 0);  // right after a read: nothing, scratch emptied
  EXPECT_TRUE(out.empty());
  // Wrap-around keeps order.
  writeInterleaved(ring, {9, 10, 11}, 1);
  EXPECT_EQ(ring.read(out), 3);
  EXPECT_EQ(out, (std::vector<float>{9, 10, 11}));
}

TEST(CaptureSampleRing, InterleavedAndPlanarStereoMixTheSame) {
  const auto l = tone(480, 0.5f), r = tone(480, 0.4f, 1.0f);
  CaptureSampleRing a(4800, 2, 48000), b(4800, 2, 48000);
  writeInterleaved(a, interleave(l, r), 2);
  const float* planes[2] = {l.data(), r.data()};
  b.write(CaptureBufferList{planes, 2}, 480, 2, false, nullptr);
  std::vector<float> outA, outB;
  a.read(outA);
  b.read(outB);
  ASSERT_EQ(outA.size(), 480u);
  for (size_t i = 0; i < 480; ++i) ASSERT_FLOAT_EQ(outA[i], outB[i]) << i;
  // Equal-ish power: both channels active, the mono signal is their average.
  EXPECT_NEAR(outA[100], (l[100] + r[100]) * 0.5f, 1e-6);
}

TEST(CaptureSampleRing, SilentChannelIsLeftOutFromTheFirstBuffer) {
  const auto voice = tone(480, 0.5f);
  const std::vector<float> silence(480, 0.0f);
  CaptureSampleRing ring(4800, 2, 48000);
  writeInterleaved(ring, interleave(silence, voice), 2);
  std::vector<float> out;
  ring.read(out);
  for (size_t i = 0; i < 480; ++i) ASSERT_FLOAT_EQ(out[i], voice[i]) << i;  // weight 1, no ramp
}

TEST(CaptureSampleRing, AllSilentFirstBufferUsesChannelZero) {
  CaptureSampleRing ring(4800, 3, 48000);
  std::vector<float> zeros(3 * 10, 0.0f);
  writeInterleaved(ring, zeros, 3);
  std::vector<float> out;
  EXPECT_EQ(ring.read(out), 10);
  // Now channel 1 gets loud: it joins (>= 1 %), channel 0 drops out, weights ramp.
  std::vector<float> data(3 * 100, 0.0f);
  for (int i = 0; i < 100; ++i) data[3 * i + 1] = 0.5f;
  writeInterleaved(ring, data, 3);
  ring.read(out);
  EXPECT_NEAR(out.back(), 0.5f, 1e-6);  // ramp reaches the target on the last frame
  EXPECT_LT(out.front(), 0.5f * 0.1f);  // starts from channel 0's weight
}

TEST(CaptureSampleRing, ActivityHysteresis) {
  // Channel 0 loud, channel 1 quieter: once active a channel stays in while its
  // power is at least 0.25 % of the loudest; an inactive one joins at 1 %.
  CaptureSampleRing ring(100000, 2, 48000);
  std::vector<float> out;
  auto block = [&](float a0, float a1) {
    std::vector<float> d;
    for (int i = 0; i < 480; ++i) {
      d.push_back(a0);
      d.push_back(a1);
    }
    writeInterleaved(ring, d, 2);
    ring.read(out);
    return out.back();
  };
  // Both equal: both active at 0.5.
  EXPECT_NEAR(block(0.5f, 0.5f), 0.5f, 1e-6);
  float last = 0;
  // Channel 1 at 4 % amplitude (0.64 % of the loudest power): active channels
  // stay in down to 0.25 %, so it keeps half the weight.
  for (int i = 0; i < 60; ++i) last = block(0.5f, 0.04f);
  EXPECT_NEAR(last, 0.27f, 1e-5);
  // At 1.5 % amplitude (0.09 %) it leaves: channel 0 alone at weight 1.
  for (int i = 0; i < 60; ++i) last = block(0.5f, 0.015f);
  EXPECT_NEAR(last, 0.5f, 1e-5);
  // Back at 0.64 %: an inactive channel needs 1 %, so it stays out.
  for (int i = 0; i < 60; ++i) last = block(0.5f, 0.04f);
  EXPECT_NEAR(last, 0.5f, 1e-5);
  // At 20 % amplitude (16 %) it rejoins: the average.
  for (int i = 0; i < 60; ++i) last = block(0.5f, 0.2f);
  EXPECT_NEAR(last, 0.35f, 1e-5);
}

TEST(CaptureSampleRing, HostTimeOfLastFrame) {
  CaptureSampleRing ring(4800, 1, 48000);
  CaptureTimeStamp ts{1'000'000, true};
  writeInterleaved(ring, {0.1f}, 1, &ts);
  EXPECT_EQ(ring.lastSampleHostTime(), 1'000'000u);  // one frame: unchanged
  writeInterleaved(ring, std::vector<float>(481, 0.1f), 1, &ts);
  EXPECT_EQ(ring.lastSampleHostTime(), 1'000'000u + 10'000'000u);  // 480 frames of 20833.3 ns
  CaptureSampleRing full(1, 1, 48000);
  writeInterleaved(full, {0.1f}, 1);
  writeInterleaved(full, {0.1f}, 1, &ts);  // dropped whole, host time still updated
  EXPECT_EQ(full.lastSampleHostTime(), 1'000'000u);
}

TEST(CaptureSampleRing, WritesAfterStopAcceptingAreIgnored) {
  CaptureSampleRing ring(100, 1, 48000);
  EXPECT_TRUE(ring.stopAccepting(50'000'000));
  writeInterleaved(ring, {1, 2, 3}, 1);
  EXPECT_EQ(ring.written(), 0);
  EXPECT_EQ(ring.dropped(), 0);
}

TEST(CaptureSampleRing, WriteAllocatesNothing) {
  CaptureSampleRing ring(96000, 2, 48000);
  const auto data = interleave(tone(480, 0.5f), tone(480, 0.01f));
  const float* ptr = data.data();
  const long before = gAllocations;
  for (int i = 0; i < 100; ++i) ring.write(CaptureBufferList{&ptr, 1}, 480, 2, true, nullptr);
  EXPECT_EQ(gAllocations, before);
  std::vector<float> scratch;
  ring.read(scratch);
  // A steady drain reuses the scratch array.
  ring.write(CaptureBufferList{&ptr, 1}, 480, 2, true, nullptr);
  const long beforeRead = gAllocations;
  ring.read(scratch);
  EXPECT_EQ(gAllocations, beforeRead);
}

TEST(CaptureSampleRing, ConcurrentProducerAndConsumerLoseNothing) {
  CaptureSampleRing ring(4096, 1, 48000);
  constexpr int kBlocks = 4000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    std::vector<float> block(64);
    for (int b = 0; b < kBlocks; ++b) {
      for (int i = 0; i < 64; ++i) block[static_cast<size_t>(i)] = static_cast<float>(b * 64 + i);
      const float* ptr = block.data();
      ring.write(CaptureBufferList{&ptr, 1}, 64, 1, false, nullptr);
      if (b % 8 == 0) std::this_thread::yield();
    }
    done = true;
  });
  std::vector<float> scratch, all;
  while (!done.load() || ring.written() > static_cast<int64_t>(all.size())) {
    ring.read(scratch);
    all.insert(all.end(), scratch.begin(), scratch.end());
  }
  producer.join();
  ring.read(scratch);
  all.insert(all.end(), scratch.begin(), scratch.end());
  EXPECT_EQ(static_cast<int64_t>(all.size()) + ring.dropped(), int64_t{kBlocks} * 64);
  // What arrived is in order (drops only skip whole tails of blocks).
  for (size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1], all[i]) << i;
}

TEST(CaptureSampleRing, StopAcceptingWaitsForAWriterInProgress) {
  CaptureSampleRing ring(1 << 20, 1, 48000);
  // A writer that is mid-write when stopAccepting begins: stopAccepting
  // returns true once the write has finished.
  std::vector<float> big(1 << 20, 0.1f);
  std::thread writer([&] {
    const float* p = big.data();
    ring.write(CaptureBufferList{&p, 1}, static_cast<int64_t>(big.size()), 1, false, nullptr);
  });
  EXPECT_TRUE(ring.stopAccepting(2'000'000'000));
  const int64_t writtenAtStop = ring.written();
  writer.join();
  // The write either finished before stopAccepting returned or was refused whole.
  EXPECT_TRUE(writtenAtStop == 0 || writtenAtStop == int64_t{1} << 20) << writtenAtStop;
  EXPECT_EQ(ring.written(), writtenAtStop);
}

TEST(RmsDecibels, Levels) {
  EXPECT_EQ(rmsDecibels(nullptr, 0), -INFINITY);
  std::vector<float> zeros(100, 0.0f), half(100, 0.5f), square(100);
  for (size_t i = 0; i < 100; ++i) square[i] = i % 2 ? 1.0f : -1.0f;
  EXPECT_EQ(rmsDecibels(zeros.data(), 100), -INFINITY);
  EXPECT_EQ(rmsDecibels(nullptr, 10), -INFINITY);
  EXPECT_NEAR(rmsDecibels(half.data(), 100), -6.0206f, 1e-3);
  EXPECT_NEAR(rmsDecibels(square.data(), 100), 0.0f, 1e-6);
}

}  // namespace
}  // namespace zorel
