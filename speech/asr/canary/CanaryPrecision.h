#pragma once
// Weight precisions of the Canary recognizer.

namespace brannowick {

enum class CanaryPrecision { int4, fp16, int8 };

}  // namespace brannowick
