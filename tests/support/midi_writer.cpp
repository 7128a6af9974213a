/*
 * Builds standard MIDI files byte by byte for tests and reads them back. The event helpers return
 * Raw pairs of an absolute tick and the event's bytes. track sorts them by tick, writes each delta
 * time as a variable-length quantity, drops repeated channel status bytes (running status) and
 * closes with an end-of-track event. midiFile puts the MThd header in front of the track chunks.
 * listen parses such a file back into its division, note-ons and length, so a test can check what
 * a writer produced.
 */
#include "midi_writer.h"

#include <algorithm>

namespace testsupport::midi {

// Seven bits per byte, most significant group first, with the high bit set on every byte but the
// last. Example: 200 gives 0x48 for the low group, then 200 >> 7 = 1 is prepended as 0x81, so the
// result is 0x81 0x48.
std::string vlq(std::uint32_t v) {
    std::string out(1, char(v & 0x7F));
    while (v >>= 7)
        out.insert(out.begin(), char(0x80 | (v & 0x7F)));
    return out;
}

// The low n bytes of v, big-endian: be(6, 4) gives 00 00 00 06.
std::string be(std::uint32_t v, int n) {
    std::string out;
    for (int k = n - 1; k >= 0; --k)
        out.push_back(char(v >> (8 * k) & 0xFF));
    return out;
}

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out.push_back(char(b));
    return out;
}

Raw on(std::uint32_t t, int ch, int key, int velocity) { return {t, bytes({0x90 | ch, key, velocity})}; }
// Note-off is written with a fixed release velocity of 64.
Raw off(std::uint32_t t, int ch, int key) { return {t, bytes({0x80 | ch, key, 64})}; }
// Tempo meta event: type 0x51 with length 3, then the value in three big-endian bytes.
Raw tempo(std::uint32_t t, std::uint32_t us) { return {t, bytes({0xFF, 0x51, 3}) + be(us, 3)}; }
Raw program(std::uint32_t t, int ch, int p) { return {t, bytes({0xC0 | ch, p})}; }
Raw control(std::uint32_t t, int ch, int c, int v) { return {t, bytes({0xB0 | ch, c, v})}; }
Raw name(std::uint32_t t, const std::string& s) {
    return {t, bytes({0xFF, 0x03}) + vlq(std::uint32_t(s.size())) + s};
}

// stable_sort keeps events on the same tick in the order they were given. Channel events reuse the
// previous status byte. Meta events (0xFF) clear it, so the next channel event writes its status
// again. `end` must be at least the last event's tick, because the unsigned difference would wrap
// otherwise.
std::string track(std::vector<Raw> events, std::uint32_t end) {
    std::stable_sort(events.begin(), events.end(),
                     [](const Raw& a, const Raw& b) { return a.tick < b.tick; });
    std::string body;
    std::uint32_t last = 0;
    char running = 0;
    for (const Raw& e : events) {
        body += vlq(e.tick - last);
        last = e.tick;
        const bool channel = (std::uint8_t(e.bytes[0]) & 0xF0) != 0xF0;
        body += (channel && e.bytes[0] == running) ? e.bytes.substr(1) : e.bytes;
        running = channel ? e.bytes[0] : 0;
    }
    body += vlq(end - last) + bytes({0xFF, 0x2F, 0});
    // The chunk length counts only the body, not the eight bytes of "MTrk" and the length itself.
    return "MTrk" + be(std::uint32_t(body.size()), 4) + body;
}

std::string midiFile(int format, int division, const std::vector<std::string>& tracks) {
    // The header chunk always has length 6, followed by format, track count and division as 16-bit
    // values.
    std::string out = "MThd" + be(6, 4) + be(format, 2) + be(std::uint32_t(tracks.size()), 2)
                      + be(division, 2);
    for (const std::string& t : tracks)
        out += t;
    return out;
}

Heard listen(const std::string& file) {
    Heard h;
    // Reads past the end give 0 instead of touching memory outside the string.
    const auto at = [&](std::size_t i) { return i < file.size() ? std::uint8_t(file[i]) : std::uint8_t(0); };
    // Anything shorter than a header or without "MThd" returns the default Heard, with ok left
    // false.
    if (file.size() < 14 || file.compare(0, 4, "MThd") != 0)
        return h;
    h.division = at(12) << 8 | at(13);
    std::size_t pos = 14;
    while (pos + 8 <= file.size()) {
        const std::size_t end = pos + 8
            + std::size_t(std::uint32_t(at(pos + 4)) << 24 | at(pos + 5) << 16 | at(pos + 6) << 8 | at(pos + 7));
        // A chunk that claims more bytes than the file holds ends parsing with ok still false.
        if (end > file.size())
            return h;
        std::size_t i = pos + 8;
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (i < end) {
            std::uint32_t delta = 0;
            // The delta stops at the first byte without the high bit, or at the chunk's end.
            do
                delta = delta << 7 | (at(i) & 0x7F);
            while (at(i++) & 0x80 && i < end);
            tick += delta;
            std::uint8_t status = at(i);
            if (status == 0xFF) {
                const std::uint8_t type = at(i + 1), len = at(i + 2);
                if (type == 0x51)
                    h.steadyTempo = h.steadyTempo && i + 6 <= file.size() && file.compare(i + 3, 3, "\x07\xA1\x20") == 0;
                if (type == 0x2F)
                    h.length = std::max(h.length, tick);
                // The meta length is read as a single byte, which covers lengths below 128.
                i += 3 + len;
                continue;
            }
            // A status byte starts a new running status. A data byte here means the previous
            // status repeats.
            if (status & 0x80) {
                running = status;
                ++i;
            } else {
                status = running;
            }
            // A note-on with velocity 0 counts as a note-off and is not recorded. Kept notes are
            // stored as (tick, key).
            if ((status & 0xF0) == 0x90 && at(i + 1) != 0)
                h.ons.emplace_back(tick, at(i));
            // Program change (0xC_) and channel pressure (0xD_) carry one data byte; the other
            // channel messages carry two.
            i += ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        }
        pos = end;
    }
    // Note-ons from all tracks are sorted by tick and then by key.
    std::stable_sort(h.ons.begin(), h.ons.end());
    h.ok = true;
    return h;
}

} // namespace testsupport::midi
