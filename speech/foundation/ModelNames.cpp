#include "speech/foundation/ModelNames.h"

#include "speech/diarization/sortformer/SortformerConfig.h"

namespace brannowick {
namespace {

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string_view rawValue(ParakeetEncoderPrecision precision) {
  switch (precision) {
    case ParakeetEncoderPrecision::int8: return "int8";
    case ParakeetEncoderPrecision::int8V2: return "int8-v2";
    case ParakeetEncoderPrecision::int4: return "int4";
  }
  return "int8";
}

std::optional<ParakeetEncoderPrecision> parakeetEncoderPrecisionFromRaw(std::string_view raw) {
  for (auto p : {ParakeetEncoderPrecision::int8, ParakeetEncoderPrecision::int8V2, ParakeetEncoderPrecision::int4})
    if (rawValue(p) == raw) return p;
  return std::nullopt;
}

std::string encoderFileName(ParakeetEncoderPrecision precision) {
  switch (precision) {
    case ParakeetEncoderPrecision::int8: return "Encoder.mlmodelc";
    case ParakeetEncoderPrecision::int8V2: return "Encoder_v2.mlmodelc";
    case ParakeetEncoderPrecision::int4: return "EncoderInt4.mlmodelc";
  }
  return "Encoder.mlmodelc";
}

namespace ModelNames {

const NameSet& CuaS1Forms::requiredModels() {
  static const NameSet s{"cua_s1_forms_fp16_options32.mlmodelc"};
  return s;
}
const NameSet& Diarizer::requiredModels() {
  static const NameSet s{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"};
  return s;
}
const NameSet& OfflineDiarizer::requiredModels() {
  static const NameSet s{"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc",
                         "plda-parameters.json"};
  return s;
}
const NameSet& CTC::requiredModels() {
  static const NameSet s{"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"};
  return s;
}
const NameSet& CampPlus::requiredModels() {
  static const NameSet s{"CamPlusPreprocessor.mlmodelc", "CamPlusPlus.mlmodelc"};
  return s;
}
const NameSet& FsmnVad::requiredModels() {
  static const NameSet s{"FsmnVadPreprocessor.mlmodelc", "FsmnVad.mlmodelc"};
  return s;
}
const NameSet& ParaformerZh::requiredModels() {
  static const NameSet s{"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc",
                         "ParaformerEncoder_int8.mlmodelc", "ParaformerCifAlphas.mlmodelc",
                         "ParaformerDecoder.mlmodelc", "ParaformerDecoder_int8.mlmodelc"};
  return s;
}
const NameSet& TDTJa::requiredModels() {
  static const NameSet s{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"};
  return s;
}
const NameSet& VAD::requiredModels() {
  static const NameSet s{"silero-vad-unified-256ms-v6.2.1.mlmodelc"};
  return s;
}
const NameSet& ParakeetEOU::requiredModels() {
  static const NameSet s{"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"};
  return s;
}
const NameSet& NemotronStreaming::requiredModels() {
  static const NameSet s{"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc",
                         "joint.mlmodelc", "decoder_joint.mlmodelc", "tokenizer.json", "metadata.json"};
  return s;
}
const NameSet& NemotronMultilingualStreaming::requiredModels() {
  static const NameSet s{"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
                         "decoder_joint.mlmodelc", "decoder_joint_noencproj.mlmodelc",
                         "joint_noencproj_batched.mlmodelc"};
  return s;
}
const NameSet& Nemotron3::requiredModels() {
  static const NameSet s{"learnable_sil_emb.bin", "pre_encode_proj_t.bin"};
  return s;
}
const NameSet& CohereTranscribe::requiredModels() {
  static const NameSet s{"cohere_encoder.mlmodelc", "cohere_decoder_cache_external_v2.mlmodelc", "vocab.json"};
  return s;
}
const NameSet& CohereTranscribe::requiredModelsV1() {
  static const NameSet s{"cohere_encoder.mlmodelc", "cohere_decoder_cache_external.mlmodelc", "vocab.json"};
  return s;
}

const NameSet& ASR::requiredModels() {
  static const NameSet s{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"};
  return s;
}
const NameSet& ASR::requiredModelsFused() {
  static const NameSet s{"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"};
  return s;
}
NameSet ASR::requiredModelsV3(ParakeetEncoderPrecision precision) {
  return {"Preprocessor.mlmodelc", encoderFileName(precision), "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
}

const NameSet& SenseVoice::requiredModels() {
  static const NameSet s{"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"};
  return s;
}
NameSet SenseVoice::requiredModels(const std::optional<std::string>& variant) {
  std::string encoder = "SenseVoiceSmall.mlmodelc";
  if (variant == "int8") encoder = "SenseVoiceSmall_int8.mlmodelc";
  else if (variant == "fp32") encoder = "SenseVoiceSmall_fp32.mlmodelc";
  return {"SenseVoicePreprocessor.mlmodelc", encoder};
}

NameSet Canary::requiredModels(CanaryPrecision precision) {
  std::string s;
  switch (precision) {
    case CanaryPrecision::int4: s = "Int4"; break;
    case CanaryPrecision::fp16: s = ""; break;
    case CanaryPrecision::int8: s = "Int8"; break;
  }
  return {"Preprocessor.mlmodelc", "Projection.mlmodelc", "Encoder" + s + ".mlmodelc", "Decoder" + s + ".mlmodelc",
          "vocab.json"};
}

std::string ParakeetUnified::encoderFileName(UnifiedEncoderPrecision precision, const std::string& chunk) {
  return "parakeet_unified_encoder_streaming_" + chunk +
         (precision == UnifiedEncoderPrecision::int8 ? "_int8.mlmodelc" : ".mlmodelc");
}
std::string ParakeetUnified::offlineEncoderFileName(UnifiedEncoderPrecision precision) {
  return precision == UnifiedEncoderPrecision::int8 ? "parakeet_unified_encoder_int8.mlmodelc"
                                                    : "parakeet_unified_encoder.mlmodelc";
}
NameSet ParakeetUnified::requiredModels(const std::optional<std::string>& variant) {
  NameSet s{"metadata.json", "parakeet_unified_decoder.mlmodelc",
            "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json"};
  if (variant && startsWith(*variant, "offline"))
    s.insert(offlineEncoderFileName(endsWith(*variant, "fp16") ? UnifiedEncoderPrecision::fp16
                                                               : UnifiedEncoderPrecision::int8));
  return s;
}

namespace {
std::string vqeModel(LocalVqeVariant v) { return v == LocalVqeVariant::v13 ? "localvqe-v1.3-4.8M" : "localvqe-v1.2-1.3M"; }
std::string vqeVersion(LocalVqeVariant v) { return v == LocalVqeVariant::v13 ? "v1.3" : "v1.2"; }
std::string vqeChunk(LocalVqeChunk c) { return c == LocalVqeChunk::realtime16ms ? "16ms" : "256ms"; }
constexpr LocalVqeVariant kVqeVariants[] = {LocalVqeVariant::v13, LocalVqeVariant::v12};
constexpr LocalVqeChunk kVqeChunks[] = {LocalVqeChunk::realtime16ms, LocalVqeChunk::batch256ms};
}  // namespace

std::string LocalVQE::fileName(LocalVqeVariant variant, LocalVqeChunk chunk) {
  return vqeModel(variant) + "-" + vqeChunk(chunk) + ".mlmodelc";
}
std::string LocalVQE::versionPrefix(LocalVqeVariant variant, LocalVqeChunk chunk) {
  return vqeVersion(variant) + "-" + vqeChunk(chunk);
}
const NameSet& LocalVQE::allModels() {
  static const NameSet s = [] {
    NameSet out;
    for (auto v : kVqeVariants)
      for (auto c : kVqeChunks) out.insert(fileName(v, c));
    return out;
  }();
  return s;
}
NameSet LocalVQE::requiredModels(const std::optional<std::string>& variantKey) {
  if (variantKey)
    for (auto v : kVqeVariants)
      for (auto c : kVqeChunks)
        if (*variantKey == versionPrefix(v, c)) return {fileName(v, c)};
  return allModels();
}

std::string_view Sortformer::rawValue(ModelPrecision precision) {
  return precision == ModelPrecision::fp16 ? "fp16" : "palettized";
}
std::optional<Sortformer::ModelPrecision> Sortformer::precisionFromRaw(std::string_view raw) {
  if (raw == "fp16") return ModelPrecision::fp16;
  if (raw == "palettized") return ModelPrecision::palettized;
  return std::nullopt;
}
std::string Sortformer::directory(ModelPrecision precision) {
  return precision == ModelPrecision::fp16 ? "v3/fp16" : "v3/palettized";
}
std::string Sortformer::fileBaseName(Variant variant) {
  switch (variant) {
    case Variant::fastV2: return "Sortformer_v2";
    case Variant::fastV2_1: return "Sortformer_v2.1";
    case Variant::balancedV2: return "SortformerRuradeLow_v2";
    case Variant::balancedV2_1: return "SortformerRuradeLow_v2.1";
    case Variant::highContextV2: return "SortformerRuradeHigh_v2";
    case Variant::highContextV2_1: return "SortformerRuradeHigh_v2.1";
    case Variant::efficientV2_1: return "SortformerEfficient_v2.1";
  }
  return "Sortformer_v2.1";
}
std::string Sortformer::fileName(ModelPrecision precision, Variant variant) {
  return directory(precision) + "/" + fileBaseName(variant) + ".mlmodelc";
}
std::string Sortformer::offlineFileName(ModelPrecision precision) {
  return directory(precision) + "/SortformerOffline_v2.1.mlmodelc";
}
std::string Sortformer::defaultFileName() { return fileName(ModelPrecision::fp16, kDefaultVariant); }
const NameSet& Sortformer::allModels() {
  static const NameSet s = [] {
    NameSet out;
    for (auto v : kAllVariants) out.insert(fileName(ModelPrecision::fp16, v));
    return out;
  }();
  return s;
}
std::optional<std::string> Sortformer::fileNameForConfig(const SortformerConfig& config) {
  if (!config.modelVariant) return std::nullopt;
  return fileName(config.precision, *config.modelVariant);
}
SortformerConfig Sortformer::configuration(Variant variant) { return SortformerConfig::preset(variant); }
bool Sortformer::matches(Variant variant, const SortformerConfig& config) {
  const auto preset = configuration(variant);
  auto window = [](const SortformerConfig& c) {
    return (c.chunkLen + c.chunkLeftContext + c.chunkRightContext) * c.subsamplingFactor;
  };
  return window(preset) == window(config) && preset.fifoLen == config.fifoLen &&
         preset.spkcacheLen == config.spkcacheLen;
}

namespace {
constexpr LSEEND::Variant kLseendVariants[] = {LSEEND::Variant::ami, LSEEND::Variant::callhome,
                                               LSEEND::Variant::dihard2, LSEEND::Variant::dihard3};
constexpr LSEEND::StepSize kLseendSteps[] = {LSEEND::StepSize::step100ms, LSEEND::StepSize::step200ms,
                                             LSEEND::StepSize::step300ms, LSEEND::StepSize::step400ms,
                                             LSEEND::StepSize::step500ms};
}  // namespace

std::string_view LSEEND::text(Variant variant) {
  switch (variant) {
    case Variant::ami: return "ls_eend_ami";
    case Variant::callhome: return "ls_eend_ch";
    case Variant::dihard2: return "ls_eend_dih2";
    case Variant::dihard3: return "ls_eend_dih3";
  }
  return "ls_eend_dih3";
}
std::optional<LSEEND::Variant> LSEEND::variantFromText(std::string_view t) {
  for (auto v : kLseendVariants)
    if (text(v) == t) return v;
  return std::nullopt;
}
std::string_view LSEEND::text(StepSize step) {
  switch (step) {
    case StepSize::step100ms: return "100ms";
    case StepSize::step200ms: return "200ms";
    case StepSize::step300ms: return "300ms";
    case StepSize::step400ms: return "400ms";
    case StepSize::step500ms: return "500ms";
  }
  return "100ms";
}
std::optional<LSEEND::StepSize> LSEEND::stepSizeFromRaw(int raw) {
  if (raw < 1 || raw > 5) return std::nullopt;
  return static_cast<StepSize>(raw);
}
Repo LSEEND::repo(Variant variant) {
  switch (variant) {
    case Variant::ami: return Repo::lseendAmi;
    case Variant::callhome: return Repo::lseendCallHome;
    case Variant::dihard2: return Repo::lseendDihard2;
    case Variant::dihard3: return Repo::lseendDihard3;
  }
  return Repo::lseendDihard3;
}
std::string LSEEND::modelName(Variant variant, StepSize step) {
  return std::string(text(variant)) + "_" + std::string(text(step));
}
std::string LSEEND::fileName(Variant variant, StepSize step) {
  return std::string(text(step)) + "/" + modelName(variant, step) + ".mlmodelc";
}
std::vector<std::string> LSEEND::requiredModels(Variant variant, StepSize step) { return {fileName(variant, step)}; }
std::vector<std::string> LSEEND::defaultRequiredModels() { return requiredModels(kDefaultVariant, kDefaultStepSize); }
const NameSet& LSEEND::allModels() {
  static const NameSet s = [] {
    NameSet out;
    for (auto v : kLseendVariants)
      for (auto st : kLseendSteps) out.insert(fileName(v, st));
    return out;
  }();
  return s;
}

NameSet getRequiredModelNames(Repo repo, const std::optional<std::string>& variant) {
  switch (repo) {
    case Repo::cuaS1Forms: return CuaS1Forms::requiredModels();
    case Repo::vad: return VAD::requiredModels();
    case Repo::localVqe: return LocalVQE::requiredModels(variant);
    case Repo::parakeetV3: {
      auto precision = variant ? parakeetEncoderPrecisionFromRaw(*variant) : std::nullopt;
      return ASR::requiredModelsV3(precision.value_or(ParakeetEncoderPrecision::int8));
    }
    case Repo::parakeetRedux:
    case Repo::parakeetUltra:
    case Repo::vavevo2:
      return {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
    case Repo::parakeetV2: return ASR::requiredModels();
    case Repo::parakeetTdtCtc110m: return ASR::requiredModelsFused();
    case Repo::parakeetCtc110m:
    case Repo::parakeetCtc06b: return CTC::requiredModels();
    case Repo::senseVoiceSmall: return SenseVoice::requiredModels(variant);
    case Repo::campPlus: return CampPlus::requiredModels();
    case Repo::fsmnVad: return FsmnVad::requiredModels();
    case Repo::paraformerLargeZh: return ParaformerZh::requiredModels();
    case Repo::parakeetJa: return TDTJa::requiredModels();
    case Repo::parakeetEou160:
    case Repo::parakeetEou320:
    case Repo::parakeetEou1280: return ParakeetEOU::requiredModels();
    case Repo::nemotronStreaming2240:
    case Repo::nemotronStreaming1120:
    case Repo::nemotronStreaming560: return NemotronStreaming::requiredModels();
    case Repo::parakeetUnified: return ParakeetUnified::requiredModels(variant);
    case Repo::nemotronMultilingual: return NemotronMultilingualStreaming::requiredModels();
    case Repo::diarizer:
      return variant == "offline" ? OfflineDiarizer::requiredModels() : Diarizer::requiredModels();
    case Repo::sortformer:
      if (variant) return {*variant};
      return Sortformer::allModels();
    case Repo::nemotron3Diarization:
      if (variant) return {*variant};
      return Nemotron3::requiredModels();
    case Repo::lseendAmi:
    case Repo::lseendCallHome:
    case Repo::lseendDihard2:
    case Repo::lseendDihard3:
      if (variant) return {*variant + ".mlmodelc"};
      return LSEEND::allModels();
    case Repo::cohereTranscribeCoreml: return CohereTranscribe::requiredModels();
    case Repo::canary1bV2: {
      CanaryPrecision precision = CanaryPrecision::int4;
      if (variant == "fp16") precision = CanaryPrecision::fp16;
      else if (variant == "int8") precision = CanaryPrecision::int8;
      return Canary::requiredModels(precision);
    }
    case Repo::kokoro: return G2P::requiredModels();
    case Repo::kokoroAne: return KokoroAne::englishModels();
    case Repo::kokoroAneZh: return KokoroAne::mandarinModels();
    case Repo::kokoroAneJa: return KokoroAne::japaneseModels();
    case Repo::pocketTts: return PocketTTS::requiredModels();
    case Repo::multilingualG2p: return MultilingualG2P::requiredModels();
    case Repo::styletts2:
      if (variant == "all") return StyleTTS2::allModels();
      if (variant == "t64") return StyleTTS2::requiredModels(64);
      if (variant == "t128") return StyleTTS2::requiredModels(128);
      if (variant == "t256") return StyleTTS2::requiredModels(256);
      return StyleTTS2::baseModels();
    case Repo::supertonic3: return Supertonic3::requiredModels(variant);
    case Repo::neuTts: return NeuTts::requiredModels();
    case Repo::luxtts: return LuxTts::requiredModels(variant);
    case Repo::inflectMicro:
    case Repo::inflectNano: return Inflect::requiredModels();
    case Repo::chatterbox: return Chatterbox::requiredModels();
    case Repo::chatterboxNano:
      return ChatterboxNano::requiredModels(variant == "extended" ? ChatterboxNanoOutputCapacity::extended
                                                                  : ChatterboxNanoOutputCapacity::standard);
  }
  return {};
}

}  // namespace ModelNames
}  // namespace brannowick
