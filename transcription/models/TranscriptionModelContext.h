// The identity of a voice model: what the recognizer adapters load and what
// analytics and error reports describe.
//
//   TranscriptionModelContext ctx{.identifier = "Parakeet TDT 0.6B",
//                                 .provider = TranscriptionProvider::parakeet,
//                                 .cacheDirectoryName = "parakeet-tdt-0.6b-v2", .isEnglishOnly = true};
//   if (adapterKey == ctx.contextIdentifier()) { /* same model */ }
//
// Value type; thread-compatible.
#pragma once

#include "transcription/models/TranscriptionProvider.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

struct TranscriptionModelContext {
  std::string identifier{};  // the model catalogue's name, e.g. "Parakeet TDT 0.6B"
  TranscriptionProvider provider = TranscriptionProvider::parakeet;
  std::string cacheDirectoryName{};  // the model's folder in the on-disk model cache
  std::optional<std::string> repoOwner{};  // on the model hub
  std::optional<std::string> repoName{};
  std::optional<std::string> repoRevision{};
  std::vector<std::string> legacyCacheDirectories{};  // earlier folder names; not part of the identity
  bool isEnglishOnly = false;

  // The key adapters remember and compare: two contexts with the same key are
  // the same model, e.g.
  // "provider=parakeet|model=Parakeet TDT 0.6B|cache=F|repository=/|revision=|language=englishOnly".
  std::string contextIdentifier() const;

  // "voice_model", "voice_model_artifact", "voice_model_repository",
  // "voice_model_revision", "voice_model_variant" ("v2", "v3" or
  // "unversioned", from the cache folder's name) and "language_mode".
  std::map<std::string, std::string> analyticsProperties() const;

  bool operator==(const TranscriptionModelContext&) const = default;
};

}  // namespace zorel
