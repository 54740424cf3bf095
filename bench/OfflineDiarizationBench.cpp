// Offline diarization benchmarks.
//   Clustering: 1,000 embeddings of 256 values (four voices with noise)
//     through the centroid linkage and tree cut, 20 VBx iterations over their
//     128-value PLDA features, and the chunk-wise constrained assignment.
//     Target: under 0.3 s for all three together.
//   Pipeline: ten minutes of audio through OfflineDiarizerManager on stand-in
//     models that cost next to nothing, so the figure is the pipeline's own
//     work around the models (window filling, powerset decoding, masks,
//     batching, clustering, reconstruction); the counters give each stage.
#include "speech/diarization/offline/AHCClustering.h"
#include "speech/diarization/offline/OfflineDiarizerManager.h"
#include "speech/diarization/offline/VBxClustering.h"
#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"
#include "speech/foundation/ml/FeatureProvider.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace brannowick;
using Rows = std::vector<std::vector<double>>;

Rows voices(std::size_t n, std::size_t d, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    Rows centers(4, std::vector<double>(d));
    for (auto& c : centers)
        for (double& x : c) x = normal(random);
    Rows rows(n, std::vector<double>(d));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < d; ++j) rows[i][j] = centers[i % 4][j] + 0.3 * normal(random);
    return rows;
}

void BM_Clustering1000(benchmark::State& state) {
    const auto embeddings = voices(1000, 256, 1);
    Rows rho;
    for (const auto& e : embeddings) rho.emplace_back(e.begin(), e.begin() + 128);
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.vbx.convergenceTolerance = 1e-300;  // always the full 20 iterations
    const VBxClustering vbx(config, std::vector<double>(128, 1.0));
    std::vector<int64_t> chunks;
    for (int i = 0; i < 1000; ++i) chunks.push_back(i / 3);
    for (auto _ : state) {
        const auto labels = AHCClustering().cluster(embeddings, 0.6);
        const auto output = vbx.cluster(rho, labels);
        const auto centroids = OfflineDiarizerManager::centroidsFromVBx(embeddings, output, labels).first;
        const auto assigned = constrainedAssignment(OfflineDiarizerManager::cosineSimilarityMatrix(embeddings, centroids), chunks);
        benchmark::DoNotOptimize(assigned.data());
    }
    state.counters["target_s"] = 0.3;
}
BENCHMARK(BM_Clustering1000)->Unit(benchmark::kMillisecond);

// The three parts alone, to see where the time goes.
void BM_Linkage1000(benchmark::State& state) {
    const auto embeddings = voices(1000, 256, 1);
    for (auto _ : state) benchmark::DoNotOptimize(AHCClustering().cluster(embeddings, 0.6).data());
}
BENCHMARK(BM_Linkage1000)->Unit(benchmark::kMillisecond);

void BM_VBx1000(benchmark::State& state) {
    const auto embeddings = voices(1000, 256, 1);
    Rows rho;
    for (const auto& e : embeddings) rho.emplace_back(e.begin(), e.begin() + 128);
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.vbx.convergenceTolerance = 1e-300;
    const VBxClustering vbx(config, std::vector<double>(128, 1.0));
    const auto labels = AHCClustering().cluster(embeddings, 0.6);
    for (auto _ : state) benchmark::DoNotOptimize(vbx.cluster(rho, labels).pi.data());
    state.counters["clusters"] = static_cast<double>(*std::max_element(labels.begin(), labels.end()) + 1);
}
BENCHMARK(BM_VBx1000)->Unit(benchmark::kMillisecond);

class CheapModel : public ml::Model {
public:
    using Compute = std::function<std::map<std::string, ml::FeatureValue>(const ml::FeatureProvider&)>;
    CheapModel(ml::ModelDescription d, Compute c) : description_(std::move(d)), compute_(std::move(c)) {}
    const ml::ModelDescription& description() const override { return description_; }
    const ml::ModelConfiguration& configuration() const override { return configuration_; }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& in, const ml::PredictionOptions&) const override {
        return std::make_unique<ml::DictionaryFeatureProvider>(compute_(in));
    }

private:
    ml::ModelDescription description_;
    ml::ModelConfiguration configuration_;
    Compute compute_;
};

std::shared_ptr<ml::Model> model(std::vector<std::pair<std::string, std::vector<int64_t>>> inputs,
                                 std::vector<std::pair<std::string, std::vector<int64_t>>> outputs,
                                 CheapModel::Compute compute) {
    ml::ModelDescription d;
    for (auto& [name, shape] : inputs) d.inputs.push_back({name, ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{shape}});
    for (auto& [name, shape] : outputs) d.outputs.push_back({name, ml::FeatureType::MultiArray, false, ml::MultiArrayConstraint{shape}});
    return std::make_shared<CheapModel>(d, std::move(compute));
}

OfflineDiarizerModels standInModels() {
    OfflineDiarizerModels m;
    // Two speakers taking turns every 4 s by the audio's sign, one class per frame.
    m.segmentationModel = model({{"audio", {-1, 1, 160000}}}, {{"segments", {-1, 589, 7}}}, [](const ml::FeatureProvider& in) {
        const auto audio = in.featureValue("audio")->multiArrayValue();
        const int64_t n = audio.shape()[0];
        ml::MultiArray out({n, 589, 7}, ml::MultiArrayDataType::Float32);
        for (int64_t b = 0; b < n; ++b)
            for (int64_t f = 0; f < 589; ++f) {
                const float v = audio.data<float>()[b * 160000 + f * 271];
                out.data<float>()[(b * 589 + f) * 7 + (v > 0 ? 1 : 2)] = 5.0f;
            }
        return std::map<std::string, ml::FeatureValue>{{"segments", ml::FeatureValue::fromMultiArray(out)}};
    });
    m.fbankModel = model({{"audio", {1, 1, 160000}}}, {{"fbank_features", {1, 998, 80}}}, [](const ml::FeatureProvider&) {
        return std::map<std::string, ml::FeatureValue>{
            {"fbank_features", ml::FeatureValue::fromMultiArray(ml::MultiArray({1, 998, 80}, ml::MultiArrayDataType::Float32))}};
    });
    m.embeddingModel = model({{"fbank_features", {1, 998, 80}}, {"weights", {1, 589}}}, {{"embedding", {1, 256}}},
                             [](const ml::FeatureProvider& in) {
                                 const auto w = in.featureValue("weights")->multiArrayValue();
                                 ml::MultiArray out({1, 256}, ml::MultiArrayDataType::Float32);
                                 out.data<float>()[w.data<float>()[0] > 0 ? 0 : 1] = 1.0f;
                                 out.data<float>()[2] = 0.1f;
                                 return std::map<std::string, ml::FeatureValue>{{"embedding", ml::FeatureValue::fromMultiArray(out)}};
                             });
    m.pldaRhoModel = model({{"embeddings", {-1, 256}}}, {{"rho", {-1, 128}}}, [](const ml::FeatureProvider& in) {
        const auto e = in.featureValue("embeddings")->multiArrayValue();
        const int64_t n = e.shape()[0];
        ml::MultiArray out({n, 128}, ml::MultiArrayDataType::Float32);
        for (int64_t r = 0; r < n; ++r)
            for (int64_t c = 0; c < 128; ++c) out.data<float>()[r * 128 + c] = 10.0f * e.data<float>()[r * 256 + c];
        return std::map<std::string, ml::FeatureValue>{{"rho", ml::FeatureValue::fromMultiArray(out)}};
    });
    m.pldaPsi.assign(128, 1.0);
    return m;
}

void BM_PipelineTenMinutes(benchmark::State& state) {
    std::vector<float> audio(16000 * 600);
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = (i / 64000) % 2 ? -0.1f : 0.1f;
    OfflineDiarizerManager manager;
    manager.initialize(standInModels());
    PipelineTimings last;
    for (auto _ : state) {
        const auto result = manager.process(audio);
        last = *result.timings;
        benchmark::DoNotOptimize(result.segments.data());
    }
    state.counters["segmentation_s"] = last.segmentationSeconds;
    state.counters["embedding_s"] = last.embeddingExtractionSeconds;
    state.counters["clustering_s"] = last.speakerClusteringSeconds;
    state.counters["post_s"] = last.postProcessingSeconds;
    state.counters["audio_s"] = 600;
}
BENCHMARK(BM_PipelineTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
