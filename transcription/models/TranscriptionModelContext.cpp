#include "transcription/models/TranscriptionModelContext.h"

#include <algorithm>
#include <string_view>

namespace zorel {
namespace {

std::string_view languageMode(bool englishOnly) { return englishOnly ? "englishOnly" : "multilingual"; }

// "v2" or "v3" only as a whole piece of the lower-cased folder name, cut at
// "-", "_" and "/"; "v2" wins when both occur. ASCII lower-casing suffices:
// no other character lower-cases to "v", a digit or a cut character.
std::string variantOf(std::string cacheDirectoryName) {
  std::transform(cacheDirectoryName.begin(), cacheDirectoryName.end(), cacheDirectoryName.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  bool v2 = false, v3 = false;
  std::size_t start = 0;
  while (start <= cacheDirectoryName.size()) {
    std::size_t end = cacheDirectoryName.find_first_of("-_/", start);
    if (end == std::string::npos) end = cacheDirectoryName.size();
    const std::string_view piece = std::string_view(cacheDirectoryName).substr(start, end - start);
    v2 = v2 || piece == "v2";
    v3 = v3 || piece == "v3";
    start = end + 1;
  }
  return v2 ? "v2" : v3 ? "v3" : "unversioned";
}

}  // namespace

std::string TranscriptionModelContext::contextIdentifier() const {
  std::string key;
  key.append("provider=").append(rawValue(provider));
  key.append("|model=").append(identifier);
  key.append("|cache=").append(cacheDirectoryName);
  key.append("|repository=").append(repoOwner.value_or("")).append("/").append(repoName.value_or(""));
  key.append("|revision=").append(repoRevision.value_or(""));
  key.append("|language=").append(languageMode(isEnglishOnly));
  return key;
}

std::map<std::string, std::string> TranscriptionModelContext::analyticsProperties() const {
  return {
      {"voice_model", identifier},
      {"voice_model_artifact", cacheDirectoryName},
      {"voice_model_repository", repoOwner && repoName ? *repoOwner + "/" + *repoName : "not_applicable"},
      {"voice_model_revision", repoRevision.value_or("not_applicable")},
      {"voice_model_variant", variantOf(cacheDirectoryName)},
      {"language_mode", std::string(languageMode(isEnglishOnly))},
  };
}

}  // namespace zorel
