#pragma once
// The CPU runtime for compiled model folders (`NAME.mlmodelc`): parses the
// program once, plans one function (constants decoded, compressed weights
// expanded, half-precision weights widened to 32-bit float) and runs it on
// the CPU. Registered with the shared ModelLoader as the backend "cpu"; every
// compute-unit choice runs here.
//
//   auto model = ModelLoader::shared().load("/models/Decoder.mlmodelc", {});
//   auto state = model->makeState();          // stateful programs: one per stream
//   auto out = model->prediction(input, *state);
//
// Thread-safety: thread-safe. Predictions on one model may run concurrently;
// each keeps its intermediate buffers in a context taken from a pool, so a
// prediction repeating the shapes of an earlier one allocates only its outputs.

#include "speech/foundation/ml/ModelLoader.h"

#include <filesystem>
#include <memory>
#include <string>

namespace brannowick::ml::runtime {

class CpuBackend final : public ModelBackend {
public:
    std::string name() const override { return "cpu"; }
    // A folder holding `model.mil`, or an `.mlpackage` (refused at load as unsupported).
    bool accepts(const std::filesystem::path& folder) const override;
    std::shared_ptr<Model> load(const std::filesystem::path& folder, const ModelConfiguration& configuration) const override;
};

// Loads a compiled model folder with the CPU runtime directly (without the loader).
std::shared_ptr<Model> loadCpuModel(const std::filesystem::path& folder, const ModelConfiguration& configuration);

// Registers the CPU runtime with `loader` for the life of the process (the
// shared loader does this itself when first used).
void registerCpuBackend(ModelLoader& loader);

} // namespace brannowick::ml::runtime
