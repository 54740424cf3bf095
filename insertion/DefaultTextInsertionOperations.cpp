#include "insertion/DefaultTextInsertionOperations.h"

#include <unistd.h>

#include <random>

#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;
using platform::SyntheticKey;

}  // namespace

runtime::Task<bool> postPasteSequence(platform::KeySender& keys, std::int32_t pid, bool terminal, KeystrokeGuard guard,
                                      VDownCallback onVDown) {
  if (pid < 1 || runtime::isCancelled()) co_return false;
  auto release = [&] {
    if (terminal) keys.post(SyntheticKey::shift, false);
    keys.post(SyntheticKey::control, false);
  };
  if (!keys.post(SyntheticKey::control, true)) co_return false;
  if (terminal && !keys.post(SyntheticKey::shift, true)) {
    keys.post(SyntheticKey::control, false);
    co_return false;
  }
  bool interrupted = false;
  try {
    co_await runtime::sleepFor(10ms);
  } catch (const runtime::CancellationError&) {
    interrupted = true;
  }
  if (interrupted || runtime::isCancelled() || !guard() || !keys.post(SyntheticKey::v, true)) {
    release();
    co_return false;
  }
  if (onVDown) onVDown();
  // From here the sequence completes whatever happens, so no key stays down.
  auto pause = []() -> runtime::Task<void> {
    try {
      co_await runtime::sleepFor(10ms);
    } catch (const runtime::CancellationError&) {
    }
  };
  co_await pause();
  keys.post(SyntheticKey::v, false);
  co_await pause();
  release();
  co_return true;
}

bool postReturnSequence(platform::KeySender& keys, std::int32_t pid) {
  if (pid < 1) return false;
  const bool down = keys.post(SyntheticKey::returnKey, true);
  const bool up = keys.post(SyntheticKey::returnKey, false);
  return down && up;
}

TextInsertionOperations makeDefaultTextInsertionOperations(const TextInsertionDependencies& deps) {
  auto reader = std::make_shared<PasteTargetReader>(*deps.tree);
  auto reads = std::make_shared<BoundedAccessibilityReads>();
  auto guards = deps.deliveryGuardsEnabled ? deps.deliveryGuardsEnabled : [] { return true; };
  TextInsertionOperations ops;
  ops.accessibilityTrusted = [trust = deps.trust] { return trust->isProcessTrusted(); };
  ops.frontmostPID = [front = deps.front] { return front->frontmostProcess(); };
  ops.hardwareModifiersHeld = [keys = deps.keys] { return keys->hardwareModifiersHeld(); };
  ops.modifiersHeld = [keys = deps.keys] { return keys->modifiersHeld(); };
  ops.captureTarget = [reader, reads, guards](std::int32_t pid) -> runtime::Task<std::optional<PasteTarget>> {
    const bool details = guards();
    // Named first: a capturing lambda built inside a co_await is destroyed twice by GCC 12.
    std::function<std::optional<PasteTarget>()> body = [reader, pid, details] {
      return reader->captureTarget(pid, details);
    };
    auto read = reads->run<PasteTarget>(BoundedAccessibilityReads::kCaptureLane, std::move(body));
    co_return co_await read;
  };
  ops.classifyTarget = [reader, guards, apps = deps.applications](std::int32_t pid,
                                                                  const std::optional<PasteTarget>& target) {
    return reader->classifyTarget(pid, target, apps->identity(pid), guards());
  };
  ops.deliveryGuardsEnabled = guards;
  ops.readReplacementState = [reader, reads](DraftReplacementRequest request)
      -> runtime::Task<std::optional<DraftReplacementState>> {
    std::function<std::optional<DraftReplacementState>()> body = [reader, request] {
      return reader->readReplacementState(request);
    };
    auto read = reads->run<DraftReplacementState>(BoundedAccessibilityReads::kCaptureLane, std::move(body));
    co_return co_await read;
  };
  ops.selectReplacement = [reader, tree = deps.tree, front = deps.front](const DraftReplacementRequest& request,
                                                                         DraftTextRange selection) {
    // Select the inserted Draft only while its field still shows it exactly.
    if (front->frontmostProcess() != request.pid) return false;
    auto same = [reader](const auto& a, const auto& b) { return reader->sameElement(a, b); };
    auto state = reader->readReplacementState(request);
    if (!state || !state->matches(request, selection, same)) return false;
    if (!tree->setSelectedTextRange(state->target.element, {request.range.location, request.range.length})) return false;
    auto after = reader->readReplacementState(request);
    return after && after->matches(request, request.range, same);
  };
  auto paste = [keys = deps.keys, apps = deps.applications](std::int32_t pid, KeystrokeGuard guard,
                                                            VDownCallback onVDown) {
    // A terminal takes Ctrl+Shift+V: Ctrl+V is a control character there.
    const bool terminal = PasteTargetClass::isTerminal(apps->identity(pid));
    return postPasteSequence(*keys, pid, terminal, std::move(guard), std::move(onVDown));
  };
  ops.postPaste = paste;
  ops.postGuardedPaste = paste;
  ops.postReturn = [keys = deps.keys](std::int32_t pid) { return postReturnSequence(*keys, pid); };
  ops.presentRecovery = [recovery = deps.recovery](const std::string& text, TextInsertionFailure failure) {
    if (recovery) recovery->present(text, failure);
  };
  ops.fieldContainsText = [reader, reads](PasteTarget target, std::string text) -> runtime::Task<std::optional<bool>> {
    std::function<std::optional<bool>()> body = [reader, target, text] {
      return reader->valueContainsText(target.element, text);
    };
    auto read = reads->run<bool>(BoundedAccessibilityReads::kProbeLane, std::move(body));
    co_return co_await read;
  };
  ops.readCaret = [reader, reads](PasteTarget target) -> runtime::Task<std::optional<DraftTextRange>> {
    std::function<std::optional<DraftTextRange>()> body = [reader, target] {
      return reader->readSelectedRange(target.element);
    };
    auto read = reads->run<DraftTextRange>(BoundedAccessibilityReads::kCaretLane, std::move(body));
    co_return co_await read;
  };
  ops.userActedSince = [keys = deps.keys](double time) {
    const double now = std::chrono::duration<double>(runtime::timerService()->now().time_since_epoch()).count();
    const auto since = keys->secondsSinceUserInput();
    return since && *since < now - time;
  };
  ops.readRole = [reader](const PasteTarget& target) { return reader->readRole(target.element); };
  ops.sameElement = [reader](const auto& a, const auto& b) { return reader->sameElement(a, b); };
  ops.reportTargetClass = deps.reportTargetClass;
  ops.random = [engine = std::make_shared<std::mt19937>(std::random_device{}())]() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(*engine);
  };
  ops.markTrace = deps.markTrace;
  ops.currentTraceID = deps.currentTraceID;
  ops.ownPID = static_cast<std::int32_t>(::getpid());
  return ops;
}

}  // namespace zorel
