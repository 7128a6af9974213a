// The libavformat input and packet holders the media-information readers share (internal).
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

namespace mediainfo::av {

struct InputCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// A local file opened and its streams probed; null when it is not readable media. Only a
// local file: no protocol prefix may turn the path into something else.
inline Input openInput(const std::string& path)
{
    AVFormatContext* ctx = nullptr;
    const std::string url = "file:" + path;
    if (avformat_open_input(&ctx, url.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    Input input(ctx);
    if (avformat_find_stream_info(ctx, nullptr) < 0)
        return nullptr;
    return input;
}

}  // namespace mediainfo::av
