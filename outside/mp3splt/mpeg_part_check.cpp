// The check of an MP3 or MP2 part against its source, by their frames.
//
// Both files are read as a list of frames: the audio between the tags, every frame found by its
// header. A frame found after bytes that are no frame counts only when another frame of the same
// stream follows it (or the audio ends), as a decoder resynchronises: mp3splt copies such bytes
// of the source into the part as they are. A frame that the audio's end cuts short counts, as
// cut short, only right after a frame. A first frame that carries a length header (Xing, Info,
// VBRI) is no audio and is left out.
#include "mpeg_part_check.h"

#include "Mp3Stream.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace mp3check {

namespace {

using mpegaudio::FrameHeader;

// A file read through a window, so that a forward scan costs few system calls.
class Reader {
public:
    explicit Reader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            const off_t end = ::lseek(fd_, 0, SEEK_END);
            size_ = end < 0 ? 0 : static_cast<uint64_t>(end);
        }
    }
    ~Reader() {
        if (fd_ >= 0) ::close(fd_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool open() const { return fd_ >= 0; }
    uint64_t size() const { return size_; }

    bool read(uint64_t offset, unsigned char* out, size_t count) {
        if (offset > size_ || count > size_ - offset) return false;
        if (offset < start_ || offset + count > start_ + window_.size()) {
            window_.resize(std::max<size_t>(count, kWindow));
            size_t got = 0;
            while (got < window_.size()) {
                const ssize_t n = ::pread(fd_, window_.data() + got, window_.size() - got,
                                          static_cast<off_t>(offset + got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            window_.resize(got);
            start_ = offset;
            if (got < count) return false;
        }
        std::memcpy(out, window_.data() + (offset - start_), count);
        return true;
    }

private:
    static constexpr size_t kWindow = 1 << 18;
    int fd_;
    uint64_t size_ = 0;
    uint64_t start_ = 0;
    std::vector<unsigned char> window_;
};

struct Frame {
    uint64_t offset;
    uint32_t bytes;   // as stored: fewer than the header says when the frame is cut short
    bool whole;
};

struct Stream {
    std::vector<Frame> frames;   // audio frames only
    int samples = 0;             // per frame, from the first audio frame
    int sampleRate = 0;
    std::string problem;         // set when the file cannot be read as frames
};

std::optional<FrameHeader> headerAt(Reader& file, uint64_t offset, uint64_t end) {
    unsigned char bytes[4];
    if (offset + 4 > end || !file.read(offset, bytes, 4)) return std::nullopt;
    return mpegaudio::parseFrameHeader(bytes);
}

// Stops after `limit` audio frames.
Stream readFrames(Reader& file, size_t limit) {
    Stream stream;
    uint64_t pos = 0;
    for (;;) {   // leading ID3v2 tags, one after another
        unsigned char head[10];
        if (!file.read(pos, head, sizeof head)) break;
        const uint64_t tag = mpegaudio::id3v2TagBytes(head, sizeof head);
        if (tag == 0) break;
        pos += tag;
    }
    const uint64_t end = mpegaudio::audioEnd(
        [&file](uint64_t offset, unsigned char* out, size_t size) { return file.read(offset, out, size); },
        file.size(), pos);
    std::optional<FrameHeader> first;   // the stream's first frame, length header or audio
    bool synced = true;                 // pos follows a frame (or the tags)
    while (pos < end && stream.frames.size() < limit) {
        std::optional<FrameHeader> h = headerAt(file, pos, end);
        if (h && first && !h->sameStream(*first)) h.reset();
        if (h && !synced && pos + h->frameBytes < end) {
            // Found after bytes that are no frame: believed when a frame of its stream follows.
            const std::optional<FrameHeader> next = headerAt(file, pos + h->frameBytes, end);
            if (!next || !next->sameStream(*h)) h.reset();
        }
        if (!h) {
            ++pos;
            synced = false;
            continue;
        }
        const bool whole = pos + h->frameBytes <= end;
        if (!whole && !synced) break;   // a partial header among bytes that are no frame
        const auto bytes = static_cast<uint32_t>(whole ? h->frameBytes : end - pos);
        bool audio = true;
        if (!first) {
            first = h;
            std::vector<unsigned char> frame(bytes);
            if (file.read(pos, frame.data(), frame.size()) && mpegaudio::readLengthHeader(frame.data(), frame.size(), *h))
                audio = false;
        }
        if (audio) {
            if (stream.frames.empty()) {
                stream.samples = h->samples;
                stream.sampleRate = h->sampleRate;
            }
            stream.frames.push_back(Frame{pos, bytes, whole});
        }
        pos += bytes;
        synced = true;
    }
    if (stream.frames.empty()) stream.problem = "no MPEG audio frame";
    return stream;
}

bool sameFrame(Reader& a, const Frame& fa, Reader& b, const Frame& fb) {
    if (fa.bytes != fb.bytes || fa.whole != fb.whole) return false;
    unsigned char x[4096], y[4096];   // larger than any frame
    return fa.bytes <= sizeof x && a.read(fa.offset, x, fa.bytes) && b.read(fb.offset, y, fb.bytes) &&
           std::memcmp(x, y, fa.bytes) == 0;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

} // namespace

Verdict checkPart(const std::string& sourcePath, const std::string& partPath, double startSeconds, double endSeconds) {
    Verdict verdict;
    Reader sourceFile(sourcePath), partFile(partPath);
    if (!sourceFile.open() || !partFile.open()) {
        verdict.message = "cannot read " + (sourceFile.open() ? partPath : sourcePath);
        return verdict;
    }
    const Stream part = readFrames(partFile, SIZE_MAX);
    if (!part.problem.empty()) {
        verdict.message = "the part: " + part.problem;
        return verdict;
    }
    // The source is read as far as the stretch reaches, with a margin: a part of a long file's
    // beginning costs no reading of the rest. The part's stream tells how far that is.
    const double partFramesPerSecond = double(part.sampleRate) / part.samples;
    const double margin = 8;
    const double wanted = std::ceil(endSeconds * partFramesPerSecond) + margin;
    const Stream source = readFrames(sourceFile, wanted < 1e15 ? static_cast<size_t>(wanted) : SIZE_MAX);
    if (!source.problem.empty()) {
        verdict.message = sourcePath + ": " + source.problem;
        return verdict;
    }
    const double framesPerSecond = double(source.sampleRate) / source.samples;
    const size_t total = source.frames.size();   // or as many as were read
    const size_t count = part.frames.size();
    // The frame that holds the start, and the frame count that reaches the last instant before
    // the end (or the source's end).
    const auto holdingStart = static_cast<size_t>(std::max(0.0, std::floor(startSeconds * framesPerSecond + 1e-6)));
    const double reach = std::ceil(endSeconds * framesPerSecond - 1e-6);
    const size_t needEnd = reach >= double(total) ? total : static_cast<size_t>(std::max(0.0, reach));

    // The part's first frame is the source's frame that holds the start or one of the three
    // before it; the latest such place where every frame of the part matches is taken.
    std::optional<size_t> at;
    const size_t highest = std::min(holdingStart, total == 0 ? 0 : total - 1);
    for (size_t k = highest + 1; k-- > (highest >= 3 ? highest - 3 : 0);) {
        if (k + count > total) continue;
        bool same = true;
        for (size_t i = 0; same && i < count; ++i)
            same = sameFrame(sourceFile, source.frames[k + i], partFile, part.frames[i]);
        if (same) {
            at = k;
            break;
        }
    }
    if (!at) {
        verdict.message = "the part's " + std::to_string(count) + " frames are not the source's frames from " +
                          secondsText(startSeconds) + (part.frames.back().whole ? "" : "; its last frame is cut short");
        return verdict;
    }
    if (*at + count < needEnd) {
        verdict.message = "the part ends at " + secondsText((*at + count) / framesPerSecond) + " of the source, before " +
                          secondsText(std::min(endSeconds, total / framesPerSecond));
        return verdict;
    }
    verdict.ok = true;
    return verdict;
}

bool reportsError(const std::string& output) {
    size_t line = 0;
    while (line < output.size()) {
        size_t next = output.find('\n', line);
        if (next == std::string::npos) next = output.size();
        size_t text = output.find_first_not_of(" \t\r", line);
        if (text < next && output.compare(text, 6, "error:") == 0) return true;
        line = next + 1;
    }
    return false;
}

} // namespace mp3check
