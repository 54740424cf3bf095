#include "speech/foundation/ml/ModelCompiler.h"

#include "speech/foundation/ml/ModelError.h"

#include <mutex>

namespace brannowick::ml {

namespace {
std::mutex& compilerMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<const ModelCompiler>& installed() {
    static std::shared_ptr<const ModelCompiler> compiler = std::make_shared<RefusingModelCompiler>();
    return compiler;
}
} // namespace

std::shared_ptr<const ModelCompiler> ModelCompiler::shared() {
    std::lock_guard lock(compilerMutex());
    return installed();
}

void ModelCompiler::setShared(std::shared_ptr<const ModelCompiler> compiler) {
    std::lock_guard lock(compilerMutex());
    installed() = compiler ? std::move(compiler) : std::make_shared<RefusingModelCompiler>();
}

std::filesystem::path RefusingModelCompiler::compileModel(const std::filesystem::path& package,
                                                          const std::filesystem::path&) const {
    const std::string name = package.filename().empty() ? package.parent_path().filename().string()
                                                         : package.filename().string();
    throw ModelError(ModelError::Kind::unsupported,
                     name + ": model packages must be compiled first, and this runtime has no compiler; "
                            "use the compiled model folder (.mlmodelc)");
}

bool isModelPackage(const std::filesystem::path& path) {
    const auto name = path.filename().empty() ? path.parent_path().filename() : path.filename();
    return name.extension() == ".mlpackage";
}

} // namespace brannowick::ml
