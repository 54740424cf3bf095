#pragma once
// Turns a model package (.mlpackage, the uncompiled form) into a compiled
// model folder the loader can open. This runtime has no compiler, so the
// default refuses every package with ModelError(unsupported) naming it;
// callers keep their caches and report the text. A host with a compiler
// installs its own with setShared().
//
//   auto folder = ml::ModelCompiler::shared()->compileModel(package, cacheFolder);
//
// Thread-safety: shared()/setShared() are thread-safe; compilers must be too.

#include <filesystem>
#include <memory>

namespace brannowick::ml {

class ModelCompiler {
public:
    virtual ~ModelCompiler() = default;
    // Compiles `package` into a folder inside `destinationDirectory` and
    // returns that folder. Throws ModelError.
    virtual std::filesystem::path compileModel(const std::filesystem::path& package,
                                               const std::filesystem::path& destinationDirectory) const = 0;

    // The installed compiler (the refusing one unless replaced).
    static std::shared_ptr<const ModelCompiler> shared();
    // Installs a compiler; none restores the refusing default.
    static void setShared(std::shared_ptr<const ModelCompiler> compiler);
};

// The default: refuses every package as ModelError(unsupported).
class RefusingModelCompiler final : public ModelCompiler {
public:
    std::filesystem::path compileModel(const std::filesystem::path& package,
                                       const std::filesystem::path& destinationDirectory) const override;
};

// Whether a path names a model package (".mlpackage").
bool isModelPackage(const std::filesystem::path& path);

} // namespace brannowick::ml
