#pragma once
// The writing systems a language hint can ask the decoder to keep to.
//
// Thread-safety: plain enumeration.

namespace brannowick {

enum class Script { latin, cyrillic, greek };

} // namespace brannowick
