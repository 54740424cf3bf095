// Random ops: shapes, types and ranges, the sample moments of many draws
// against the distribution's (bounds of several standard errors, so a sound
// generator fails them with negligible probability), seeded repeatability and
// categorical draws over logits and probabilities.
#include "RuntimeTestSupport.h"

#include <algorithm>
#include <map>
#include <memory>

using namespace rt_test;

namespace {

// One loaded model predicting several times.
class Loaded {
public:
    Loaded(const std::vector<Input>& inputs, const std::string& body, const std::string& opset = "ios17")
        : inputs_(inputs), model_(runtime::loadCpuModel(writeModel(dir_.path(), program(inputs, body, {"y"}, opset)), {})) {}

    MultiArray predict() const {
        std::map<std::string, FeatureValue> features;
        for (const auto& in : inputs_)
            features.emplace(in.name, FeatureValue::fromMultiArray(arrayOf(in.shape, in.data, in.dtype == "int32" ? MultiArrayDataType::Int32 : MultiArrayDataType::Float32)));
        return model_->prediction(DictionaryFeatureProvider(features))->featureValue("y")->multiArrayValue();
    }

private:
    TempDir dir_;
    std::vector<Input> inputs_;
    std::shared_ptr<Model> model_;
};

std::string statement(const std::string& type, const std::string& call) { return "        " + type + " y = " + call + "[name = string(\"y\")];"; }

struct Moments {
    double mean = 0, variance = 0;
};

Moments momentsOf(const std::vector<float>& v) {
    Moments m;
    for (float x : v) m.mean += x;
    m.mean /= static_cast<double>(v.size());
    for (float x : v) m.variance += (x - m.mean) * (x - m.mean);
    m.variance /= static_cast<double>(v.size());
    return m;
}

TEST(RandomKernels, DrawsHaveTheShapeTypeRangeAndMomentsOfTheirDistribution) {
    struct Case {
        std::string call; // without the closing parenthesis' shape argument
        std::string dtype;
        double mean, variance, low, high; // the values lie in [low, high]
        bool twoValued;                   // only low and high occur
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"random_normal(mean = fp32(2), seed = int32(7), stddev = fp32(3)", "fp32", 2, 9, -inf, inf, false},
        {"random_normal(mean = fp16(-1), seed = int32(-1), stddev = fp16(0.5)", "fp16", -1, 0.25, -inf, inf, false},
        {"random_uniform(high = fp32(5), low = fp32(-2), seed = int32(11)", "fp32", 1.5, 49.0 / 12.0, -2, 5, false},
        {"random_uniform(high = fp16(1), low = fp16(0), seed = int32(-1)", "fp16", 0.5, 1.0 / 12.0, 0, 1, false},
        {"random_bernoulli(prob = fp32(0.3), seed = int32(3)", "fp32", 0.3, 0.21, 0, 1, true},
        {"random_bernoulli(prob = fp16(0.5), seed = int32(-1)", "fp16", 0.5, 0.25, 0, 1, true},
    };
    const std::vector<int64_t> shape = {4, 50, 100};
    const double n = static_cast<double>(countOf(shape));
    for (const auto& c : cases) {
        // The shape arrives at run time, as a model computes it.
        Loaded model({{"s", {3}, {4, 50, 100}, "int32"}}, statement(ttype(c.dtype, {-1, -1, -1}), c.call + ", shape = s)"));
        const MultiArray y = model.predict();
        EXPECT_EQ(y.shape(), shape) << c.call;
        EXPECT_EQ(y.dataType(), c.dtype == "fp16" ? MultiArrayDataType::Float16 : MultiArrayDataType::Float32) << c.call;
        const auto v = valuesOf(y);
        for (float x : v) {
            ASSERT_TRUE(x >= c.low && (x < c.high || (c.twoValued && x == c.high))) << c.call << " gave " << x;
            if (c.twoValued) {
                ASSERT_TRUE(x == c.low || x == c.high) << c.call << " gave " << x;
            }
        }
        const Moments m = momentsOf(v);
        EXPECT_NEAR(m.mean, c.mean, 6 * std::sqrt(c.variance / n) + 1e-3) << c.call;
        EXPECT_NEAR(m.variance, c.variance, 0.06 * c.variance) << c.call;
    }
}

TEST(RandomKernels, ShapesMayBeEmptyAndAZeroDeviationGivesTheMean) {
    const auto empty = run({}, statement("tensor<fp32, [3, 0]>", "random_uniform(high = fp32(1), low = fp32(0), seed = int32(1), shape = " + ints({3, 0}) + ")"), {"y"});
    EXPECT_EQ(empty[0].shape(), (std::vector<int64_t>{3, 0}));
    const auto fixed = run({}, statement("tensor<fp32, [5]>", "random_normal(mean = fp32(4.5), seed = int32(-1), shape = " + ints({5}) + ", stddev = fp32(0))"), {"y"});
    EXPECT_EQ(valuesOf(fixed[0]), std::vector<float>(5, 4.5f));
}

TEST(RandomKernels, ASeedRepeatsItsValuesAndNoSeedDrawsAfreshEachPrediction) {
    const std::string calls[] = {
        "random_normal(mean = fp32(0), seed = SEED, shape = " + ints({64}) + ", stddev = fp32(1))",
        "random_uniform(high = fp32(1), low = fp32(0), seed = SEED, shape = " + ints({64}) + ")",
        "random_bernoulli(prob = fp32(0.5), seed = SEED, shape = " + ints({64}) + ")",
        "random_categorical(mode = string(\"probs\"), seed = SEED, size = int32(64), x = " + floats({0.25f, 0.25f, 0.25f, 0.25f}, {4}) + ")",
    };
    auto withSeed = [](std::string call, int seed) { return call.replace(call.find("SEED"), 4, "int32(" + std::to_string(seed) + ")"); };
    for (const auto& call : calls) {
        const Loaded seeded({}, statement("tensor<fp32, [64]>", withSeed(call, 42)));
        const auto first = valuesOf(seeded.predict());
        EXPECT_EQ(valuesOf(seeded.predict()), first) << call;
        // Another load of the same program: the seed alone decides the values.
        EXPECT_EQ(valuesOf(Loaded({}, statement("tensor<fp32, [64]>", withSeed(call, 42))).predict()), first) << call;
        EXPECT_NE(valuesOf(Loaded({}, statement("tensor<fp32, [64]>", withSeed(call, 43))).predict()), first) << call;
        const Loaded unseeded({}, statement("tensor<fp32, [64]>", withSeed(call, -1)));
        EXPECT_NE(valuesOf(unseeded.predict()), valuesOf(unseeded.predict())) << call;
    }
}

TEST(RandomKernels, CategoricalDrawsFollowLogitsOrProbabilitiesPerRow) {
    // Two distributions per case; the second row of each is one-hot-like and
    // must always give its index.
    struct Case {
        std::string mode;
        std::vector<float> x;  // [2, 4]
        std::vector<double> want; // the first row's event probabilities
    };
    const Case cases[] = {
        {"probs", {0.1f, 0.2f, 0.3f, 0.4f, 0, 0, 1, 0}, {0.1, 0.2, 0.3, 0.4}},
        {"probs", {0.5f, 0, 0.5f, 0, 0, 1, 0, 0}, {0.5, 0, 0.5, 0}},          // impossible events are never drawn
        {"probs", {1.5f, 4.5f, 0, 1.5f, 0, 0, 0, 0.9f}, {0.2, 0.6, 0, 0.2}}, // rows are scaled to sum to one
        {"logits", {std::log(0.6f), std::log(0.3f), std::log(0.1f), -1e4f, -1e4f, -1e4f, -1e4f, 30}, {0.6, 0.3, 0.1, 0}},
        {"logits", {100, 101, 100, 99, 5, -40, -40, -40}, {}}, // large logits stay finite; filled below
    };
    const int64_t size = 20000;
    for (const auto& c : cases) {
        std::vector<double> want = c.want;
        if (want.empty()) {
            double total = 0;
            for (int k = 0; k < 4; ++k) total += std::exp(c.x[static_cast<std::size_t>(k)] - 101.0);
            for (int k = 0; k < 4; ++k) want.push_back(std::exp(c.x[static_cast<std::size_t>(k)] - 101.0) / total);
        }
        const int64_t sure = std::max_element(c.x.begin() + 4, c.x.end()) - (c.x.begin() + 4);
        const auto out = run({{"x", {2, 4}, c.x}}, statement(ttype("fp32", {2, size}), "random_categorical(mode = string(\"" + c.mode + "\"), seed = int32(-1), size = int32(" +
                                                                                                  std::to_string(size) + "), x = x)"),
                             {"y"});
        ASSERT_EQ(out[0].shape(), (std::vector<int64_t>{2, size}));
        const auto v = valuesOf(out[0]);
        std::vector<double> freq(4, 0.0);
        for (int64_t s = 0; s < size; ++s) {
            const float first = v[static_cast<std::size_t>(s)], second = v[static_cast<std::size_t>(size + s)];
            ASSERT_TRUE(first == 0 || first == 1 || first == 2 || first == 3) << first;
            freq[static_cast<std::size_t>(first)] += 1.0 / static_cast<double>(size);
            ASSERT_EQ(second, static_cast<float>(sure)) << c.mode;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            if (want[k] == 0) EXPECT_EQ(freq[k], 0.0) << c.mode << " event " << k;
            else EXPECT_NEAR(freq[k], want[k], 6 * std::sqrt(want[k] * (1 - want[k]) / static_cast<double>(size)) + 1e-3) << c.mode << " event " << k;
        }
    }
}

TEST(RandomKernels, BadArgumentsGetAClearError) {
    const std::string bad[] = {
        statement("tensor<fp32, [?, ?]>", "random_normal(mean = fp32(0), seed = int32(-1), shape = " + ints({2, -3}) + ", stddev = fp32(1))"),
        statement("tensor<fp32, [?]>", "random_normal(mean = fp32(0), seed = int32(-1), shape = " + ints({2}) + ", stddev = fp32(-0.5))"),
        statement("tensor<fp32, [?]>", "random_uniform(high = fp32(1), low = fp32(0), seed = int32(-1), shape = " + ints({-1}) + ")"),
        statement("tensor<fp32, [?]>", "random_bernoulli(prob = fp32(1.5), seed = int32(-1), shape = " + ints({2}) + ")"),
        statement("tensor<fp32, [?]>", "random_bernoulli(prob = fp32(-0.1), seed = int32(-1), shape = " + ints({2}) + ")"),
        statement("tensor<fp32, [?]>", "random_categorical(mode = string(\"logits\"), seed = int32(-1), size = int32(0), x = " + floats({1, 2}, {2}) + ")"),
        statement("tensor<fp32, [?]>", "random_categorical(mode = string(\"odds\"), seed = int32(-1), size = int32(1), x = " + floats({1, 2}, {2}) + ")"),
        statement("tensor<fp32, [?]>", "random_categorical(mode = string(\"probs\"), seed = int32(-1), size = int32(1), x = " + floats({-0.5f, 0.5f}, {2}) + ")"),
        statement("tensor<fp32, [?]>", "random_categorical(mode = string(\"probs\"), seed = int32(-1), size = int32(1), x = " + floats({0, 0}, {2}) + ")"),
        statement("tensor<fp32, [?]>", "random_categorical(mode = string(\"logits\"), seed = int32(-1), size = int32(1), x = " + floats({NAN, 0}, {2}) + ")"),
    };
    for (const auto& body : bad) EXPECT_THROW(run({}, body, {"y"}), ModelError) << body;
}

} // namespace
