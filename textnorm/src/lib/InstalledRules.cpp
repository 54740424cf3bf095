#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Rules.h"

namespace txnorm {

RuleSet core_rules() {
  RuleSet rules;
  rules.itn_de.punctuation = &itn_de_punctuation_tag;
  return rules;
}

const RuleSet& installed_rules() {
  // The language rules plug in here: each language's taggers, passes and
  // written-to-spoken rules set their entries of the table (see Rules.h for
  // the entry of every rule), for example
  //   rules.itn_en.money = &itn_en_money_tag;
  //   rules.tn_de.money = &tn_de_money_expand;
  // An entry left empty never answers.
  static const RuleSet rules = [] {
    RuleSet r = core_rules();
    return r;
  }();
  return rules;
}

}  // namespace txnorm
