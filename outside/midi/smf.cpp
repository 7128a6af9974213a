/*
 * Reads Standard MIDI File bytes into songs of tracks holding absolute-tick events, writes them
 * back, and converts between ticks and seconds through a tempo map. parse checks the header and
 * hands each MTrk chunk to parseTrack, which reads through a bounds-checked TrackReader; serialize
 * re-encodes the ticks as deltas and appends End of Track. cut turns seconds into ticks with
 * TempoMap, replays the state before the range through StateAtCut, and balances notes with
 * NoteTracker. concat uses the same note balancing while it shifts and rescales each song's ticks.
 * writeFileAtomically shares a global temporary path with a signal handler, so an interrupted
 * write removes its temporary file.
 */
#include "smf.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace smf {

namespace {

// The largest value that four 7-bit groups can hold (28 bits); putVlq refuses anything larger.
constexpr std::uint32_t kMaxVlq = 0x0FFFFFFF;
// Far beyond any real song (years at usual tempos), small enough that no tick arithmetic
// below can overflow.
constexpr std::uint64_t kMaxTicks = std::uint64_t(1) << 40;

// Big-endian read of four bytes; the caller must have checked that at + 3 is inside the string.
// Example: 00 00 00 06 gives 6.
std::uint32_t be32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16
           | std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Big-endian read of two bytes; the caller checks the bounds, as parse does by requiring at least
// 14 bytes.
std::uint16_t be16(const std::string& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) << 8 | std::uint8_t(b[at + 1]));
}

// A track chunk's bytes; every read is checked against the chunk's end.
class TrackReader {
public:
    // The index is zero-based and appears one-based in error messages.
    TrackReader(const std::uint8_t* p, std::size_t n, std::size_t index) : p_(p), n_(n), index_(index) {}

    bool atEnd() const { return i_ >= n_; }

    // fail never returns, so i_ never passes n_.
    std::uint8_t byte() {
        if (i_ >= n_)
            fail("an event runs past the end of its track");
        return p_[i_++];
    }
    std::uint8_t peek() {
        if (i_ >= n_)
            fail("an event runs past the end of its track");
        return p_[i_];
    }
    // Each byte adds its low 7 bits, and a set high bit means another byte follows. Example: 0x81
    // 0x00 gives 1 << 7 | 0 = 128.
    std::uint32_t vlq() {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            std::uint8_t b = byte();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        // Four bytes, all with the continuation bit set.
        fail("a variable-length number is longer than four bytes");
    }
    std::string bytes(std::uint32_t count) {
        // Written as n_ - i_ rather than i_ + count so the check cannot wrap; i_ never exceeds n_.
        if (count > n_ - i_)
            fail("an event's length runs past the end of its track");
        std::string out(reinterpret_cast<const char*>(p_ + i_), count);
        i_ += count;
        return out;
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw SmfError("track " + std::to_string(index_ + 1) + ": " + what);
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t i_ = 0;
    std::size_t index_;
};

// Ticks are accumulated from the deltas in 64 bits. Meta and sysex events leave the running status
// untouched, and running stays 0 until the first channel status byte appears.
Track parseTrack(const std::uint8_t* p, std::size_t n, std::size_t index) {
    TrackReader r(p, n, index);
    Track track;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    bool ended = false;
    while (!r.atEnd()) {
        tick += r.vlq();
        Event e;
        e.tick = tick;
        // Peeked rather than consumed, because under running status this byte is already the first
        // data byte.
        std::uint8_t b = r.peek();
        if (b == 0xFF) {
            r.byte();
            e.status = 0xFF;
            e.type = r.byte();
            e.data = r.bytes(r.vlq());
            // End of Track is not stored and ends the read, so any bytes after it in the chunk are
            // ignored. Its delta is already in tick, which makes endTick its tick.
            if (e.type == 0x2F) {
                ended = true;
                break;
            }
        } else if (b == 0xF0 || b == 0xF7) {
            r.byte();
            e.status = b;
            e.data = r.bytes(r.vlq());
        } else if (b > 0xF0) {
            r.fail("a system message that has no place in a MIDI file");
        } else {
            // A status byte replaces the running status. Example: 90 3C 40 followed by 3E 40 reads
            // as a second note-on of key 0x3E on the same channel.
            if (b & 0x80) {
                running = r.byte();
            } else if (!running) {
                r.fail("a data byte without a status");
            }
            e.status = running;
            e.d1 = r.byte();
            // Program change and channel pressure carry a single data byte.
            if (e.kind() != 0xC0 && e.kind() != 0xD0)
                e.d2 = r.byte();
            // d2 stays 0 when it is not read, so only bytes that were actually read can fail here.
            if ((e.d1 | e.d2) & 0x80)
                r.fail("a channel message with a bad data byte");
        }
        track.events.push_back(std::move(e));
    }
    // A track without End of Track ends with its last event.
    track.endTick = tick;
    (void)ended;
    // Keeping every endTick at or below kMaxTicks is what keeps the tick arithmetic in cut and
    // concat in range.
    if (track.endTick > kMaxTicks)
        r.fail("the track is absurdly long");
    return track;
}

// Groups are stored low-first, and every group after the first gets the continuation bit; they are
// then written in reverse. Example: 200 stores 0x48 then 0x81 and is written as 0x81 0x48.
void putVlq(std::string& out, std::uint64_t value) {
    if (value > kMaxVlq)
        throw SmfError("a gap between two events is too long for a MIDI file");
    char buf[4];
    int k = 0;
    buf[k++] = char(value & 0x7F);
    while (value >>= 7)
        buf[k++] = char(0x80 | (value & 0x7F));
    while (k)
        out.push_back(buf[--k]);
}

// Most significant byte first; bytes gives the width.
void putBe(std::string& out, std::uint32_t value, int bytes) {
    for (int k = bytes - 1; k >= 0; --k)
        out.push_back(char((value >> (8 * k)) & 0xFF));
}

// Returns 24-bit microseconds per quarter note, or 0 for any other event or a payload shorter than
// three bytes; callers take 0 to mean no tempo. Example: 07 A1 20 gives 500000.
std::uint32_t tempoValue(const Event& e) {
    if (!e.isMeta(0x51) || e.data.size() < 3)
        return 0;
    return std::uint32_t(std::uint8_t(e.data[0])) << 16 | std::uint32_t(std::uint8_t(e.data[1])) << 8
           | std::uint32_t(std::uint8_t(e.data[2]));
}

// Builds the inverse of tempoValue as a three-byte big-endian payload.
Event tempoEvent(std::uint64_t tick, std::uint32_t tempo) {
    Event e;
    e.tick = tick;
    e.status = 0xFF;
    e.type = 0x51;
    e.data = {char(tempo >> 16 & 0xFF), char(tempo >> 8 & 0xFF), char(tempo & 0xFF)};
    return e;
}

// Velocity 0x40; the channel must be 0 to 15 and the key 0 to 127.
Event noteOff(std::uint64_t tick, int channel, int key) {
    Event e;
    e.tick = tick;
    e.status = std::uint8_t(0x80 | channel);
    e.d1 = std::uint8_t(key);
    e.d2 = 0x40;
    return e;
}

// Which notes of one track are sounding: note-ons counted against note-offs per channel and key.
class NoteTracker {
public:
    // counts_ is indexed by channel * 128 + key.
    NoteTracker() { counts_.fill(0); }
    // False for a note-off of a note that is not sounding.
    bool feed(const Event& e) {
        if (!e.isChannel())
            return true;
        int& n = counts_[e.channel() * 128 + e.d1];
        if (e.isNoteOn()) {
            ++n;
        } else if (e.isNoteOff()) {
            if (n == 0)
                return false;
            --n;
        }
        return true;
    }
    // A note-off at `tick` for every note still sounding, lowest channel and key first.
    void endAll(std::vector<Event>& out, std::uint64_t tick) {
        // Each count yields that many note-offs, so two unmatched note-ons of key 60 on channel 0
        // give two. All counts end at zero.
        for (int i = 0; i < 16 * 128; ++i)
            for (; counts_[i] > 0; --counts_[i])
                out.push_back(noteOff(tick, i / 128, i % 128));
    }

private:
    std::array<int, 16 * 128> counts_;
};

// The controllers a Reset All Controllers message returns to their defaults: modulation,
// expression, the pedals and the parameter numbers. Volume, pan, bank and effect depths stay.
bool resetByResetAll(int controller) {
    return controller == 1 || controller == 11 || (controller >= 64 && controller <= 69)
           || (controller >= 98 && controller <= 101);
}

// The events before the cut that still shape how the range sounds, each kept once (the latest)
// except system exclusive messages, which are kept all; emitted in their original order.
class StateAtCut {
public:
    // The key's top byte is the category: 1 meta type, 2 program, 3 channel pressure, 4 pitch
    // bend, 5 controller, 6 sysex. Bits 8 to 11 hold the channel and the low byte the controller.
    // Example: controller 7 on channel 2 is 0x5000207. An equal key overwrites, so the latest
    // event wins.
    void feed(const Event& e, std::size_t order) {
        if (e.status == 0xFF) {
            switch (e.type) {
            case 0x02: case 0x03: case 0x04: case 0x20: case 0x21: case 0x58: case 0x59:
                keep(0x1000000u | e.type, e, order);
                break;
            default:
                break;   // tempo is restored from the tempo map; texts and markers are of their time
            }
            return;
        }
        if (e.status == 0xF0 || e.status == 0xF7) {
            // Adding order makes each sysex key distinct, so no sysex replaces another.
            keep(0x6000000u + std::uint32_t(order), e, order);
            return;
        }
        const std::uint32_t ch = std::uint32_t(e.channel()) << 8;
        switch (e.kind()) {
        case 0xB0:
            // Reset All Controllers drops this channel's stored resettable controllers, its
            // channel pressure and its pitch bend. Its program and other controllers stay, and the
            // reset itself is not kept.
            if (e.d1 == 121) {
                for (auto it = state_.begin(); it != state_.end();) {
                    const std::uint32_t key = it->first;
                    const bool sameChannel = (key & 0xF00) == ch;
                    const bool reset = (key >> 24 == 5 && resetByResetAll(int(key & 0xFF)))
                                       || key >> 24 == 3 || key >> 24 == 4;
                    // erase returns the next iterator, which keeps the loop valid while erasing.
                    it = (sameChannel && reset) ? state_.erase(it) : std::next(it);
                }
            } else if (e.d1 != 120 && e.d1 != 123) {   // sound off / notes off act once
                keep(0x5000000u | ch | e.d1, e, order);
            }
            break;
        case 0xC0: keep(0x2000000u | ch, e, order); break;
        case 0xD0: keep(0x3000000u | ch, e, order); break;
        case 0xE0: keep(0x4000000u | ch, e, order); break;
        default: break;   // notes and polyphonic pressure belong to notes that are not restarted
        }
    }

    // Each feed keeps at most one entry, so the orders are distinct and sorting on them restores
    // file order. Every tick becomes 0, so all the state is in force at the start of the cut.
    std::vector<Event> events() const {
        std::vector<std::pair<std::size_t, const Event*>> sorted;
        for (const auto& [key, kept] : state_)
            sorted.emplace_back(kept.first, &kept.second);
        std::sort(sorted.begin(), sorted.end());
        std::vector<Event> out;
        for (const auto& [order, e] : sorted) {
            out.push_back(*e);
            out.back().tick = 0;
        }
        return out;
    }

private:
    void keep(std::uint32_t key, const Event& e, std::size_t order) { state_[key] = {order, e}; }
    std::map<std::uint32_t, std::pair<std::size_t, Event>> state_;
};

// Rounds to the nearest tick, computing the product in 128 bits so it cannot overflow. from must
// be nonzero. Example: tick 100 from 96 to 480 gives (48000 + 48) / 96 = 500.
std::uint64_t rescale(std::uint64_t tick, std::uint16_t from, std::uint16_t to) {
    if (from == to)
        return tick;
    unsigned __int128 t = (unsigned __int128)tick * to + from / 2;
    return std::uint64_t(t / from);
}

// Removes the temporary file of an interrupted write; set only while one exists.
char gTempPath[4096];
// sig_atomic_t so that removeTempAndDie can read it inside a signal handler.
volatile std::sig_atomic_t gTempExists = 0;

// Restores the default action and raises the signal again, so the process still ends by that
// signal.
void removeTempAndDie(int sig) {
    if (gTempExists)
        ::unlink(gTempPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

// Returns 0 for a song with no tracks.
std::uint64_t Song::lengthTicks() const {
    std::uint64_t length = 0;
    for (const Track& t : tracks)
        length = std::max(length, t.endTick);
    return length;
}

// Size is checked before the header is read. 14 bytes is the 8-byte chunk header plus the 6-byte
// header body; anything beyond 6 in a longer header is skipped.
Song parse(const std::string& bytes) {
    if (bytes.size() > kMaxFileBytes)
        throw SmfError("the file is too large for a MIDI file");
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0)
        throw SmfError("not a Standard MIDI File");
    const std::uint32_t headerLength = be32(bytes, 4);
    // bytes.size() is at least 14 here, so the subtraction cannot wrap.
    if (headerLength < 6 || headerLength > bytes.size() - 8)
        throw SmfError("the MIDI file header is damaged");
    Song song;
    song.format = be16(bytes, 8);
    const std::uint16_t count = be16(bytes, 10);
    song.division = be16(bytes, 12);
    if (song.format == 2)
        throw SmfError("format 2 MIDI files (independent sequences) are not supported");
    if (song.format > 2)
        throw SmfError("unknown MIDI file format " + std::to_string(song.format));
    if (song.division & 0x8000)
        throw SmfError("MIDI files timed in SMPTE frames are not supported");
    if (song.division == 0)
        throw SmfError("the MIDI file has a division of zero ticks");
    if (count == 0)
        throw SmfError("the MIDI file has no tracks");
    if (song.format == 0 && count != 1)
        throw SmfError("a format 0 MIDI file must have exactly one track");

    // pos never passes the end, because each chunk length is checked against what remains. Only
    // MTrk chunks count toward count, and bytes after the last track are ignored.
    std::size_t pos = 8 + std::size_t(headerLength);
    while (song.tracks.size() < count) {
        if (bytes.size() - pos < 8)
            throw SmfError("the MIDI file is truncated: " + std::to_string(song.tracks.size())
                           + " of " + std::to_string(count) + " tracks found");
        const std::uint32_t length = be32(bytes, pos + 4);
        const bool isTrack = bytes.compare(pos, 4, "MTrk") == 0;
        pos += 8;
        if (length > bytes.size() - pos)
            throw SmfError("the MIDI file is truncated inside a chunk");
        if (isTrack)   // other chunks are skipped
            song.tracks.push_back(parseTrack(
                reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos, length, song.tracks.size()));
        pos += length;
    }
    return song;
}

// Reads in 64 KiB pieces and stops as soon as the limit is passed. Parse errors are rethrown with
// the path in front.
Song readFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw SmfError("cannot open " + path + ": " + std::strerror(errno));
    std::string bytes;
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.append(buf, got);
        if (bytes.size() > kMaxFileBytes) {
            std::fclose(f);
            throw SmfError(path + " is too large for a MIDI file");
        }
    }
    const bool failed = std::ferror(f);
    // errno is saved before fclose, which may change it.
    const int error = errno;
    std::fclose(f);
    if (failed)
        throw SmfError("cannot read " + path + ": " + std::strerror(error));
    try {
        return parse(bytes);
    } catch (const SmfError& e) {
        throw SmfError(path + ": " + e.what());
    }
}

// The header length is always 6. Each event is written with its full status byte; running status
// is never used.
std::string serialize(const Song& song) {
    if (song.tracks.empty() || song.tracks.size() > 0xFFFF)
        throw SmfError("a MIDI file holds 1 to 65535 tracks");
    if (song.format == 0 && song.tracks.size() != 1)
        throw SmfError("a format 0 MIDI file holds exactly one track");
    std::string out = "MThd";
    putBe(out, 6, 4);
    putBe(out, std::uint32_t(song.format), 2);
    putBe(out, std::uint32_t(song.tracks.size()), 2);
    putBe(out, song.division, 2);
    for (const Track& track : song.tracks) {
        std::string body;
        std::uint64_t last = 0;
        for (const Event& e : track.events) {
            // Ticks must not decrease, because a delta cannot be negative.
            if (e.tick < last)
                throw SmfError("events out of order");
            putVlq(body, e.tick - last);
            last = e.tick;
            if (e.status == 0xFF) {
                body.push_back(char(0xFF));
                body.push_back(char(e.type));
                putVlq(body, e.data.size());
                body += e.data;
            } else if (e.status == 0xF0 || e.status == 0xF7) {
                body.push_back(char(e.status));
                putVlq(body, e.data.size());
                body += e.data;
            } else {
                body.push_back(char(e.status));
                body.push_back(char(e.d1));
                if (e.kind() != 0xC0 && e.kind() != 0xD0)
                    body.push_back(char(e.d2));
            }
        }
        // If endTick is before the last event, the End of Track delta is 0.
        putVlq(body, std::max(track.endTick, last) - last);
        body += "\xFF\x2F";
        // Pushed separately because a NUL inside the literal would end the appended string early.
        body.push_back('\0');
        // The chunk length field has four bytes.
        if (body.size() > 0xFFFFFFFFu)
            throw SmfError("a track is too large for a MIDI file");
        out += "MTrk";
        putBe(out, std::uint32_t(body.size()), 4);
        out += body;
    }
    return out;
}

TempoMap::TempoMap(const Song& song) : division_(song.division) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> changes;
    for (const Track& t : song.tracks)
        for (const Event& e : t.events)
            if (std::uint32_t tempo = tempoValue(e))   // a zero tempo would stop time: ignored
                changes.emplace_back(e.tick, tempo);
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    segments_.push_back({0, kDefaultTempo, 0.0});
    for (const auto& [tick, tempo] : changes) {
        if (tick == segments_.back().tick)
            segments_.back().tempo = tempo;
        else
            segments_.push_back({tick, tempo, seconds(tick)});
    }
}

// The first segment is at tick 0, so std::prev always reaches the segment in force.
double TempoMap::seconds(std::uint64_t tick) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](std::uint64_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.seconds + double(tick - s.tick) * s.tempo / (1e6 * division_);
}

std::uint64_t TempoMap::firstTickAtOrAfter(double sec) const {
    // Also catches NaN and negative times.
    if (!(sec > 0))
        return 0;
    auto it = std::upper_bound(segments_.begin(), segments_.end(), sec,
                               [](double x, const Segment& s) { return x < s.seconds; });
    const Segment& s = *std::prev(it);
    const double x = double(s.tick) + (sec - s.seconds) * 1e6 * division_ / s.tempo;
    // Clamped before the conversion, since converting a double above the uint64 range (infinity
    // included) is undefined.
    if (x >= double(kMaxTicks))
        return kMaxTicks;
    // Rounding can leave x just below a whole tick. Example: division 480, tempo 500000, sec 0.3
    // gives x = 288; if it came out as 287.9999, the test below finds tick 287 more than a
    // microsecond early and steps to 288.
    std::uint64_t tick = std::uint64_t(std::floor(x));
    if (seconds(tick) < sec - 1e-6)
        ++tick;
    return tick;
}

std::uint32_t TempoMap::tempoAt(std::uint64_t tick) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](std::uint64_t t, const Segment& s) { return t < s.tick; });
    return std::prev(it)->tempo;
}

// Example: division 480 at the default tempo with start 1 and end 2 gives startTick 960, endTick
// 1920, and a track ending at 960.
Song cut(const Song& song, double start, double end) {
    if (!(end > start))
        throw SmfError("the range is empty: its end is not after its start");
    const TempoMap map(song);
    const std::uint64_t length = song.lengthTicks();
    const std::uint64_t startTick = map.firstTickAtOrAfter(start);
    // Also covers an empty song, whose length is 0.
    if (startTick >= length)
        throw SmfError("the range starts at or after the end of the music");
    const std::uint64_t endTick = std::min(map.firstTickAtOrAfter(end), length);
    if (endTick <= startTick)
        throw SmfError("the range is shorter than one tick");

    Song out;
    out.format = song.format;
    out.division = song.division;
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        const Track& in = song.tracks[t];
        StateAtCut state;
        std::size_t i = 0;
        // Events exactly at startTick fall inside the range rather than into the state.
        for (; i < in.events.size() && in.events[i].tick < startTick; ++i)
            state.feed(in.events[i], i);

        Track track;
        // The tempo is taken from the map of all tracks and placed only in the first track. Tempo
        // events inside the range are copied like any other event.
        if (t == 0)
            track.events.push_back(tempoEvent(0, map.tempoAt(startTick)));
        for (Event& e : state.events())
            track.events.push_back(std::move(e));
        NoteTracker notes;
        for (; i < in.events.size() && in.events[i].tick < endTick; ++i) {
            // The tracker starts empty, so a note-off whose note-on came before the range fails
            // feed and is dropped.
            if (!notes.feed(in.events[i]))
                continue;   // the end of a note that began before the range
            track.events.push_back(in.events[i]);
            track.events.back().tick -= startTick;
        }
        track.endTick = endTick - startTick;
        // Notes still sounding at the end get a note-off at the track's end.
        notes.endAll(track.events, track.endTick);
        out.tracks.push_back(std::move(track));
    }
    return out;
}

// The result is format 1 if any input is format 1 or has more than one track. Tracks are matched
// by index, so a song with fewer tracks adds nothing to the higher ones. rescale never decreases a
// tick, so each track's ticks stay in order, as serialize requires.
Song concat(const std::vector<Song>& songs) {
    if (songs.empty())
        throw SmfError("nothing to join");
    Song out;
    out.division = songs.front().division;
    out.format = 0;
    std::size_t trackCount = 0;
    for (const Song& s : songs) {
        trackCount = std::max(trackCount, s.tracks.size());
        if (s.format == 1)
            out.format = 1;
    }
    if (trackCount > 1)
        out.format = 1;
    out.tracks.resize(trackCount);
    std::vector<bool> named(trackCount, false);

    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < songs.size(); ++k) {
        const Song& s = songs[k];
        const std::uint64_t length = rescale(s.lengthTicks(), s.division, out.division);
        if (k > 0) {
            // Only a tempo event at tick 0 in any track counts; without one, the previous song's
            // last tempo would otherwise carry on.
            bool tempoAtStart = false;
            for (const Track& t : s.tracks)
                for (const Event& e : t.events)
                    tempoAtStart = tempoAtStart || (e.tick == 0 && tempoValue(e));
            if (!tempoAtStart)   // it was played at the default tempo from its start
                out.tracks[0].events.push_back(tempoEvent(offset, kDefaultTempo));
        }
        for (std::size_t t = 0; t < s.tracks.size(); ++t) {
            Track& dest = out.tracks[t];
            NoteTracker notes;
            for (const Event& e : s.tracks[t].events) {
                // A track name counts as seen even if its song's later events are dropped.
                if (e.isMeta(0x03)) {
                    if (named[t])
                        continue;   // a track keeps its first name
                    named[t] = true;
                }
                // A note-off without a sounding note is dropped, just as in cut.
                if (!notes.feed(e))
                    continue;
                dest.events.push_back(e);
                dest.events.back().tick = offset + rescale(e.tick, s.division, out.division);
            }
            notes.endAll(dest.events, offset + length);
        }
        offset += length;
        // Checked after every song, so offset stays far below the uint64 limit.
        if (offset > kMaxTicks)
            throw SmfError("the joined music is absurdly long");
    }
    // Every track ends at the total, even one that the last songs left empty.
    for (Track& t : out.tracks)
        t.endTick = offset;
    return out;
}

// Up to three colon-separated pieces of digits; only the last piece may hold one dot. Each new
// piece is added to the total times 60. Example: "01:01:15.50" gives 1, then 61, then 61 * 60 +
// 15.5 = 3675.5. A leading or trailing colon makes an empty piece and fails.
bool parseSeconds(const std::string& text, double& seconds) {
    double total = 0;
    std::size_t begin = 0;
    int pieces = 0;
    while (true) {
        std::size_t colon = text.find(':', begin);
        const bool last = colon == std::string::npos;
        const std::string piece = text.substr(begin, last ? std::string::npos : colon - begin);
        if (++pieces > 3 || piece.empty() || piece.size() > 20)
            return false;
        int digits = 0, dots = 0;
        for (char c : piece) {
            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == '.' && last)
                ++dots;
            else
                return false;
        }
        if (digits == 0 || dots > 1)
            return false;
        // strtod only sees a piece that has already been checked to hold only digits and at most
        // one dot.
        total = total * 60 + std::strtod(piece.c_str(), nullptr);
        if (last)
            break;
        begin = colon + 1;
    }
    // Totals above 1e9 seconds are refused.
    if (!std::isfinite(total) || total > 1e9)
        return false;
    seconds = total;
    return true;
}

// stat follows symbolic links; false if either path cannot be stat'ed.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// Order matters: the temporary name goes into gTempPath before the handlers are installed, and
// gTempExists is set only once the file exists.
void writeFileAtomically(const std::string& path, const std::string& bytes) {
    // What the tools would refuse to read is never written.
    if (bytes.size() > kMaxFileBytes)
        throw SmfError(path + " would be larger than a MIDI file can be here (" + std::to_string(kMaxFileBytes >> 20)
                       + " MiB); nothing was written");
    const std::string pattern = path + ".XXXXXX";
    if (pattern.size() >= sizeof gTempPath)
        throw SmfError("the output name is too long");
    // mkstemp replaces the X's inside gTempPath itself, so the handler sees the real temporary
    // name.
    std::memcpy(gTempPath, pattern.c_str(), pattern.size() + 1);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, removeTempAndDie);

    // Removes the temporary file if there is one and clears the flag before throwing.
    auto failWith = [&](const std::string& what, int error) {
        if (gTempExists)
            ::unlink(gTempPath);
        gTempExists = 0;
        throw SmfError(what + " " + path + ": " + std::strerror(error));
    };
    const int fd = ::mkstemp(gTempPath);
    if (fd < 0)
        failWith("cannot write", errno);
    gTempExists = 1;
    // umask can only be read by setting it, so it is put back at once. mkstemp creates the file
    // 0600; fchmod gives it the mode an ordinary create would. Example: umask 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Short writes continue from done, EINTR is retried, and a return of 0 is reported as EIO.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            failWith("cannot write", error);
        }
        done += std::size_t(n);
    }
    // fsync before rename so the name never points at data that is not on disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        failWith("cannot write", errno);
    // rename within the same folder replaces path in one step.
    if (::rename(gTempPath, path.c_str()) != 0)
        failWith("cannot create", errno);
    gTempExists = 0;
}

} // namespace smf
