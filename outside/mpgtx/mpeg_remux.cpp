// Cuts and joins of MPEG streams by packet copy through libavformat.
#include "mpeg_remux.h"

#include "file_names.h"
#include "tool_process.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace mpegremux {

namespace {

constexpr int64_t kNone = std::numeric_limits<int64_t>::min();

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// Opens a file by its path only ("file:"), so that no name is read as another protocol.
std::string openInput(const std::string& path, Input& out) {
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx)
        return "out of memory";
    ctx->flags |= AVFMT_FLAG_GENPTS;
    const std::string url = "file:" + fs::absolute(path).string();
    if (int e = avformat_open_input(&ctx, url.c_str(), nullptr, nullptr); e < 0)
        return path + ": " + avError(e);
    out.reset(ctx);
    if (int e = avformat_find_stream_info(ctx, nullptr); e < 0)
        return path + ": " + avError(e);
    return {};
}

// Pictures and sound are copied; an audio stream that names no sample rate or channels (a DVD's
// announced but empty track) holds nothing and no muxer takes it.
bool carried(const AVStream* s) {
    const AVCodecParameters* p = s->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_AUDIO)
        return p->sample_rate > 0 && p->ch_layout.nb_channels > 0;
    return p->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// Pictures that stop this long before a start (a still menu, a slide show) do not make the cut
// start at their picture group: nothing of them would be seen in the stretch.
constexpr double kStillGap = 1.0;

int videoIndex(const AVFormatContext* ic) {
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(ic->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    return -1;
}

// The muxer that writes what the input is: program stream (MPEG-2 video in the DVD form),
// transport stream, or a bare video stream.
const char* muxerFor(const AVFormatContext* ic) {
    const std::string name = ic->iformat->name;
    bool mpeg2 = false;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        mpeg2 = mpeg2 || ic->streams[i]->codecpar->codec_id == AV_CODEC_ID_MPEG2VIDEO;
    if (name.find("mpegts") != std::string::npos)
        return "mpegts";
    if (name == "mpegvideo")
        return mpeg2 ? "mpeg2video" : "mpeg1video";
    return mpeg2 ? "vob" : "mpeg";
}

double seconds(int64_t ts, AVRational tb) { return static_cast<double>(ts) * av_q2d(tb); }
int64_t ticks(double s, AVRational tb) { return static_cast<int64_t>(std::llround(s / av_q2d(tb))); }

// What commit() answers when the written program stream does not read back in order, and when
// its pictures or sound are not known for what they are when read back.
const char* const kReadsOutOfOrder = "the written stream reads back out of order";
const char* const kReadsUnknown = "the written stream reads back as data of no known kind";

// What a job stopped by SIGTERM, SIGINT or SIGHUP answers: it returns through its callers, whose
// outputs remove their private files on the way.
const char* const kStopped = "stopped by a signal: nothing written";

// How `path`, a program stream just written, reads back: empty when every stream reads with
// rising decode times, is known for what it holds, and pictures were written (`pictures`) are
// pictures again. FFmpeg's program stream reader can mistime an AC3 frame whose header the
// packet boundary splits (it then gives one frame twice and drops the next), and it tells
// pictures and sound apart by their content, which a damaged source may leave too little of;
// both depend on where the packets fall.
std::string readBack(const std::string& path, bool pictures) {
    Input input;
    if (!openInput(path, input).empty())
        return kReadsUnknown;
    Packet pkt(av_packet_alloc());
    if (!pkt)
        return "out of memory";
    std::map<int, int64_t> last;
    while (av_read_frame(input.get(), pkt.get()) >= 0) {
        if (outside::stopSignal())
            return kStopped;
        if (pkt->dts != AV_NOPTS_VALUE) {
            auto it = last.find(pkt->stream_index);
            if (it != last.end() && pkt->dts <= it->second)
                return kReadsOutOfOrder;
            last[pkt->stream_index] = pkt->dts;
        }
        av_packet_unref(pkt.get());
    }
    const AVFormatContext* ic = input.get();
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (ic->streams[i]->codecpar->codec_id == AV_CODEC_ID_NONE)
            return kReadsUnknown;
    if (pictures && videoIndex(ic) < 0)
        return kReadsUnknown;
    return {};
}

// Creates a new empty file of this process beside `target`, under a short hidden name that no
// other file has (".~tv<pid>.<n>", far below NAME_MAX whatever the target's name), and gives its
// path; empty with `why` set when none could be made.
std::string createPrivateFile(const std::string& target, std::string& why) {
    const fs::path folder = fs::absolute(target).parent_path();
    for (unsigned n = 0; n < 1000; ++n) {
        const std::string path =
            (folder / (".~tv" + std::to_string(getpid()) + "." + std::to_string(n))).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            why = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
            return {};
        }
    }
    why = "cannot create a file in " + folder.string() + ": every private name is taken";
    return {};
}

// The written file: a private temporary file beside the target, renamed onto it when complete
// and removed otherwise.
class Output {
public:
    // `packetSize` 0 keeps the muxer's own (2048 bytes, a DVD sector).
    explicit Output(std::string target, int packetSize = 0) : target_(std::move(target)), packetSize_(packetSize) {
        temporary_ = createPrivateFile(target_, createError_);
    }
    ~Output() {
        close();
        if (!committed_ && !temporary_.empty()) {
            std::error_code ec;
            fs::remove(temporary_, ec);
        }
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Creates the muxer with one stream per carried stream of `layout`; map[i] is the output
    // stream of input stream i, or -1.
    // `omit` names input streams left out (pictures or sound of which nothing is kept): a
    // stream declared without a packet is one readers stumble on.
    std::string open(const AVFormatContext* layout, std::vector<int>& map, const std::set<int>& omit = {}) {
        if (temporary_.empty())
            return createError_;
        const char* muxer = muxerFor(layout);
        if (int e = avformat_alloc_output_context2(&oc_, nullptr, muxer, temporary_.c_str()); e < 0 || !oc_)
            return "cannot write " + std::string(muxer) + ": " + avError(e);
        map.assign(layout->nb_streams, -1);
        for (unsigned i = 0; i < layout->nb_streams; ++i) {
            const AVStream* in = layout->streams[i];
            if (!carried(in) || omit.count(int(i)))
                continue;
            if (std::string(muxer).find("video") != std::string::npos
                && in->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            AVStream* out = avformat_new_stream(oc_, nullptr);
            if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
                return "out of memory";
            out->codecpar->codec_tag = 0;
            out->time_base = in->time_base;
            map[i] = out->index;
        }
        if (oc_->nb_streams == 0)
            return "no picture or sound to copy";
        // As ffmpeg's own program muxes: room for the decoder buffers ahead of the first frame.
        oc_->max_delay = static_cast<int>(0.7 * AV_TIME_BASE);
        if (packetSize_ > 0)
            oc_->packet_size = static_cast<unsigned>(packetSize_);
        const std::string url = "file:" + temporary_;
        if (int e = avio_open(&oc_->pb, url.c_str(), AVIO_FLAG_WRITE); e < 0)
            return "cannot create " + temporary_ + ": " + avError(e);
        if (int e = avformat_write_header(oc_, nullptr); e < 0)
            return "cannot write " + target_ + ": " + avError(e);
        return {};
    }

    AVRational timeBase(int stream) const { return oc_->streams[stream]->time_base; }

    // Takes a packet whose stream index is the output's and whose times are in `from`.
    std::string write(AVPacket* pkt, AVRational from) {
        av_packet_rescale_ts(pkt, from, oc_->streams[pkt->stream_index]->time_base);
        pkt->pos = -1;
        if (int e = av_interleaved_write_frame(oc_, pkt); e < 0)
            return "cannot write " + target_ + ": " + avError(e);
        ++packets_;
        return {};
    }

    std::string commit() {
        if (packets_ == 0)
            return "nothing lies in that range";
        if (int e = av_write_trailer(oc_); e < 0)
            return "cannot write " + target_ + ": " + avError(e);
        if (oc_->pb && (oc_->pb->error < 0 || avio_closep(&oc_->pb) < 0))
            return "cannot write " + target_;
        const std::string muxer = oc_->oformat->name;
        if (muxer == "mpeg" || muxer == "vob") {
            bool pictures = false;
            for (unsigned i = 0; i < oc_->nb_streams; ++i)
                pictures = pictures || oc_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            if (std::string why = readBack(temporary_, pictures); !why.empty())
                return why;
        }
        std::error_code ec;
        fs::rename(temporary_, target_, ec);
        if (ec)
            return "cannot create " + target_ + ": " + ec.message();
        committed_ = true;
        return {};
    }

private:
    void close() {
        if (!oc_)
            return;
        if (oc_->pb)
            avio_closep(&oc_->pb);
        avformat_free_context(oc_);
        oc_ = nullptr;
    }

    std::string target_;
    int packetSize_ = 0;
    std::string temporary_;
    std::string createError_;
    AVFormatContext* oc_ = nullptr;
    bool committed_ = false;
    int64_t packets_ = 0;
};

// What the first reading of a file tells about its pictures, in decode order.
struct Picture {
    int64_t pts;
    int64_t duration;
    bool key;
};

struct Survey {
    int video = -1;
    AVRational videoBase{1, 90000};
    std::vector<Picture> pictures;
    int64_t firstPts = kNone;  // of the pictures, or of any packet without pictures
    AVRational firstBase{1, 90000};
    int64_t firstDts = kNone;  // of the first picture in decode order
    double frameSeconds = 0.04;
    // Seconds of the first and last packet of every other stream (as far as the survey read).
    std::map<int, std::pair<double, double>> spans;
    // The file as read to where the survey stopped: its streams are every stream met so far,
    // those that first appear past what opening the file reads included. A second reading from
    // the start meets the streams in the same order, so its stream indices are these.
    Input input;
};

// The survey's pictures are those of stream `idx`.
void takeVideo(Survey& s, const AVStream* v, int idx) {
    s.video = idx;
    s.videoBase = v->time_base;
    const AVRational rate = v->avg_frame_rate.num > 0 ? v->avg_frame_rate : v->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        s.frameSeconds = av_q2d(av_inv_q(rate));
}

// Whether stream `idx` of a second reading is the survey's stream of that index.
bool sameStream(const Survey& s, const AVFormatContext* ic, int idx) {
    const AVFormatContext* layout = s.input.get();
    return idx >= 0 && unsigned(idx) < layout->nb_streams && unsigned(idx) < ic->nb_streams
           && layout->streams[idx]->id == ic->streams[idx]->id
           && layout->streams[idx]->codecpar->codec_type == ic->streams[idx]->codecpar->codec_type;
}

// Reads the file once for its pictures; `stopAfter` (seconds from the first frame) ends the
// reading once a picture lies well beyond it.
std::string surveyFile(const std::string& path, Survey& s, std::optional<double> stopAfter) {
    if (std::string why = openInput(path, s.input); !why.empty())
        return why;
    AVFormatContext* ic = s.input.get();
    if (const int v = videoIndex(ic); v >= 0)
        takeVideo(s, ic->streams[v], v);
    Packet pkt(av_packet_alloc());
    if (!pkt)
        return "out of memory";
    for (;;) {
        int e = av_read_frame(ic, pkt.get());
        if (outside::stopSignal())
            return kStopped;
        if (e == AVERROR_EOF)
            break;
        if (e < 0)
            return "cannot read: " + avError(e);
        const int idx = pkt->stream_index;
        // Pictures that first appear past what opening the file read are the file's pictures
        // all the same; times then count from them.
        if (s.video < 0 && videoIndex(ic) == idx) {
            takeVideo(s, ic->streams[idx], idx);
            s.firstPts = kNone;
        }
        if (idx != s.video && pkt->pts != AV_NOPTS_VALUE) {
            const double t = seconds(pkt->pts, ic->streams[idx]->time_base);
            auto [it, added] = s.spans.try_emplace(idx, t, t);
            if (!added) {
                it->second.first = std::min(it->second.first, t);
                it->second.second = std::max(it->second.second, t);
            }
        }
        if (s.video < 0) {
            if (carried(ic->streams[idx]) && pkt->pts != AV_NOPTS_VALUE) {
                const AVRational tb = ic->streams[idx]->time_base;
                if (s.firstPts == kNone || seconds(pkt->pts, tb) < seconds(s.firstPts, s.firstBase)) {
                    s.firstPts = pkt->pts;
                    s.firstBase = tb;
                }
            }
        } else if (idx == s.video) {
            const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (pts != AV_NOPTS_VALUE) {
                const int64_t d = pkt->duration > 0 ? pkt->duration : ticks(s.frameSeconds, s.videoBase);
                s.pictures.push_back({pts, d, (pkt->flags & AV_PKT_FLAG_KEY) != 0});
                if (s.firstDts == kNone)
                    s.firstDts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pts;
                if (s.firstPts == kNone || pts < s.firstPts)
                    s.firstPts = pts;
                s.firstBase = s.videoBase;
                if (stopAfter && seconds(pts - s.firstPts, s.videoBase) > *stopAfter + 5.0)
                    break;
            }
        }
        av_packet_unref(pkt.get());
    }
    if (s.firstPts == kNone)
        return "no frames with times";
    return {};
}

// MPEG-1/2 video may give its sequence header (picture size, rates, quantiser matrices) only
// once, ahead of the first picture group; a decoder meets the pictures after it only with that
// header in mind. A piece that starts at a later group gets the header again, as the source
// last gave it before the piece's first picture.
class SequenceHeaders {
public:
    // Notes the headers of a picture packet of the source, in reading order.
    void see(const AVPacket* pkt) {
        const uint8_t* d = pkt->data;
        const size_t n = static_cast<size_t>(std::max(pkt->size, 0));
        size_t at = nextStartCode(d, n, 0);
        while (at < n) {
            const uint8_t code = d[at + 3];
            size_t next = nextStartCode(d, n, at + 4);
            if (code == kSequenceHeader) {
                // The header with the extensions and user data that follow it, up to the
                // picture group or picture.
                while (next < n && (d[next + 3] == kExtension || d[next + 3] == kUserData))
                    next = nextStartCode(d, n, next + 4);
                header_.assign(d + at, d + next);
                quantMatrix_.clear();
            } else if (code == kExtension && at + 4 < n && d[at + 4] >> 4 == kQuantMatrixExtension) {
                // Matrices a picture loads hold until the next sequence header.
                quantMatrix_.assign(d + at, d + next);
            }
            at = next;
        }
    }

    // Gives the first picture packet of a piece the last sequence header seen (and any matrices
    // loaded since) when it does not start with one of its own. False when out of memory.
    bool lead(AVPacket* pkt) const {
        const size_t n = static_cast<size_t>(std::max(pkt->size, 0));
        const size_t first = nextStartCode(pkt->data, n, 0);
        if (header_.empty() || (first < n && pkt->data[first + 3] == kSequenceHeader))
            return true;
        const size_t extra = header_.size() + quantMatrix_.size();
        Packet led(av_packet_alloc());
        if (!led || av_new_packet(led.get(), static_cast<int>(extra + n)) < 0
            || av_packet_copy_props(led.get(), pkt) < 0)
            return false;
        std::copy(header_.begin(), header_.end(), led->data);
        std::copy(quantMatrix_.begin(), quantMatrix_.end(), led->data + header_.size());
        if (n > 0)
            std::memcpy(led->data + extra, pkt->data, n);
        av_packet_unref(pkt);
        av_packet_move_ref(pkt, led.get());
        return true;
    }

private:
    static constexpr uint8_t kSequenceHeader = 0xB3;
    static constexpr uint8_t kExtension = 0xB5;
    static constexpr uint8_t kUserData = 0xB2;
    static constexpr uint8_t kQuantMatrixExtension = 3;

    // The offset of the first start code (00 00 01 xx) at or after `from`, or `n`.
    static size_t nextStartCode(const uint8_t* d, size_t n, size_t from) {
        for (size_t i = from; i + 4 <= n; ++i)
            if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)
                return i;
        return n;
    }

    std::vector<uint8_t> header_;
    std::vector<uint8_t> quantMatrix_;
};

bool isMpegVideo(const AVStream* st) {
    const AVCodecID id = st->codecpar->codec_id;
    return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

} // namespace

static std::string cutOnce(const std::string& source, double start, std::optional<double> end, const std::string& output,
                    int packetSize) {
    av_log_set_level(AV_LOG_ERROR);
    Survey s;
    if (std::string why = surveyFile(source, s, end); !why.empty())
        return why;

    // Times are counted from the first frame; a mark a little off a frame's time (texts carry
    // hundredths) still names that frame.
    const double slack = 0.4 * s.frameSeconds;
    const double from = s.firstPts == kNone ? 0 : seconds(s.firstPts, s.firstBase) + std::max(0.0, start);
    const std::optional<double> to = end ? std::optional<double>(seconds(s.firstPts, s.firstBase) + *end) : std::nullopt;

    // Pictures: from the key frame at or before the start to the last picture, in decode order,
    // that is shown before the end (pictures it leans on come along).
    size_t first = 0, last = 0;
    double keptFrom = from, keptTo = to ? *to : std::numeric_limits<double>::max();
    int64_t keyPts = kNone;
    if (s.video >= 0) {
        if (s.pictures.empty())
            return "no pictures";
        bool found = false;
        for (size_t i = 0; i < s.pictures.size(); ++i)
            if (s.pictures[i].key && seconds(s.pictures[i].pts, s.videoBase) <= from + slack) {
                first = i;
                found = true;
            }
        if (!found)
            first = 0;
        // How long the pictures up to the start are shown: a start well after the last of them
        // lies in a still, and the stretch then starts at the start itself, with the pictures
        // from the next key frame on.
        double shownUntil = -std::numeric_limits<double>::max();
        for (const Picture& p : s.pictures)
            if (seconds(p.pts, s.videoBase) <= from + slack)
                shownUntil = std::max(shownUntil, seconds(p.pts + p.duration, s.videoBase));
        const bool still = found && from - shownUntil > kStillGap;
        if (still) {
            found = false;
            for (size_t i = 0; i < s.pictures.size() && !found; ++i)
                if (s.pictures[i].key && seconds(s.pictures[i].pts, s.videoBase) >= from - slack) {
                    first = i;
                    found = true;
                }
        }
        const Picture& lastPicture = *std::max_element(
            s.pictures.begin(), s.pictures.end(), [](const Picture& a, const Picture& b) { return a.pts < b.pts; });
        if (!still && from >= seconds(lastPicture.pts + lastPicture.duration, s.videoBase))
            return "the range starts after the end of the file";
        keyPts = found ? s.pictures[first].pts : std::numeric_limits<int64_t>::max();
        keptFrom = still ? from : seconds(keyPts, s.videoBase);
        bool any = false;
        int64_t shownEnd = keyPts;
        for (size_t i = first; i < s.pictures.size(); ++i) {
            const Picture& p = s.pictures[i];
            if (p.pts < keyPts)
                continue;
            if (to && seconds(p.pts, s.videoBase) >= *to - slack)
                continue;
            last = i;
            any = true;
            shownEnd = std::max(shownEnd, p.pts + p.duration);
        }
        if (!any && !still)
            return "no picture lies in that range";
        // Sound runs to the end mark, or on with the last picture when that is shown past it;
        // pictures that stop before the end (a still) leave the sound running to the mark.
        if (any)
            keptTo = to ? std::max(seconds(shownEnd, s.videoBase), *to) : std::numeric_limits<double>::max();
        if (!any)
            last = s.pictures.size();   // no picture is kept
    }

    Input ic;
    if (std::string why = openInput(source, ic); !why.empty())
        return why;
    Output out(output, packetSize);
    // The output carries the streams the survey met, late ones too; a stream this reading meets
    // that the survey did not (past where it stopped, so past the stretch) is not copied.
    const AVFormatContext* streams = s.input.get();
    std::vector<int> map;
    const bool noPictures = s.video >= 0 && last >= s.pictures.size();
    std::set<int> omit;
    if (noPictures)
        omit.insert(s.video);
    for (unsigned i = 0; i < streams->nb_streams; ++i) {
        if (int(i) == s.video)
            continue;
        const auto span = s.spans.find(int(i));
        if (span == s.spans.end() || span->second.second < keptFrom - 1e-6 || span->second.first >= keptTo)
            omit.insert(int(i));
    }
    if (std::string why = out.open(streams, map, omit); !why.empty())
        return why;
    SequenceHeaders headers;
    bool pictureWritten = false;

    Packet pkt(av_packet_alloc());
    if (!pkt)
        return "out of memory";
    size_t pictureIndex = 0;
    bool picturesDone = s.video < 0 || noPictures;
    std::map<int, int64_t> lastDts;
    for (;;) {
        int e = av_read_frame(ic.get(), pkt.get());
        if (outside::stopSignal())
            return kStopped;
        if (e == AVERROR_EOF)
            break;
        if (e < 0)
            return "cannot read " + source + ": " + avError(e);
        const int idx = pkt->stream_index;
        if (!sameStream(s, ic.get(), idx) || map[idx] < 0) {
            av_packet_unref(pkt.get());
            continue;
        }
        const AVRational tb = ic->streams[idx]->time_base;
        bool keep = false;
        if (idx == s.video) {
            if (isMpegVideo(ic->streams[idx]))
                headers.see(pkt.get());
            const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (pts != AV_NOPTS_VALUE) {
                const size_t i = pictureIndex++;
                // Pictures shown before the key frame lean on the group before it.
                keep = i >= first && i <= last && last < s.pictures.size() && pts >= keyPts;
                picturesDone = last >= s.pictures.size() || i >= last;
            }
        } else if (pkt->pts != AV_NOPTS_VALUE) {
            const double t = seconds(pkt->pts, tb);
            keep = t >= keptFrom - 1e-6 && t < keptTo;
            if (picturesDone && t >= keptTo + 1.0)
                break;  // every stream is past the stretch
        }
        if (keep) {
            const int64_t shift = ticks(keptFrom, tb);
            if (pkt->pts != AV_NOPTS_VALUE)
                pkt->pts -= shift;
            if (pkt->dts != AV_NOPTS_VALUE)
                pkt->dts -= shift;
            auto it = lastDts.find(idx);
            if (pkt->dts != AV_NOPTS_VALUE && it != lastDts.end() && pkt->dts <= it->second) {
                av_packet_unref(pkt.get());
                continue;
            }
            if (pkt->dts != AV_NOPTS_VALUE)
                lastDts[idx] = pkt->dts;
            if (idx == s.video && !pictureWritten) {
                if (!headers.lead(pkt.get()))
                    return "out of memory";
                pictureWritten = true;
            }
            pkt->stream_index = map[idx];
            if (std::string why = out.write(pkt.get(), tb); !why.empty())
                return why;
        }
        av_packet_unref(pkt.get());
    }
    return out.commit();
}

static std::string joinOnce(const std::vector<std::string>& inputs, const std::string& output, int packetSize) {
    av_log_set_level(AV_LOG_ERROR);
    if (inputs.empty())
        return "nothing to join";
    Output out(output, packetSize);
    std::vector<int> firstMap;
    std::vector<std::pair<AVMediaType, AVCodecID>> layout;  // per output stream
    double offset = 0;                 // seconds: where the next file starts
    std::map<int, double> streamEnd;   // per output stream: end of its last packet, seconds
    std::optional<double> lastVideoDts;  // seconds, of the last picture written
    Packet pkt(av_packet_alloc());
    if (!pkt)
        return "out of memory";

    for (size_t n = 0; n < inputs.size(); ++n) {
        const std::string& path = inputs[n];
        Survey s;
        if (std::string why = surveyFile(path, s, std::nullopt); !why.empty())
            return path + ": " + why;
        const double t0 = seconds(s.firstPts, s.firstBase);
        // Pictures decoded ahead of the ones shown before them (B-frames) start their decode
        // times before t0: the file then starts late enough that decode times never step back.
        if (s.video >= 0 && s.firstDts != kNone && lastVideoDts) {
            const double firstDts = offset + seconds(s.firstDts, s.videoBase) - t0;
            if (firstDts < *lastVideoDts + s.frameSeconds * 0.5)
                offset += *lastVideoDts + s.frameSeconds - firstDts;
        }
        double length = 0;
        for (const Picture& p : s.pictures)
            length = std::max(length, seconds(p.pts + p.duration, s.videoBase) - t0);

        Input ic;
        if (std::string why = openInput(path, ic); !why.empty())
            return why;
        // The streams are those the survey met in the whole file, late ones too. They are
        // matched by kind and order: the k-th sound of every file goes together.
        const AVFormatContext* streams = s.input.get();
        std::vector<int> map(streams->nb_streams, -1);
        if (n == 0) {
            if (std::string why = out.open(streams, firstMap); !why.empty())
                return why;
            map = firstMap;
            for (unsigned i = 0; i < streams->nb_streams; ++i)
                if (map[i] >= 0)
                    layout.push_back({streams->streams[i]->codecpar->codec_type, streams->streams[i]->codecpar->codec_id});
        } else {
            std::vector<bool> used(layout.size(), false);
            for (unsigned i = 0; i < streams->nb_streams; ++i) {
                const AVCodecParameters* p = streams->streams[i]->codecpar;
                if (!carried(streams->streams[i]))
                    continue;
                for (size_t k = 0; k < layout.size(); ++k)
                    if (!used[k] && layout[k].first == p->codec_type) {
                        if (layout[k].second != p->codec_id)
                            return path + ": its streams differ from those of " + inputs.front();
                        used[k] = true;
                        map[i] = static_cast<int>(k);
                        break;
                    }
            }
        }
        double fileEnd = 0;
        for (;;) {
            int e = av_read_frame(ic.get(), pkt.get());
            if (outside::stopSignal())
                return kStopped;
            if (e == AVERROR_EOF)
                break;
            if (e < 0)
                return "cannot read " + path + ": " + avError(e);
            const int idx = pkt->stream_index;
            const int o = sameStream(s, ic.get(), idx) ? map[idx] : -1;
            if (o < 0 || pkt->dts == AV_NOPTS_VALUE) {
                av_packet_unref(pkt.get());
                continue;
            }
            const AVRational tb = ic->streams[idx]->time_base;
            const int64_t shift = ticks(offset - t0, tb);
            const double dts = seconds(pkt->dts + shift, tb);
            const double duration = pkt->duration > 0 ? seconds(pkt->duration, tb) : 0;
            // Sound that would overlap what the file before left is dropped; pictures never are.
            auto it = streamEnd.find(o);
            if (it != streamEnd.end() && dts < it->second - 1e-6
                && ic->streams[idx]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
                av_packet_unref(pkt.get());
                continue;
            }
            if (pkt->pts != AV_NOPTS_VALUE)
                pkt->pts += shift;
            pkt->dts += shift;
            streamEnd[o] = dts + std::max(duration, 1e-6);
            if (idx == s.video)
                lastVideoDts = dts;
            fileEnd = std::max(fileEnd, seconds(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, tb) + duration);
            pkt->stream_index = o;
            if (std::string why = out.write(pkt.get(), tb); !why.empty())
                return why;
            av_packet_unref(pkt.get());
        }
        offset = s.video >= 0 ? offset + length : std::max(offset, fileEnd);
    }
    return out.commit();
}

// Packet sizes tried in turn until the result reads back as written: the DVD sector first.
constexpr int kPacketSizes[] = {0, 2324, 1024, 4096, 8192};

static bool readsBackWrong(const std::string& why) { return why == kReadsOutOfOrder || why == kReadsUnknown; }

// Why `output` may not be written: it is one of the inputs, by any name (the same file on the
// same device), which the rename at the end would replace. Empty when it may.
static std::string outputIsAnInput(const std::vector<std::string>& inputs, const std::string& output) {
    for (const std::string& input : inputs) {
        if (outside::sameFile(input, output))
            return "the output " + output + " is the input " + input + ": it is left as it is";
    }
    return {};
}

std::string cut(const std::string& source, double start, std::optional<double> end, const std::string& output) {
    if (std::string why = outputIsAnInput({source}, output); !why.empty())
        return why;
    std::string why;
    for (int size : kPacketSizes)
        if (why = cutOnce(source, start, end, output, size); !readsBackWrong(why))
            return why;
    return why + " whatever its packet size";
}

std::string join(const std::vector<std::string>& inputs, const std::string& output) {
    if (std::string why = outputIsAnInput(inputs, output); !why.empty())
        return why;
    std::string why;
    for (int size : kPacketSizes)
        if (why = joinOnce(inputs, output, size); !readsBackWrong(why))
            return why;
    return why + " whatever its packet size";
}

} // namespace mpegremux
