// Key frames from packet flags and chapters from the container, through libavformat.
#include "MediaIndex.h"

#include "AvInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <limits>
#include <memory>

namespace mediainfo {

namespace {

using av::Input;
using av::PacketFree;

// Silences libav logging process-wide before opening the file through the shared helper.
Input openInput(const std::string& path)
{
    av_log_set_level(AV_LOG_QUIET);
    return av::openInput(path);
}

// start_time is counted in AV_TIME_BASE units, so 1400000 gives 1.4 s. An unknown start is taken
// as 0.
double containerStart(const AVFormatContext* ctx)
{
    return ctx->start_time != AV_NOPTS_VALUE ? double(ctx->start_time) / AV_TIME_BASE : 0.0;
}

}  // namespace

std::optional<KeyFrameIndex> readKeyFrames(const std::string& path, const std::atomic<bool>* cancel)
{
    Input input = openInput(path);
    if (!input)
        return std::nullopt;
    AVFormatContext* ctx = input.get();
    KeyFrameIndex index;
    int video = -1;
    // Takes the first video stream that is not cover art. Unlike in decoding, an unknown codec id
    // is not skipped.
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            video = int(i);
            break;
        }
    }
    if (video < 0)
        return index;
    index.hasVideo = true;
    const AVStream* st = ctx->streams[video];
    // If neither rate is usable, frameSeconds keeps its 0.04 default.
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        index.frameSeconds = av_q2d(av_inv_q(rate));
    // Discarding the other streams lets the demuxer skip their packets.
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (int(i) != video)
            ctx->streams[i]->discard = AVDISCARD_ALL;

    const double zero = containerStart(ctx);
    const AVRational tb = st->time_base;
    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    if (!pkt)
        return std::nullopt;
    bool any = false;
    std::vector<double> pictures;
    for (;;) {
        if (cancel && cancel->load())
            return std::nullopt;
        const int e = av_read_frame(ctx, pkt.get());
        if (e < 0)
            break;  // the end, or damage past which nothing more can be indexed
        if (pkt->stream_index == video) {
            // The dts stands in when a packet has no pts. A packet with neither is not counted as
            // a picture.
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (ts != AV_NOPTS_VALUE) {
                // For example, ts 180000 with a time base of 1/90000 and a container start of 1.0
                // s gives 1.0.
                const double t = double(ts) * av_q2d(tb) - zero;
                if (!any || t < index.firstPicture)
                    index.firstPicture = t;
                any = true;
                pictures.push_back(t);
                if (pkt->flags & AV_PKT_FLAG_KEY)
                    index.keys.push_back(t);
            }
        }
        av_packet_unref(pkt.get());
    }
    // Packets arrive in decode order, so the keys are sorted and duplicates removed.
    std::sort(index.keys.begin(), index.keys.end());
    index.keys.erase(std::unique(index.keys.begin(), index.keys.end()), index.keys.end());
    std::sort(pictures.begin(), pictures.end());
    constexpr double kStill = 1.0;
    // A still is a gap of more than 1 s after the previous picture's shown end. Pictures at 10.0
    // and 12.0 with 0.04 s frames give [10.04, 12.0).
    for (size_t i = 0; i + 1 < pictures.size(); ++i) {
        const double shownUntil = pictures[i] + index.frameSeconds;
        if (pictures[i + 1] - shownUntil > kStill)
            index.stills.emplace_back(shownUntil, pictures[i + 1]);
    }
    // The file's duration is in AV_TIME_BASE units. A trailing stretch of more than 1 s without
    // pictures ends in infinity.
    if (!pictures.empty() && ctx->duration != AV_NOPTS_VALUE) {
        const double shownUntil = pictures.back() + index.frameSeconds;
        if (double(ctx->duration) / AV_TIME_BASE - shownUntil > kStill)
            index.stills.emplace_back(shownUntil, std::numeric_limits<double>::infinity());
    }
    return index;
}

std::optional<std::vector<Chapter>> readChapters(const std::string& path)
{
    Input input = openInput(path);
    if (!input)
        return std::nullopt;
    const AVFormatContext* ctx = input.get();
    const double zero = containerStart(ctx);
    std::vector<Chapter> chapters;
    for (unsigned i = 0; i < ctx->nb_chapters; ++i) {
        const AVChapter* c = ctx->chapters[i];
        Chapter chapter;
        // Each chapter's own time base is used; times before the container start are clamped to 0.
        chapter.start = std::max(0.0, double(c->start) * av_q2d(c->time_base) - zero);
        chapter.end = std::max(0.0, double(c->end) * av_q2d(c->time_base) - zero);
        if (const AVDictionaryEntry* t = av_dict_get(c->metadata, "title", nullptr, 0); t && t->value)
            chapter.title = t->value;
        chapters.push_back(std::move(chapter));
    }
    // A stable sort keeps chapters that start together in file order.
    std::stable_sort(chapters.begin(), chapters.end(), [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    return chapters;
}

}  // namespace mediainfo
