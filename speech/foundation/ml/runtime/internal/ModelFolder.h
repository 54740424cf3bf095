#pragma once
// Reading the files of a compiled model folder. Every file is outside input:
// it must lie inside the folder once links are followed (a link to another
// file is refused, and nothing of that file reaches a message), be a regular
// file (a FIFO or device is refused without blocking on it), and fit in one
// buffer. `metadata.json` is parsed with a nesting limit and its schema
// entries checked in full before the runtime uses them; every failure is
// ModelError(loadFailed) naming the model.
//
// Thread-safety: pure functions.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brannowick::ml::runtime {

// Whether `path` names a place inside `folder` once links and ".." are resolved.
bool liesInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// The bytes of `relative` inside `folder`; `label` names the model in errors.
std::string readModelFile(const std::filesystem::path& folder, const std::string& relative, const std::string& label);

// What the runtime takes from metadata.json.
struct ModelMetadata {
    std::vector<std::string> operations; // from the op histogram, opset prefix removed
    // Per input: the shapes it may take, all of one rank.
    std::map<std::string, std::vector<std::vector<int64_t>>> enumerated;
    // Per input: one [lower, upper] pair per dimension; upper -1 is unbounded.
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> ranges;
    std::map<std::string, std::string> descriptions; // author, version, user-defined entries
};

// Empty when the folder has no metadata.json.
ModelMetadata readModelMetadata(const std::filesystem::path& folder, const std::string& label);

} // namespace brannowick::ml::runtime
