// The two built-in system prompts for cleaning up a dictated transcript with
// an AI model, used when the user has not written a prompt of their own:
// `refine()` by default, `lightestEdit()` when "CorrectionPipelineV2Enabled" is
// on. Both tell the model to clean the transcript (never to answer it) and to
// return only the cleaned text. They name the tagged sections of the user
// message: <TRANSCRIPT>, <VOCABULARY_CORRECTIONS>, <SCREEN_VOCABULARY> and
// <SCREEN_TITLE_CONTEXT>.
//
// Constant texts; thread-safe.
#pragma once

#include <string_view>

namespace zorel {

struct BuiltInCleanupPrompts {
  static std::string_view refine();
  static std::string_view lightestEdit();
};

}  // namespace zorel
