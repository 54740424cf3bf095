#pragma once
// Encoder precisions of the unified streaming recognizer.

namespace brannowick {

enum class UnifiedEncoderPrecision { int8, fp16 };

}  // namespace brannowick
