#pragma once
// The one place compiled model folders are loaded. Runtimes register as
// backends; the loader asks each, in registration order, whether it accepts a
// folder and lets the first that does load it. With no backend accepting, the
// folder is refused with an error naming it.
//
//   class MyBackend : public ModelBackend { ... };
//   auto registration = ModelLoader::shared().registerBackend(std::make_shared<MyBackend>());
//   auto model = ModelLoader::shared().load(folder, config);
//
// Thread-safety: thread-safe; registration and loading may happen on any
// thread. Backends must be thread-safe themselves.

#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brannowick::ml {

class ModelBackend {
public:
    virtual ~ModelBackend() = default;
    // Short name for messages ("cpu").
    virtual std::string name() const = 0;
    // Whether this runtime can load the folder (cheap checks only).
    virtual bool accepts(const std::filesystem::path& folder) const = 0;
    // Loads the folder; throws ModelError(loadFailed) (or another kind) with
    // a text naming the folder on failure.
    virtual std::shared_ptr<Model> load(const std::filesystem::path& folder,
                                        const ModelConfiguration& configuration) const = 0;
};

class ModelLoader {
public:
    // Removes its backend from the loader when destroyed (or on reset()).
    class Registration {
    public:
        Registration() = default;
        Registration(ModelLoader* loader, const ModelBackend* backend) : loader_(loader), backend_(backend) {}
        Registration(Registration&& o) noexcept : loader_(o.loader_), backend_(o.backend_) { o.loader_ = nullptr; }
        Registration& operator=(Registration&& o) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { reset(); }
        void reset();
        // Keeps the backend registered for the life of the process.
        void release() { loader_ = nullptr; }

    private:
        ModelLoader* loader_ = nullptr;
        const ModelBackend* backend_ = nullptr;
    };

    static ModelLoader& shared();

    [[nodiscard]] Registration registerBackend(std::shared_ptr<ModelBackend> backend);
    void unregisterBackend(const ModelBackend* backend);
    std::vector<std::string> backendNames() const;

    // Throws ModelError(modelNotFound) when the folder does not exist or is not
    // a folder, ModelError(noBackend) when no backend accepts it, or the
    // backend's error.
    std::shared_ptr<Model> load(const std::filesystem::path& folder, const ModelConfiguration& configuration) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ModelBackend>> backends_; // guarded by mutex_
};

} // namespace brannowick::ml
