// The store of candidate corrections, as far as erasing learned data needs it.
// Main-thread-only.
#pragma once

namespace zorel {

class CandidateStore {
 public:
  virtual ~CandidateStore() = default;
  // Deletes every stored candidate correction.
  virtual void clearAll() = 0;
};

}  // namespace zorel
