// Required files of the speech-synthesis families.
#include "speech/foundation/ModelNames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace brannowick::ModelNames {

std::string PocketTTS::flowlmStepFile(PocketTtsPrecision precision) {
  return precision == PocketTtsPrecision::int8 ? "flowlm_stepv2.mlmodelc" : "flowlm_step.mlmodelc";
}
NameSet PocketTTS::requiredModels(PocketTtsPrecision precision, PocketTtsModelPlacement placement) {
  switch (placement) {
    case PocketTtsModelPlacement::gpu:
      return {"cond_prefill.mlmodelc", flowlmStepFile(precision), "flow_decoder_fused.mlmodelc",
              "mimi_decoder.mlmodelc", kConstantsFolder};
    case PocketTtsModelPlacement::ane:
      return {"cond_prefill_ane.mlmodelc", "flowlm_step_ane.mlmodelc", "flow_decoder_fused.mlmodelc",
              "mimi_decoder.mlmodelc", kConstantsFolder};
    case PocketTtsModelPlacement::aneState:
      return {"pocket_state.mlmodelc", "mimi_decoder.mlmodelc", kConstantsFolder};
  }
  return {};
}
const NameSet& PocketTTS::requiredModels() {
  static const NameSet s = requiredModels(PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
  return s;
}

const NameSet& StyleTTS2::baseModels() {
  static const NameSet s{"text_encoder_fp16.mlmodelc",        "bert_fp16.mlmodelc",
                         "ref_encoder_fp16.mlmodelc",         "fused_diffusion_sampler_fp16.mlmodelc",
                         "duration_predictor_fp16.mlmodelc",  "fused_f0n_har_source.mlmodelc",
                         "decoder_pre_fp16.mlmodelc",         "decoder_upsample_fp16.mlmodelc"};
  return s;
}
NameSet StyleTTS2::requiredModels(int bucket) {
  if (bucket != 64 && bucket != 128 && bucket != 256) return {};
  const auto b = std::to_string(bucket);
  return {"bert_fp16_t" + b + ".mlmodelc", "fused_diffusion_sampler_fp16_t" + b + ".mlmodelc"};
}
const NameSet& StyleTTS2::allModels() {
  static const NameSet s = [] {
    NameSet out = baseModels();
    for (int b : {64, 128, 256}) out.merge(requiredModels(b));
    return out;
  }();
  return s;
}

const NameSet& Supertonic3::coreModels() {
  static const NameSet s{"TextEncoder.mlmodelc", "DurationPredictor.mlmodelc", "Vocoder.mlmodelc"};
  return s;
}
const NameSet& Supertonic3::auxiliaryFiles() {
  static const NameSet s{"tts.json", "unicode_indexer.json"};
  return s;
}
const NameSet& Supertonic3::modelsWithEstimator() {
  static const NameSet s = [] {
    NameSet out = coreModels();
    out.insert("VectorEstimator.mlmodelc");
    return out;
  }();
  return s;
}
const NameSet& Supertonic3::defaultRequiredModels() {
  static const NameSet s = [] {
    NameSet out = modelsWithEstimator();
    out.insert(auxiliaryFiles().begin(), auxiliaryFiles().end());
    return out;
  }();
  return s;
}
std::string Supertonic3::vectorEstimatorName(const std::optional<std::string>& suffix, std::optional<int> length) {
  std::string name = "VectorEstimator";
  if (length) name += "_L" + std::to_string(*length);
  if (suffix) name += "_" + *suffix;
  return name;
}
std::string Supertonic3::vectorEstimatorPath(const std::optional<std::string>& suffix, std::optional<int> length) {
  return std::string(kVariantsFolder) + "/" + vectorEstimatorName(suffix, length) + ".mlmodelc";
}
NameSet Supertonic3::requiredModels(const std::optional<std::string>& variant) {
  NameSet out = coreModels();
  out.insert(auxiliaryFiles().begin(), auxiliaryFiles().end());
  if (variant && variant->rfind("dyn-", 0) == 0) {
    out.insert(vectorEstimatorPath(variant->substr(4), std::nullopt));
  } else if (variant && variant->rfind("ane-", 0) == 0) {
    for (int length : kAneLengths) out.insert(vectorEstimatorPath(variant->substr(4), length));
  } else {
    out.insert("VectorEstimator.mlmodelc");
  }
  return out;
}

std::optional<std::string> LuxTts::variantFromEnvironment() {
  const char* raw = std::getenv("BRANNOWICK_LUXTTS_VARIANT");
  if (!raw) return std::nullopt;
  std::string value(raw);
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!value.empty() && isSpace(value.back())) value.pop_back();
  value.erase(value.begin(), std::find_if_not(value.begin(), value.end(), isSpace));
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  if (value == "gpu" || value == "ane") return value;
  return std::nullopt;
}
std::string LuxTts::defaultVariant() { return variantFromEnvironment().value_or("gpu"); }
std::string LuxTts::textEncoderPath(const std::string& variant) { return variant + "/TextEncoder.mlmodelc"; }
std::string LuxTts::fmDecoderPath(const std::string& variant) { return variant + "/FmDecoder.mlmodelc"; }
NameSet LuxTts::requiredModels(const std::optional<std::string>& variant) {
  const std::string v = variant ? *variant : defaultVariant();
  return {textEncoderPath(v), fmDecoderPath(v), "vocoder/Vocoder282.mlmodelc", "vocoder/Vocoder555.mlmodelc",
          "tokens.txt", "config.json"};
}

std::string Inflect::synthesizerFileName(int frames) {
  return "synthesizer_f" + std::to_string(frames) + ".mlmodelc";
}
const NameSet& Inflect::requiredModels() {
  static const NameSet s = [] {
    NameSet out{"encoder.mlmodelc"};
    for (int frames : kSynthesizerFrameCounts) out.insert(synthesizerFileName(frames));
    return out;
  }();
  return s;
}

const NameSet& MultilingualG2P::requiredModels() {
  static const NameSet s{"MultilingualG2PEncoder.mlmodelc", "MultilingualG2PDecoder.mlmodelc"};
  return s;
}
const NameSet& G2P::requiredModels() {
  static const NameSet s{"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"};
  return s;
}

const NameSet& KokoroAne::stageModels() {
  static const NameSet s{"KokoroAlbert.mlmodelc",    "KokoroPostAlbert.mlmodelc", "KokoroAlignment.mlmodelc",
                         "KokoroProsody_v2.mlmodelc", "KokoroNoise_v2.mlmodelc",   "KokoroVocoder.mlmodelc",
                         "KokoroTail_v2.mlmodelc"};
  return s;
}
namespace {
NameSet withStages(std::initializer_list<const char*> extra) {
  NameSet out = ModelNames::KokoroAne::stageModels();
  for (const char* e : extra) out.insert(e);
  return out;
}
}  // namespace
const NameSet& KokoroAne::englishModels() {
  static const NameSet s = withStages({"af_heart.bin", "vocab.json"});
  return s;
}
const NameSet& KokoroAne::mandarinModels() {
  static const NameSet s = withStages({"g2pw/g2pw.mlmodelc", "vocab.json", "voices/zf_001.bin"});
  return s;
}
const NameSet& KokoroAne::japaneseModels() {
  static const NameSet s = withStages({"vocab.json", "voices/jf_alpha.bin"});
  return s;
}

const NameSet& NeuTts::requiredModels() {
  static const NameSet s{"LM-Prefill-T768-M2048-fp16.mlmodelc", "LM-Decode-M2048-fp16-stateful.mlmodelc",
                         "NeuCodec-Decoder-fp16.mlmodelc"};
  return s;
}

const std::vector<std::string>& Chatterbox::auxiliaryFiles() {
  static const std::vector<std::string> s{"tables/tables.safetensors", "tables/voice-default.safetensors",
                                          "tokenizer/grapheme_mtl_merged_expanded_v1.json"};
  return s;
}
const NameSet& Chatterbox::requiredModels() {
  static const NameSet s{"T3-Prefill-T256-M1024-fp16.mlmodelc", "T3-Decode-M1024-fp16-stateful.mlmodelc",
                         "Flow-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"};
  return s;
}

const std::vector<std::string>& ChatterboxNano::auxiliaryFiles() {
  static const std::vector<std::string> s{"tables/tables.safetensors", "tables/voice-default.safetensors",
                                          "tokenizer/vocab.json", "tokenizer/merges.txt",
                                          "tokenizer/added_tokens.json"};
  return s;
}
NameSet ChatterboxNano::requiredModels(ChatterboxNanoOutputCapacity capacity) {
  NameSet out{"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc"};
  if (capacity == ChatterboxNanoOutputCapacity::extended) {
    out.insert({"FlowMean-N1000-fp16.mlmodelc", "HiFT-T2000-fp16.mlmodelc"});
  } else {
    out.insert({"FlowMean-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"});
  }
  return out;
}
const NameSet& ChatterboxNano::requiredModels() {
  static const NameSet s = requiredModels(ChatterboxNanoOutputCapacity::standard);
  return s;
}

}  // namespace brannowick::ModelNames
