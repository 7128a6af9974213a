// An open libmpg123 decoder handle that closes and frees itself.
#pragma once

#include <mpg123.h>

#include <string>

namespace mpegaudio {

class Mpg123Handle {
public:
    // Opens `path` for decoding to 16-bit signed samples; valid() tells whether it worked.
    explicit Mpg123Handle(const std::string& path);
    ~Mpg123Handle();
    Mpg123Handle(const Mpg123Handle&) = delete;
    Mpg123Handle& operator=(const Mpg123Handle&) = delete;

    bool valid() const { return open_; }
    mpg123_handle* get() const { return handle_; }

private:
    mpg123_handle* handle_ = nullptr;
    bool open_ = false;
};

}  // namespace mpegaudio
