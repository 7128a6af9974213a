// Opening and closing of libmpg123 decoders.
#include "Mpg123Handle.h"

#include <mutex>

namespace mpegaudio {

Mpg123Handle::Mpg123Handle(const std::string& path)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_)
        return;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate and channel count is accepted, always as 16-bit signed samples.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    open_ = mpg123_open(handle_, path.c_str()) == MPG123_OK;
}

Mpg123Handle::~Mpg123Handle()
{
    if (handle_) {
        if (open_)
            mpg123_close(handle_);
        mpg123_delete(handle_);
    }
}

}  // namespace mpegaudio
