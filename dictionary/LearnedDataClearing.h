// What erasing the user's learned data (the settings' "Reset learned
// corrections") needs of the dictionary's stores; DictionaryStore and
// CandidateStore implement it.
// Main-thread-only.
#pragma once

namespace zorel {

class LearnedWordsClearing {
 public:
  virtual ~LearnedWordsClearing() = default;
  // Deletes every learned entry with its misheard forms, queueing their remote
  // deletions; manual entries keep theirs.
  virtual void clearLearnedWords() = 0;
};

class CandidatesClearing {
 public:
  virtual ~CandidatesClearing() = default;
  // Deletes every candidate correction, queueing their remote deletions.
  virtual void clearAllCandidates() = 0;
};

}  // namespace zorel
