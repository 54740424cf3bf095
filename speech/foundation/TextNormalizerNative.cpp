// Binds the bridge to the text normaliser's exported C functions. Kept apart
// from the bridge so that code using the bridge with another library table
// does not need the normaliser linked.

#include "speech/foundation/TextNormalizer.h"

#include "textnorm/include/txnorm.h"

namespace brannowick {

TextNormalizerLibrary TextNormalizerLibrary::native() {
    TextNormalizerLibrary l;
    l.itn = &txnorm_itn;
    l.itnWithOptions = &txnorm_itn_with_options;
    l.itnWhole = &txnorm_itn_whole;
    l.tnWhole = &txnorm_tn_rules_en;
    l.tnSpans = &txnorm_tn_en_span;
    l.customRuleAdd = &txnorm_custom_rule_add;
    l.customRuleRemove = &txnorm_custom_rule_remove;
    l.customRulesClear = &txnorm_custom_rules_clear;
    l.customRuleCount = &txnorm_custom_rule_count;
    l.stringFree = &txnorm_string_free;
    l.version = &txnorm_version;
    return l;
}

TextNormalizer& TextNormalizer::shared() {
    static TextNormalizer instance(TextNormalizerLibrary::native(), std::make_shared<LexiconTagger>());
    return instance;
}

} // namespace brannowick
