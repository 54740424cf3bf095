#pragma once
// A model backend for loading tests: accepts any folder holding
// "coremldata.bin", records the folders it loads and throws the scripted
// failures first, in order. Its models compute nothing. StubBackendHubTest
// registers one for each test.

#include "speech/foundation/ml/ModelLoader.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace brannowick::testing {

class StubModel : public ml::Model {
public:
    explicit StubModel(ml::ModelConfiguration c) : config_(std::move(c)) {}
    const ml::ModelDescription& description() const override { return description_; }
    const ml::ModelConfiguration& configuration() const override { return config_; }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider&, const ml::PredictionOptions&) const override {
        return std::make_unique<ml::DictionaryFeatureProvider>(std::map<std::string, ml::FeatureValue>{});
    }

private:
    ml::ModelConfiguration config_;
    ml::ModelDescription description_;
};

// Loads any folder holding "coremldata.bin"; scripted failures come first.
class StubBackend : public ml::ModelBackend {
public:
    std::string name() const override { return "stub"; }
    bool accepts(const std::filesystem::path& folder) const override { return std::filesystem::exists(folder / "coremldata.bin"); }
    std::shared_ptr<ml::Model> load(const std::filesystem::path& folder, const ml::ModelConfiguration& c) const override {
        std::function<void()> failure;
        {
            std::lock_guard lock(mutex);
            loaded.push_back(folder.filename().string());
            if (!failures.empty()) {
                failure = failures.front();
                failures.pop_front();
            }
        }
        if (failure) failure();
        return std::make_shared<StubModel>(c);
    }
    mutable std::mutex mutex;
    mutable std::vector<std::string> loaded;
    mutable std::deque<std::function<void()>> failures;
};

// A hub test with a StubBackend registered with the shared model loader.
class StubBackendHubTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        backend = std::make_shared<StubBackend>();
        registration = ml::ModelLoader::shared().registerBackend(backend);
    }
    void TearDown() override {
        registration.reset();
        HubTest::TearDown();
    }

    std::shared_ptr<StubBackend> backend;
    ml::ModelLoader::Registration registration;
};

} // namespace brannowick::testing
