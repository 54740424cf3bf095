#include "speech/foundation/platform/AudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <deque>
#include <vector>

namespace brannowick {

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FormatCloser { void operator()(AVFormatContext* c) const noexcept { avformat_close_input(&c); } };
struct CodecCloser { void operator()(AVCodecContext* c) const noexcept { avcodec_free_context(&c); } };
struct SwrCloser { void operator()(SwrContext* c) const noexcept { swr_free(&c); } };
struct PacketCloser { void operator()(AVPacket* p) const noexcept { av_packet_free(&p); } };
struct FrameCloser { void operator()(AVFrame* f) const noexcept { av_frame_free(&f); } };

class FFmpegAudioFile final : public AudioFile {
public:
    explicit FFmpegAudioFile(const std::filesystem::path& path) : path_(path) {
        AVFormatContext* raw = nullptr;
        int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
        if (rc < 0) fail("could not be opened: " + avError(rc));
        format_.reset(raw);
        if ((rc = avformat_find_stream_info(raw, nullptr)) < 0) fail("has no readable streams: " + avError(rc));
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) fail("contains no audio");
        AVStream* st = raw->streams[stream_];
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) fail("could not be decoded (out of memory)");
        if ((rc = avcodec_parameters_to_context(codec_.get(), st->codecpar)) < 0 ||
            (rc = avcodec_open2(codec_.get(), codec, nullptr)) < 0)
            fail("could not be decoded: " + avError(rc));
        const int rate = codec_->sample_rate;
        const int channels = codec_->ch_layout.nb_channels;
        if (rate <= 0 || channels <= 0) fail("has an audio stream without rate or channels");
        processing_ = *AudioFormat::make(rate, static_cast<uint32_t>(channels));

        SwrContext* swr = nullptr;
        rc = swr_alloc_set_opts2(&swr, &codec_->ch_layout, AV_SAMPLE_FMT_FLTP, rate, &codec_->ch_layout,
                                 codec_->sample_fmt, rate, 0, nullptr);
        swr_.reset(swr);
        if (rc < 0 || (rc = swr_init(swr)) < 0) fail("could not be converted: " + avError(rc));
        planes_.resize(channels);

        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            length_ = av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
        else if (raw->duration != AV_NOPTS_VALUE && raw->duration > 0)
            length_ = av_rescale_q(raw->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate});
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet_ || !frame_) fail("could not be decoded (out of memory)");
    }

    const AudioFormat& processingFormat() const override { return processing_; }
    int64_t length() const override { return std::max(length_, position_); }
    int64_t framePosition() const override { return position_; }

    uint32_t read(AudioPCMBuffer& buffer, uint32_t frames) override {
        if (buffer.format() != processing_) throw AudioFileError("Buffer format does not match " + path_.string());
        frames = std::min(frames, buffer.frameCapacity());
        while (planes_[0].size() < frames && !finished_) decodeMore();
        const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(frames, planes_[0].size()));
        for (uint32_t c = 0; c < processing_.channelCount; ++c) {
            std::copy_n(planes_[c].begin(), n, buffer.floatChannel(c));
            planes_[c].erase(planes_[c].begin(), planes_[c].begin() + n);
        }
        buffer.setFrameLength(n);
        position_ += n;
        return n;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw AudioFileError("The audio file " + path_.string() + " " + why);
    }

    void drainDecoder() {
        for (;;) {
            int rc = avcodec_receive_frame(codec_.get(), frame_.get());
            if (rc == AVERROR(EAGAIN)) return;
            if (rc == AVERROR_EOF) { flushResampler(); finished_ = true; return; }
            if (rc < 0) fail("could not be decoded: " + avError(rc));
            convert(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
            av_frame_unref(frame_.get());
        }
    }

    void convert(const uint8_t** in, int count) {
        const int capacity = swr_get_out_samples(swr_.get(), count);
        if (capacity <= 0) return;
        std::vector<std::vector<float>> out(processing_.channelCount, std::vector<float>(capacity));
        std::vector<uint8_t*> ptrs;
        for (auto& p : out) ptrs.push_back(reinterpret_cast<uint8_t*>(p.data()));
        const int got = swr_convert(swr_.get(), ptrs.data(), capacity, in, count);
        if (got < 0) fail("could not be converted: " + avError(got));
        for (uint32_t c = 0; c < processing_.channelCount; ++c) planes_[c].insert(planes_[c].end(), out[c].begin(), out[c].begin() + got);
    }

    void flushResampler() { convert(nullptr, 0); }

    void decodeMore() {
        int rc = av_read_frame(format_.get(), packet_.get());
        if (rc == AVERROR_EOF) {
            avcodec_send_packet(codec_.get(), nullptr);
            drainDecoder();
            finished_ = true;
            return;
        }
        if (rc < 0) fail("could not be read: " + avError(rc));
        if (packet_->stream_index == stream_) {
            rc = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            // A corrupt packet is skipped, as players do; the stream continues.
            if (rc < 0 && rc != AVERROR_INVALIDDATA) fail("could not be decoded: " + avError(rc));
            drainDecoder();
        } else {
            av_packet_unref(packet_.get());
        }
    }

    std::filesystem::path path_;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<SwrContext, SwrCloser> swr_;
    std::unique_ptr<AVPacket, PacketCloser> packet_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    int stream_ = -1;
    AudioFormat processing_;
    int64_t length_ = 0;
    int64_t position_ = 0;
    bool finished_ = false;
    std::vector<std::deque<float>> planes_;
};

} // namespace

std::unique_ptr<AudioFile> openFFmpegAudioFile(const std::filesystem::path& path) {
    return std::make_unique<FFmpegAudioFile>(path);
}

} // namespace brannowick
