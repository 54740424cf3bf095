#pragma once
// Output capacity of the Chatterbox Nano engine.

namespace brannowick {

enum class ChatterboxNanoOutputCapacity { standard, extended };

}  // namespace brannowick
