#pragma once
// Writes a mono AAC track in an MP4 (.m4a) container with FFmpeg's own
// encoder, so the tests can read a compressed container without a checked-in
// file.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace audiotest {

inline void writeM4a(const std::filesystem::path& file, const std::vector<float>& mono, int rate) {
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mp4", file.c_str()) < 0 || !oc) throw std::runtime_error("mp4 muxer");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) throw std::runtime_error("aac encoder");
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = rate;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = 96000;
    c->time_base = AVRational{1, rate};
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) throw std::runtime_error("aac open");
    AVStream* st = avformat_new_stream(oc, nullptr);
    avcodec_parameters_from_context(st->codecpar, c);
    st->time_base = c->time_base;
    if (avio_open(&oc->pb, file.c_str(), AVIO_FLAG_WRITE) < 0) throw std::runtime_error("avio_open");
    if (avformat_write_header(oc, nullptr) < 0) throw std::runtime_error("header");
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(c, pkt) == 0) {
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(oc, pkt);
        }
    };
    const int size = c->frame_size;
    for (std::size_t pos = 0; pos < mono.size(); pos += static_cast<std::size_t>(size)) {
        frame->nb_samples = size;
        frame->format = c->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        frame->sample_rate = rate;
        av_frame_get_buffer(frame, 0);
        auto* dst = reinterpret_cast<float*>(frame->data[0]);
        for (int i = 0; i < size; ++i) dst[i] = pos + i < mono.size() ? mono[pos + i] : 0.0f;
        frame->pts = static_cast<int64_t>(pos);
        avcodec_send_frame(c, frame);
        av_frame_unref(frame);
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_write_trailer(oc);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    avio_closep(&oc->pb);
    avformat_free_context(oc);
}

} // namespace audiotest
