// Cutting a stretch out of an Ogg Vorbis file without re-encoding.
//
// A Vorbis audio packet yields (previous block size + its block size) / 4 samples, the first one
// none: it only primes the decoder. Counting those yields gives every packet the sample at which
// its output ends; the source's first granule position that ends an audio packet ties that count
// to the source's time line. The part takes the packet before the first one whose output reaches
// past the start (to prime the decoder) through the first packet whose output reaches the end;
// its granule positions are the counts less the primer's, and its last page carries the asked end,
// which tells decoders to drop what the last block holds beyond it. The part begins at the block
// boundary nearest the asked start, so it starts at most half a block early or late.
#include "ogg_vorbis_cut.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace oggcut {

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the packets of the file's first Vorbis stream in order: header packets (index 0 to 2) and
// audio packets (index 3 on), each with the granule position of the page it ends on when it is
// the last packet ending there (else -1). The callback returns false to stop the reading.
// Answers false when the file holds no Vorbis stream or cannot be read.
struct PacketView {
    const ogg_packet* packet;
    long index;          // 0, 1, 2: headers; from 3: audio
    int64_t pageGranule; // granule of its page when this packet is the page's last, else -1
};

class VorbisPackets {
public:
    explicit VorbisPackets(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        ogg_sync_init(&sync_);
    }
    ~VorbisPackets() {
        if (haveStream_) ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
        if (file_) std::fclose(file_);
    }
    VorbisPackets(const VorbisPackets&) = delete;
    VorbisPackets& operator=(const VorbisPackets&) = delete;

    bool open() const { return file_ != nullptr; }
    int serial() const { return serial_; }

    bool forEach(const std::function<bool(const PacketView&)>& take) {
        if (!file_) return false;
        ogg_page page;
        long index = 0;
        for (;;) {
            const int got = ogg_sync_pageout(&sync_, &page);
            if (got == 0) {
                char* buffer = ogg_sync_buffer(&sync_, 65536);
                if (!buffer) return false;
                const size_t n = std::fread(buffer, 1, 65536, file_);
                if (n == 0) return haveStream_;
                ogg_sync_wrote(&sync_, static_cast<long>(n));
                continue;
            }
            if (got < 0) continue;  // bytes skipped to the next page
            if (!haveStream_) {
                if (!ogg_page_bos(&page)) continue;
                if (page.body_len < 7 || page.body[0] != 1 || std::memcmp(page.body + 1, "vorbis", 6) != 0)
                    continue;  // another stream of the first link: not ours
                serial_ = ogg_page_serialno(&page);
                ogg_stream_init(&stream_, serial_);
                haveStream_ = true;
            }
            if (ogg_page_serialno(&page) != serial_) continue;
            if (ogg_stream_pagein(&stream_, &page) != 0) continue;
            // Which of this page's packets is the last to end on it carries the page's granule.
            std::vector<ogg_packet> packets;
            ogg_packet packet;
            for (;;) {
                const int out = ogg_stream_packetout(&stream_, &packet);
                if (out == 0) break;
                if (out < 0) continue;  // a gap: the packet is lost, the count goes on
                packets.push_back(packet);
            }
            for (size_t i = 0; i < packets.size(); ++i) {
                const int64_t granule = i + 1 == packets.size() ? ogg_page_granulepos(&page) : -1;
                if (!take(PacketView{&packets[i], index++, granule})) return true;
            }
            if (ogg_page_eos(&page)) return true;
        }
    }

private:
    std::FILE* file_;
    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    bool haveStream_ = false;
    int serial_ = 0;
};

// Where each audio packet's output ends on the source's time line, and the source's last sample.
struct Timeline {
    int rate = 0;
    std::vector<int64_t> ends;  // per audio packet (index - 3)
    int64_t total = 0;          // the source's end: its last granule, or the count
};

class PageWriter {
public:
    PageWriter(std::FILE* file, int serial) : file_(file) { ogg_stream_init(&stream_, serial); }
    ~PageWriter() { ogg_stream_clear(&stream_); }
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    bool put(ogg_packet* packet) { return ogg_stream_packetin(&stream_, packet) == 0 && drain(false); }
    bool flush() { return drain(true); }
    bool ok() const { return ok_; }

private:
    bool drain(bool force) {
        ogg_page page;
        while (force ? ogg_stream_flush(&stream_, &page) : ogg_stream_pageout(&stream_, &page)) {
            ok_ = ok_ && std::fwrite(page.header, 1, page.header_len, file_) == static_cast<size_t>(page.header_len);
            ok_ = ok_ && std::fwrite(page.body, 1, page.body_len, file_) == static_cast<size_t>(page.body_len);
        }
        return ok_;
    }

    std::FILE* file_;
    ogg_stream_state stream_{};
    bool ok_ = true;
};

bool readTimeline(const std::string& source, Timeline* line, std::string* message) {
    VorbisPackets packets(source);
    if (!packets.open()) {
        *message = "cannot open " + source;
        return false;
    }
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    bool headersOk = true;
    int64_t count = 0;
    long previous = 0;
    bool tied = false;
    int64_t offset = 0;      // source granule minus count, from the first granule that ends audio
    int64_t lastGranule = -1;
    const bool read = packets.forEach([&](const PacketView& p) {
        if (p.index < 3) {
            headersOk = headersOk && vorbis_synthesis_headerin(&vi, &vc, const_cast<ogg_packet*>(p.packet)) == 0;
            return headersOk;
        }
        const long b = vorbis_packet_blocksize(&vi, const_cast<ogg_packet*>(p.packet));
        if (b > 0) {
            if (previous > 0) count += (previous + b) / 4;
            previous = b;
        }
        line->ends.push_back(count);
        if (p.pageGranule >= 0) {
            if (!tied) {
                offset = p.pageGranule - count;
                tied = true;
            }
            lastGranule = p.pageGranule;
        }
        return true;
    });
    line->rate = static_cast<int>(vi.rate);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (!read || !headersOk || line->rate <= 0) {
        *message = source + " holds no readable Ogg Vorbis stream";
        return false;
    }
    if (line->ends.size() < 2) {
        // The first audio packet only primes the decoder: one packet alone holds no sound.
        *message = source + " holds no Vorbis audio";
        return false;
    }
    for (int64_t& end : line->ends) end += offset;
    line->total = lastGranule >= 0 && lastGranule < line->ends.back() ? lastGranule : line->ends.back();
    return true;
}

} // namespace

double pointSeconds(const std::string& text) {
    int minutes = 0, seconds = 0, hundredths = 0;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%d.%d.%d%c", &minutes, &seconds, &hundredths, &tail);
    if (n == 2 || n == 3) {
        if (minutes < 0 || seconds < 0 || hundredths < 0) return -1.0;
        return minutes * 60.0 + seconds + hundredths / 100.0;
    }
    return -1.0;
}

Result cutVorbis(const std::string& source, double startSeconds, double endSeconds, const std::string& target) {
    Result result;
    Timeline line;
    if (!readTimeline(source, &line, &result.message)) return result;

    const int64_t start = std::llround(std::max(0.0, startSeconds) * line.rate);
    const int64_t end = std::min<int64_t>(std::llround(endSeconds * line.rate), line.total);
    if (start >= line.total) {
        result.message = "the start lies beyond the end of " + source;
        return result;
    }
    if (end <= start) {
        result.message = "the end does not lie after the start";
        return result;
    }
    // first: the first audio packet whose output reaches past the start; it needs the one before
    // to prime the decoder.
    size_t first = 1;
    while (first < line.ends.size() && line.ends[first] <= start) ++first;
    // The part starts at the block boundary nearest the start: at most half a block away.
    if (first + 1 < line.ends.size() && line.ends[first] < end &&
        line.ends[first] - start < start - line.ends[first - 1])
        ++first;
    size_t last = first;
    while (last + 1 < line.ends.size() && line.ends[last] < end) ++last;
    const size_t primer = first - 1;
    // A source that drops samples at its beginning (a first granule below the count) starts at
    // 0; the part then drops them the same way.
    const int64_t base = std::max<int64_t>(line.ends[primer], 0);

    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) {
        result.message = "cannot create " + target;
        return result;
    }
    bool written = true;
    {
        VorbisPackets packets(source);
        std::unique_ptr<PageWriter> writer;  // made once the stream's serial is known
        int64_t previous = 0;
        packets.forEach([&](const PacketView& p) {
            if (!writer) writer = std::make_unique<PageWriter>(out, packets.serial());
            ogg_packet packet = *p.packet;
            if (p.index < 3) {
                // The headers as they are: the identification header alone on the first page,
                // the comment and setup headers ending the header pages.
                packet.granulepos = 0;
                packet.e_o_s = 0;
                written = written && writer->put(&packet);
                if (p.index == 0 || p.index == 2) written = written && writer->flush();
                return written;
            }
            const size_t k = static_cast<size_t>(p.index - 3);
            if (k < primer) return true;
            int64_t granule = k == last ? end - base : line.ends[k] - base;
            if (granule < previous) granule = previous;
            previous = granule;
            packet.granulepos = granule;
            packet.b_o_s = 0;
            packet.e_o_s = k == last;
            written = written && writer->put(&packet);
            return written && k < last;
        });
        written = written && writer && writer->flush() && writer->ok();
    }
    written = std::fclose(out) == 0 && written;
    if (!written) {
        std::remove(target.c_str());
        result.message = "cannot write " + target;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace oggcut
