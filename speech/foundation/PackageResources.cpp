#include "speech/foundation/PackageResources.h"

#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <system_error>

namespace brannowick::PackageResources {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> executableFolder() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

std::optional<fs::path> codeFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&candidateFolders), &info) == 0 || !info.dli_fname) return std::nullopt;
  std::error_code ec;
  auto file = fs::canonical(info.dli_fname, ec);
  if (ec) return std::nullopt;
  return file.parent_path();
}

std::mutex gMutex;                 // guards gFound
std::optional<fs::path> gFound;    // the bundle, once found

}  // namespace

std::vector<fs::path> candidateFolders() {
  std::vector<fs::path> out;
  const auto exe = executableFolder();
  if (exe) out.push_back(exe->parent_path() / "share" / "brannowick");
  if (auto code = codeFolder()) out.push_back(*code);
  if (exe) out.push_back(*exe);
  return out;
}

fs::path bundle() {
  std::lock_guard lock(gMutex);
  if (gFound) return *gFound;
  for (const auto& folder : candidateFolders()) {
    std::error_code ec;
    const auto candidate = folder / kBundleName;
    if (fs::is_directory(candidate, ec)) {
      gFound = candidate;
      return candidate;
    }
  }
  throw MissingBundleError();
}

}  // namespace brannowick::PackageResources
