#include "insertion/TextInsertionService.h"

#include <algorithm>
#include <limits>
#include <stop_token>

#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;
constexpr double kTransactionSeconds = 3.0;

}  // namespace

struct TextInsertionService::Delivery {
  TextInsertionRequest request;
  std::stop_token stop;  // the caller's task
  std::int32_t pid = 0;
  std::optional<PasteTarget> initialTarget;
  std::optional<PasteTarget> deliveredTarget;
  TextInsertionFailure failureCause = TextInsertionFailure::targetUnavailable;
  bool keystrokeStarted = false;
  bool keystrokePosted = false;
  std::optional<double> dispatchTime;
  std::optional<DraftTextRange> replacementSelection;
  bool replacementSelected = false;
  double startedAt = 0;
  double transactionDeadline = std::numeric_limits<double>::infinity();
  std::int64_t ownWrite = 0;
  VDownCallback vDown;

  bool cancelled() const { return stop.stop_requested(); }
};

TextInsertionService::TextInsertionService(std::shared_ptr<PasteboardIO> io, std::string pasteboardName,
                                           std::shared_ptr<ClipboardInsertionTransactionGate> gate,
                                           TextInsertionOperations operations)
    : io_(std::move(io)), pasteboardName_(std::move(pasteboardName)), gate_(std::move(gate)), ops_(std::move(operations)) {}

double TextInsertionService::now() {
  return std::chrono::duration<double>(runtime::timerService()->now().time_since_epoch()).count();
}

std::string TextInsertionService::deliveryProbeText(const std::string& text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = line.find_last_not_of(" \t");
    const std::string trimmed = line.substr(first, last - first + 1);
    std::string probe;
    int kept = 0;
    for (std::string_view character : text::graphemes(trimmed)) {
      if (kept++ == 32) break;
      probe += character;
    }
    return probe;
  }
  return {};
}

bool TextInsertionService::deliveryConditions(const Delivery& d) const {
  if (d.cancelled() || (d.request.stillWanted && !d.request.stillWanted()) || !ops_.accessibilityTrusted()) return false;
  if (now() >= d.transactionDeadline) return false;
  const auto& policy = d.request.policy;
  if (policy.kind == ClipboardInsertionDeliveryPolicy::Kind::requireTarget) {
    if (policy.pid != d.pid || ops_.frontmostPID() != d.pid) return false;
    if (now() - policy.requestedAt > policy.maximumAge) return false;
  }
  return true;
}

bool TextInsertionService::keystrokeGuard(const Delivery& d) const {
  if (!deliveryConditions(d) || ops_.frontmostPID() != d.pid || ops_.hardwareModifiersHeld()) return false;
  return io_->currentChangeCount(pasteboardName_) == d.ownWrite;
}

runtime::Task<TextInsertionOutcome> TextInsertionService::insert(TextInsertionRequest request) {
  auto d = std::make_shared<Delivery>();
  d->stop = runtime::currentStopToken();
  const auto traceID = request.traceID ? request.traceID : (ops_.currentTraceID ? ops_.currentTraceID() : std::nullopt);
  if (request.onVDown) {
    d->vDown = request.onVDown;
  } else if (traceID && ops_.markTrace) {
    d->vDown = [mark = ops_.markTrace, traceID] { mark("vDown", traceID); };
  }
  if (ops_.markTrace) ops_.markTrace("insertStart", traceID);
  d->request = std::move(request);
  const std::string& text = d->request.text;

  if (runtime::isCancelled()) co_return TextInsertionOutcome::cancelled();
  if (text.empty()) co_return TextInsertionOutcome::emptyText();
  auto fail = [&](TextInsertionFailure failure) {
    ops_.presentRecovery(text, failure);
    return TextInsertionOutcome::failed(failure);
  };
  if (!ops_.accessibilityTrusted()) co_return fail(TextInsertionFailure::accessibilityRequired);
  const auto front = ops_.frontmostPID();
  if (!front || *front <= 0) co_return fail(TextInsertionFailure::targetUnavailable);
  d->pid = *front;
  d->startedAt = now();

  d->initialTarget = co_await ops_.captureTarget(d->pid);
  d->deliveredTarget = d->initialTarget;
  if (ops_.classifyTarget(d->pid, d->initialTarget) == PasteTargetClassValue::notEditable) {
    co_return fail(TextInsertionFailure::noTextFieldFocused);
  }

  if (const auto& replacement = d->request.replacement) {
    if (replacement->pid != d->pid) co_return fail(TextInsertionFailure::targetUnavailable);
    // Tasks built in their own statements: see the note on temporaries in runtime/Task.h.
    auto readState = ops_.readReplacementState(*replacement);
    const auto state = co_await readState;
    if (!state || !state->matches(*replacement, replacement->expectedSelection, ops_.sameElement) ||
        ops_.frontmostPID() != d->pid) {
      co_return fail(TextInsertionFailure::targetUnavailable);
    }
    d->replacementSelection = state->selection;
  }

  if (const auto& expected = d->request.expectedCaret) {
    std::optional<DraftTextRange> caret;
    if (d->initialTarget && d->initialTarget->element) {
      auto readCaret = ops_.readCaret(*d->initialTarget);
      caret = co_await readCaret;
    }
    if (!caret || *caret != *expected) co_return TextInsertionOutcome::failed(TextInsertionFailure::caretMoved);
  }

  d->transactionDeadline = now() + kTransactionSeconds;
  std::optional<TextInsertionOutcome> result;
  const auto token = co_await gate_->acquire();
  if (!token) {
    result = TextInsertionOutcome::failed(TextInsertionFailure::queueBusy);
  } else {
    if (!deliveryConditions(*d)) result = TextInsertionOutcome::failed(TextInsertionFailure::targetUnavailable);
    // Wait for the user to let go of the modifiers, so a held key does not
    // turn Ctrl+V into something else.
    const double modifierDeadline = now() + modifierWaitSeconds;
    while (!result && ops_.modifiersHeld()) {
      if (!deliveryConditions(*d)) {
        result = TextInsertionOutcome::failed(TextInsertionFailure::targetUnavailable);
      } else if (now() < modifierDeadline) {
        bool interrupted = false;
        try {
          co_await runtime::sleepFor(15ms);
        } catch (const runtime::CancellationError&) {
          interrupted = true;
        }
        if (interrupted) result = TextInsertionOutcome::cancelled();
      } else {
        result = TextInsertionOutcome::failed(TextInsertionFailure::modifiersHeld);
      }
    }
    if (!result) {
      PasteboardInsertRequest transaction;
      transaction.text = text;
      transaction.pasteboardName = pasteboardName_;
      transaction.deadline = kTransactionSeconds;
      transaction.preparationDelay = preparationDelay;
      transaction.restorationDelay = restorationDelay;
      auto* self = this;
      transaction.prepareTarget = [self, d]() -> runtime::Task<bool> {
        co_await runtime::onMainActor();
        co_return co_await self->prepareStep(d);
      };
      transaction.postCommand = [self, d](std::string, std::int64_t ownWrite) -> runtime::Task<bool> {
        co_await runtime::onMainActor();
        co_return co_await self->pasteStep(d, ownWrite);
      };
      std::optional<ClipboardPasteResult> pasted;
      std::exception_ptr thrown;
      try {
        auto lane = io_->insertText(std::move(transaction));
        pasted = co_await lane;
      } catch (...) {
        thrown = std::current_exception();
      }
      if (pasted) {
        switch (*pasted) {
          case ClipboardPasteResult::commandPosted: result = TextInsertionOutcome::pasteCommandPosted(); break;
          case ClipboardPasteResult::notPosted: result = TextInsertionOutcome::failed(d->failureCause); break;
          case ClipboardPasteResult::clipboardChanged:
            result = TextInsertionOutcome::failed(TextInsertionFailure::clipboardChanged);
            break;
          case ClipboardPasteResult::restorationFailed:
            result = TextInsertionOutcome::failed(TextInsertionFailure::clipboardRestorationFailed);
            break;
        }
      } else if (runtime::isCancelled() && d->keystrokePosted) {
        result = TextInsertionOutcome::pasteCommandPosted();
      } else if (d->keystrokeStarted) {
        result = TextInsertionOutcome::failed(TextInsertionFailure::deliveryUnconfirmed);
      } else if (runtime::isCancelled()) {
        result = TextInsertionOutcome::cancelled();
      } else {
        TextInsertionFailure failure = TextInsertionFailure::clipboardUnavailable;
        try {
          std::rethrow_exception(thrown);
        } catch (const PasteboardIOError& e) {
          switch (e.kind()) {
            case PasteboardIOError::Kind::timedOut: failure = TextInsertionFailure::clipboardTimedOut; break;
            case PasteboardIOError::Kind::busy: failure = TextInsertionFailure::clipboardBusy; break;
            case PasteboardIOError::Kind::changedDuringRead: failure = TextInsertionFailure::clipboardChanged; break;
            default: break;
          }
        } catch (...) {
        }
        result = TextInsertionOutcome::failed(failure);
      }
    }
    gate_->release(*token);
  }

  if (d->dispatchTime) {
    const auto dispatchMs = static_cast<long>((*d->dispatchTime - d->startedAt) * 1000);
    const auto cleanupMs = static_cast<long>((now() - *d->dispatchTime) * 1000);
    latencyLogger_.notice("paste dispatch_ms=" + std::to_string(dispatchMs) + " cleanup_ms=" + std::to_string(cleanupMs));
  }
  if (runtime::isCancelled() && !d->keystrokeStarted) co_return TextInsertionOutcome::cancelled();
  if (*result == TextInsertionOutcome::cancelled() || *result == TextInsertionOutcome::emptyText()) co_return *result;
  if (*result == TextInsertionOutcome::pasteCommandPosted()) {
    if (runtime::isCancelled()) co_return *result;
    if (d->request.onPasted) d->request.onPasted(d->pid, d->deliveredTarget);
    if (!d->deliveredTarget || !d->deliveredTarget->element) {
      if (d->request.onFinished) d->request.onFinished();
      co_return *result;
    }
    const bool probe = ops_.deliveryGuardsEnabled() && d->request.confirmDelivery && !d->request.replacement &&
                       d->deliveredTarget->characterCount.has_value();
    std::function<void()> finished = d->request.onFinished;
    if (!probe) {
      if (finished) finished();
      finished = nullptr;
    }
    auto* self = this;
    runtime::spawnOnMain([self, target = *d->deliveredTarget, text = d->request.text, pid = d->pid,
                          dispatch = d->dispatchTime.value_or(now()), probe, finished]() {
      return self->checkDelivery(target, text, pid, dispatch, probe, finished);
    });
    co_return *result;
  }
  const auto failure = std::get<TextInsertionOutcome::Failed>(result->value).failure;
  if (d->keystrokeStarted || failure == TextInsertionFailure::caretMoved) co_return *result;
  co_return fail(failure);
}

runtime::Task<bool> TextInsertionService::prepareStep(std::shared_ptr<Delivery> d) {
  if (!deliveryConditions(*d) || ops_.modifiersHeld()) co_return false;
  std::int32_t pid = 0;
  std::optional<PasteTarget> target;
  for (int attempt = 0;; ++attempt) {
    if (!deliveryConditions(*d)) co_return false;
    const auto front = ops_.frontmostPID();
    if (!front || *front <= 0) co_return false;
    pid = *front;
    target = co_await ops_.captureTarget(pid);
    if (!deliveryConditions(*d) || ops_.modifiersHeld()) co_return false;
    if (ops_.frontmostPID() == pid) break;
    if (attempt == 2) co_return false;
  }
  const bool pinned = d->request.policy.kind == ClipboardInsertionDeliveryPolicy::Kind::requireTarget;
  auto sameAsInitial = [&] {
    return target && d->initialTarget && target->sameTarget(*d->initialTarget, ops_.sameElement);
  };
  if (pinned && !sameAsInitial()) co_return false;
  if (d->request.expectedCaret) {
    std::optional<DraftTextRange> caret;
    if (sameAsInitial()) {
      auto readCaret = ops_.readCaret(*target);
      caret = co_await readCaret;
    }
    if (!caret || *caret != *d->request.expectedCaret || !deliveryConditions(*d) || ops_.frontmostPID() != pid ||
        ops_.modifiersHeld()) {
      d->failureCause = TextInsertionFailure::caretMoved;
      co_return false;
    }
  }
  d->pid = pid;
  d->deliveredTarget = target;
  co_return true;
}

runtime::Task<bool> TextInsertionService::pasteStep(std::shared_ptr<Delivery> d, std::int64_t ownWrite) {
  d->ownWrite = ownWrite;
  if (!deliveryConditions(*d) || ops_.frontmostPID() != d->pid || ops_.modifiersHeld()) co_return false;
  bool posted = false;
  const bool replacing = d->request.replacement.has_value();
  if (replacing) {
    const auto& request = *d->request.replacement;
    auto readState = ops_.readReplacementState(request);
    const auto state = co_await readState;
    if (!state || !state->matches(request, d->replacementSelection, ops_.sameElement)) co_return false;
    if (!deliveryConditions(*d) || ops_.frontmostPID() != d->pid || ops_.modifiersHeld()) co_return false;
    auto* self = this;
    KeystrokeGuard guard = [self, d] {
      if (!self->keystrokeGuard(*d)) return false;
      if (!d->replacementSelection || !self->ops_.selectReplacement(*d->request.replacement, *d->replacementSelection)) {
        return false;
      }
      if (!self->keystrokeGuard(*d)) return false;
      d->replacementSelected = true;
      return true;
    };
    d->keystrokeStarted = true;
    VDownCallback onVDown = d->vDown ? d->vDown : [] {};
    auto post = ops_.postGuardedPaste(d->pid, std::move(guard), std::move(onVDown));
    posted = co_await post;
  } else {
    auto* self = this;
    KeystrokeGuard guard = [self, d] { return self->keystrokeGuard(*d); };
    d->keystrokeStarted = true;
    VDownCallback onVDown = d->vDown ? d->vDown : [] {};
    auto post = ops_.postPaste(d->pid, std::move(guard), std::move(onVDown));
    posted = co_await post;
  }
  d->keystrokeStarted = posted;
  if (posted) {
    d->dispatchTime = now();
    if (d->request.onKeystrokePosted) d->request.onKeystrokePosted();
  }
  d->keystrokePosted = posted;
  if (!posted && !(replacing && !d->replacementSelected)) d->failureCause = TextInsertionFailure::eventCreationFailed;
  co_return posted;
}

runtime::Task<void> TextInsertionService::checkDelivery(PasteTarget target, std::string text, std::int32_t pid,
                                                        double dispatchTime, bool probe,
                                                        std::function<void()> onFinished) {
  auto pause = [](double seconds) -> runtime::Task<void> {
    try {
      co_await runtime::sleepNanoseconds(deadlineNanoseconds(seconds));
    } catch (const runtime::CancellationError&) {
    }
  };
  co_await pause(deliveryCheckDelay);

  std::optional<std::string> role = target.role;
  if (!role && ops_.readRole) role = ops_.readRole(target);
  const bool editable = target.isValueSettable == true ||
                        (role && std::find(PasteTargetClass::editableRoles.begin(), PasteTargetClass::editableRoles.end(),
                                           *role) != PasteTargetClass::editableRoles.end());
  if (ops_.random && ops_.reportTargetClass && ops_.random() < 0.1) {
    ops_.reportTargetClass(editable ? "editable" : "likelyEditable", role.value_or("unknown"));
  }
  if (!probe) co_return;

  bool missing = false;
  auto moved = [&] { return ops_.userActedSince(dispatchTime) || ops_.frontmostPID() != pid; };
  const std::string probeText = deliveryProbeText(text);
  do {
    if (moved()) break;
    const auto current = co_await ops_.captureTarget(pid);
    if (!current || !current->element || ops_.frontmostPID() != pid || !current->sameTarget(target, ops_.sameElement)) break;
    if (current->characterCount != target.characterCount) break;
    if (probeText.empty()) break;
    auto probeField = ops_.fieldContainsText(*current, probeText);
    const auto contains = co_await probeField;
    if (moved()) break;
    const bool suspect = current->characterCount && target.characterCount && editable && !text.empty() &&
                         target.selectionLength == 0 && contains == false;
    if (!suspect) break;

    co_await pause(deliveryRecheckDelay);
    if (moved()) break;
    const auto again = co_await ops_.captureTarget(pid);
    if (!again || !again->element || ops_.frontmostPID() != pid || !again->sameTarget(target, ops_.sameElement)) break;
    if (!again->characterCount || again->characterCount != current->characterCount) break;
    auto probeAgain = ops_.fieldContainsText(*again, probeText);
    const auto stillContains = co_await probeAgain;
    missing = !ops_.userActedSince(dispatchTime) && ops_.frontmostPID() == pid && stillContains == false;
  } while (false);

  if (missing) ops_.presentRecovery(text, TextInsertionFailure::deliveryUnconfirmed);
  if (onFinished) onFinished();
}

runtime::Task<TextInsertionOutcome> TextInsertionService::pressReturn(std::optional<PasteTarget> expectedTarget,
                                                                      std::optional<std::int32_t> expectedPID) {
  if (runtime::isCancelled()) co_return TextInsertionOutcome::cancelled();
  if (!ops_.accessibilityTrusted()) co_return TextInsertionOutcome::failed(TextInsertionFailure::accessibilityRequired);
  const double deadline = now() + modifierWaitSeconds;
  while (ops_.modifiersHeld()) {
    if (runtime::isCancelled()) co_return TextInsertionOutcome::cancelled();
    if (!ops_.accessibilityTrusted()) co_return TextInsertionOutcome::failed(TextInsertionFailure::accessibilityRequired);
    if (now() >= deadline) co_return TextInsertionOutcome::failed(TextInsertionFailure::modifiersHeld);
    bool interrupted = false;
    try {
      co_await runtime::sleepFor(15ms);
    } catch (const runtime::CancellationError&) {
      interrupted = true;
    }
    if (interrupted) co_return TextInsertionOutcome::cancelled();
  }
  const auto front = ops_.frontmostPID();
  if (!front || *front <= 0 || *front == ops_.ownPID || (expectedPID && *front != *expectedPID)) {
    co_return TextInsertionOutcome::failed(TextInsertionFailure::targetUnavailable);
  }
  const auto target = co_await ops_.captureTarget(*front);
  if (!target || !target->element) co_return TextInsertionOutcome::failed(TextInsertionFailure::targetUnavailable);
  if (runtime::isCancelled()) co_return TextInsertionOutcome::cancelled();
  if (!ops_.accessibilityTrusted()) co_return TextInsertionOutcome::failed(TextInsertionFailure::accessibilityRequired);
  if (ops_.frontmostPID() != *front) co_return TextInsertionOutcome::failed(TextInsertionFailure::targetUnavailable);
  if (ops_.modifiersHeld()) co_return TextInsertionOutcome::failed(TextInsertionFailure::modifiersHeld);
  if (expectedTarget && !target->sameTarget(*expectedTarget, ops_.sameElement)) {
    co_return TextInsertionOutcome::failed(TextInsertionFailure::targetUnavailable);
  }
  if (ops_.classifyTarget(*front, target) == PasteTargetClassValue::notEditable) {
    co_return TextInsertionOutcome::failed(TextInsertionFailure::noTextFieldFocused);
  }
  co_return ops_.postReturn(*front) ? TextInsertionOutcome::pasteCommandPosted()
                                    : TextInsertionOutcome::failed(TextInsertionFailure::eventCreationFailed);
}

}  // namespace zorel
