// Frame-by-frame length of elementary audio streams, through libavformat's parsers.
#include "StreamLength.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace mediainfo {

namespace {

// A cache of one entry: the last measured path, the file's identity (device, inode, size,
// modification and change times), and its length.
struct Remembered {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified {};
    struct timespec changed {};
    double seconds = 0;
};

std::mutex g_rememberedMutex;
Remembered g_remembered;

// Every field must match; the path is compared by the caller.
bool same(const Remembered& r, const struct stat& st)
{
    return r.size == st.st_size && r.device == st.st_dev && r.inode == st.st_ino
        && r.modified.tv_sec == st.st_mtim.tv_sec && r.modified.tv_nsec == st.st_mtim.tv_nsec
        && r.changed.tv_sec == st.st_ctim.tv_sec && r.changed.tv_nsec == st.st_ctim.tv_nsec;
}

// Returns 0 for formats whose length is not a guess, for files that cannot be probed, and for
// files without audio. Otherwise it sums the durations of the best audio stream's packets; 1000
// AAC packets of 1024 ticks at 1/44100 give 23.2 s.
double measure(const std::string& path)
{
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* raw = nullptr;
    const std::string url = "file:" + path;
    if (avformat_open_input(&raw, url.c_str(), nullptr, nullptr) < 0)
        return 0;
    const auto close = [](AVFormatContext* c) { avformat_close_input(&c); };
    std::unique_ptr<AVFormatContext, decltype(close)> ctx(raw, close);
    if (!lengthIsGuessed(ctx->iformat->name) || avformat_find_stream_info(ctx.get(), nullptr) < 0)
        return 0;
    const int audio = av_find_best_stream(ctx.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0)
        return 0;
    const AVRational tb = ctx->streams[audio]->time_base;
    const auto freePacket = [](AVPacket* p) { av_packet_free(&p); };
    std::unique_ptr<AVPacket, decltype(freePacket)> packet(av_packet_alloc(), freePacket);
    int64_t summed = 0;
    while (av_read_frame(ctx.get(), packet.get()) >= 0) {
        if (packet->stream_index == audio && packet->duration > 0)
            summed += packet->duration;
        av_packet_unref(packet.get());
    }
    return double(summed) * av_q2d(tb);
}

}  // namespace

bool lengthIsGuessed(const std::string& formatName)
{
    // Only these four demuxer names count; any other format gives false.
    return formatName == "aac" || formatName == "ac3" || formatName == "eac3" || formatName == "dts";
}

double elementaryStreamSeconds(const std::string& path)
{
    struct stat st;
    // A file that cannot be stat'ed gives 0 and is not cached.
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    {
        std::lock_guard<std::mutex> lock(g_rememberedMutex);
        if (g_remembered.path == path && same(g_remembered, st))
            return g_remembered.seconds;
    }
    // Measuring runs without the lock, so two threads may both measure the same file. Whichever
    // finishes last fills the entry.
    const double seconds = measure(path);
    std::lock_guard<std::mutex> lock(g_rememberedMutex);
    // Any miss replaces the single entry, and a result of 0 is cached like any other.
    g_remembered = {path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, seconds};
    return seconds;
}

}  // namespace mediainfo
