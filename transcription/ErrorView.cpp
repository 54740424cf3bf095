#include "transcription/ErrorView.h"

#include <system_error>

#include "runtime/Cancellation.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/DomainError.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ml/ModelError.h"

namespace zorel {
namespace {

bool isDamagedOrUnloadable(brannowick::ml::ModelError::Kind kind) {
  using K = brannowick::ml::ModelError::Kind;
  switch (kind) {
    case K::modelNotFound:
    case K::loadFailed:
    case K::invalidShape:
    case K::typeMismatch:
    case K::featureMissing:
      return true;
    case K::noBackend:
    case K::unsupported:
    case K::predictionFailed:
    case K::allocationFailed:
      return false;
  }
  return false;
}

}  // namespace

ErrorView viewError(const std::exception_ptr& error) {
  ErrorView view;
  if (!error) return view;
  try {
    std::rethrow_exception(error);
  } catch (const runtime::CancellationError& e) {
    view.isCancellation = true;
    view.description = e.what();
  } catch (const brannowick::CancellationError& e) {
    view.isCancellation = true;
    view.description = e.what();
  } catch (const brannowick::DomainError& e) {
    view.domain = e.domain();
    view.code = e.code();
    view.description = e.what();
    view.underlying = e.underlying();
  } catch (const brannowick::ml::ModelError& e) {
    view.domain = isDamagedOrUnloadable(e.kind()) ? kModelRuntimeErrorDomain : "BrannowickModelRuntime";
    view.code = static_cast<long>(e.kind());
    view.description = e.what();
  } catch (const brannowick::DownloadError& e) {
    view.domain = "BrannowickDownload";
    view.code = static_cast<long>(e.kind());
    view.description = e.description();
    view.underlying = e.underlying();
  } catch (const std::system_error& e) {
    const auto& category = e.code().category();
    if (category == std::generic_category() || category == std::system_category()) {
      view.domain = kPosixErrorDomain;
    } else {
      view.domain = category.name();
    }
    view.code = e.code().value();
    view.description = e.what();
  } catch (const std::exception& e) {
    view.domain = "Error";
    view.description = e.what();
  } catch (...) {
    view.domain = "Error";
    view.description = "Unknown error";
  }
  return view;
}

bool isCancellationError(const std::exception_ptr& error) { return viewError(error).isCancellation; }

}  // namespace zorel
