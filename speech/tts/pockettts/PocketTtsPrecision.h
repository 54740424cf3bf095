#pragma once
// Precision and model placement of the PocketTTS engine.

namespace brannowick {

enum class PocketTtsPrecision { fp16, int8 };
enum class PocketTtsModelPlacement { gpu, ane, aneState };

}  // namespace brannowick
