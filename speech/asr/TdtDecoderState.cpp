#include "speech/asr/TdtDecoderState.h"

#include "speech/foundation/ANEMemoryUtils.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/MLMultiArrayUtils.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace brannowick {

using ml::MultiArray;
using ml::MultiArrayDataType;

TdtDecoderState::TdtDecoderState(int decoderLayers) {
    const std::vector<int64_t> shape{decoderLayers, 1, kHiddenSize};
    hiddenState = ANEMemoryUtils::createAlignedArray(shape, MultiArrayDataType::Float32, true);
    cellState = ANEMemoryUtils::createAlignedArray(shape, MultiArrayDataType::Float32, true);
    MLMultiArrayUtils::fill(hiddenState, 0);
    MLMultiArrayUtils::fill(cellState, 0);
}

TdtDecoderState TdtDecoderState::make(int decoderLayers) {
    try {
        return TdtDecoderState(decoderLayers);
    } catch (const std::exception& e) {
        const std::string message = std::string("Failed to allocate decoder state: ") + e.what();
        AppLogger("TDT").fault(message);
        std::fprintf(stderr, "Fatal error: %s (TdtDecoderState)\n", message.c_str());
        std::fflush(stderr);
        std::abort();
    }
}

TdtDecoderState TdtDecoderState::deepCopy() const {
    TdtDecoderState copy = *this;
    copy.hiddenState = MultiArray(hiddenState.shape(), MultiArrayDataType::Float32);
    copy.cellState = MultiArray(cellState.shape(), MultiArrayDataType::Float32);
    MLMultiArrayUtils::copyValues(copy.hiddenState, hiddenState);
    MLMultiArrayUtils::copyValues(copy.cellState, cellState);
    copy.predictorOutput.reset();
    return copy;
}

void TdtDecoderState::adoptOutputs(const ml::FeatureProvider& result) {
    auto take = [&](const char* name, MultiArray& target) {
        const auto value = result.featureValue(name);
        if (value && value->type() == ml::FeatureType::MultiArray) target = value->multiArrayValue();
    };
    take("h_out", hiddenState);
    take("c_out", cellState);
}

TdtDecoderV2::TdtDecoderV2(const ASRConfig& given) : config(given) {
    if (given.tdtConfig().blankId != 1024) {
        TdtConfig tdt = given.tdtConfig();
        tdt.blankId = 1024;
        config = given.withTdtConfig(std::move(tdt));
    }
}

} // namespace brannowick
