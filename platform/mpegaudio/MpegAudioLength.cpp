// Frame-by-frame length of MPEG audio with libmpg123.
#include "MpegAudioLength.h"

#include "Mpg123Handle.h"

#include <fstream>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace mpegaudio {

namespace {

// What tells one state of a file from another: the same file (through any name or link),
// unchanged since it was measured.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileState& o) const
    {
        return device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

bool stateOf(const std::string& path, FileState& state)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    state = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

// The last full scan of each kind: opening a file measures it in the device layer and again in
// the player above it, and a scan of a long file costs tens of milliseconds.
struct LastScan {
    std::mutex lock;
    bool valid = false;
    FileState state;
    double seconds = 0;
};

LastScan& lastScan(bool gapless)
{
    static LastScan last[2];
    return last[gapless ? 1 : 0];
}

double scan(const std::string& path, bool gapless)
{
    Mpg123Handle h(path, gapless);
    if (!h.valid())
        return 0;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        return 0;
    // A full scan replaces any length that a header or the first frame's bit rate suggests.
    if (mpg123_scan(h.get()) != MPG123_OK)
        return 0;
    const off_t samples = mpg123_length(h.get());
    if (samples <= 0)
        return 0;
    return static_cast<double>(samples) / rate;
}

double measure(const std::string& path, bool gapless)
{
    FileState before;
    if (!stateOf(path, before))
        return scan(path, gapless);
    LastScan& last = lastScan(gapless);
    {
        const std::lock_guard<std::mutex> guard(last.lock);
        if (last.valid && last.state == before)
            return last.seconds;
    }
    const double result = scan(path, gapless);
    // Kept only when the file stood still during the scan, so that a file being written is
    // measured afresh next time.
    FileState after;
    if (result > 0 && stateOf(path, after) && after == before) {
        const std::lock_guard<std::mutex> guard(last.lock);
        last.valid = true;
        last.state = after;
        last.seconds = result;
    }
    return result;
}

}  // namespace

double MpegAudioLength::seconds(const std::string& path)
{
    return measure(path, true);
}

double MpegAudioLength::framesSeconds(const std::string& path)
{
    return measure(path, false);
}

bool MpegAudioLength::hasLengthHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    unsigned char id3[10] = {};
    in.read(reinterpret_cast<char*>(id3), sizeof id3);
    std::streamoff start = 0;
    if (in.gcount() == 10 && id3[0] == 'I' && id3[1] == 'D' && id3[2] == '3') {
        // ID3v2: a 7-bit ("syncsafe") size after a 10-byte header, and a footer when flagged.
        const std::streamoff size = (id3[6] & 0x7F) << 21 | (id3[7] & 0x7F) << 14
            | (id3[8] & 0x7F) << 7 | (id3[9] & 0x7F);
        start = 10 + size + ((id3[5] & 0x10) ? 10 : 0);
    }
    in.clear();
    in.seekg(start);
    std::vector<char> head(4096);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    const std::string_view bytes(head.data(), static_cast<size_t>(in.gcount()));
    // The first frame starts at the first sync word; its length header lies within its first
    // 40 bytes (after the 4-byte frame header and the side information).
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        if (b0 != 0xFF || (b1 & 0xE0) != 0xE0)
            continue;
        const std::string_view frameStart = bytes.substr(i, 64);
        for (const char* tag : {"Xing", "Info", "VBRI"})
            if (frameStart.find(tag) != std::string_view::npos)
                return true;
        return false;
    }
    return false;
}

}  // namespace mpegaudio
