// The identity of a voice model: what the recognizer adapters load and what
// analytics and error reports describe. Value type.
#pragma once

#include <string>

namespace zorel {

struct TranscriptionModelContext {
  std::string identifier;
  std::string provider;
  std::string cacheFolder;
  std::string repositoryOwner;
  std::string repositoryName;
  std::string revision;
  bool englishOnly = false;
};

}  // namespace zorel
