#pragma once
// One loaded version of the recognizer's models with its vocabulary. The
// models are shared: every copy of the record refers to the same loaded
// models, which stay loaded while any copy lives.
//
// Thread-safety: immutable value type; the models are thread-safe.

#include "speech/asr/AsrModelVersion.h"
#include "speech/foundation/ml/Model.h"

#include <map>
#include <memory>
#include <string>

namespace brannowick {

// Token id -> text piece; a piece that begins a word starts with U+2581.
using Vocabulary = std::map<int, std::string>;

struct AsrModels {
    std::shared_ptr<const ml::Model> encoder;      // null for tdtCtc110m
    std::shared_ptr<const ml::Model> preprocessor; // audio -> features (tdtCtc110m: -> encoder output)
    std::shared_ptr<const ml::Model> decoder;      // prediction network
    std::shared_ptr<const ml::Model> joint;
    std::shared_ptr<const ml::Model> ctcHead;      // optional auxiliary CTC head
    ml::ModelConfiguration configuration;
    Vocabulary vocabulary;
    AsrModelVersion version = AsrModelVersion::v3;

    // A separate encoder runs after the preprocessor (every version but tdtCtc110m).
    bool usesSplitFrontend() const noexcept { return version != AsrModelVersion::tdtCtc110m; }
};

} // namespace brannowick
