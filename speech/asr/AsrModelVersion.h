#pragma once
// The seven versions of the recognizer's models and what each implies for
// decoding.
//
// Thread-safety: plain enumeration and pure functions.

#include <optional>
#include <string_view>

namespace brannowick {

enum class AsrModelVersion { v2, v3, redux, ultra, vavevo2, tdtCtc110m, tdtJa };

// Id of the blank symbol; also the number of real tokens (ids 0 ..< blankId).
int blankId(AsrModelVersion version);
// Width of one encoder frame the recognizer expects (512 for tdtCtc110m).
int encoderHiddenSize(AsrModelVersion version);
// Recurrent layers of the prediction network (1 for tdtCtc110m).
int decoderLayers(AsrModelVersion version);
// The preprocessor already produces the encoder output (tdtCtc110m only).
bool hasFusedEncoder(AsrModelVersion version);
// v3, redux, ultra and vavevo2: the v3 joint network and 8192-token vocabulary.
bool isV3Family(AsrModelVersion version);
// The case name ("v2", "tdtCtc110m").
std::string_view versionName(AsrModelVersion version);
// The version with that case name, or none.
std::optional<AsrModelVersion> versionFromName(std::string_view name);

} // namespace brannowick
