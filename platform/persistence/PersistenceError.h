// The failure of a fetch, a save or the opening of a store, with a readable
// description (the database's own words; never row contents).
// Thread-compatible value type.
#pragma once

#include <stdexcept>

namespace zorel::platform {

class PersistenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zorel::platform
