#include "speech/diarization/sortformer/SortformerConfig.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/Repo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace brannowick {
namespace {

TEST(Repo, EveryCaseRoundTripsAndIdentifiersAndFoldersAreUnique) {
  std::set<std::string> raw, folders;
  ASSERT_EQ(allRepos().size(), 47u);
  for (Repo repo : allRepos()) {
    EXPECT_EQ(repoFromRawValue(repoRawValue(repo)), repo) << repoRawValue(repo);
    EXPECT_EQ(repoFromCaseName(repoCaseName(repo)), repo);
    raw.insert(repoRawValue(repo));
    folders.insert(repoFolderName(repo));
    EXPECT_EQ(repoRevision(repo), repo == Repo::diarizer ? "df2625ac79a7ac6b65ad868fee6d80f320da4232" : "main");
    if (auto sub = repoSubPath(repo)) {
      EXPECT_FALSE(sub->empty());
    }
  }
  EXPECT_EQ(raw.size(), 47u);
  EXPECT_EQ(folders.size(), 47u);
  int withoutSubPath = 0;
  for (Repo repo : allRepos()) withoutSubPath += repoSubPath(repo) ? 0 : 1;
  EXPECT_EQ(withoutSubPath, 30);
}

TEST(Repo, ConstructionFromIdentifierIsExact) {
  EXPECT_EQ(repoFromRawValue("Tessermond/parakeet-tdt-0.6b-v3-coreml"), Repo::parakeetV3);
  EXPECT_EQ(repoFromRawValue("Tessermond/parakeet-realtime-eou-120m-coreml/320ms"), Repo::parakeetEou320);
  for (const char* text : {"Tessermond/parakeet-realtime-eou-120m-coreml", "Tessermond/Parakeet-TDT-0.6b-v3-coreml",
                           "parakeet-tdt-0.6b-v3-coreml", "Tessermond/parakeet-tdt-0.6b-v3-coreml/", ""})
    EXPECT_FALSE(repoFromRawValue(text).has_value()) << text;
}

struct RepoRow {
  Repo repo;
  const char* remotePath;
  const char* subPath;  // nullptr: none
  const char* folder;
};

TEST(Repo, PathsAndFoldersFollowTheCatalogue) {
  const RepoRow rows[] = {
      {Repo::parakeetV3, "Tessermond/parakeet-tdt-0.6b-v3-coreml", nullptr, "parakeet-tdt-0.6b-v3"},
      {Repo::parakeetCtc110m, "Tessermond/parakeet-ctc-110m-coreml", nullptr, "parakeet-ctc-110m-coreml"},
      {Repo::parakeetJa, "Tessermond/parakeet-0.6b-ja-coreml", nullptr, "parakeet-ja"},
      {Repo::parakeetEou160, "Tessermond/parakeet-realtime-eou-120m-coreml", "160ms", "parakeet-eou-streaming/160ms"},
      {Repo::nemotronStreaming560, "Tessermond/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_560ms",
       "nemotron-streaming/560ms"},
      {Repo::nemotronMultilingual, "Tessermond/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", nullptr,
       "nemotron-multilingual"},
      {Repo::kokoro, "Tessermond/kokoro-82m-coreml", nullptr, "kokoro"},
      {Repo::kokoroAneZh, "Tessermond/kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
      {Repo::lseendCallHome, "Tessermond/ls-eend-coreml", "optimized/ch", "ls-eend/ch"},
      {Repo::styletts2, "Tessermond/StyleTTS-2-coreml", "iteration_3/compiled", "styletts2"},
      {Repo::cohereTranscribeCoreml, "Tessermond/cohere-transcribe-03-2026-coreml", "q8", "cohere-transcribe/q8"},
      {Repo::inflectNano, "Tessermond/inflect-v2-coreml", "nano", "inflect-v2-coreml/nano"},
      {Repo::chatterboxNano, "Tessermond/chatterbox-nano-coreml", nullptr, "chatterbox-nano"},
      {Repo::vad, "Tessermond/silero-vad-coreml", nullptr, "silero-vad"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(repoCaseName(row.repo)));
    EXPECT_EQ(repoRemotePath(row.repo), row.remotePath);
    EXPECT_EQ(repoSubPath(row.repo), row.subPath ? std::optional<std::string>(row.subPath) : std::nullopt);
    EXPECT_EQ(repoFolderName(row.repo), row.folder);
  }
  EXPECT_EQ(repoName(Repo::nemotronStreaming560), "nemotron-speech-streaming-en-0.6b-coreml/560ms");
  EXPECT_EQ(repoRawValue(Repo::nemotronMultilingual), "Tessermond/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML");
}

struct NamesRow {
  Repo repo;
  std::optional<std::string> variant;
  std::set<std::string> expected;
};

TEST(ModelNames, DispatcherPicksTheFamilySetForTheVariant) {
  const std::set<std::string> v3{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                                 "JointDecisionv3.mlmodelc"};
  const std::set<std::string> online{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"};
  const std::set<std::string> unifiedBase{"metadata.json", "parakeet_unified_decoder.mlmodelc",
                                          "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json"};
  auto with = [](std::set<std::string> s, const std::string& extra) {
    s.insert(extra);
    return s;
  };
  auto canary = [](const std::string& s) {
    return std::set<std::string>{"Preprocessor.mlmodelc", "Projection.mlmodelc", "Encoder" + s + ".mlmodelc",
                                 "Decoder" + s + ".mlmodelc", "vocab.json"};
  };
  const std::vector<NamesRow> rows = {
      {Repo::parakeetV3, "int4", {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
      {Repo::parakeetV3, "int8-v2", {"Preprocessor.mlmodelc", "Encoder_v2.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
      {Repo::parakeetV3, "INT4", v3},
      {Repo::parakeetV3, std::nullopt, v3},
      {Repo::parakeetRedux, "int4", v3},
      {Repo::diarizer, "offline", {"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc", "plda-parameters.json"}},
      {Repo::diarizer, "Offline", online},
      {Repo::diarizer, "offline-v2", online},
      {Repo::parakeetUnified, "offline", with(unifiedBase, "parakeet_unified_encoder_int8.mlmodelc")},
      {Repo::parakeetUnified, "offline-fp16", with(unifiedBase, "parakeet_unified_encoder.mlmodelc")},
      {Repo::parakeetUnified, "offline_fp16", with(unifiedBase, "parakeet_unified_encoder.mlmodelc")},
      {Repo::parakeetUnified, "fp16", unifiedBase},
      {Repo::parakeetUnified, std::nullopt, unifiedBase},
      {Repo::sortformer, "v3/palettized/Sortformer_v2.mlmodelc", {"v3/palettized/Sortformer_v2.mlmodelc"}},
      {Repo::lseendAmi, "100ms/ls_eend_ami_100ms", {"100ms/ls_eend_ami_100ms.mlmodelc"}},
      {Repo::canary1bV2, "fp16", canary("")},
      {Repo::canary1bV2, "int8", canary("Int8")},
      {Repo::canary1bV2, std::nullopt, canary("Int4")},
      {Repo::canary1bV2, "bf16", canary("Int4")},
      {Repo::senseVoiceSmall, "fp16", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"}},
      {Repo::senseVoiceSmall, "int8", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc"}},
      {Repo::localVqe, "v1.2-256ms", {"localvqe-v1.2-1.3M-256ms.mlmodelc"}},
      {Repo::nemotron3Diarization, "w.bin", {"w.bin"}},
      {Repo::styletts2, "t128", {"bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"}},
      {Repo::chatterboxNano, "extended", {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc",
                                          "FlowMean-N1000-fp16.mlmodelc", "HiFT-T2000-fp16.mlmodelc"}},
      {Repo::parakeetEou320, "anything", {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(repoCaseName(row.repo)) + " / " + row.variant.value_or("none"));
    EXPECT_EQ(ModelNames::getRequiredModelNames(row.repo, row.variant), row.expected);
  }
}

TEST(ModelNames, VariantlessSetsOfMultiFileFamilies) {
  EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::sortformer, std::nullopt).size(), 7u);
  EXPECT_TRUE(ModelNames::getRequiredModelNames(Repo::sortformer, std::nullopt).count("v3/fp16/SortformerEfficient_v2.1.mlmodelc"));
  const auto lseend = ModelNames::getRequiredModelNames(Repo::lseendAmi, std::nullopt);
  EXPECT_EQ(lseend.size(), 20u);
  EXPECT_TRUE(lseend.count("500ms/ls_eend_dih3_500ms.mlmodelc"));
  EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::localVqe, "v1.2").size(), 4u);
  EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::localVqe, std::nullopt), ModelNames::LocalVQE::allModels());
  EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::styletts2, "T128"), ModelNames::StyleTTS2::baseModels());
  EXPECT_EQ(ModelNames::StyleTTS2::baseModels().size(), 8u);
  EXPECT_EQ(ModelNames::StyleTTS2::allModels().size(), 14u);
  EXPECT_TRUE(ModelNames::StyleTTS2::requiredModels(100).empty());
  EXPECT_EQ(ModelNames::Inflect::requiredModels().size(), 9u);
  EXPECT_TRUE(ModelNames::Inflect::requiredModels().count("synthesizer_f2048.mlmodelc"));
}

TEST(ModelNames, FamilyHelpers) {
  EXPECT_EQ(ModelNames::LocalVQE::fileName(LocalVqeVariant::v12, LocalVqeChunk::batch256ms), "localvqe-v1.2-1.3M-256ms.mlmodelc");
  EXPECT_EQ(ModelNames::LocalVQE::versionPrefix(LocalVqeVariant::v13, LocalVqeChunk::realtime16ms), "v1.3-16ms");
  EXPECT_EQ(ModelNames::ParakeetUnified::encoderFileName(UnifiedEncoderPrecision::int8, "70_13_13"),
            "parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc");
  EXPECT_EQ(ModelNames::Sortformer::fileName(ModelNames::Sortformer::ModelPrecision::palettized,
                                             ModelNames::Sortformer::Variant::balancedV2_1),
            "v3/palettized/SortformerRuradeLow_v2.1.mlmodelc");
  EXPECT_EQ(ModelNames::Sortformer::defaultFileName(), "v3/fp16/Sortformer_v2.1.mlmodelc");
  EXPECT_EQ(ModelNames::LSEEND::fileName(ModelNames::LSEEND::Variant::callhome, ModelNames::LSEEND::StepSize::step300ms),
            "300ms/ls_eend_ch_300ms.mlmodelc");
  EXPECT_EQ(ModelNames::LSEEND::defaultRequiredModels(), std::vector<std::string>{"100ms/ls_eend_dih3_100ms.mlmodelc"});
  EXPECT_FALSE(ModelNames::LSEEND::stepSizeFromRaw(0));
  EXPECT_FALSE(ModelNames::LSEEND::stepSizeFromRaw(6));
  EXPECT_EQ(ModelNames::LSEEND::stepSizeFromRaw(3), ModelNames::LSEEND::StepSize::step300ms);
  EXPECT_EQ(ModelNames::Supertonic3::vectorEstimatorName(std::nullopt, std::nullopt), "VectorEstimator");
  EXPECT_EQ(ModelNames::Supertonic3::vectorEstimatorName(std::nullopt, 256), "VectorEstimator_L256");
  EXPECT_EQ(ModelNames::Supertonic3::vectorEstimatorName("q8", 512), "VectorEstimator_L512_q8");
  EXPECT_EQ(ModelNames::Supertonic3::requiredModels("ane-q8").size(), 8u);
  EXPECT_TRUE(ModelNames::Supertonic3::requiredModels("dyn-").count("VectorEstimatorVariants/VectorEstimator_.mlmodelc"));
  EXPECT_EQ(ModelNames::Supertonic3::requiredModels(std::nullopt), ModelNames::Supertonic3::defaultRequiredModels());
  EXPECT_TRUE(ModelNames::PocketTTS::requiredModels(PocketTtsPrecision::int8).count("flowlm_stepv2.mlmodelc"));
  const auto ane = ModelNames::PocketTTS::requiredModels(PocketTtsPrecision::int8, PocketTtsModelPlacement::ane);
  EXPECT_TRUE(ane.count("flowlm_step_ane.mlmodelc"));
  EXPECT_FALSE(ane.count("flowlm_stepv2.mlmodelc"));
  EXPECT_FALSE(ane.count("flowlm_step.mlmodelc"));
}

TEST(ModelNames, SortformerConfigurationsMatchTheirVariants) {
  using ModelNames::Sortformer::Variant;
  SortformerConfig none;
  none.modelVariant.reset();
  EXPECT_FALSE(ModelNames::Sortformer::fileNameForConfig(none).has_value());
  for (Variant v : ModelNames::Sortformer::kAllVariants)
    EXPECT_TRUE(ModelNames::Sortformer::matches(v, ModelNames::Sortformer::configuration(v)));
  EXPECT_FALSE(ModelNames::Sortformer::matches(Variant::highContextV2, ModelNames::Sortformer::configuration(Variant::fastV2)));
  // Fast and balanced differ only in the FIFO length.
  EXPECT_FALSE(ModelNames::Sortformer::matches(Variant::balancedV2, ModelNames::Sortformer::configuration(Variant::fastV2_1)));
  EXPECT_TRUE(ModelNames::Sortformer::matches(Variant::fastV2, ModelNames::Sortformer::configuration(Variant::fastV2_1)));
}

TEST(ModelNames, LuxTtsVariantComesFromTheEnvironmentUnlessGiven) {
  ::setenv("BRANNOWICK_LUXTTS_VARIANT", " ANE\n", 1);
  EXPECT_TRUE(ModelNames::LuxTts::requiredModels(std::nullopt).count("ane/TextEncoder.mlmodelc"));
  EXPECT_TRUE(ModelNames::LuxTts::requiredModels("custom").count("custom/TextEncoder.mlmodelc"));
  ::setenv("BRANNOWICK_LUXTTS_VARIANT", "cpu", 1);
  EXPECT_TRUE(ModelNames::LuxTts::requiredModels(std::nullopt).count("gpu/TextEncoder.mlmodelc"));
  ::unsetenv("BRANNOWICK_LUXTTS_VARIANT");
  const auto set = ModelNames::LuxTts::requiredModels(std::nullopt);
  EXPECT_TRUE(set.count("gpu/FmDecoder.mlmodelc"));
  EXPECT_TRUE(set.count("vocoder/Vocoder282.mlmodelc") && set.count("vocoder/Vocoder555.mlmodelc"));
}

}  // namespace
}  // namespace brannowick
