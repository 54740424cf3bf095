// Loading model folders and predicting: descriptions, states, functions,
// input types, output backings, errors by kind, concurrency, the loader, and an
// opt-in run of a real model folder.
#include "RuntimeTestSupport.h"

#include "speech/foundation/ml/ModelLoader.h"
#include "speech/foundation/ml/runtime/internal/SharedWeights.h"

#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace rt_test;
using brannowick::ml::runtime::loadCpuModel;

namespace {

const char* kMulModel = R"(program(1.0)
[buildInfo = dict<tensor<string, []>, tensor<string, []>>({{"coremlc-component-MIL", "3402.3.2"}, {"coremlc-version", "3402.4.1"}, {"coremltools-version", "8.1"}})]
{
    func main<ios16>(tensor<fp16, [1, 10]> x, tensor<fp16, [1, 10]> y) {
            tensor<fp16, [1, 10]> var_3 = mul(x = x, y = y)[name = tensor<string, []>("op_3_cast_fp16")];
        } -> (var_3);
}
)";

std::unique_ptr<FeatureProvider> predict(const Model& m, std::map<std::string, MultiArray> inputs, const PredictionOptions& o = {}) {
    std::map<std::string, FeatureValue> f;
    for (auto& [k, v] : inputs) f.emplace(k, FeatureValue::fromMultiArray(v));
    return m.prediction(DictionaryFeatureProvider(f), o);
}

ModelError::Kind loadErrorKind(const fs::path& folder, std::string* message = nullptr, const ModelConfiguration& config = {}) {
    try {
        loadCpuModel(folder, config);
    } catch (const ModelError& e) {
        if (message) *message = e.what();
        return e.kind();
    }
    ADD_FAILURE() << "loaded " << folder;
    return ModelError::Kind::invalidShape;
}

TEST(CpuModel, RunsTheSmallestCompiledProgramInHalfPrecision) {
    TempDir dir;
    auto model = ModelLoader::shared().load(writeModel(dir.path(), kMulModel), {});
    const auto& d = model->description();
    ASSERT_EQ(d.inputs.size(), 2u);
    EXPECT_EQ(d.inputs[0].name, "x");
    EXPECT_EQ(d.inputs[0].multiArrayConstraint->dataType, MultiArrayDataType::Float16);
    EXPECT_EQ(d.inputs[0].multiArrayConstraint->shape, (std::vector<int64_t>{1, 10}));
    ASSERT_EQ(d.outputs.size(), 1u);
    EXPECT_EQ(d.outputs[0].name, "var_3");
    std::vector<float> x, y, want;
    for (int k = 0; k < 10; ++k) {
        x.push_back(0.5f * static_cast<float>(k));
        y.push_back(static_cast<float>(k) - 3.0f);
        want.push_back(x.back() * y.back());
    }
    auto out = predict(*model, {{"x", arrayOf({1, 10}, x, MultiArrayDataType::Float16)}, {"y", arrayOf({1, 10}, y, MultiArrayDataType::Float16)}});
    const auto z = out->featureValue("var_3")->multiArrayValue();
    EXPECT_EQ(z.dataType(), MultiArrayDataType::Float16);
    EXPECT_EQ(valuesOf(z), want);
    // 32-bit and 64-bit float inputs are converted.
    out = predict(*model, {{"x", arrayOf({1, 10}, x, MultiArrayDataType::Float64)}, {"y", arrayOf({1, 10}, y, MultiArrayDataType::Float32)}});
    EXPECT_EQ(valuesOf(out->featureValue("var_3")->multiArrayValue()), want);
}

TEST(CpuModel, StatesArePerStreamAndReadableAndWritableByTheCaller) {
    const std::string mil = R"(program(1.3)
[buildInfo = dict<string, string>({{"coremltools-version", "8.1"}})]
{
    func main<ios18>(state<tensor<fp16, [1, 3]>> acc, tensor<fp16, [1, 3]> x) {
            tensor<fp16, [1, 3]> old = read_state(input = acc)[name = string("r")];
            tensor<fp16, [1, 3]> total = add(x = old, y = x)[name = string("a")];
            write_state(data = total, input = acc)[name = string("w")];
            tensor<fp16, [1, 3]> again = read_state(input = acc)[name = string("r2")];
            tensor<fp16, [1, 3]> y = mul(x = again, y = fp16(2))[name = string("m")];
        } -> (y);
}
)";
    TempDir dir;
    auto model = loadCpuModel(writeModel(dir.path(), mil), {});
    ASSERT_EQ(model->description().states.size(), 1u);
    EXPECT_EQ(model->description().states[0].name, "acc");
    EXPECT_EQ(model->description().inputs.size(), 1u);
    auto a = model->makeState();
    auto b = model->makeState();
    const auto x = arrayOf({1, 3}, {1, 2, 3}, MultiArrayDataType::Float16);
    DictionaryFeatureProvider in({{"x", FeatureValue::fromMultiArray(x)}});
    model->prediction(in, *a);
    auto out = model->prediction(in, *a);
    EXPECT_EQ(valuesOf(out->featureValue("y")->multiArrayValue()), (std::vector<float>{4, 8, 12}));
    out = model->prediction(in, *b);
    EXPECT_EQ(valuesOf(out->featureValue("y")->multiArrayValue()), (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(a->stateNames(), (std::vector<std::string>{"acc"}));
    EXPECT_EQ(valuesOf(a->stateValue("acc")), (std::vector<float>{2, 4, 6}));
    // The caller resets one stream's state.
    a->stateValue("acc").setValue(1, -10);
    out = model->prediction(in, *a);
    EXPECT_EQ(valuesOf(out->featureValue("y")->multiArrayValue()), (std::vector<float>{6, -16, 18}));
    EXPECT_THROW(a->stateValue("nothing"), ModelError);
    // A prediction without a state starts from a fresh one each time.
    out = model->prediction(in);
    EXPECT_EQ(valuesOf(out->featureValue("y")->multiArrayValue()), (std::vector<float>{2, 4, 6}));
}

TEST(CpuModel, FunctionsShareWeightsAndAreChosenByName) {
    WeightWriter w;
    const auto off = w.addFp32({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::string wv = blob("fp32", {4, 3}, off);
    const std::string mil = "program(1.3)\n{\n"
                            "    func main<ios18>(tensor<fp32, [2, 3]> x) {\n"
                            "        tensor<fp32, [4, 3]> w = const()[name = string(\"w\"), val = " + wv + "];\n"
                            "        tensor<fp32, [2, 4]> y = linear(weight = w, x = x)[name = string(\"l\")];\n"
                            "    } -> (y);\n"
                            "    func transposed<ios18>(tensor<fp32, [4]> v) {\n"
                            "        tensor<fp32, [4, 3]> w = const()[name = string(\"w\"), val = " + wv + "];\n"
                            "        tensor<fp32, [3]> z = matmul(transpose_x = bool(false), transpose_y = bool(false), x = v, y = w)[name = string(\"m\")];\n"
                            "    } -> (z);\n}\n";
    TempDir dir;
    const auto folder = writeModel(dir.path(), mil, &w);
    auto main = loadCpuModel(folder, {});
    EXPECT_EQ(main->description().functionNames, (std::vector<std::string>{"main", "transposed"}));
    auto out = predict(*main, {{"x", arrayOf({2, 3}, {1, 0, 0, 0, 1, 1})}});
    EXPECT_EQ(valuesOf(out->featureValue("y")->multiArrayValue()), (std::vector<float>{1, 4, 7, 10, 5, 11, 17, 23}));
    ModelConfiguration config;
    config.functionName = "transposed";
    config.computeUnits = ComputeUnits::cpuAndNeuralEngine;
    auto second = loadCpuModel(folder, config);
    EXPECT_EQ(second->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    out = predict(*second, {{"v", arrayOf({4}, {1, 0, 0, 1})}});
    EXPECT_EQ(valuesOf(out->featureValue("z")->multiArrayValue()), (std::vector<float>{11, 13, 15}));
    config.functionName = "missing";
    EXPECT_EQ(loadErrorKind(folder, nullptr, config), ModelError::Kind::unsupported);
}

TEST(CpuModel, FunctionsLoadedOneByOneDecodeSharedWeightsOnce) {
    WeightWriter w;
    const auto off = w.addFp16(std::vector<float>(64, 0.5f));
    const std::string wv = blob("fp16", {8, 8}, off);
    std::string mil = "program(1.3)\n{\n";
    for (const char* f : {"main", "other"})
        mil += std::string("    func ") + f + "<ios18>(tensor<fp32, [1, 8]> x) {\n        tensor<fp16, [8, 8]> w = const()[name = string(\"w\"), val = " + wv +
               "];\n        tensor<fp32, [1, 8]> y = linear(weight = w, x = x)[name = string(\"l\")];\n    } -> (y);\n";
    mil += "}\n";
    TempDir dir;
    const auto folder = writeModel(dir.path(), mil, &w);
    const std::size_t before = brannowick::ml::runtime::sharedWeightBlobCount();
    auto first = loadCpuModel(folder, {});
    EXPECT_EQ(brannowick::ml::runtime::sharedWeightBlobCount(), before + 1);
    ModelConfiguration config;
    config.functionName = "other";
    auto second = loadCpuModel(folder, config);
    EXPECT_EQ(brannowick::ml::runtime::sharedWeightBlobCount(), before + 1);
    const auto a = predict(*first, {{"x", arrayOf({1, 8}, std::vector<float>(8, 1.0f))}})->featureValue("y")->multiArrayValue();
    const auto b = predict(*second, {{"x", arrayOf({1, 8}, std::vector<float>(8, 1.0f))}})->featureValue("y")->multiArrayValue();
    EXPECT_EQ(valuesOf(a), std::vector<float>(8, 4.0f));
    EXPECT_EQ(valuesOf(a), valuesOf(b));
    first.reset();
    second.reset();
    EXPECT_EQ(brannowick::ml::runtime::sharedWeightBlobCount(), before);
}

TEST(CpuModel, FlexibleShapesFollowTheDescription) {
    const std::string mil = "program(1.0)\n{\n    func main<ios17>(tensor<fp32, [1, 2, ?]> x) {\n"
                            "        tensor<fp32, [1, 2, ?]> y = relu(x = x)[name = tensor<string, []>(\"r\")];\n    } -> (y);\n}\n";
    const std::string metadata = R"([{"inputSchema": [{"name": "x", "type": "MultiArray", "dataType": "Float32", "shape": "[1, 2, 4]",
        "hasShapeFlexibility": "1", "enumeratedShapes": "[[1, 2, 4], [1, 2, 8]]"}],
        "mlProgramOperationTypeHistogram": {"Ios17.relu": 1}, "userDefinedMetadata": {"com.example.rate": "16000"}}])";
    TempDir dir;
    auto model = loadCpuModel(writeModel(dir.path(), mil, nullptr, metadata), {});
    EXPECT_EQ(model->description().inputs[0].multiArrayConstraint->shape, (std::vector<int64_t>{1, 2, -1}));
    EXPECT_EQ(model->description().metadata.at("com.example.rate"), "16000");
    for (int64_t n : {4, 8}) {
        auto out = predict(*model, {{"x", arrayOf({1, 2, n}, std::vector<float>(static_cast<std::size_t>(2 * n), -1.0f))}});
        EXPECT_EQ(out->featureValue("y")->multiArrayValue().shape(), (std::vector<int64_t>{1, 2, n}));
    }
    try {
        predict(*model, {{"x", arrayOf({1, 2, 5}, std::vector<float>(10, 1.0f))}});
        ADD_FAILURE();
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::invalidShape);
    }
}

TEST(CpuModel, BadInputsAreRefusedByKind) {
    const std::string mil = "program(1.3)\n{\n    func main<ios18>(tensor<int32, [2]> ids, tensor<fp32, [2, 3]> x) {\n"
                            "        tensor<fp32, [2, 3]> g = gather(axis = int32(0), indices = ids, x = x)[name = string(\"g\")];\n    } -> (g);\n}\n";
    TempDir dir;
    auto model = loadCpuModel(writeModel(dir.path(), mil), {});
    const auto x = arrayOf({2, 3}, {1, 2, 3, 4, 5, 6});
    const auto ids = arrayOf({2}, {1, 0}, MultiArrayDataType::Int32);
    EXPECT_EQ(valuesOf(predict(*model, {{"ids", ids}, {"x", x}})->featureValue("g")->multiArrayValue()), (std::vector<float>{4, 5, 6, 1, 2, 3}));
    struct Case {
        std::map<std::string, MultiArray> inputs;
        ModelError::Kind kind;
    };
    const Case cases[] = {
        {{{"x", x}}, ModelError::Kind::featureMissing},
        {{{"ids", ids}, {"x", arrayOf({3, 2}, std::vector<float>(6, 0))}}, ModelError::Kind::invalidShape},
        {{{"ids", ids}, {"x", arrayOf({2, 3, 1}, std::vector<float>(6, 0))}}, ModelError::Kind::invalidShape},
        {{{"ids", arrayOf({2}, {1, 0})}, {"x", x}}, ModelError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        try {
            predict(*model, c.inputs);
            ADD_FAILURE();
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
}

TEST(CpuModel, TensorsLargerThanOneBufferMayBeAreRefusedWithAModelError) {
    // 2^32 elements: 16 GiB of floats, over the per-buffer limit on any machine
    // (a quarter of physical memory, at most 8 GiB).
    const std::string mil = "program(1.3)\n{\n    func main<ios18>(tensor<int32, [2]> shape) {\n"
                            "        tensor<fp32, [?, ?]> y = fill(shape = shape, value = fp32(0x0p+0))[name = string(\"f\")];\n    } -> (y);\n}\n";
    TempDir dir;
    auto model = loadCpuModel(writeModel(dir.path(), mil), {});
    try {
        predict(*model, {{"shape", arrayOf({2}, {65536, 65536}, MultiArrayDataType::Int32)}});
        ADD_FAILURE();
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::allocationFailed) << e.what();
    }
    EXPECT_THROW(MultiArray({65536, 65536}, MultiArrayDataType::Float32), ModelError);
}

TEST(CpuModel, OutputBackingsAreWrittenAndOutputsNeverAliasInputs) {
    const std::string mil = "program(1.3)\n{\n    func main<ios18>(tensor<fp32, [3]> x) {\n"
                            "        tensor<fp32, [3]> y = sigmoid(x = x)[name = string(\"s\")];\n    } -> (y, x);\n}\n";
    TempDir dir;
    auto model = loadCpuModel(writeModel(dir.path(), mil), {});
    const auto x = arrayOf({3}, {0, 0, 0});
    PredictionOptions options;
    MultiArray backing({3}, MultiArrayDataType::Float32);
    options.outputBackings["y"] = backing;
    auto out = predict(*model, {{"x", x}}, options);
    EXPECT_EQ(out->featureValue("y")->multiArrayValue().rawData(), backing.rawData());
    EXPECT_EQ(valuesOf(backing), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    const auto echoed = out->featureValue("x")->multiArrayValue();
    EXPECT_NE(echoed.rawData(), x.rawData());
    echoed.setValue(0, 9);
    EXPECT_EQ(x.value(0), 0.0);
    options.outputBackings["y"] = MultiArray({4}, MultiArrayDataType::Float32);
    EXPECT_THROW(predict(*model, {{"x", x}}, options), ModelError);
}

// Values share buffers once their last reader has run. The input is read
// again after several other values have come and gone, one value is read
// twice by one statement, an output's last reader comes early, and the shapes
// change between predictions (the sequence length is flexible).
TEST(CpuModel, BufferSharingKeepsEveryLiveValueIntact) {
    TempDir dir;
    const char* program = R"(program(1.3)
{
    func main<ios18>(tensor<fp32, [?, 3]> x) {
            tensor<fp32, [?, 3]> a = relu(x = x)[name = string("a")];
            tensor<fp32, [?, 3]> b = add(x = a, y = a)[name = string("b")];
            tensor<fp32, [?, 3]> c = exp(x = b)[name = string("c")];
            tensor<fp32, [?, 3]> d = mul(x = c, y = x)[name = string("d")];
            tensor<fp32, [?, 3]> e = sub(x = d, y = a)[name = string("e")];
            tensor<fp32, [?, 6]> f = concat(axis = int32(1), interleave = bool(false), values = (e, a))[name = string("f")];
        } -> (f, b);
}
)";
    auto model = loadCpuModel(writeModel(dir.path(), program), {});
    for (int rows : {4, 1, 7, 7}) {
        std::vector<float> x;
        for (int k = 0; k < rows * 3; ++k) x.push_back(0.25f * static_cast<float>(k % 7) - 0.6f);
        auto out = predict(*model, {{"x", arrayOf({rows, 3}, x)}});
        const auto f = out->featureValue("f")->multiArrayValue();
        const auto b = out->featureValue("b")->multiArrayValue();
        ASSERT_EQ(f.shape(), (std::vector<int64_t>{rows, 6}));
        ASSERT_EQ(b.shape(), (std::vector<int64_t>{rows, 3}));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 3; ++c) {
                const float xv = x[static_cast<std::size_t>(r * 3 + c)];
                const float av = std::max(xv, 0.0f), bv = 2.0f * av;
                EXPECT_FLOAT_EQ(static_cast<float>(b.value(r * 3 + c)), bv);
                EXPECT_NEAR(static_cast<float>(f.value(r * 6 + c)), std::exp(bv) * xv - av, 1e-5f) << rows << " rows, at " << r << "," << c;
                EXPECT_FLOAT_EQ(static_cast<float>(f.value(r * 6 + 3 + c)), av);
            }
    }
}

TEST(CpuModel, ConcurrentPredictionsOnOneModel) {
    WeightWriter w;
    std::mt19937 rng(9);
    const auto weights = randomVector(64 * 32, rng);
    const auto off = w.addFp32(weights);
    const std::string body = "        tensor<fp32, [64, 32]> w = const()[name = string(\"w\"), val = " + blob("fp32", {64, 32}, off) + "];\n"
                             "        tensor<fp32, [4, 64]> l = linear(weight = w, x = x)[name = string(\"l\")];\n"
                             "        tensor<fp32, [4, 64]> y = tanh(x = l)[name = string(\"t\")];";
    TempDir dir;
    auto model = loadCpuModel(writeModel(dir.path(), program({{"x", {4, 32}, {}}}, body, {"y"}), &w), {});
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 local(static_cast<unsigned>(t));
            for (int rep = 0; rep < 20; ++rep) {
                const auto x = randomVector(4 * 32, local);
                auto out = predict(*model, {{"x", arrayOf({4, 32}, x)}});
                const auto y = valuesOf(out->featureValue("y")->multiArrayValue());
                for (int r = 0; r < 4; ++r)
                    for (int o = 0; o < 64; ++o) {
                        double acc = 0;
                        for (int i = 0; i < 32; ++i) acc += static_cast<double>(x[static_cast<std::size_t>(r * 32 + i)]) * weights[static_cast<std::size_t>(o * 32 + i)];
                        if (std::fabs(std::tanh(acc) - y[static_cast<std::size_t>(r * 64 + o)]) > 1e-4) ++wrong;
                    }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CpuModel, UnsupportedAndDamagedModelsAreToldApart) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make;
        ModelError::Kind kind;
        const char* text;
    };
    const std::string relu = "program(1.0)\n{\n    func main<ios17>(tensor<fp32, [2]> x) {\n        tensor<fp32, [2]> y = relu(x = x)[name = tensor<string, []>(\"r\")];\n    } -> (y);\n}\n";
    auto schema = [](const std::string& enumerated) {
        return R"([{"inputSchema": [{"name": "x", "hasShapeFlexibility": "1", "enumeratedShapes": )" + enumerated + "}]}]";
    };
    const std::vector<Case> cases = {
        {"unknown operation", [&](const fs::path& r) { return writeModel(r, program({{"x", {2}, {}}}, "        tensor<fp32, [2]> y = frobnicate(x = x)[name = string(\"f\")];", {"y"}), nullptr, {}, "A.mlmodelc"); },
         ModelError::Kind::unsupported, "\"frobnicate\""},
        {"control flow", [&](const fs::path& r) { return writeModel(r, program({{"x", {2}, {}}}, "        tensor<fp32, [2]> y = cond(pred = x)[name = string(\"c\")];", {"y"}), nullptr, {}, "B.mlmodelc"); },
         ModelError::Kind::unsupported, "\"cond\""},
        {"operation in the histogram", [&](const fs::path& r) { return writeModel(r, relu, nullptr, R"([{"mlProgramOperationTypeHistogram": {"Ios17.relu": 1, "Ios17.nonMaximumSuppression": 2}}])", "C.mlmodelc"); },
         ModelError::Kind::unsupported, "nonMaximumSuppression"},
        {"package needing compilation", [&](const fs::path& r) { fs::create_directories(r / "D.mlpackage"); return r / "D.mlpackage"; },
         ModelError::Kind::unsupported, "compiled first"},
        {"truncated program", [&](const fs::path& r) { return writeModel(r, relu.substr(0, 90), nullptr, {}, "E.mlmodelc"); },
         ModelError::Kind::loadFailed, "E.mlmodelc/model.mil:"},
        {"missing program", [&](const fs::path& r) { fs::create_directories(r / "F.mlmodelc"); return r / "F.mlmodelc"; },
         ModelError::Kind::loadFailed, "model.mil is missing"},
        {"missing weights", [&](const fs::path& r) { return writeModel(r, program({{"x", {2}, {}}}, "        tensor<fp32, [16]> w = const()[name = string(\"w\"), val = " + blob("fp32", {16}, 64) + "];", {"w"}), nullptr, {}, "G.mlmodelc"); },
         ModelError::Kind::loadFailed, "weight file"},
        {"weights outside the folder", [&](const fs::path& r) { return writeModel(r, program({{"x", {2}, {}}}, "        tensor<fp32, [16]> w = const()[name = string(\"w\"), val = tensor<fp32, [16]>(BLOBFILE(path = string(\"@model_path/../../etc/passwd\"), offset = uint64(64)))];", {"w"}), nullptr, {}, "H.mlmodelc"); },
         ModelError::Kind::loadFailed, "outside the model folder"},
        {"undefined variable", [&](const fs::path& r) { return writeModel(r, program({{"x", {2}, {}}}, "        tensor<fp32, [2]> y = relu(x = nothing)[name = string(\"r\")];", {"y"}), nullptr, {}, "I.mlmodelc"); },
         ModelError::Kind::loadFailed, "unknown variable \"nothing\""},
        {"bad metadata", [&](const fs::path& r) { return writeModel(r, relu, nullptr, "{not json", "J.mlmodelc"); },
         ModelError::Kind::loadFailed, "metadata.json"},
        {"enumerated shapes of different ranks", [&](const fs::path& r) { return writeModel(r, relu, nullptr, schema(R"([[1], [1, 4]])"), "K.mlmodelc"); },
         ModelError::Kind::loadFailed, "mixes shapes of rank 1 and 2"},
        {"enumerated shapes of another rank than the program's", [&](const fs::path& r) { return writeModel(r, relu, nullptr, schema(R"([[1, 2], [1, 4]])"), "L.mlmodelc"); },
         ModelError::Kind::loadFailed, "of rank 2"},
        {"enumerated dimensions as strings", [&](const fs::path& r) { return writeModel(r, relu, nullptr, schema(R"([["2"]])"), "M.mlmodelc"); },
         ModelError::Kind::loadFailed, "not a size"},
        {"enumerated shapes as a string that is not a list", [&](const fs::path& r) { return writeModel(r, relu, nullptr, schema(R"("[[2]")"), "N.mlmodelc"); },
         ModelError::Kind::loadFailed, "not valid JSON"},
        {"twenty-digit dimension", [&](const fs::path& r) { return writeModel(r, relu, nullptr, schema("[[99999999999999999999]]"), "O.mlmodelc"); },
         ModelError::Kind::loadFailed, "not a size"},
        {"shape range that is not pairs", [&](const fs::path& r) { return writeModel(r, relu, nullptr, R"([{"inputSchema": [{"name": "x", "shapeRange": "[[1e30, 2]]"}]}])", "P.mlmodelc"); },
         ModelError::Kind::loadFailed, "not a [lower, upper] pair"},
        {"metadata nested 100,000 levels", [&](const fs::path& r) { return writeModel(r, relu, nullptr, std::string(100000, '[') + std::string(100000, ']'), "Q.mlmodelc"); },
         ModelError::Kind::loadFailed, "nests deeper"},
        {"metadata that is a FIFO", [&](const fs::path& r) { auto d = writeModel(r, relu, nullptr, {}, "R.mlmodelc"); ::mkfifo((d / "metadata.json").c_str(), 0600); return d; },
         ModelError::Kind::loadFailed, "metadata.json is not a regular file"},
        {"weight file that is a FIFO", [&](const fs::path& r) {
             auto d = writeModel(r, program({{"x", {2}, {}}}, "        tensor<fp32, [16]> w = const()[name = string(\"w\"), val = " + blob("fp32", {16}, 64) + "];", {"w"}), nullptr, {}, "S.mlmodelc");
             fs::create_directories(d / "weights");
             ::mkfifo((d / "weights" / "weight.bin").c_str(), 0600);
             return d; },
         ModelError::Kind::loadFailed, "is not a regular file"},
        {"program linked to a file outside the folder", [&](const fs::path& r) {
             writeFile(r / "secret.txt", "hunter2 is not a program");
             auto d = writeModel(r, relu, nullptr, {}, "T.mlmodelc");
             fs::remove(d / "model.mil");
             fs::create_symlink(r / "secret.txt", d / "model.mil");
             return d; },
         ModelError::Kind::loadFailed, "model.mil lies outside the model folder"},
    };
    for (const auto& c : cases) {
        std::string message;
        const auto folder = c.make(dir.path());
        EXPECT_EQ(loadErrorKind(folder, &message), c.kind) << c.name << ": " << message;
        EXPECT_NE(message.find(c.text), std::string::npos) << c.name << ": " << message;
        // Nothing of a file outside the model reaches the message.
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << c.name << ": " << message;
    }
    // Through the loader, a package is refused as unsupported rather than "no runtime".
    try {
        ModelLoader::shared().load(dir.path() / "D.mlpackage", {});
        ADD_FAILURE();
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::unsupported);
    }
}

// Opt-in: BRANNOWICK_TEST_MODEL names a real compiled model folder.
TEST(CpuModel, RealModelFolderNamedByTheEnvironment) {
    const char* path = std::getenv("BRANNOWICK_TEST_MODEL");
    if (!path || !*path) GTEST_SKIP() << "set BRANNOWICK_TEST_MODEL to a .mlmodelc folder to run";
    auto model = ModelLoader::shared().load(path, {});
    const auto& d = model->description();
    ASSERT_FALSE(d.inputs.empty());
    ASSERT_FALSE(d.outputs.empty());
    std::map<std::string, FeatureValue> inputs;
    for (const auto& in : d.inputs) {
        auto shape = in.multiArrayConstraint->shape;
        for (auto& s : shape)
            if (s < 0) s = 1;
        inputs.emplace(in.name, FeatureValue::fromMultiArray(MultiArray(shape, in.multiArrayConstraint->dataType)));
    }
    auto state = d.states.empty() ? nullptr : model->makeState();
    auto out = state ? model->prediction(DictionaryFeatureProvider(inputs), *state) : model->prediction(DictionaryFeatureProvider(inputs));
    for (const auto& o : d.outputs) {
        auto v = out->featureValue(o.name);
        ASSERT_TRUE(v) << o.name;
        const auto shape = v->multiArrayValue().shape();
        const auto& want = o.multiArrayConstraint->shape;
        ASSERT_EQ(shape.size(), want.size()) << o.name;
        for (std::size_t k = 0; k < want.size(); ++k)
            if (want[k] >= 0) {
                EXPECT_EQ(shape[k], want[k]) << o.name;
            }
    }
}

} // namespace
