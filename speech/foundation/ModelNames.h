#pragma once
// The file names each model family must hold in its cache folder, and the
// dispatcher from a catalogue case (and optional variant text) to that set.
//
//   auto names = ModelNames::getRequiredModelNames(Repo::parakeetV3, "int4");
//
// Names ending ".mlmodelc" are compiled-model folders; names with "/" are
// paths relative to the case's folder. Pure functions; static sets are built
// once, thread-safely, and shared read-only.

#include "speech/asr/canary/CanaryPrecision.h"
#include "speech/asr/localvqe/LocalVqeVariant.h"
#include "speech/asr/streaming/UnifiedEncoderPrecision.h"
#include "speech/foundation/Repo.h"
#include "speech/tts/chatterbox/ChatterboxNanoOutputCapacity.h"
#include "speech/tts/pockettts/PocketTtsPrecision.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick {

struct SortformerConfig;

using NameSet = std::set<std::string>;

enum class ParakeetEncoderPrecision { int8, int8V2, int4 };
std::string_view rawValue(ParakeetEncoderPrecision precision);
std::optional<ParakeetEncoderPrecision> parakeetEncoderPrecisionFromRaw(std::string_view raw);
std::string encoderFileName(ParakeetEncoderPrecision precision);

namespace ModelNames {

NameSet getRequiredModelNames(Repo repo, const std::optional<std::string>& variant);

namespace CuaS1Forms { const NameSet& requiredModels(); }
namespace Diarizer { const NameSet& requiredModels(); }
namespace OfflineDiarizer { const NameSet& requiredModels(); }
namespace CTC {
inline constexpr const char* kVocabularyFile = "vocab.json";
const NameSet& requiredModels();
}  // namespace CTC
namespace CampPlus { const NameSet& requiredModels(); }
namespace FsmnVad { const NameSet& requiredModels(); }
namespace ParaformerZh { const NameSet& requiredModels(); }
namespace TDTJa { const NameSet& requiredModels(); }
namespace VAD { const NameSet& requiredModels(); }
namespace ParakeetEOU { const NameSet& requiredModels(); }
namespace NemotronStreaming { const NameSet& requiredModels(); }
namespace NemotronMultilingualStreaming { const NameSet& requiredModels(); }
namespace Nemotron3 {
inline constexpr const char* kWeightsFolderName = ".brannowick-nemotron3-weights";
const NameSet& requiredModels();
}  // namespace Nemotron3
namespace CohereTranscribe {
const NameSet& requiredModels();
const NameSet& requiredModelsV1();
}  // namespace CohereTranscribe

namespace ASR {
inline constexpr const char* kVocabularyFile = "parakeet_vocab.json";
const NameSet& requiredModels();
const NameSet& requiredModelsFused();
NameSet requiredModelsV3(ParakeetEncoderPrecision precision);
}  // namespace ASR

namespace SenseVoice {
const NameSet& requiredModels();
NameSet requiredModels(const std::optional<std::string>& variant);
}  // namespace SenseVoice

namespace Canary { NameSet requiredModels(CanaryPrecision precision); }

namespace ParakeetUnified {
std::string encoderFileName(UnifiedEncoderPrecision precision, const std::string& chunk);
std::string offlineEncoderFileName(UnifiedEncoderPrecision precision);
NameSet requiredModels(const std::optional<std::string>& variant);
}  // namespace ParakeetUnified

namespace LocalVQE {
std::string fileName(LocalVqeVariant variant, LocalVqeChunk chunk);
std::string versionPrefix(LocalVqeVariant variant, LocalVqeChunk chunk);
const NameSet& allModels();
NameSet requiredModels(const std::optional<std::string>& variantKey);
}  // namespace LocalVQE

namespace Sortformer {
enum class ModelPrecision { fp16, palettized };
enum class Variant { fastV2, fastV2_1, balancedV2, balancedV2_1, highContextV2, highContextV2_1, efficientV2_1 };
inline constexpr std::array<Variant, 7> kAllVariants = {
    Variant::fastV2, Variant::fastV2_1, Variant::balancedV2, Variant::balancedV2_1,
    Variant::highContextV2, Variant::highContextV2_1, Variant::efficientV2_1};
inline constexpr const char* kFp16Directory = "v3/fp16";

std::string_view rawValue(ModelPrecision precision);
std::optional<ModelPrecision> precisionFromRaw(std::string_view raw);
std::string directory(ModelPrecision precision);
std::string fileBaseName(Variant variant);
std::string fileName(ModelPrecision precision, Variant variant);
std::string offlineFileName(ModelPrecision precision);
inline constexpr Variant kDefaultVariant = Variant::fastV2_1;
std::string defaultFileName();
const NameSet& allModels();
std::optional<std::string> fileNameForConfig(const SortformerConfig& config);
SortformerConfig configuration(Variant variant);
bool matches(Variant variant, const SortformerConfig& config);
}  // namespace Sortformer

namespace LSEEND {
enum class Variant { ami, callhome, dihard2, dihard3 };
enum class StepSize : int { step100ms = 1, step200ms = 2, step300ms = 3, step400ms = 4, step500ms = 5 };
std::string_view text(Variant variant);
std::optional<Variant> variantFromText(std::string_view text);
std::string_view text(StepSize step);
std::optional<StepSize> stepSizeFromRaw(int raw);
Repo repo(Variant variant);
std::string modelName(Variant variant, StepSize step);
std::string fileName(Variant variant, StepSize step);
std::vector<std::string> requiredModels(Variant variant, StepSize step);
inline constexpr Variant kDefaultVariant = Variant::dihard3;
inline constexpr StepSize kDefaultStepSize = StepSize::step100ms;
std::vector<std::string> defaultRequiredModels();
const NameSet& allModels();
}  // namespace LSEEND

// Speech-synthesis families.
namespace PocketTTS {
namespace StateFunction {
inline constexpr const char* kWriteState = "write_state";
inline constexpr const char* kPrefill = "prefill";
inline constexpr const char* kGenerate = "generate";
}  // namespace StateFunction
inline constexpr const char* kConstantsFolder = "constants_bin";
inline constexpr const char* kSpeakerProjWeight = "speaker_proj_weight.bin";
inline constexpr const char* kEncoderRecoverPinv = "encoder_recover_pinv.bin";
std::string flowlmStepFile(PocketTtsPrecision precision);
NameSet requiredModels(PocketTtsPrecision precision,
                       PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu);
const NameSet& requiredModels();  // fp16, gpu
}  // namespace PocketTTS

namespace StyleTTS2 {
const NameSet& baseModels();
const NameSet& allModels();
NameSet requiredModels(int bucket);
}  // namespace StyleTTS2

namespace Supertonic3 {
inline constexpr std::array<int, 3> kAneLengths = {128, 256, 512};
inline constexpr const char* kVariantsFolder = "VectorEstimatorVariants";
const NameSet& coreModels();
const NameSet& auxiliaryFiles();
const NameSet& modelsWithEstimator();
const NameSet& defaultRequiredModels();
std::string vectorEstimatorName(const std::optional<std::string>& suffix, std::optional<int> length);
std::string vectorEstimatorPath(const std::optional<std::string>& suffix, std::optional<int> length);
NameSet requiredModels(const std::optional<std::string>& variant);
}  // namespace Supertonic3

namespace LuxTts {
std::optional<std::string> variantFromEnvironment();
std::string defaultVariant();
std::string textEncoderPath(const std::string& variant);
std::string fmDecoderPath(const std::string& variant);
NameSet requiredModels(const std::optional<std::string>& variant);
}  // namespace LuxTts

namespace Inflect {
inline constexpr std::array<int, 8> kSynthesizerFrameCounts = {256, 384, 512, 640, 768, 896, 1024, 2048};
std::string synthesizerFileName(int frames);
const NameSet& requiredModels();
}  // namespace Inflect

namespace MultilingualG2P { const NameSet& requiredModels(); }
namespace G2P { const NameSet& requiredModels(); }

namespace KokoroAne {
const NameSet& stageModels();
const NameSet& englishModels();
const NameSet& mandarinModels();
const NameSet& japaneseModels();
}  // namespace KokoroAne

namespace NeuTts {
inline constexpr const char* kTokenizerFile = "tokenizer.json";
const NameSet& requiredModels();
}  // namespace NeuTts

namespace Chatterbox {
const std::vector<std::string>& auxiliaryFiles();
const NameSet& requiredModels();
}  // namespace Chatterbox

namespace ChatterboxNano {
const std::vector<std::string>& auxiliaryFiles();
NameSet requiredModels(ChatterboxNanoOutputCapacity capacity);
const NameSet& requiredModels();  // standard
}  // namespace ChatterboxNano

}  // namespace ModelNames

}  // namespace brannowick
