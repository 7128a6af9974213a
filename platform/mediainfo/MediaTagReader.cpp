// Media tags through libavformat's container metadata.
#include "MediaTagReader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <initializer_list>

namespace mediainfo {

namespace {

// The first of `keys` present in `dict` (keys compare without regard to case).
std::string firstOf(const AVDictionary* dict, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0); e && e->value && *e->value)
            return e->value;
    return {};
}

}  // namespace

std::optional<MediaTagReader::Tags> MediaTagReader::read(const std::string& path)
{
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* ctx = nullptr;
    // Only a local file: no protocol prefix may turn the path into something else.
    const std::string url = "file:" + path;
    if (avformat_open_input(&ctx, url.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    // The ASF demuxer names the author "artist" and the description "comment".
    const AVDictionary* m = ctx->metadata;
    Tags tags;
    tags.title = firstOf(m, {"title", "WM/Title"});
    tags.author = firstOf(m, {"author", "artist", "WM/Author"});
    tags.copyright = firstOf(m, {"copyright", "WM/Copyright"});
    tags.description = firstOf(m, {"description", "comment", "WM/Description"});
    tags.rating = firstOf(m, {"rating", "WM/Rating"});
    avformat_close_input(&ctx);
    return tags;
}

}  // namespace mediainfo
