// Decoding a whole file through libavformat and libavcodec, and judging the result.
#include "MediaCheck.h"

#include "AvInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace mediainfo {

namespace {

// libav* report through one process-wide callback, from decoder threads too: while a file is
// decoded, complaints at error level or worse are collected here.
std::mutex g_sinkMutex;
// Points at the vector of the live Complaints object. It is null when no such object exists, and
// collect then drops every line. It is only read or written under g_sinkMutex.
std::vector<std::string>* g_sink = nullptr;

// Installed as libav's log callback by Complaints. Lines less severe than error are dropped, since
// those levels carry larger numbers. Each kept line is formatted with libav's context prefix,
// loses its trailing line breaks, and is added to the sink only while one is set.
void collect(void* avcl, int level, const char* fmt, va_list vl)
{
    if (level > AV_LOG_ERROR)
        return;
    // A formatted line longer than 1023 characters is cut short.
    char line[1024];
    // Asks av_log_format_line2 to put the context prefix in front of the message.
    int prefix = 1;
    va_list copy;
    // The line is formatted from a copy, so the list libav passed in is not consumed here.
    va_copy(copy, vl);
    av_log_format_line2(avcl, level, fmt, copy, line, sizeof line, &prefix);
    va_end(copy);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    // The cap of 50 keeps a damaged file, whose decoder may complain on every packet, from growing
    // the list without bound.
    if (g_sink && g_sink->size() < 50)
        g_sink->push_back(text);
}

// Collects complaints for as long as it lives; one at a time.
class Complaints {
public:
    // Redirects the process-wide callback and sink to this object. The destructor clears the sink
    // whatever it points at, so a second live object would lose its lines when the first one ends.
    Complaints()
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        g_sink = &m_lines;
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(collect);
    }
    // Puts back libav's default callback and sets the level to quiet, so libav prints nothing once
    // the decoding is over.
    ~Complaints()
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        g_sink = nullptr;
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(AV_LOG_QUIET);
    }
    // Hands over the lines collected so far, under the same lock collect uses. A later call
    // returns only what has been said since.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        return std::move(m_lines);
    }

private:
    std::vector<std::string> m_lines;
};

using av::Input;
using av::openInput;
using av::PacketFree;
// avcodec_free_context takes the pointer's address, so a plain deleter cannot be used.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
// av_frame_free likewise takes the pointer's address.
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// The same test picks the streams for streamNames and for decoding, so the numbers in "audio1"
// match the streams that are actually decoded. Cover art, other media types and streams with no
// codec id are left out.
bool decodable(const AVStream* st)
{
    const AVMediaType type = st->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)
        && st->codecpar->codec_id != AV_CODEC_ID_NONE;
}

// One decoded stream and what it gave.
struct Track {
    Codec codec;
    // The stream's time base, copied when the decoder opens. Packet and picture timestamps are
    // counted in it.
    AVRational timeBase{1, 1};
    // The decode timestamp of the stream's previous packet, used for the step-back check. It is
    // reset at each chained Vorbis header.
    int64_t lastDts = AV_NOPTS_VALUE;
    // audio
    int64_t lastPacketPts = AV_NOPTS_VALUE;
    // Sum of nb_samples over all decoded audio frames.
    int64_t samples = 0;
    // The first positive sample rate seen; later frames are counted in samples but do not change
    // it.
    int sampleRate = 0;
    // Seconds. This is the largest of any decoded frame's length, any packet's duration, and any
    // forward gap between packet pts values, capped at 10 s.
    double longestFrame = 0;
    // video
    int64_t firstPts = AV_NOPTS_VALUE;
    // The latest best-effort picture timestamp. Like firstPts it is a maximum, not the last one
    // seen, so reordered pictures do not shrink the span.
    int64_t lastPts = AV_NOPTS_VALUE;
    // Counts every picture received, timed or not.
    int64_t pictures = 0;
};

// A Vorbis header packet (identification, comment or setup) among the data packets.
bool chainedVorbisHeader(const Track& track, const AVPacket& packet)
{
    // Vorbis header packets are typed 1, 3 or 5 and followed by the letters "vorbis". A size of 7
    // covers the type byte and the six letters.
    return track.codec->codec_id == AV_CODEC_ID_VORBIS && packet.size >= 7 && packet.data
        && (packet.data[0] == 1 || packet.data[0] == 3 || packet.data[0] == 5)
        && std::memcmp(packet.data + 1, "vorbis", 6) == 0;
}

// Takes every frame the decoder has ready and stops at the first non-zero result (needs input,
// end, or error). For audio, 1152 samples at 44100 Hz add 1152 to samples, and 0.026 s becomes a
// candidate for longestFrame.
void drain(Track& track, AVFrame* frame)
{
    while (avcodec_receive_frame(track.codec.get(), frame) == 0) {
        if (track.codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            // The frame's own rate is used when it has one, otherwise the rate the codec context
            // holds. A frame with neither is not counted at all.
            const int rate = frame->sample_rate > 0 ? frame->sample_rate : track.codec->sample_rate;
            if (rate > 0) {
                if (track.sampleRate == 0)
                    track.sampleRate = rate;
                track.samples += frame->nb_samples;
                track.longestFrame = std::max(track.longestFrame, double(frame->nb_samples) / rate);
            }
        } else {
            ++track.pictures;
            const int64_t pts = frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE) {
                if (track.firstPts == AV_NOPTS_VALUE || pts < track.firstPts)
                    track.firstPts = pts;
                if (track.lastPts == AV_NOPTS_VALUE || pts > track.lastPts)
                    track.lastPts = pts;
            }
        }
        // Releases the frame's buffers so the same AVFrame can receive the next one.
        av_frame_unref(frame);
    }
}

// Tries the average rate, then r_frame_rate. A rate needs a positive numerator and denominator and
// must be below 1000 per second. For 25/1 this gives 0.04 s, which is also the fallback.
double frameSecondsOf(const AVStream* st)
{
    for (AVRational rate : {st->avg_frame_rate, st->r_frame_rate})
        if (rate.num > 0 && rate.den > 0 && av_q2d(rate) < 1000)
            return 1.0 / av_q2d(rate);
    return 0.04;
}

// Three decimals, so 12.3456 becomes "12.346".
std::string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

}  // namespace

namespace {

// "video0", "audio1": a stream's kind and its number among the decodable streams of that kind.
std::vector<std::string> streamNames(const AVFormatContext* ctx)
{
    // Streams that are not decodable keep an empty name, so names[i] stays aligned with
    // ctx->streams[i]. For video, audio, audio this gives "video0", "audio0", "audio1".
    std::vector<std::string> names(ctx->nb_streams);
    int audio = 0, video = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (!decodable(st))
            continue;
        names[i] = st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? "audio" + std::to_string(audio++)
                                                                    : "video" + std::to_string(video++);
    }
    return names;
}

// A packetLimit of 0 reads to the end. With silent set, empty streams are listed there rather than
// reported as problems.
DecodeReport decodeSome(const std::string& path, const std::atomic<bool>* cancel, const std::vector<std::string>& skip,
                        long packetLimit, std::vector<std::string>* silent);

}  // namespace

DecodeReport decodeWhole(const std::string& path, const std::atomic<bool>* cancel, const std::vector<std::string>& skip)
{
    // Unlimited reading, with no stream list for silent streams.
    return decodeSome(path, cancel, skip, 0, nullptr);
}

std::vector<std::string> unreadableStreams(const std::string& path)
{
    std::vector<std::string> silent;
    // Only the first 300 packets are read. The report is thrown away; only the names gathered in
    // silent are kept.
    decodeSome(path, nullptr, {}, 300, &silent);
    return silent;
}

namespace {

DecodeReport decodeSome(const std::string& path, const std::atomic<bool>* cancel, const std::vector<std::string>& skip,
                        long packetLimit, std::vector<std::string>* silent)
{
    DecodeReport report;
    // Created before the file is opened, so the reasons an open fails end up in the report.
    Complaints complaints;
    Input input = openInput(path);
    if (!input) {
        report.problems = complaints.take();
        return report;
    }
    AVFormatContext* ctx = input.get();
    // What the probing of the streams said is said again by the decoding below, for the streams
    // that are decoded; a stream left out must not speak through it.
    complaints.take();
    // Indexed by stream number; an entry is null for each stream that is not decoded.
    std::vector<std::unique_ptr<Track>> tracks(ctx->nb_streams);
    const std::vector<std::string> names = streamNames(ctx);
    int firstAudio = -1, firstVideo = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (!decodable(st) || std::find(skip.begin(), skip.end(), names[i]) != skip.end())
            continue;
        const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
        // No decoder counts both as a problem and as a silent stream.
        if (!decoder) {
            report.problems.push_back("no decoder for stream " + std::to_string(i));
            if (silent)
                silent->push_back(names[i]);
            continue;
        }
        auto track = std::make_unique<Track>();
        track->codec.reset(avcodec_alloc_context3(decoder));
        // A failed allocation or parameter copy leaves the stream undecoded, with no problem
        // recorded.
        if (!track->codec || avcodec_parameters_to_context(track->codec.get(), st->codecpar) < 0)
            continue;
        track->codec->pkt_timebase = st->time_base;
        // A thread count of 0 lets libavcodec choose the number of threads itself.
        track->codec->thread_count = 0;
        // A decoder that will not open is reported, but its stream is not listed as silent.
        if (avcodec_open2(track->codec.get(), decoder, nullptr) < 0) {
            report.problems.push_back("stream " + std::to_string(i) + " cannot be decoded");
            continue;
        }
        track->timeBase = st->time_base;
        // Only streams whose decoder opened can become the first audio or video stream that the
        // report describes.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && firstAudio < 0)
            firstAudio = int(i);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && firstVideo < 0)
            firstVideo = int(i);
        tracks[i] = std::move(track);
    }

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    int status = 0;
    long packets = 0;
    // With a limit, the counter is checked before each read, so at most packetLimit packets are
    // read. When the limit ends the loop, status keeps the last successful read's result.
    while ((packetLimit <= 0 || packets++ < packetLimit) && (status = av_read_frame(ctx, packet.get())) >= 0) {
        if (cancel && cancel->load())
            return DecodeReport{};
        const int index = packet->stream_index;
        // Packets of undecoded streams have no track and are only released.
        Track* track = index >= 0 && index < int(tracks.size()) ? tracks[index].get() : nullptr;
        // A chained Ogg file holds one logical stream after another; libavformat hands the
        // Vorbis headers of each later one in-band, and that stream's timestamps start again from
        // its own start. Such a restart is the format's, not a step back.
        const bool linkHeader = track && chainedVorbisHeader(*track, *packet);
        // Without this reset, the first packet of the next link would be compared with the last
        // timestamp of the previous one.
        if (linkHeader) {
            track->lastDts = AV_NOPTS_VALUE;
            track->lastPacketPts = AV_NOPTS_VALUE;
        }
        if (track) {
            if (packet->dts != AV_NOPTS_VALUE && !linkHeader) {
                // Only a strictly smaller value is a problem, for example a dts of 900 after 1000;
                // equal values pass.
                if (track->lastDts != AV_NOPTS_VALUE && packet->dts < track->lastDts)
                    report.problems.push_back("timestamps of stream " + std::to_string(index) + " step back: "
                                              + std::to_string(packet->dts) + " after "
                                              + std::to_string(track->lastDts));
                track->lastDts = packet->dts;
            }
            if (track->codec->codec_type == AVMEDIA_TYPE_AUDIO && !linkHeader) {
                // A packet of 1024 ticks with a time base of 1/44100 lasts 0.0232 s.
                const double tb = av_q2d(track->timeBase);
                if (packet->duration > 0)
                    track->longestFrame = std::max(track->longestFrame, double(packet->duration) * tb);
                if (packet->pts != AV_NOPTS_VALUE) {
                    // A packet without a duration (an ASF media object of many frames) lasts
                    // until the next one.
                    if (track->lastPacketPts != AV_NOPTS_VALUE && packet->pts > track->lastPacketPts)
                        track->longestFrame = std::max(
                            track->longestFrame, std::min(10.0, double(packet->pts - track->lastPacketPts) * tb));
                    track->lastPacketPts = packet->pts;
                }
            }
            // Every packet is followed by drain, so frames do not pile up in the decoder. Needing
            // input and end of stream are not treated as errors.
            const int sent = avcodec_send_packet(track->codec.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) {
                char text[AV_ERROR_MAX_STRING_SIZE] = {};
                av_strerror(sent, text, sizeof text);
                report.problems.push_back("error while decoding stream " + std::to_string(index) + ": " + text);
            }
            drain(*track, frame.get());
        }
        av_packet_unref(packet.get());
    }
    // A read error other than end of file is reported only when reading was unlimited; a limited
    // read stops early on purpose.
    if (status != AVERROR_EOF && packetLimit <= 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, text, sizeof text);
        report.problems.push_back(std::string("reading stopped early: ") + text);
    }
    for (auto& track : tracks) {
        if (!track)
            continue;
        // A null packet puts the decoder into draining mode. The drain that follows collects the
        // frames it still holds back.
        avcodec_send_packet(track->codec.get(), nullptr);
        drain(*track, frame.get());
    }
    // A stream that names its format but gives nothing is one players stumble on. One that
    // names no format at all is the reader's own guess (program stream readers take start codes
    // inside AC3 data for an MPEG audio stream) and not in the file.
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track* t = tracks[i].get();
        if (!t)
            continue;
        const AVCodecParameters* p = ctx->streams[i]->codecpar;
        const bool audio = p->codec_type == AVMEDIA_TYPE_AUDIO;
        // An audio stream counts as named when the container gave it a sample rate and channels; a
        // video stream counts when it has a width.
        const bool named = audio ? p->sample_rate > 0 && p->ch_layout.nb_channels > 0 : p->width > 0;
        // With silent given, every empty stream is listed, named or not. Otherwise only named ones
        // become problems.
        if (audio ? t->samples == 0 : t->pictures == 0) {
            if (silent)
                silent->push_back(names[i]);
            else if (named)
                report.problems.push_back("stream " + std::to_string(i) + " holds nothing that decodes");
        }
    }
    std::vector<std::string> said = complaints.take();
    // The libraries' own words come first, so judge, which quotes the first problem, shows those.
    report.problems.insert(report.problems.begin(), said.begin(), said.end());
    // Set even when problems were found; only a file that could not be opened, or a cancelled run,
    // leaves it false.
    report.opened = true;
    if (firstAudio >= 0) {
        const Track& a = *tracks[firstAudio];
        report.hasAudio = a.sampleRate > 0;
        // For example, 441000 samples at 44100 Hz give 10 s.
        report.audioSeconds = a.sampleRate > 0 ? double(a.samples) / a.sampleRate : 0;
        report.audioFrameSeconds = a.longestFrame;
    }
    if (firstVideo >= 0) {
        const Track& v = *tracks[firstVideo];
        report.hasVideo = v.pictures > 0;
        report.videoPictures = v.pictures;
        // Based on the stream's rate, even when no picture was decoded.
        report.videoFrameSeconds = frameSecondsOf(ctx->streams[firstVideo]);
        // The span from the earliest to the latest picture plus one frame. At 25 fps with a time
        // base of 1/25, pts 0 to 249 give 249 × 0.04 + 0.04 = 10.0 s.
        if (v.firstPts != AV_NOPTS_VALUE)
            report.videoSeconds = double(v.lastPts - v.firstPts) * av_q2d(v.timeBase) + report.videoFrameSeconds;
    }
    return report;
}

}  // namespace

std::optional<std::string> judge(const DecodeReport& report, double expectedSeconds, int pieces, double extraSlack,
                                 int framesPerPiece)
{
    // Both the audio and the pictures are held to the same length.
    return judge(report, expectedSeconds, expectedSeconds, pieces, extraSlack, framesPerPiece);
}

std::optional<std::string> judge(const DecodeReport& report, double expectedAudio, double expectedVideo, int pieces,
                                 double extraSlack, int framesPerPiece)
{
    // The checks run in order: not readable, first problem, nothing decoded, audio length, picture
    // length. The first one that fails is the answer.
    if (!report.opened)
        return std::string("it cannot be read as media")
            + (report.problems.empty() ? std::string() : ": " + report.problems.front());
    if (!report.problems.empty())
        return "the decoder says: " + report.problems.front();
    if (!report.hasAudio && !report.hasVideo)
        return std::string("it holds no audio and no pictures");
    // The number of frames of tolerance, with zero or negative counts taken as 1. For example, 3
    // pieces with 2 frames each give 6.
    const int n = std::max(1, pieces) * std::max(1, framesPerPiece);
    // A few milliseconds for time texts written in hundredths and container rounding.
    const double rounding = 0.006 * std::max(1, pieces) + extraSlack;
    if (report.hasAudio) {
        // For example, with 3 frames of 0.026 s and 3 pieces, the slack is 0.078 + 0.018 = 0.096
        // s.
        const double slack = n * report.audioFrameSeconds + rounding;
        if (std::fabs(report.audioSeconds - expectedAudio) > slack)
            return "its audio lasts " + seconds(report.audioSeconds) + " s where " + seconds(expectedAudio)
                + " s were meant";
    }
    // Pictures that cover less than half their span are stills shown beside the sound (a menu,
    // a slide show): the sound tells the length.
    const bool still = report.hasAudio
        && double(report.videoPictures) * report.videoFrameSeconds < 0.5 * report.videoSeconds;
    // The picture length is judged only when it is not a still. With audio present, at most two
    // pictures are also not judged.
    if (report.hasVideo && !(report.hasAudio && report.videoPictures <= 2) && !still) {
        const double slack = n * report.videoFrameSeconds + rounding;
        if (std::fabs(report.videoSeconds - expectedVideo) > slack)
            return "its pictures last " + seconds(report.videoSeconds) + " s where " + seconds(expectedVideo)
                + " s were meant";
    }
    return std::nullopt;
}

double packetSeconds(const std::string& path)
{
    // Sets the level for the whole process, not only for this call.
    av_log_set_level(AV_LOG_QUIET);
    Input input = openInput(path);
    if (!input)
        return 0;
    AVFormatContext* ctx = input.get();
    // av_find_best_stream picks the audio stream; only when there is none does it fall back to
    // video.
    int chosen = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (chosen < 0)
        chosen = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (chosen < 0)
        return 0;
    const AVRational tb = ctx->streams[chosen]->time_base;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    int64_t summed = 0, first = AV_NOPTS_VALUE, lastEnd = AV_NOPTS_VALUE;
    bool allTimed = true;
    while (av_read_frame(ctx, packet.get()) >= 0) {
        if (packet->stream_index == chosen) {
            if (packet->duration > 0)
                summed += packet->duration;
            else
                allTimed = false;
            if (packet->pts != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE || packet->pts < first)
                    first = packet->pts;
                // Keeps the latest end, which is pts plus duration. A packet without a duration
                // ends at its pts.
                lastEnd = std::max(lastEnd == AV_NOPTS_VALUE ? packet->pts : lastEnd, packet->pts + packet->duration);
            }
        }
        av_packet_unref(packet.get());
    }
    // The summed durations are used only when every packet of the stream had one. For example, 100
    // packets of 1024 ticks at 1/44100 give 2.32 s. Otherwise the span from the earliest pts to
    // the latest end is used.
    if (allTimed && summed > 0)
        return double(summed) * av_q2d(tb);
    if (first != AV_NOPTS_VALUE && lastEnd != AV_NOPTS_VALUE)
        return double(lastEnd - first) * av_q2d(tb);
    return 0;
}

// Uses the same rule as the packet part of the decoding's longestFrame: the longest packet
// duration, or the longest forward pts gap capped at 10 s. It covers only the best audio stream.
double audioGrain(const std::string& path)
{
    av_log_set_level(AV_LOG_QUIET);
    Input input = openInput(path);
    if (!input)
        return 0;
    AVFormatContext* ctx = input.get();
    const int audio = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0)
        return 0;
    const double tb = av_q2d(ctx->streams[audio]->time_base);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    int64_t last = AV_NOPTS_VALUE;
    double grain = 0;
    while (av_read_frame(ctx, packet.get()) >= 0) {
        if (packet->stream_index == audio) {
            if (packet->duration > 0)
                grain = std::max(grain, double(packet->duration) * tb);
            if (packet->pts != AV_NOPTS_VALUE) {
                if (last != AV_NOPTS_VALUE && packet->pts > last)
                    grain = std::max(grain, std::min(10.0, double(packet->pts - last) * tb));
                last = packet->pts;
            }
        }
        av_packet_unref(packet.get());
    }
    return grain;
}

}  // namespace mediainfo
