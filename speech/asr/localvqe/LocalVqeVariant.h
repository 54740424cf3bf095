#pragma once
// Model versions and processing chunks of the speech enhancer.

namespace brannowick {

enum class LocalVqeVariant { v13, v12 };
enum class LocalVqeChunk { realtime16ms, batch256ms };

}  // namespace brannowick
