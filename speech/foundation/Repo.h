#pragma once
// The closed catalogue of model repositories on the model hub. Each case knows
// its hub repository (remote path), the folder inside it that holds its files
// (sub-path), its local cache folder name and the revision to fetch.
//
//   auto folder = modelsRoot / repoFolderName(Repo::parakeetEou160);  // .../parakeet-eou-streaming/160ms
//
// Pure functions of the case; thread-safe.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brannowick {

enum class Repo {
  cuaS1Forms,
  vad,
  localVqe,
  parakeetV3,
  parakeetRedux,
  parakeetUltra,
  vavevo2,
  parakeetV2,
  parakeetCtc110m,
  parakeetCtc06b,
  senseVoiceSmall,
  campPlus,
  fsmnVad,
  paraformerLargeZh,
  parakeetJa,
  parakeetEou160,
  parakeetEou320,
  parakeetEou1280,
  nemotronStreaming2240,
  nemotronStreaming1120,
  nemotronStreaming560,
  parakeetUnified,
  nemotronMultilingual,
  diarizer,
  kokoro,
  kokoroAne,
  kokoroAneZh,
  kokoroAneJa,
  sortformer,
  nemotron3Diarization,
  lseendAmi,
  lseendCallHome,
  lseendDihard2,
  lseendDihard3,
  pocketTts,
  multilingualG2p,
  parakeetTdtCtc110m,
  cohereTranscribeCoreml,
  canary1bV2,
  styletts2,
  supertonic3,
  neuTts,
  luxtts,
  inflectMicro,
  inflectNano,
  chatterbox,
  chatterboxNano,
};

inline constexpr std::size_t kRepoCount = 47;

// All cases in declaration order.
const std::array<Repo, kRepoCount>& allRepos();

// The case's identifier in code ("parakeetV3"), for listings and the tool.
std::string_view repoCaseName(Repo repo);
// Hub repository name, with "/" and a sub-folder for variant cases.
std::string repoName(Repo repo);
// "Tessermond/" + repoName; unique per case.
std::string repoRawValue(Repo repo);
// Hub repository id: "Tessermond/" + repoName up to its first "/".
std::string repoRemotePath(Repo repo);
// Folder inside the hub repository holding this case's files; none for whole repositories.
std::optional<std::string> repoSubPath(Repo repo);
// Local cache folder below the models root; may contain "/".
std::string repoFolderName(Repo repo);
// Revision to fetch: "main", or the pinned commit of the diarizer.
std::string repoRevision(Repo repo);

// The case whose identifier is exactly rawValue (case-sensitive, no trimming).
std::optional<Repo> repoFromRawValue(std::string_view rawValue);
// The case whose code identifier is caseName ("parakeetV3").
std::optional<Repo> repoFromCaseName(std::string_view caseName);

}  // namespace brannowick

template <>
struct std::hash<brannowick::Repo> {
  std::size_t operator()(brannowick::Repo repo) const noexcept {
    return std::hash<std::string>{}(brannowick::repoRawValue(repo));
  }
};
