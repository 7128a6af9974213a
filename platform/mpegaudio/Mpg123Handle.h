// An open libmpg123 decoder handle that closes and frees itself.
#pragma once

#include <mpg123.h>

#include <sys/types.h>

#include <memory>
#include <string>

namespace mpegaudio {

class Mpg123Handle {
public:
    // Opens `path` for decoding to 16-bit signed samples; valid() tells whether it worked.
    // `gapless`: the encoder's delay and padding that a LAME header names are left out.
    explicit Mpg123Handle(const std::string& path, bool gapless = true);
    ~Mpg123Handle();
    Mpg123Handle(const Mpg123Handle&) = delete;
    Mpg123Handle& operator=(const Mpg123Handle&) = delete;

    bool valid() const { return open_; }
    mpg123_handle* get() const { return handle_; }

    // The file as libmpg123 reads it: through a large buffer of ours. Its own reader asks the
    // system for every frame header and body, which makes a full scan of a long file some
    // thirty times slower than the reading itself.
    struct Source {
        int fd = -1;
        std::unique_ptr<unsigned char[]> buffer;
        size_t used = 0;      // bytes of the buffer handed out
        size_t filled = 0;    // bytes in the buffer
        off_t position = 0;   // file position of the next byte handed out
    };

private:
    mpg123_handle* handle_ = nullptr;
    Source source_;
    bool open_ = false;
};

}  // namespace mpegaudio
