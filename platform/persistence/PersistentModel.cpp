#include "platform/persistence/PersistentModel.h"

#include "platform/persistence/ModelContext.h"

#include <algorithm>

namespace zorel::platform {

PersistentModel::PersistentModel(const EntitySchema& schema)
    : schema_(&schema), changed_(schema.columns.size(), false) {
  values_.reserve(schema.columns.size());
  for (const auto& c : schema.columns) values_.push_back(c.initial);
}

bool PersistentModel::hasChanges() const {
  return std::any_of(changed_.begin(), changed_.end(), [](bool b) { return b; });
}

void PersistentModel::setValue(std::size_t column, Value value) {
  if (values_[column] == value) return;
  values_[column] = std::move(value);
  if (state_ == State::persisted) {
    changed_[column] = true;
    if (context_) context_->noteChanged(*this);
  }
}

}  // namespace zorel::platform
