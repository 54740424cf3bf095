#include "transcription/models/TranscriptionModelContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zorel;

namespace {

TranscriptionModelContext parakeet06b() {
  TranscriptionModelContext c;
  c.identifier = "Parakeet TDT 0.6B";
  c.provider = TranscriptionProvider::parakeet;
  c.cacheDirectoryName = "F";
  c.isEnglishOnly = true;
  return c;
}

}  // namespace

TEST(TranscriptionModelContext, ContextIdentifier) {
  struct Case {
    TranscriptionModelContext context;
    std::string expected;
    const char* why;
  };
  TranscriptionModelContext full;
  full.identifier = "Qwen3 ASR 0.6B";
  full.provider = TranscriptionProvider::qwen3;
  full.cacheDirectoryName = "qwen3-asr";
  full.repoOwner = "owner";
  full.repoName = "repo";
  full.repoRevision = "main";
  full.legacyCacheDirectories = {"old-a", "old-b"};
  TranscriptionModelContext ownerOnly = parakeet06b();
  ownerOnly.repoOwner = "owner";
  ownerOnly.provider = TranscriptionProvider::parakeetEou;
  ownerOnly.isEnglishOnly = false;
  const std::vector<Case> cases = {
      {parakeet06b(),
       "provider=parakeet|model=Parakeet TDT 0.6B|cache=F|repository=/|revision=|language=englishOnly",
       "no repository"},
      {full, "provider=qwen3|model=Qwen3 ASR 0.6B|cache=qwen3-asr|repository=owner/repo|revision=main|language=multilingual",
       "every field"},
      {ownerOnly,
       "provider=parakeetEou|model=Parakeet TDT 0.6B|cache=F|repository=owner/|revision=|language=multilingual",
       "owner without a name"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.context.contextIdentifier(), c.expected) << c.why;

  // Earlier cache folders take no part in the identity.
  TranscriptionModelContext legacy = full;
  legacy.legacyCacheDirectories.clear();
  EXPECT_EQ(legacy.contextIdentifier(), full.contextIdentifier());
}

TEST(TranscriptionModelContext, AnalyticsProperties) {
  TranscriptionModelContext full = parakeet06b();
  full.cacheDirectoryName = "parakeet-tdt-0.6b-v2-coreml";
  full.repoOwner = "owner";
  full.repoName = "repo";
  full.repoRevision = "abc123";
  EXPECT_EQ(full.analyticsProperties(), (std::map<std::string, std::string>{
                                            {"voice_model", "Parakeet TDT 0.6B"},
                                            {"voice_model_artifact", "parakeet-tdt-0.6b-v2-coreml"},
                                            {"voice_model_repository", "owner/repo"},
                                            {"voice_model_revision", "abc123"},
                                            {"voice_model_variant", "v2"},
                                            {"language_mode", "englishOnly"},
                                        }));

  struct Case {
    std::optional<std::string> owner, name, revision;
    std::string repository, revisionValue;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, "not_applicable", "not_applicable"},
      {"owner", std::nullopt, "r1", "not_applicable", "r1"},
      {std::nullopt, "repo", std::nullopt, "not_applicable", "not_applicable"},
      {"owner", "repo", "", "owner/repo", ""},
  };
  for (const auto& c : cases) {
    TranscriptionModelContext ctx = parakeet06b();
    ctx.repoOwner = c.owner;
    ctx.repoName = c.name;
    ctx.repoRevision = c.revision;
    ctx.isEnglishOnly = false;
    const auto p = ctx.analyticsProperties();
    EXPECT_EQ(p.at("voice_model_repository"), c.repository) << c.owner.value_or("-") << "/" << c.name.value_or("-");
    EXPECT_EQ(p.at("voice_model_revision"), c.revisionValue);
    EXPECT_EQ(p.at("language_mode"), "multilingual");
  }
}

TEST(TranscriptionModelContext, VariantComesFromWholePiecesOfTheCacheFolderName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"parakeet-tdt-0.6b-v2", "v2"},
      {"parakeet-tdt-0.6b-v3", "v3"},
      {"parakeet_V3_coreml", "v3"},      // upper case
      {"models/v3/parakeet", "v3"},      // cut at "/"
      {"parakeet--v3--", "v3"},          // empty pieces dropped
      {"parakeet-v3-v2", "v2"},          // both: v2 wins
      {"parakeet-v3x", "unversioned"},   // only inside a longer piece
      {"parakeet-v2b-coreml", "unversioned"},
      {"parakeet-tdt-0.6b.v2", "unversioned"},  // "." is no cut
      {"parakeet-tdt-1.1b", "unversioned"},
      {"", "unversioned"},
  };
  for (const auto& [folder, variant] : cases) {
    TranscriptionModelContext ctx = parakeet06b();
    ctx.cacheDirectoryName = folder;
    EXPECT_EQ(ctx.analyticsProperties().at("voice_model_variant"), variant) << folder;
  }
}

TEST(TranscriptionProvider, RawValuesRoundTripExactly) {
  for (auto provider : kAllTranscriptionProviders) {
    EXPECT_EQ(transcriptionProviderFromRawValue(rawValue(provider)), provider);
  }
  EXPECT_EQ(rawValue(TranscriptionProvider::parakeetEou), "parakeetEou");
  EXPECT_EQ(rawValue(TranscriptionProvider::nativeApple), "nativeApple");
  EXPECT_FALSE(transcriptionProviderFromRawValue("Parakeet").has_value());
  EXPECT_FALSE(transcriptionProviderFromRawValue("").has_value());
}
