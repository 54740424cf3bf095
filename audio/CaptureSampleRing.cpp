#include "audio/CaptureSampleRing.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/AudioExecutor.h"

namespace zorel {

CaptureSampleRing::CaptureSampleRing(int64_t capacity, int64_t maxChannels, double sampleRate)
    : capacity_(std::max<int64_t>(1, capacity)),
      storage_(new float[static_cast<size_t>(std::max<int64_t>(1, capacity))]()),
      maxChannels_(std::max<int64_t>(1, maxChannels)) {
  const auto slots = static_cast<size_t>(maxChannels_);
  channelPower_.reset(new float[slots]());
  channelActive_.reset(new bool[slots]());
  channelWeight_.reset(new float[slots]());
  channelTargetWeight_.reset(new float[slots]());
  channelData_.reset(new const float*[slots]());
  // The host clock counts nanoseconds (timebase 1/1).
  const double nanosPerTick = 1.0;
  secondsPerHostTick_ = nanosPerTick / 1'000'000'000.0;
  hostTicksPerFrame_ = sampleRate > 0 ? (1'000'000'000.0 / sampleRate) / nanosPerTick : 0.0;
}

void CaptureSampleRing::write(const CaptureBufferList& bufferList, int64_t frameCount, int64_t channelCount,
                              bool isInterleaved, const CaptureTimeStamp* timeStamp) {
  producerActive_.store(true, std::memory_order_seq_cst);
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag.store(false, std::memory_order_release); }
  } done{producerActive_};
  if (!accepting_.load(std::memory_order_seq_cst)) return;
  if (frameCount < 1 || channelCount < 1 || bufferList.bufferCount == 0 || bufferList.buffers == nullptr) return;

  uint64_t lastHost;
  if (timeStamp && timeStamp->hostTimeValid && hostTicksPerFrame_ > 0) {
    lastHost = timeStamp->hostTime +
               static_cast<uint64_t>(std::floor(hostTicksPerFrame_ * static_cast<double>(frameCount - 1)));
  } else {
    lastHost = hostUptimeNs();
  }
  lastSampleHostTime_.store(lastHost, std::memory_order_release);

  const int64_t w = written_.load(std::memory_order_relaxed);
  const int64_t r = read_.load(std::memory_order_acquire);
  const int64_t freeFrames = capacity_ - (w - r);
  if (freeFrames < 1) {
    dropped_.fetch_add(frameCount, std::memory_order_relaxed);
    return;
  }
  const int64_t n = std::min(freeFrames, frameCount);
  if (freeFrames < frameCount) dropped_.fetch_add(frameCount - n, std::memory_order_relaxed);

  int64_t m;
  int64_t stride;
  if (isInterleaved) {
    const float* data = bufferList.buffers[0];
    if (!data) return;
    m = std::min(maxChannels_, channelCount);
    for (int64_t c = 0; c < m; ++c) channelData_[c] = data + c;
    stride = channelCount;
  } else {
    m = std::min({maxChannels_, static_cast<int64_t>(bufferList.bufferCount), channelCount});
    for (int64_t c = 0; c < m; ++c) channelData_[c] = bufferList.buffers[c];
    stride = 1;
  }

  float* storage = storage_.get();
  // Frames go to slots [start, capacity) and then [0, ...): one division per buffer.
  const int64_t start = w % capacity_;
  auto slot = [start, cap = capacity_](int64_t j) {
    const int64_t s = start + j;
    return s >= cap ? s - cap : s;
  };
  if (m == 1) {
    const float* x = channelData_[0];
    if (!x) return;
    for (int64_t k = 0; k < n; ++k) storage[slot(k)] = x[k * stride];
    written_.store(w + n, std::memory_order_release);
    return;
  }

  // Power per channel over the frames being written, smoothed.
  for (int64_t c = 0; c < m; ++c) {
    const float* x = channelData_[c];
    const float previous = channelPower_[c];
    float p;
    if (x) {
      float sum = 0;
      for (int64_t k = 0; k < n; ++k) sum += x[k * stride] * x[k * stride];
      p = sum / static_cast<float>(n);
      if (hasChannelPower_) p = previous + (p - previous) * powerSmoothing_;
    } else {
      p = hasChannelPower_ ? previous + (0.0f - previous) * powerSmoothing_ : 0.0f;
    }
    channelPower_[c] = p;
  }
  int64_t loudest = 0;
  float P = 0.0f;
  for (int64_t c = 0; c < m; ++c) {
    if (channelPower_[c] > P) {
      P = channelPower_[c];
      loudest = c;
    }
  }
  int64_t k = 0;
  for (int64_t c = 0; c < m; ++c) {
    if (!channelData_[c]) {
      channelActive_[c] = false;
    } else if (P > 0.0f) {
      const float f = channelActive_[c] ? 0.0025f : 0.01f;
      channelActive_[c] = (c == loudest) || channelPower_[c] >= P * f;
    }
    if (channelActive_[c]) ++k;
  }
  float weight;
  if (k > 0) {
    weight = 1.0f / static_cast<float>(k);
  } else {
    if (!channelData_[loudest]) return;
    channelActive_[loudest] = true;
    weight = 1.0f;
  }
  for (int64_t c = 0; c < m; ++c) {
    channelTargetWeight_[c] = channelActive_[c] ? weight : 0.0f;
    if (!hasChannelPower_) channelWeight_[c] = channelTargetWeight_[c];
  }
  hasChannelPower_ = true;

  // The n slots are at most two contiguous runs: [start, start + run1) and [0, n - run1).
  const int64_t run1 = std::min(n, capacity_ - start);
  float* const runs[2] = {storage + start, storage};
  const int64_t runBegin[2] = {0, run1};
  const int64_t runEnd[2] = {run1, n};
  bool any = false;
  const float invN = 1.0f / static_cast<float>(n);
  for (int64_t c = 0; c < m; ++c) {
    const float W = channelWeight_[c];
    const float T = channelTargetWeight_[c];
    const float* x = channelData_[c];
    if ((W > 0.0f || T > 0.0f) && x) {
      const float dW = (T - W) * invN;
      for (int r = 0; r < 2; ++r) {
        float* dst = runs[r] - runBegin[r];
        if (!any) {
          for (int64_t j = runBegin[r]; j < runEnd[r]; ++j)
            dst[j] = (W + dW * static_cast<float>(j + 1)) * x[j * stride];
        } else {
          for (int64_t j = runBegin[r]; j < runEnd[r]; ++j)
            dst[j] += (W + dW * static_cast<float>(j + 1)) * x[j * stride];
        }
      }
      any = true;
    }
    channelWeight_[c] = T;
  }
  if (!any)
    for (int64_t j = 0; j < n; ++j) storage[slot(j)] = 0.0f;
  written_.store(w + n, std::memory_order_release);
}

int64_t CaptureSampleRing::read(std::vector<float>& scratch) {
  scratch.clear();
  const int64_t r = read_.load(std::memory_order_relaxed);
  const int64_t w = written_.load(std::memory_order_acquire);
  const int64_t count = w - r;
  if (count <= 0) return 0;
  scratch.reserve(static_cast<size_t>(count));
  const float* storage = storage_.get();
  // Two contiguous runs at most.
  const int64_t start = r % capacity_;
  const int64_t first = std::min(count, capacity_ - start);
  scratch.insert(scratch.end(), storage + start, storage + start + first);
  scratch.insert(scratch.end(), storage, storage + (count - first));
  read_.store(w, std::memory_order_release);
  return count;
}

bool CaptureSampleRing::stopAccepting(uint64_t timeoutNanoseconds) {
  accepting_.store(false, std::memory_order_seq_cst);
  const uint64_t start = hostUptimeNs();
  uint64_t passes = 0;
  while (producerActive_.load(std::memory_order_seq_cst)) {
    if (hostUptimeNs() - start >= timeoutNanoseconds) return false;
    if (++passes > 200) sched_yield();
  }
  return true;
}

float rmsDecibels(const float* samples, int64_t count) {
  if (count <= 0) return -std::numeric_limits<float>::infinity();
  double sum = 0;
  if (samples)
    for (int64_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  const double rms = std::sqrt(sum / static_cast<double>(count));
  if (std::isfinite(rms) && rms > 0) return static_cast<float>(20.0 * std::log10(rms));
  return -std::numeric_limits<float>::infinity();
}

}  // namespace zorel
