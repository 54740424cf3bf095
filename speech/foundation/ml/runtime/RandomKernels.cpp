// Random ops of synthesis networks: normal, uniform and Bernoulli tensors of a
// given shape, and draws from categorical distributions. Seed −1 asks for a
// fresh stream on every run; any other seed gives the same values on every
// prediction, so a seeded model is repeatable. The values are our own
// generator's (xoshiro256**, seeded through splitmix64): no other runtime's
// stream is reproduced bit for bit.
//
// Thread-safety: the generator lives on the kernel's stack; only the source
// of fresh seeds is shared, through an atomic.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include "speech/foundation/ml/Float16.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>

namespace brannowick::ml::runtime {

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A different starting point for every unseeded run in this process, and for
// every process.
uint64_t freshSeed() {
    static std::atomic<uint64_t> next = [] {
        std::random_device device;
        const uint64_t entropy = (static_cast<uint64_t>(device()) << 32) ^ device();
        return entropy ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }();
    uint64_t x = next.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed);
    return splitmix64(x);
}

class Generator {
public:
    explicit Generator(uint64_t seed) {
        for (auto& word : s_) word = splitmix64(seed);
    }
    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // Uniform in [0, 1), 53 bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

Generator generatorFor(const Exec& e) {
    const int64_t seed = e.integer("seed", -1);
    // Seed −1 is the only "unseeded" value; other negative seeds are seeds.
    return Generator(seed == -1 ? freshSeed() : static_cast<uint64_t>(seed));
}

// The output's shape from the run-time `shape` vector. The scratch vector is
// per thread so that repeated runs do not allocate.
Tensor& shapedOutput(Exec& e) {
    const Tensor& s = e.in("shape");
    if (s.rank() > 1 || s.storage() != Storage::integer) e.fail("shape must be an integer vector");
    thread_local std::vector<int64_t> shape;
    shape.resize(static_cast<std::size_t>(s.count()));
    for (std::size_t k = 0; k < shape.size(); ++k) {
        shape[k] = s.i[k];
        if (shape[k] < 0) e.fail("shape " + shapeText(shape) + " has a negative dimension");
    }
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    return y;
}

// A value as the program would spell it: 0.5, not 0.500000.
std::string number(double v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

double realParam(Exec& e, const char* name, double fallback) {
    if (const Tensor* t = e.opt(name); t && t->storage() != Storage::real) e.fail(std::string(name) + " must be floating point");
    return e.real(name, fallback);
}

void randomNormal(Exec& e) {
    const double mean = realParam(e, "mean", 0.0), stddev = realParam(e, "stddev", 1.0);
    if (!(stddev >= 0)) e.fail("stddev must be 0 or more, not " + number(stddev));
    Generator g = generatorFor(e);
    Tensor& y = shapedOutput(e);
    // Box–Muller: two normal values from two uniforms; 1 − u keeps the
    // logarithm's argument in (0, 1].
    const std::size_t n = y.f.size();
    for (std::size_t k = 0; k < n; k += 2) {
        const double radius = std::sqrt(-2.0 * std::log(1.0 - g.uniform()));
        const double angle = 2.0 * std::numbers::pi * g.uniform();
        y.f[k] = static_cast<float>(mean + stddev * radius * std::cos(angle));
        if (k + 1 < n) y.f[k + 1] = static_cast<float>(mean + stddev * radius * std::sin(angle));
    }
}

void randomUniform(Exec& e) {
    const double low = realParam(e, "low", 0.0), high = realParam(e, "high", 1.0);
    if (!std::isfinite(low) || !std::isfinite(high)) e.fail("low and high must be finite");
    Generator g = generatorFor(e);
    Tensor& y = shapedOutput(e);
    // Rounding to the declared type may reach the open end; such values step
    // back to the largest value of that type below it. A half-precision
    // result is rounded here, so later ops see what the caller sees.
    const bool half = !e.node().outputTypes.empty() && e.node().outputTypes[0].dtype == DType::fp16;
    const auto top = static_cast<float>(high), bottom = static_cast<float>(low);
    float below = std::nextafter(top, bottom);
    if (half) {
        uint16_t h = floatToHalf(top);
        while (halfToFloat(h) >= top) h = (h & 0x8000u) ? static_cast<uint16_t>(h + 1) : h == 0 ? uint16_t{0x8001} : static_cast<uint16_t>(h - 1);
        below = halfToFloat(h);
    }
    below = std::max(bottom, below);
    for (float& v : y.f) {
        v = static_cast<float>(low + (high - low) * g.uniform());
        if (half) v = halfToFloat(floatToHalf(v));
        if (low < high && v >= top) v = below;
    }
}

void randomBernoulli(Exec& e) {
    const double prob = realParam(e, "prob", 0.5);
    if (!(prob >= 0 && prob <= 1)) e.fail("prob must lie in [0, 1], not " + number(prob));
    Generator g = generatorFor(e);
    Tensor& y = shapedOutput(e);
    for (float& v : y.f) v = g.uniform() < prob ? 1.0f : 0.0f;
}

// `size` draws per distribution over the last axis of `x`, which holds
// logits (mode "logits") or probabilities (mode "probs"; the row is scaled to
// sum to one, as taking their logarithms as logits would). The drawn event
// indices are written as values of x's type.
void randomCategorical(Exec& e) {
    const Tensor& x = e.realIn("x");
    const std::string mode = e.text("mode", "logits");
    if (mode != "logits" && mode != "probs") e.fail("mode must be \"logits\" or \"probs\", not \"" + mode + "\"");
    const bool logits = mode == "logits";
    const int64_t size = e.integer("size", 1);
    if (size < 1) e.fail("size must be 1 or more, not " + std::to_string(size));
    if (x.rank() < 1) e.fail("x needs rank 1 or more");
    const int64_t events = x.shape.back(), rows = events == 0 ? 0 : x.count() / events;
    thread_local std::vector<int64_t> shape;
    shape.assign(x.shape.begin(), x.shape.end());
    shape.back() = size;
    Generator g = generatorFor(e);
    Tensor& y = e.out(0);
    y.reset(DType::fp32, shape);
    if (y.count() > 0 && events == 0) e.fail("a distribution over no events");
    thread_local std::vector<double> cumulative;
    cumulative.resize(static_cast<std::size_t>(events));
    for (int64_t r = 0; r < rows; ++r) {
        const float* row = x.f.data() + r * events;
        double offset = 0;
        if (logits) {
            offset = -std::numeric_limits<double>::infinity();
            for (int64_t k = 0; k < events; ++k) {
                if (std::isnan(row[k]) || row[k] == std::numeric_limits<float>::infinity()) e.fail("logits must be finite or -infinity");
                offset = std::max(offset, static_cast<double>(row[k]));
            }
        }
        double total = 0;
        int64_t last = -1; // the last event that can be drawn
        for (int64_t k = 0; k < events; ++k) {
            const double v = row[k];
            if (!logits && !(v >= 0 && std::isfinite(v))) e.fail("probabilities must be finite and 0 or more, not " + number(v));
            const double w = logits ? (offset == -std::numeric_limits<double>::infinity() ? 0.0 : std::exp(v - offset)) : v;
            if (w > 0) last = k;
            total += w;
            cumulative[static_cast<std::size_t>(k)] = total;
        }
        if (last < 0) e.fail("no event of a distribution has a chance of being drawn");
        for (int64_t s = 0; s < size; ++s) {
            const double target = g.uniform() * total;
            auto at = std::upper_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin();
            y.f[static_cast<std::size_t>(r * size + s)] = static_cast<float>(std::min<int64_t>(at, last));
        }
    }
}

} // namespace

void registerRandomKernels(KernelTable& t) {
    t["random_normal"] = randomNormal;
    t["random_uniform"] = randomUniform;
    t["random_bernoulli"] = randomBernoulli;
    t["random_categorical"] = randomCategorical;
}

} // namespace brannowick::ml::runtime
