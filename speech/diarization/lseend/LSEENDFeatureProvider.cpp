#include "speech/diarization/lseend/LSEENDFeatureProvider.h"

#include "speech/diarization/lseend/LSEENDError.h"

#include <algorithm>

namespace brannowick {

namespace {

AudioMelSpectrogram melFor(const LSEENDMetadata& m) {
    return AudioMelSpectrogram(static_cast<int>(m.sampleRate), static_cast<int>(m.nMels), static_cast<int>(m.nFFT()),
                               static_cast<int>(m.hopLength), static_cast<int>(m.winLength), 1,
                               AudioMelSpectrogram::LogFloorMode::clamped, true, 0.0f, 1e-10f);
}

AudioFormat formatFor(const LSEENDMetadata& m) {
    auto format = AudioFormat::make(static_cast<double>(m.sampleRate), 1);
    if (!format) throw std::invalid_argument("LS-EEND metadata names no usable sample rate (" + std::to_string(m.sampleRate) + ")");
    return *format;
}

StreamingChunkQueue audioQueueFor(const LSEENDMetadata& m) {
    return StreamingChunkQueue(m.hopLength * m.subsampling * m.chunkSize, m.nFFT() / 2, m.nFFT() / 2 - m.hopLength, 1);
}

StreamingChunkQueue melQueueFor(const LSEENDMetadata& m) {
    return StreamingChunkQueue(m.subsampling * m.chunkSize, m.contextSize, m.contextSize - m.subsampling + 1, m.nMels);
}

} // namespace

LSEENDFeatureProvider::LSEENDFeatureProvider(const LSEENDMetadata& m, std::optional<Snapshot> restoringFrom)
    : metadata_(m), melSpectrogram_(melFor(m)), converter_(formatFor(m)),
      input_(m, restoringFrom ? std::optional<LSEENDState>(std::move(restoringFrom->state)) : std::nullopt),
      melQueue_(restoringFrom ? restoringFrom->melQueue : melQueueFor(m)),
      audioQueue_(restoringFrom ? restoringFrom->audioQueue : audioQueueFor(m)),
      cmnMean_(restoringFrom ? restoringFrom->cmnMean : std::vector<float>(static_cast<std::size_t>(m.nMels), 0.0f)),
      cmnCount_(restoringFrom ? restoringFrom->cmnCount : 0),
      decoderMaskEnd_(restoringFrom ? restoringFrom->decoderMaskEnd : 0),
      flushSampleCount_(m.hopLength * (m.contextSize + m.convDelay * m.subsampling) + m.nFFT() / 2),
      chunkFrames_(m.chunkSize), nMels_(m.nMels) {
    if (m.nFFT() < m.hopLength || m.chunkSize < 1 || m.nMels < 1)
        throw std::invalid_argument("LS-EEND metadata sizes do not fit together (nFFT " + std::to_string(m.nFFT()) +
                                    ", hop " + std::to_string(m.hopLength) + ", chunk " + std::to_string(m.chunkSize) +
                                    ", mels " + std::to_string(m.nMels) + ")");
    decoderMask_.assign(static_cast<std::size_t>(std::max<int64_t>(m.convDelay, 0)), 0.0f);
    decoderMask_.insert(decoderMask_.end(), static_cast<std::size_t>(m.chunkSize), 1.0f);
}

int64_t LSEENDFeatureProvider::readyChunks() const {
    std::lock_guard guard(lock_);
    return melQueue_.readyChunks();
}

void LSEENDFeatureProvider::enqueueAudio(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                         bool eagerPreprocessing) {
    std::lock_guard guard(lock_);
    if (!sourceSampleRate || samples.empty()) {
        audioQueue_.append(samples);
    } else if (*sourceSampleRate != converter_.targetFormat().sampleRate) {
        const auto converted = converter_.makePCMBuffer(samples, *sourceSampleRate, converter_.targetFormat().sampleRate);
        audioQueue_.append(converted);
    } else {
        audioQueue_.append(samples);
    }
    if (eagerPreprocessing) processPendingAudio();
}

int64_t LSEENDFeatureProvider::enqueueAudioFile(const std::filesystem::path& file) {
    const auto samples = converter_.resampleAudioFile(file);
    std::lock_guard guard(lock_);
    audioQueue_.append(samples);
    processPendingAudio();
    return static_cast<int64_t>(samples.size());
}

void LSEENDFeatureProvider::processPendingAudio() {
    const auto slice = audioQueue_.popAllChunks();
    if (!slice) return;
    auto features = melSpectrogram_.computeFlat(*slice, 0.0f, AudioMelSpectrogram::PaddingMode::prePadded);
    if (features.frameCount < 1) return;
    features.values.resize(static_cast<std::size_t>(features.frameCount) * static_cast<std::size_t>(nMels_));
    for (float& v : features.values) v *= log10Scale_;
    normalizeFrames(features.values, features.frameCount);
    melQueue_.append(features.values);
}

void LSEENDFeatureProvider::normalizeFrames(std::vector<float>& frames, int64_t frameCount) {
    for (int64_t f = 0; f < frameCount; ++f) {
        cmnCount_ += 1;
        const float w = 1.0f / static_cast<float>(cmnCount_);
        float* frame = frames.data() + f * nMels_;
        for (int64_t m = 0; m < nMels_; ++m) {
            cmnMean_[static_cast<std::size_t>(m)] += w * (frame[m] - cmnMean_[static_cast<std::size_t>(m)]);
            frame[m] -= cmnMean_[static_cast<std::size_t>(m)];
        }
    }
}

void LSEENDFeatureProvider::drainRightContextWithSilence(bool flush) {
    std::lock_guard guard(lock_);
    audioQueue_.appendRepeating(flushSampleCount_, 0.0f);
    const int64_t pending = std::max<int64_t>(0, audioQueue_.unreadFloats() - audioQueue_.contextFloats());
    const int64_t chunk = audioQueue_.chunkFloats();
    audioQueue_.appendRepeating((chunk - pending % chunk) % chunk, 0.0f);
    if (flush) processPendingAudio();
}

LSEENDInput* LSEENDFeatureProvider::emitNextChunk() {
    std::lock_guard guard(lock_);
    processPendingAudio();
    const auto window = melQueue_.popNextChunk();
    if (!window) return nullptr;
    const auto maskLength = static_cast<int64_t>(decoderMask_.size());
    decoderMaskEnd_ = std::min(maskLength, decoderMaskEnd_ + chunkFrames_);
    const auto maskStart = std::max<int64_t>(0, decoderMaskEnd_ - chunkFrames_);
    input_.loadInputs(*window, std::span<const float>(decoderMask_).subspan(static_cast<std::size_t>(maskStart),
                                                                            static_cast<std::size_t>(decoderMaskEnd_ - maskStart)));
    input_.warmupFrames = std::min(chunkFrames_, maskLength - decoderMaskEnd_);
    return &input_;
}

LSEENDFeatureProvider::Snapshot LSEENDFeatureProvider::takeSnapshot() const {
    std::lock_guard guard(lock_);
    auto& state = const_cast<LSEENDInput&>(input_).state();
    return Snapshot{state.copy(), melQueue_, audioQueue_, cmnMean_, cmnCount_, decoderMaskEnd_};
}

void LSEENDFeatureProvider::rollback(Snapshot to, bool keepingState) {
    std::lock_guard guard(lock_);
    if (!keepingState) input_.setState(std::move(to.state));
    melQueue_ = std::move(to.melQueue);
    audioQueue_ = std::move(to.audioQueue);
    cmnMean_ = std::move(to.cmnMean);
    cmnCount_ = to.cmnCount;
    decoderMaskEnd_ = to.decoderMaskEnd;
}

void LSEENDFeatureProvider::reset() {
    std::lock_guard guard(lock_);
    std::fill(cmnMean_.begin(), cmnMean_.end(), 0.0f);
    cmnCount_ = 0;
    decoderMaskEnd_ = 0;
    melQueue_.reset();
    audioQueue_.reset();
    input_.resetState();
}

} // namespace brannowick
