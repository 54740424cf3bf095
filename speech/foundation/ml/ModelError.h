#pragma once
// Errors of the model interface: multi-array construction, feature access,
// model loading and prediction. One exception type carrying its kind and a
// user-readable text, so callers can branch on the kind and show the text.
//
// Thread-safety: immutable value type.

#include <stdexcept>
#include <string>

namespace brannowick::ml {

class ModelError : public std::runtime_error {
public:
    enum class Kind {
        invalidShape,     // negative dimension, rank mismatch, view outside its storage
        typeMismatch,     // a value of one data or feature type used as another
        featureMissing,   // a named input or output that is not there
        modelNotFound,    // the model folder does not exist
        noBackend,        // no registered runtime accepts the model folder
        loadFailed,       // a runtime accepted the folder but could not load it
        predictionFailed, // a loaded model could not compute its outputs
        unsupported,      // the model lacks the requested capability (state, function)
        allocationFailed, // aligned storage could not be obtained
    };

    ModelError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace brannowick::ml
