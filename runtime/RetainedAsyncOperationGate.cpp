#include "runtime/RetainedAsyncOperationGate.h"

#include <random>

namespace zorel {

RetainedOperationInFlightError::RetainedOperationInFlightError(std::string keyDescription)
    : std::runtime_error("A previous operation for '" + keyDescription +
                         "' is still finishing. Retry after it exits."),
      keyDescription_(std::move(keyDescription)) {}

RetainedOperationID RetainedOperationID::make() {
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return RetainedOperationID{generator(), generator()};
}

}  // namespace zorel
