#include "speech/foundation/ml/ModelLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace brannowick::ml;
namespace fs = std::filesystem;

namespace {

// A stateful accumulator: out = x + state; state = out. Stands in for a
// compiled program so the loader and the state contract can be exercised.
class AccumulatorState : public ModelState {
public:
    MultiArray total{{1, 4}, MultiArrayDataType::Float32};
};

class AccumulatorModel : public Model {
public:
    explicit AccumulatorModel(ModelConfiguration config) : config_(std::move(config)) {
        desc_.inputs.push_back({"x", FeatureType::MultiArray, false, MultiArrayConstraint{{1, 4}, MultiArrayDataType::Float32}});
        desc_.outputs.push_back({"y", FeatureType::MultiArray, false, MultiArrayConstraint{{1, 4}, MultiArrayDataType::Float32}});
    }
    const ModelDescription& description() const override { return desc_; }
    const ModelConfiguration& configuration() const override { return config_; }
    std::unique_ptr<FeatureProvider> prediction(const FeatureProvider& input, const PredictionOptions&) const override {
        AccumulatorState fresh;
        return prediction(input, fresh, {});
    }
    std::unique_ptr<ModelState> makeState() const override { return std::make_unique<AccumulatorState>(); }
    std::unique_ptr<FeatureProvider> prediction(const FeatureProvider& input, ModelState& state,
                                                const PredictionOptions&) const override {
        validateInput(desc_, input);
        auto& s = dynamic_cast<AccumulatorState&>(state);
        auto x = input.featureValue("x")->multiArrayValue();
        MultiArray y({1, 4}, MultiArrayDataType::Float32);
        for (int i = 0; i < 4; ++i) y.setValue(i, x.value(i) + s.total.value(i));
        for (int i = 0; i < 4; ++i) s.total.setValue(i, y.value(i));
        return std::make_unique<DictionaryFeatureProvider>(std::map<std::string, FeatureValue>{{"y", FeatureValue::fromMultiArray(y)}});
    }

private:
    ModelConfiguration config_;
    ModelDescription desc_;
};

class AccumulatorBackend : public ModelBackend {
public:
    std::string name() const override { return "accumulator"; }
    bool accepts(const fs::path& folder) const override { return fs::exists(folder / "accumulator.txt"); }
    std::shared_ptr<Model> load(const fs::path&, const ModelConfiguration& c) const override {
        return std::make_shared<AccumulatorModel>(c);
    }
};

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "ml-loader-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

MultiArray row(std::initializer_list<float> v) {
    MultiArray a({1, 4}, MultiArrayDataType::Float32);
    int i = 0;
    for (float f : v) a.setValue(i++, f);
    return a;
}

} // namespace

TEST(ModelLoader, RefusesFoldersNoBackendAcceptsAndNamesThem) {
    ModelLoader loader;
    TempDir dir;
    try {
        loader.load(dir.path, {});
        FAIL() << "expected a refusal";
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::noBackend);
        EXPECT_NE(std::string(e.what()).find(dir.path.string()), std::string::npos);
    }
    try {
        loader.load(dir.path / "Missing.mlmodelc", {});
        FAIL() << "expected modelNotFound";
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::modelNotFound);
        EXPECT_NE(std::string(e.what()).find("Missing.mlmodelc"), std::string::npos);
    }
}

TEST(ModelLoader, RegisteredBackendLoadsAndStatesAreIndependent) {
    TempDir dir;
    std::ofstream(dir.path / "accumulator.txt") << "x";
    auto registration = ModelLoader::shared().registerBackend(std::make_shared<AccumulatorBackend>());
    ModelConfiguration config;
    config.computeUnits = ComputeUnits::cpuOnly;
    auto model = Model::load(dir.path, config);
    EXPECT_EQ(model->configuration().computeUnits, ComputeUnits::cpuOnly);

    auto a = model->makeState();
    auto b = model->makeState();
    DictionaryFeatureProvider in({{"x", FeatureValue::fromMultiArray(row({1, 2, 3, 4}))}});
    model->prediction(in, *a);
    auto outA = model->prediction(in, *a);
    auto outB = model->prediction(in, *b);
    EXPECT_EQ(outA->featureValue("y")->multiArrayValue().value(3), 8.0);
    EXPECT_EQ(outB->featureValue("y")->multiArrayValue().value(3), 4.0);

    registration.reset();
    EXPECT_THROW(Model::load(dir.path, config), ModelError);
}

TEST(ModelLoader, InputValidationNamesTheFeature) {
    AccumulatorModel model({});
    struct Case { std::map<std::string, FeatureValue> features; ModelError::Kind kind; };
    std::vector<Case> cases;
    cases.push_back({{}, ModelError::Kind::featureMissing});
    cases.push_back({{{"x", FeatureValue::fromInt64(3)}}, ModelError::Kind::typeMismatch});
    cases.push_back({{{"x", FeatureValue::fromMultiArray(MultiArray({1, 4}, MultiArrayDataType::Int32))}}, ModelError::Kind::typeMismatch});
    cases.push_back({{{"x", FeatureValue::fromMultiArray(MultiArray({1, 5}, MultiArrayDataType::Float32))}}, ModelError::Kind::invalidShape});
    for (auto& c : cases) {
        DictionaryFeatureProvider in(c.features);
        try {
            model.prediction(in, {});
            ADD_FAILURE() << "expected an error";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find("\"x\""), std::string::npos);
        }
    }
}

TEST(ModelLoader, FirstAcceptingBackendInRegistrationOrderLoads) {
    struct Named : AccumulatorBackend {
        explicit Named(std::string n, bool accept) : n_(std::move(n)), accept_(accept) {}
        std::string name() const override { return n_; }
        bool accepts(const fs::path&) const override { return accept_; }
        std::shared_ptr<Model> load(const fs::path& f, const ModelConfiguration& c) const override {
            ++loads;
            return AccumulatorBackend::load(f, c);
        }
        std::string n_;
        bool accept_;
        mutable int loads = 0;
    };
    ModelLoader loader;
    auto refusing = std::make_shared<Named>("refusing", false);
    auto first = std::make_shared<Named>("first", true);
    auto second = std::make_shared<Named>("second", true);
    auto r1 = loader.registerBackend(refusing);
    auto r2 = loader.registerBackend(first);
    auto r3 = loader.registerBackend(second);
    EXPECT_EQ(loader.backendNames(), (std::vector<std::string>{"refusing", "first", "second"}));
    TempDir dir;
    loader.load(dir.path, {});
    EXPECT_EQ(refusing->loads, 0);
    EXPECT_EQ(first->loads, 1);
    EXPECT_EQ(second->loads, 0);
    r2.reset();
    loader.load(dir.path, {});
    EXPECT_EQ(second->loads, 1);
}
