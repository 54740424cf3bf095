// Spanish telephone numbers written as grouped digits, with an optional
// country code after "más" and an extension after "extensión" ("más treinta
// y cuatro seis cero cero uno dos tres cuatro cinco seis" -> "+34-600-123-456").
// The last step of the cascade: any run of digit words left becomes digits.
// Thread-safe: the tables are constants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_es_telephone_tag(std::string_view span);

}  // namespace txnorm
