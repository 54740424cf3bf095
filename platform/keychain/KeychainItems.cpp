#include "platform/keychain/KeychainItems.h"

namespace zorel::platform {

std::string KeychainItems::messageForStatus(std::int32_t status) {
  switch (status) {
    case KeychainStatus::success: return "No error.";
    case KeychainStatus::ioError: return "The secret store reported an input/output error.";
    case KeychainStatus::unimplemented: return "The secret store does not support this operation.";
    case KeychainStatus::notAvailable: return "No secret store is available.";
    case KeychainStatus::authFailed: return "The secret store could not authorise the request.";
    case KeychainStatus::duplicateItem: return "The item already exists in the secret store.";
    case KeychainStatus::itemNotFound: return "The item could not be found in the secret store.";
    case KeychainStatus::interactionNotAllowed:
      return "The secret store refused access; it may be locked.";
    case KeychainStatus::timedOut: return "The secret store did not answer in time.";
    default: return "Unknown error";
  }
}

}  // namespace zorel::platform
