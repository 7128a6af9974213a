// The clean join of MPEG audio files: frames copied one by one, tags and length headers left out,
// and a new length header written in front once the whole stream is known.
#include "Mp3Join.h"

#include "Mp3Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace mpegaudio {

namespace {

// Size of each input's read window and of the output buffer. Because at() keeps kKeptBehind bytes
// before the asked position, callers ask for at most half of this.
constexpr size_t kWindow = 256 * 1024;
// Example: a refill for position 1,000,000 reads from 991,808, so a frame that starts up to 8 KiB
// before the asked position is still in the window.
constexpr uint64_t kKeptBehind = 8 * 1024;
// Seek-table marks kept while copying; when full, every other one is dropped and the spacing
// doubles, so memory stays bounded whatever the length while the marks stay far finer than the
// table's 1 % steps.
constexpr size_t kMaxMarks = 1024;

// Example: "cannot read a.mp3: " followed by the system's text for `code`.
std::string systemError(const std::string& what, const std::string& path, int code)
{
    return what + " " + path + ": " + std::strerror(code);
}

// Loops over short reads and retries on EINTR. It returns false with errno set on an error, or
// with EIO when the file ends before `size` bytes are read.
bool preadAll(int fd, uint64_t offset, unsigned char* out, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;   // shorter than its size said: changed while read
            return false;
        }
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

// An input read through a window of kWindow bytes. A refill asks `keepGoing`.
class Input {
public:
    // Only a reference to `keepGoing` is kept, so the caller's function must outlive the Input. An
    // empty function never asks for a stop.
    Input(const std::string& path, const std::function<bool()>& keepGoing) : m_path(path), m_keepGoing(keepGoing) {}
    ~Input()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The size is taken once, here. Later reads past it fail in at() and readAt() rather than
    // seeing a file that has grown.
    bool open(std::string* error)
    {
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
            *error = systemError("cannot open", m_path, errno);
            return false;
        }
        m_size = static_cast<uint64_t>(st.st_size);
        return true;
    }

    const std::string& path() const { return m_path; }
    uint64_t size() const { return m_size; }
    bool stopped() const { return m_stopped; }
    const std::string& failure() const { return m_failure; }

    // The `n` bytes at `pos` (pos + n <= size(), n <= kWindow / 2), or nullptr when they cannot
    // be read or a stop was asked for.
    const unsigned char* at(uint64_t pos, size_t n)
    {
        // Fast path: the whole range is already in the window, so nothing is read and no stop is
        // asked.
        if (pos >= m_start && pos + n <= m_start + m_length)
            return m_buffer.data() + (pos - m_start);
        // A stop is checked only on a refill, so at most once per window of reading.
        if (m_keepGoing && !m_keepGoing()) {
            m_stopped = true;
            return nullptr;
        }
        // A little of what lies before stays in the window: a frame whose follower was looked
        // at across the window's end is read again without another refill.
        const uint64_t from = pos > kKeptBehind ? pos - kKeptBehind : 0;
        // Near the end of the file the refill is shorter than kWindow.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kWindow, m_size - from));
        m_buffer.resize(kWindow);
        // When the file ends before pos + n, nothing is read and the failure is reported as EIO.
        if (pos + n > from + want || !preadAll(m_fd, from, m_buffer.data(), want)) {
            m_failure = systemError("cannot read", m_path, pos + n > from + want ? EIO : errno);
            // The failed pread may have partly overwritten the buffer. Emptying the window stops
            // those mixed bytes from being served on the next call.
            m_length = 0;
            return nullptr;
        }
        m_start = from;
        m_length = want;
        return m_buffer.data() + (pos - from);
    }

    // Reads straight from the file without moving the window. This lets audioEnd's probes of the
    // file's tail leave the window where the frame walk needs it. Returns false past the size.
    bool readAt(uint64_t pos, unsigned char* out, size_t n) const
    {
        return pos + n <= m_size && preadAll(m_fd, pos, out, n);
    }

private:
    std::string m_path;
    const std::function<bool()>& m_keepGoing;
    int m_fd = -1;
    uint64_t m_size = 0;
    std::vector<unsigned char> m_buffer;
    // The buffer holds the file bytes [m_start, m_start + m_length).
    uint64_t m_start = 0;
    size_t m_length = 0;
    bool m_stopped = false;
    std::string m_failure;
};

// The output, written through a buffer; every write is checked.
class Output {
public:
    explicit Output(const std::string& path) : m_path(path) {}
    ~Output()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Opens without truncating first, so that an output that is one of the inputs is refused
    // before its content is lost.
    bool open(const std::vector<struct stat>& inputs, std::string* error)
    {
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        struct stat st;
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
            *error = systemError("cannot create", m_path, errno);
            return false;
        }
        // A non-regular output, such as a device, skips the identity check and is not truncated.
        // m_owned stays false, so discard() never unlinks it.
        if (!S_ISREG(st.st_mode))
            return true;
        // Device and inode are compared, so an output reached through another path or link to an
        // input is still caught.
        for (const struct stat& in : inputs)
            if (in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
                *error = "the output " + m_path + " is one of the inputs";
                return false;
            }
        // This is set only after the identity check. A refused output is therefore never unlinked
        // by discard(), while one that fails to truncate is.
        m_owned = true;
        m_buffer.reserve(kWindow);
        if (::ftruncate(m_fd, 0) != 0) {
            *error = systemError("cannot write", m_path, errno);
            return false;
        }
        return true;
    }

    // Counts every byte handed to put(), buffered or not. Because the file was truncated to empty,
    // this is the offset the next byte will have in the file.
    uint64_t position() const { return m_position; }

    bool put(const unsigned char* data, size_t size, std::string* error)
    {
        m_position += size;
        while (size > 0) {
            const size_t room = kWindow - m_buffer.size();
            const size_t take = std::min(room, size);
            m_buffer.insert(m_buffer.end(), data, data + take);
            data += take;
            size -= take;
            // The buffer is flushed as soon as it is full, so it never grows past kWindow.
            if (m_buffer.size() == kWindow && !flush(error))
                return false;
        }
        return true;
    }

    bool flush(std::string* error)
    {
        const unsigned char* data = m_buffer.data();
        size_t size = m_buffer.size();
        while (size > 0) {
            const ssize_t put = ::write(m_fd, data, size);
            if (put < 0 && errno == EINTR)
                continue;
            // A write that stores nothing is reported as ENOSPC.
            if (put <= 0) {
                *error = systemError("cannot write", m_path, put < 0 ? errno : ENOSPC);
                return false;
            }
            data += put;
            size -= static_cast<size_t>(put);
        }
        m_buffer.clear();
        return true;
    }

    // pwrite() writes at an absolute offset and does not move the position that write() uses.
    // Buffered bytes must be flushed first, or a later flush would land on top of these bytes.
    bool overwrite(uint64_t offset, const std::vector<unsigned char>& bytes, std::string* error)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                *error = systemError("cannot write", m_path, put < 0 ? errno : ENOSPC);
                return false;
            }
            done += static_cast<size_t>(put);
        }
        return true;
    }

    bool close(std::string* error)
    {
        // m_fd is cleared before closing, so neither the destructor nor discard() closes it again,
        // even when close fails. discard() still unlinks the file.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            *error = systemError("cannot write", m_path, errno);
            return false;
        }
        return true;
    }

    // Closes and removes what was written, when it is a file of ours.
    void discard()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_owned)
            ::unlink(m_path.c_str());
    }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_owned = false;
    uint64_t m_position = 0;
    std::vector<unsigned char> m_buffer;
};

// The stream as it is written.
class Joiner {
public:
    // Write failures are described through `error`, which points at the caller's string.
    Joiner(Output& out, std::string* error) : m_out(out), m_error(error) {}

    bool putBytes(const unsigned char* data, size_t size) { return m_out.put(data, size, m_error); }

    // The first frame fixes the stream that later frames are compared with. For layer III, it also
    // reserves room for the length-header frame ahead of it.
    bool putFrame(const unsigned char* frame, const FrameHeader& h)
    {
        if (!m_first) {
            m_first = h;
            m_headerFrame = lengthHeaderFrame(h);
            if (m_headerFrame) {
                // Its fields are known at the end; until then the frame's bytes hold its place.
                m_headerOffset = m_out.position();
                const std::vector<unsigned char> place(static_cast<size_t>(m_headerFrame->frameBytes), 0);
                if (!putBytes(place.data(), place.size()))
                    return false;
            }
        } else {
            // m_uniform stays true only while every frame is of the first frame's stream.
            // m_variable becomes true when any bit rate differs from the first frame's.
            m_uniform = m_uniform && h.sameStream(*m_first);
            m_variable = m_variable || h.bitRate != m_first->bitRate;
        }
        // A mark records the audio byte offset at which the frame starts, excluding the header
        // frame. Mark k is therefore at frame k * m_stride.
        if (m_frames % m_stride == 0) {
            m_marks.push_back(m_audioBytes);
            if (m_marks.size() > kMaxMarks) {
                // Example: marks for frames 0..1024 make 1025 entries. The 513 marks at even
                // frames are kept, the stride becomes 2, and the next mark is taken at frame 1026.
                for (size_t i = 0; 2 * i < m_marks.size(); ++i)
                    m_marks[i] = m_marks[2 * i];
                m_marks.resize((m_marks.size() + 1) / 2);
                m_stride *= 2;
            }
        }
        ++m_frames;
        m_audioBytes += static_cast<uint64_t>(h.frameBytes);
        return putBytes(frame, static_cast<size_t>(h.frameBytes));
    }

    bool finish()
    {
        // Flushing first puts every buffered byte, including the placeholder, into the file.
        // Otherwise a later write would cover the header with zeros.
        if (!m_out.flush(m_error))
            return false;
        if (!m_headerFrame)
            return true;
        LengthHeaderFields fields;
        // The result is "Xing" when bit rates differ or the frames are not all of one stream, and
        // "Info" otherwise.
        fields.variableBitRate = m_variable || !m_uniform;
        const uint64_t headerBytes = static_cast<uint64_t>(m_headerFrame->frameBytes);
        // The byte count includes the header frame itself.
        const uint64_t total = headerBytes + m_audioBytes;
        constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
        // Counts and a table are written only for a uniform stream whose counts fit 32 bits.
        // Otherwise the fields stay empty and the header carries no flags.
        if (m_uniform && m_frames <= kMax && total <= kMax) {
            fields.frames = static_cast<uint32_t>(m_frames);
            fields.bytes = static_cast<uint32_t>(total);
            fields.toc = seekTable(headerBytes, total);
        }
        return m_out.overwrite(m_headerOffset, writeLengthHeader(*m_headerFrame, fields), m_error);
    }

private:
    // Entry i: where playing reaches i % of the frames, as a 256th of the stream's bytes
    // (counted from the header frame), between the marks taken while copying.
    std::array<uint8_t, 100> seekTable(uint64_t headerBytes, uint64_t total) const
    {
        // toc[0] stays 0, since playing starts at the stream's first byte.
        std::array<uint8_t, 100> toc{};
        for (size_t i = 1; i < toc.size(); ++i) {
            // The target frame may be fractional. Example: 3001 frames at i = 33 gives frame
            // 990.33.
            const double frame = double(m_frames) * double(i) / 100.0;
            // k is the last mark at or before that frame, capped at the final mark. Example: with
            // a stride of 2, frame 990.33 gives k = 495, so f0 = 990 and f1 = 992.
            const size_t k = std::min(static_cast<size_t>(frame / double(m_stride)), m_marks.size() - 1);
            const double f0 = double(k * m_stride);
            const double b0 = double(m_marks[k]);
            // Past the last mark, the interpolation runs to the end of the stream (m_frames,
            // m_audioBytes).
            const bool last = k + 1 >= m_marks.size();
            const double f1 = last ? double(m_frames) : double((k + 1) * m_stride);
            const double b1 = last ? double(m_audioBytes) : double(m_marks[k + 1]);
            // Linear interpolation between the two marks. In the example, this gives b0 + 0.33 / 2
            // * (b1 - b0).
            const double bytes = f1 > f0 ? b0 + (frame - f0) / (f1 - f0) * (b1 - b0) : b0;
            const double entry = (double(headerBytes) + bytes) * 256.0 / double(total);
            // Truncated to a byte. The clamp keeps the table non-decreasing and at most 255.
            toc[i] = static_cast<uint8_t>(std::clamp(entry, double(toc[i - 1]), 255.0));
        }
        return toc;
    }

    Output& m_out;
    std::string* m_error;
    std::optional<FrameHeader> m_first;
    std::optional<FrameHeader> m_headerFrame;
    uint64_t m_headerOffset = 0;
    bool m_uniform = true;
    bool m_variable = false;
    uint64_t m_frames = 0;
    uint64_t m_audioBytes = 0;
    std::vector<uint64_t> m_marks;
    uint64_t m_stride = 1;
};

// Ok may still come with no frame found. End means no believed frame remains, and Failed means a
// read failed or a stop was asked; the Input holds which.
enum class Step { Ok, End, Failed };

// Walks one input's audio between `start` and `end`.
class Walk {
public:
    Walk(Input& in, uint64_t end) : m_in(in), m_end(end) {}

    // A frame header at `pos` that is believed: valid, whole before the end, and either of the
    // stream the frames before it were, or followed by a frame of its own stream (or the end).
    Step frameAt(uint64_t pos, const FrameHeader* previous, std::optional<FrameHeader>* found)
    {
        // Cleared first, so every Ok return without a believed frame reports none.
        found->reset();
        if (pos + 4 > m_end)
            return Step::Ok;
        const unsigned char* b = m_in.at(pos, 4);
        if (!b)
            return Step::Failed;
        const auto h = parseFrameHeader(b);
        // An invalid header, or a frame running past the end, is no frame. A last frame cut short
        // is dropped this way.
        if (!h || pos + static_cast<uint64_t>(h->frameBytes) > m_end)
            return Step::Ok;
        const uint64_t next = pos + static_cast<uint64_t>(h->frameBytes);
        // No lookahead is needed when the frame is of the previous frame's stream, or ends exactly
        // at the audio's end.
        bool believed = (previous && h->sameStream(*previous)) || next == m_end;
        // Otherwise the following header must parse and be of the same stream. When only 1 to 3
        // bytes follow the frame, it stays unbelieved.
        if (!believed && next + 4 <= m_end) {
            const unsigned char* n = m_in.at(next, 4);
            if (!n)
                return Step::Failed;
            const auto following = parseFrameHeader(n);
            believed = following && following->sameStream(*h);
        }
        if (believed)
            *found = h;
        return Step::Ok;
    }

    // The next believed frame at or after `*pos`, stepping over tags that earlier byte-for-byte
    // joins left inside the audio and over bytes that are no frame.
    Step resync(uint64_t* pos)
    {
        uint64_t p = *pos;
        while (p + 4 <= m_end) {
            // Up to 32 bytes are looked at, fewer near the end, so each tag test checks `look`
            // before reading.
            const size_t look = static_cast<size_t>(std::min<uint64_t>(32, m_end - p));
            const unsigned char* b = m_in.at(p, look);
            if (!b)
                return Step::Failed;
            // An ID3v2 tag is skipped only when it lies wholly before the end.
            if (const uint64_t tag = id3v2TagBytes(b, look); tag > 0 && p + tag <= m_end) {
                p += tag;
                continue;
            }
            if (look >= 3 && std::memcmp(b, "TAG", 3) == 0 && p + 128 <= m_end) {
                p += 128;
                continue;
            }
            if (look >= 32 && std::memcmp(b, "APETAGEX", 8) == 0) {
                // The APE size is little-endian in bytes 12 to 15. Byte 23 holds the top flag
                // bits, where 0x20 marks this block as the tag's header.
                const uint64_t size = uint64_t(b[12]) | uint64_t(b[13]) << 8 | uint64_t(b[14]) << 16 | uint64_t(b[15]) << 24;
                const bool isHeader = b[23] & 0x20;
                // At a header, the header plus `size` (items and footer) is skipped. At a lone
                // footer, only its 32 bytes are skipped.
                const uint64_t skip = isHeader ? 32 + size : 32;
                if (size >= 32 && p + skip <= m_end) {
                    p += skip;
                    continue;
                }
            }
            std::optional<FrameHeader> h;
            // Without a previous frame, a candidate must be confirmed by a following frame of its
            // stream or by ending at the end.
            if (frameAt(p, nullptr, &h) == Step::Failed)
                return Step::Failed;
            if (h) {
                *pos = p;
                return Step::Ok;
            }
            // Nothing recognised here: move on by one byte.
            ++p;
        }
        return Step::End;
    }

private:
    Input& m_in;
    uint64_t m_end;
};

// Copies one input's frames into the joined stream; the first input also gives its leading
// ID3v2 tags.
bool copyInput(Input& in, bool first, Joiner& joiner, std::string* error)
{
    // The error says "stopped" for a stop and the Input's read failure otherwise.
    const auto failed = [&in, error] {
        *error = in.stopped() ? "stopped" : in.failure();
        return false;
    };
    uint64_t start = 0;
    for (;;) {
        // Several ID3v2 tags in a row are skipped. The walk stops when fewer than 10 bytes remain,
        // when no tag starts here, or when a tag claims more than the file holds.
        if (in.size() - start < 10)
            break;
        const unsigned char* b = in.at(start, 10);
        if (!b)
            return failed();
        const uint64_t tag = id3v2TagBytes(b, 10);
        if (tag == 0 || start + tag > in.size())
            break;
        start += tag;
    }
    if (first) {
        for (uint64_t pos = 0; pos < start;) {
            // Copied in chunks of at most kWindow / 2, the most at() serves.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kWindow / 2, start - pos));
            const unsigned char* b = in.at(pos, n);
            if (!b)
                return failed();
            if (!joiner.putBytes(b, n))
                return false;
            pos += n;
        }
    }
    // Trailing tags are cut off. Their probes go through readAt so the window is not moved.
    const uint64_t end = audioEnd([&in](uint64_t offset, unsigned char* out, size_t size) {
        return in.readAt(offset, out, size);
    }, in.size(), start);

    Walk walk(in, end);
    std::optional<FrameHeader> previous;
    bool copied = false;
    uint64_t pos = start;
    while (pos + 4 <= end) {
        std::optional<FrameHeader> h;
        // `previous` is the last frame seen, including length-header frames, which are not copied.
        if (walk.frameAt(pos, previous ? &*previous : nullptr, &h) == Step::Failed)
            return failed();
        if (!h) {
            // resync moves `pos` to the next believed frame. The loop then runs frameAt there
            // again, this time with `previous`.
            const Step found = walk.resync(&pos);
            if (found == Step::Failed)
                return failed();
            if (found == Step::End)
                break;
            continue;
        }
        const unsigned char* frame = in.at(pos, static_cast<size_t>(h->frameBytes));
        if (!frame)
            return failed();
        previous = h;
        // Xing, Info and VBRI frames are neither copied nor counted.
        if (!readLengthHeader(frame, static_cast<size_t>(h->frameBytes), *h)) {
            if (!joiner.putFrame(frame, *h))
                return false;
            copied = true;
        }
        pos += static_cast<uint64_t>(h->frameBytes);
    }
    // An input whose only frames are length headers also ends here.
    if (!copied) {
        *error = "no MPEG audio in " + in.path();
        return false;
    }
    return true;
}

// The first believed frame of an input's audio, after its leading ID3v2 tags.
std::optional<FrameHeader> firstFrame(Input& in, std::string* error)
{
    // Leading ID3v2 tags are skipped exactly as copyInput skips them.
    uint64_t start = 0;
    for (;;) {
        if (in.size() - start < 10)
            break;
        const unsigned char* b = in.at(start, 10);
        if (!b) {
            *error = in.failure();
            return std::nullopt;
        }
        const uint64_t tag = id3v2TagBytes(b, 10);
        if (tag == 0 || start + tag > in.size())
            break;
        start += tag;
    }
    const uint64_t end = audioEnd([&in](uint64_t offset, unsigned char* out, size_t size) {
        return in.readAt(offset, out, size);
    }, in.size(), start);
    Walk walk(in, end);
    uint64_t pos = start;
    // The first frame has no previous one, so it must be confirmed by its follower or by the end.
    const Step found = walk.resync(&pos);
    if (found == Step::Failed) {
        *error = in.failure();
        return std::nullopt;
    }
    if (found == Step::End) {
        *error = "no MPEG audio in " + in.path();
        return std::nullopt;
    }
    std::optional<FrameHeader> h;
    // resync only moves `pos`, so the header is read again at the found position.
    walk.frameAt(pos, nullptr, &h);
    if (!h)
        *error = "no MPEG audio in " + in.path();
    return h;
}

// The part after the last '/', or the whole path when there is none.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string StreamShape::text() const
{
    // Any layer outside 1..3 is clamped into the name table, and any channel count other than 1
    // reads as "stereo".
    static const char* const layers[] = {"", "I", "II", "III"};
    const std::string v = version == 25 ? "2.5" : std::to_string(version);
    return "MPEG-" + v + " Layer " + layers[std::clamp(layer, 1, 3)] + ", " + std::to_string(sampleRate)
        + " Hz, " + (channels == 1 ? "mono" : "stereo");
}

std::optional<StreamShape> streamShape(const std::string& path, std::string* error)
{
    std::string ignored;
    std::string& why = error ? *error : ignored;
    // No stop is ever asked: the empty function makes at() skip the check.
    const std::function<bool()> never;   // Input keeps a reference: it must outlive `in`
    Input in(path, never);
    if (!in.open(&why))
        return std::nullopt;
    const std::optional<FrameHeader> h = firstFrame(in, &why);
    if (!h)
        return std::nullopt;
    StreamShape shape;
    // The version is mapped to 1, 2 or 25 (for MPEG 2.5).
    shape.version = h->version == FrameHeader::Version::Mpeg1 ? 1 : h->version == FrameHeader::Version::Mpeg2 ? 2 : 25;
    shape.layer = h->layer;
    shape.sampleRate = h->sampleRate;
    shape.channels = h->mono() ? 1 : 2;
    return shape;
}

std::string StreamMismatch::differences() const
{
    std::vector<std::string> what;
    if (firstShape.version != secondShape.version)
        what.push_back("version");
    if (firstShape.layer != secondShape.layer)
        what.push_back("layer");
    if (firstShape.sampleRate != secondShape.sampleRate)
        what.push_back("sample rate");
    if (firstShape.channels != secondShape.channels)
        what.push_back("channels");
    std::string text;
    for (size_t i = 0; i < what.size(); ++i)
        text += (i == 0 ? "" : i + 1 == what.size() ? " and " : ", ") + what[i];
    return text;
}

std::string StreamMismatch::describe(const std::vector<std::string>& inputs) const
{
    // at() throws std::out_of_range when an index is outside `inputs`.
    return baseName(inputs.at(first)) + " (" + firstShape.text() + ") and " + baseName(inputs.at(second)) + " ("
        + secondShape.text() + ") cannot be joined into one stream: they differ in " + differences();
}

std::optional<StreamMismatch> findStreamMismatch(const std::vector<std::string>& inputs)
{
    std::optional<StreamShape> reference;
    size_t referenceIndex = 0;
    // The reference is the first readable input, and each later readable one is compared with it.
    // Unreadable inputs are skipped here.
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::optional<StreamShape> shape = streamShape(inputs[i]);
        if (!shape)
            continue;
        if (!reference) {
            reference = shape;
            referenceIndex = i;
        } else if (!(*shape == *reference)) {
            return StreamMismatch{referenceIndex, i, *reference, *shape};
        }
    }
    return std::nullopt;
}

bool joinMpegAudio(const std::vector<std::string>& inputs, const std::string& output,
                   const std::function<bool()>& keepGoing, std::string* error)
{
    std::string ignored;
    // Messages go to `error`, or to a local string when none is given.
    std::string& why = error ? *error : ignored;
    why.clear();
    if (inputs.empty()) {
        why = "nothing to join";
        return false;
    }
    // This reads each input's first frame before the output is created, so a mismatch leaves
    // nothing behind.
    if (const std::optional<StreamMismatch> mismatch = findStreamMismatch(inputs)) {
        why = mismatch->describe(inputs);
        return false;
    }
    // Every input is stat'ed before the output is opened, so Output::open can refuse an output
    // that is one of them.
    std::vector<struct stat> identities;
    for (const std::string& path : inputs) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            why = systemError("cannot open", path, errno);
            return false;
        }
        identities.push_back(st);
    }
    Output out(output);
    if (!out.open(identities, &why)) {
        // Only an output that passed the identity check and failed to truncate is removed here.
        out.discard();
        return false;
    }
    Joiner joiner(out, &why);
    // Only the first input contributes its leading ID3v2 tags.
    for (size_t i = 0; i < inputs.size(); ++i) {
        Input in(inputs[i], keepGoing);
        if (!in.open(&why) || !copyInput(in, i == 0, joiner, &why)) {
            out.discard();
            return false;
        }
        // `keepGoing` is also asked between inputs, so even small inputs can be stopped.
        if (keepGoing && !keepGoing()) {
            why = "stopped";
            out.discard();
            return false;
        }
    }
    // finish() writes the length-header frame. A failure there or at close also removes the
    // output.
    if (!joiner.finish() || !out.close(&why)) {
        out.discard();
        return false;
    }
    return true;
}

}  // namespace mpegaudio
