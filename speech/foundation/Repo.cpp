#include "speech/foundation/Repo.h"

namespace brannowick {
namespace {

struct RepoEntry {
  Repo repo;
  const char* caseName;
  const char* name;
  const char* subPath;     // nullptr: none
  const char* folderName;  // nullptr: derived from the name
};

// Declaration order; the folder name is derived (every "-coreml" removed) where nullptr.
constexpr RepoEntry kEntries[kRepoCount] = {
    {Repo::cuaS1Forms, "cuaS1Forms", "cua-s1-forms-coreml", nullptr, nullptr},
    {Repo::vad, "vad", "silero-vad-coreml", nullptr, nullptr},
    {Repo::localVqe, "localVqe", "localvqe-coreml", nullptr, nullptr},
    {Repo::parakeetV3, "parakeetV3", "parakeet-tdt-0.6b-v3-coreml", nullptr, nullptr},
    {Repo::parakeetRedux, "parakeetRedux", "parakeet-redux-coreml", nullptr, nullptr},
    {Repo::parakeetUltra, "parakeetUltra", "parakeet-ultra-coreml", nullptr, nullptr},
    {Repo::vavevo2, "vavevo2", "vavevo-2-coreml", nullptr, nullptr},
    {Repo::parakeetV2, "parakeetV2", "parakeet-tdt-0.6b-v2-coreml", nullptr, nullptr},
    {Repo::parakeetCtc110m, "parakeetCtc110m", "parakeet-ctc-110m-coreml", nullptr, "parakeet-ctc-110m-coreml"},
    {Repo::parakeetCtc06b, "parakeetCtc06b", "parakeet-ctc-0.6b-coreml", nullptr, "parakeet-ctc-0.6b-coreml"},
    {Repo::senseVoiceSmall, "senseVoiceSmall", "sensevoice-small-coreml", nullptr, nullptr},
    {Repo::campPlus, "campPlus", "campplus-coreml", nullptr, nullptr},
    {Repo::fsmnVad, "fsmnVad", "fsmn-vad-coreml", nullptr, nullptr},
    {Repo::paraformerLargeZh, "paraformerLargeZh", "paraformer-large-zh-coreml", nullptr, nullptr},
    {Repo::parakeetJa, "parakeetJa", "parakeet-0.6b-ja-coreml", nullptr, "parakeet-ja"},
    {Repo::parakeetEou160, "parakeetEou160", "parakeet-realtime-eou-120m-coreml/160ms", "160ms",
     "parakeet-eou-streaming/160ms"},
    {Repo::parakeetEou320, "parakeetEou320", "parakeet-realtime-eou-120m-coreml/320ms", "320ms",
     "parakeet-eou-streaming/320ms"},
    {Repo::parakeetEou1280, "parakeetEou1280", "parakeet-realtime-eou-120m-coreml/1280ms", "1280ms",
     "parakeet-eou-streaming/1280ms"},
    {Repo::nemotronStreaming2240, "nemotronStreaming2240", "nemotron-speech-streaming-en-0.6b-coreml/2240ms",
     "nemotron_coreml_2240ms", "nemotron-streaming/2240ms"},
    {Repo::nemotronStreaming1120, "nemotronStreaming1120", "nemotron-speech-streaming-en-0.6b-coreml/1120ms",
     "nemotron_coreml_1120ms", "nemotron-streaming/1120ms"},
    {Repo::nemotronStreaming560, "nemotronStreaming560", "nemotron-speech-streaming-en-0.6b-coreml/560ms",
     "nemotron_coreml_560ms", "nemotron-streaming/560ms"},
    {Repo::parakeetUnified, "parakeetUnified", "parakeet-unified-en-0.6b-coreml", nullptr, nullptr},
    {Repo::nemotronMultilingual, "nemotronMultilingual", "Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML",
     nullptr, "nemotron-multilingual"},
    {Repo::diarizer, "diarizer", "speaker-diarization-coreml", nullptr, nullptr},
    {Repo::kokoro, "kokoro", "kokoro-82m-coreml", nullptr, "kokoro"},
    {Repo::kokoroAne, "kokoroAne", "kokoro-82m-coreml/ANE", "ANE", "kokoro-82m-coreml/ANE"},
    {Repo::kokoroAneZh, "kokoroAneZh", "kokoro-82m-coreml/ANE-zh", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
    {Repo::kokoroAneJa, "kokoroAneJa", "kokoro-82m-coreml/ANE-ja", "ANE-ja", "kokoro-82m-coreml/ANE-ja"},
    {Repo::sortformer, "sortformer", "diar-streaming-sortformer-coreml", nullptr, "sortformer"},
    {Repo::nemotron3Diarization, "nemotron3Diarization", "nemotron-3-diarization-coreml", nullptr, nullptr},
    {Repo::lseendAmi, "lseendAmi", "ls-eend-coreml/optimized/ami", "optimized/ami", "ls-eend/ami"},
    {Repo::lseendCallHome, "lseendCallHome", "ls-eend-coreml/optimized/ch", "optimized/ch", "ls-eend/ch"},
    {Repo::lseendDihard2, "lseendDihard2", "ls-eend-coreml/optimized/dih2", "optimized/dih2", "ls-eend/dih2"},
    {Repo::lseendDihard3, "lseendDihard3", "ls-eend-coreml/optimized/dih3", "optimized/dih3", "ls-eend/dih3"},
    {Repo::pocketTts, "pocketTts", "pocket-tts-coreml", nullptr, nullptr},
    {Repo::multilingualG2p, "multilingualG2p", "charsiu-g2p-byt5-coreml", nullptr, nullptr},
    {Repo::parakeetTdtCtc110m, "parakeetTdtCtc110m", "parakeet-tdt-ctc-110m-coreml", nullptr, "parakeet-tdt-ctc-110m"},
    {Repo::cohereTranscribeCoreml, "cohereTranscribeCoreml", "cohere-transcribe-03-2026-coreml/q8", "q8",
     "cohere-transcribe/q8"},
    {Repo::canary1bV2, "canary1bV2", "canary-1b-v2-coreml", nullptr, nullptr},
    {Repo::styletts2, "styletts2", "StyleTTS-2-coreml/iteration_3/compiled", "iteration_3/compiled", "styletts2"},
    {Repo::supertonic3, "supertonic3", "supertonic-3-coreml", nullptr, "supertonic-3"},
    {Repo::neuTts, "neuTts", "neutts-2e-coreml", nullptr, nullptr},
    {Repo::luxtts, "luxtts", "luxtts-coreml", nullptr, nullptr},
    {Repo::inflectMicro, "inflectMicro", "inflect-v2-coreml/micro", "micro", "inflect-v2-coreml/micro"},
    {Repo::inflectNano, "inflectNano", "inflect-v2-coreml/nano", "nano", "inflect-v2-coreml/nano"},
    {Repo::chatterbox, "chatterbox", "chatterbox-multilingual-coreml", nullptr, nullptr},
    {Repo::chatterboxNano, "chatterboxNano", "chatterbox-nano-coreml", nullptr, nullptr},
};

const RepoEntry& entry(Repo repo) { return kEntries[static_cast<std::size_t>(repo)]; }

constexpr const char* kOrganisation = "Tessermond/";
constexpr const char* kDiarizerCommit = "df2625ac79a7ac6b65ad868fee6d80f320da4232";

}  // namespace

const std::array<Repo, kRepoCount>& allRepos() {
  static const std::array<Repo, kRepoCount> all = [] {
    std::array<Repo, kRepoCount> out{};
    for (std::size_t i = 0; i < kRepoCount; ++i) out[i] = kEntries[i].repo;
    return out;
  }();
  return all;
}

std::string_view repoCaseName(Repo repo) { return entry(repo).caseName; }
std::string repoName(Repo repo) { return entry(repo).name; }
std::string repoRawValue(Repo repo) { return kOrganisation + repoName(repo); }

std::string repoRemotePath(Repo repo) {
  const std::string name = repoName(repo);
  return kOrganisation + name.substr(0, name.find('/'));
}

std::optional<std::string> repoSubPath(Repo repo) {
  if (!entry(repo).subPath) return std::nullopt;
  return std::string(entry(repo).subPath);
}

std::string repoFolderName(Repo repo) {
  if (entry(repo).folderName) return entry(repo).folderName;
  std::string name = repoName(repo);
  const std::string suffix = "-coreml";
  for (auto pos = name.find(suffix); pos != std::string::npos; pos = name.find(suffix, pos))
    name.erase(pos, suffix.size());
  return name;
}

std::string repoRevision(Repo repo) { return repo == Repo::diarizer ? kDiarizerCommit : "main"; }

std::optional<Repo> repoFromRawValue(std::string_view rawValue) {
  for (const auto& e : kEntries)
    if (rawValue == kOrganisation + std::string(e.name)) return e.repo;
  return std::nullopt;
}

std::optional<Repo> repoFromCaseName(std::string_view caseName) {
  for (const auto& e : kEntries)
    if (caseName == e.caseName) return e.repo;
  return std::nullopt;
}

}  // namespace brannowick
