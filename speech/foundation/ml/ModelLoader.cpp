#include "speech/foundation/ml/ModelLoader.h"

#include "speech/foundation/ml/runtime/CpuModel.h"

#include <algorithm>
#include <system_error>

namespace brannowick::ml {

ModelLoader::Registration& ModelLoader::Registration::operator=(Registration&& o) noexcept {
    if (this != &o) {
        reset();
        loader_ = o.loader_;
        backend_ = o.backend_;
        o.loader_ = nullptr;
    }
    return *this;
}

void ModelLoader::Registration::reset() {
    if (loader_) loader_->unregisterBackend(backend_);
    loader_ = nullptr;
}

ModelLoader& ModelLoader::shared() {
    static ModelLoader loader;
    // The CPU runtime for compiled model folders is always available.
    static const bool cpuRegistered = (runtime::registerCpuBackend(loader), true);
    (void)cpuRegistered;
    return loader;
}

ModelLoader::Registration ModelLoader::registerBackend(std::shared_ptr<ModelBackend> backend) {
    const ModelBackend* raw = backend.get();
    std::lock_guard lock(mutex_);
    backends_.push_back(std::move(backend));
    return Registration(this, raw);
}

void ModelLoader::unregisterBackend(const ModelBackend* backend) {
    std::lock_guard lock(mutex_);
    std::erase_if(backends_, [&](const auto& b) { return b.get() == backend; });
}

std::vector<std::string> ModelLoader::backendNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& b : backends_) names.push_back(b->name());
    return names;
}

std::shared_ptr<Model> ModelLoader::load(const std::filesystem::path& folder, const ModelConfiguration& configuration) const {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw ModelError(ModelError::Kind::modelNotFound, "Model folder not found: " + folder.string());
    std::vector<std::shared_ptr<ModelBackend>> backends;
    {
        std::lock_guard lock(mutex_);
        backends = backends_;
    }
    // Loading runs outside the lock: it can take seconds and may itself
    // consult the loader.
    for (const auto& backend : backends)
        if (backend->accepts(folder)) return backend->load(folder, configuration);
    throw ModelError(ModelError::Kind::noBackend, "No model runtime can load the model at " + folder.string());
}

} // namespace brannowick::ml
