// Rendering MIDI files to WAV with fluidsynth, run as a plain argument vector, in the user's
// private temporary folder.
#include "MidiRender.h"

#include "ChildProcess.h"
#include "PrivateFolder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace mci {

namespace {

// A render that has not finished by then is taken as failed (a MIDI file of a few hours renders
// in well under a minute).
constexpr std::chrono::seconds kRenderLimit{300};
// Bytes of a WAV header: a file no larger holds no sound.
constexpr std::uintmax_t kWavHeaderBytes = 44;

// The renderer is looked for in the system's program folders only, so that nothing in the
// environment can put another program in its place.
constexpr std::array<const char*, 3> kRendererPaths = {"/usr/bin/fluidsynth",
                                                       "/usr/local/bin/fluidsynth",
                                                       "/bin/fluidsynth"};
constexpr std::array<const char*, 3> kSystemSoundfonts = {
    "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2"};

struct FileKey {
    dev_t dev;
    ino_t ino;
    off_t size;
    int64_t mtimeNs;
    std::string soundfont;
    bool operator<(const FileKey& o) const
    {
        return std::tie(dev, ino, size, mtimeNs, soundfont)
            < std::tie(o.dev, o.ino, o.size, o.mtimeNs, o.soundfont);
    }
};

std::mutex& registryMutex()
{
    // Never destroyed: renders may be let go of while static objects are being destroyed.
    static auto* m = new std::mutex;
    return *m;
}
// Renders still held by someone, by the file and soundfont they came from.
std::map<FileKey, std::weak_ptr<const MidiWave>>& renders()
{
    static auto* map = new std::map<FileKey, std::weak_ptr<const MidiWave>>;
    return *map;
}
// Every rendered WAV not yet deleted.
std::set<std::string>& liveFiles()
{
    static auto* files = new std::set<std::string>;
    return *files;
}

bool readable(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && ::access(path.c_str(), R_OK) == 0;
}

// A readable SoundFont 2 file ("RIFF" form of type "sfbk"): the renderer silently ignores any
// other file and would render silence.
bool isSoundfont(const std::string& path)
{
    if (!readable(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    return in.read(head, 12) && std::memcmp(head, "RIFF", 4) == 0
        && std::memcmp(head + 8, "sfbk", 4) == 0;
}

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Where the RIFF form ends by its own size field.
uint64_t riffEnd(const unsigned char* riff)
{
    return 8 + uint64_t(le32(riff + 4));
}

// Where the standard MIDI data of the file starts and how long it is; the whole file for a
// plain MIDI file. Nothing when the file holds no MIDI.
struct MidiSpan {
    bool riff = false;
    uint64_t offset = 0;
    uint64_t length = 0;
};

uint32_t be32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Whether the MIDI data of `length` bytes at `start` is a header with at least one track and
// every track it announces lies whole inside the data: a file cut short or overwritten is
// refused here, as the renderer would play what it could of it without a word.
bool chunksFit(std::ifstream& in, uint64_t start, uint64_t length)
{
    unsigned char header[14] = {};
    in.clear();
    in.seekg(static_cast<std::streamoff>(start));
    if (length < 14 || !in.read(reinterpret_cast<char*>(header), 14))
        return false;
    const uint32_t headerSize = be32(header + 4);
    const unsigned tracks = unsigned(header[10]) << 8 | header[11];
    if (headerSize < 6 || tracks == 0)
        return false;
    uint64_t offset = 8 + uint64_t(headerSize);
    unsigned found = 0;
    while (found < tracks) {
        unsigned char chunk[8] = {};
        if (offset + 8 > length)
            return false;
        in.seekg(static_cast<std::streamoff>(start + offset));
        if (!in.read(reinterpret_cast<char*>(chunk), 8))
            return false;
        const uint64_t size = be32(chunk + 4);
        if (offset + 8 + size > length)
            return false;
        if (std::memcmp(chunk, "MTrk", 4) == 0)
            ++found;
        offset += 8 + size;
    }
    return true;
}

std::optional<MidiSpan> findMidi(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12] = {};
    if (!in.read(reinterpret_cast<char*>(head), 12) && in.gcount() < 4)
        return std::nullopt;
    if (std::memcmp(head, "MThd", 4) == 0) {
        std::error_code ec;
        const uint64_t size = std::filesystem::file_size(path, ec);
        if (ec || !chunksFit(in, 0, size))
            return std::nullopt;
        return MidiSpan{false, 0, size};
    }
    if (in.gcount() < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "RMID", 4) != 0)
        return std::nullopt;
    // The chunks of the RIFF form; the MIDI data is the "data" chunk.
    uint64_t offset = 12;
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char chunk[12] = {};
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(reinterpret_cast<char*>(chunk), 12))
            return std::nullopt;
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (size < 14 || std::memcmp(chunk + 8, "MThd", 4) != 0
                || !chunksFit(in, offset + 8, size))
                return std::nullopt;
            return MidiSpan{true, offset + 8, size};
        }
        offset += 8 + uint64_t(size) + (size & 1);
    }
    return std::nullopt;
}

// A new, empty file in `folder` named `prefix`XXXXXX`suffix`, created exclusively; empty on
// failure.
std::string makeUnique(const std::string& folder, const std::string& prefix,
                       const std::string& suffix)
{
    std::string name = folder + prefix + "XXXXXX" + suffix;
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    const int fd = ::mkstemps(buf.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    return std::string(buf.data());
}

// Copies the MIDI data of a RIFF file into `to`.
bool copySpan(const std::string& from, const MidiSpan& span, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(span.offset));
    std::vector<char> data(span.length);
    if (!in.read(data.data(), static_cast<std::streamsize>(data.size())))
        return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

std::string renderer()
{
    for (const char* p : kRendererPaths)
        if (::access(p, X_OK) == 0)
            return p;
    return {};
}

// Runs the renderer without a shell, stdin from /dev/null and its output discarded; true when
// it ended normally with status 0 within the time limit.
bool runRenderer(const std::vector<std::string>& args)
{
    process::Spawn spawn;
    spawn.argv = args;
    spawn.ownGroup = false;
    const double limit = std::chrono::duration<double>(kRenderLimit).count();
    return process::run(spawn, {}, limit).succeeded();
}

bool holdsSound(const std::string& wav)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(wav, ec);
    if (ec || size <= kWavHeaderBytes)
        return false;
    std::ifstream in(wav, std::ios::binary);
    char head[12] = {};
    return in.read(head, 12) && std::memcmp(head, "RIFF", 4) == 0
        && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// The renderer goes on for a few seconds of near silence after the song has ended (the same
// length whatever the song); that would stand as part of the song's length. The 16-bit PCM data
// is cut after the last sample louder than the residue the synthesiser leaves, plus a moment.
// A WAV of another layout, or with nothing audible, is left as it is.
void trimTrailingSilence(const std::string& wav)
{
    std::fstream io(wav, std::ios::binary | std::ios::in | std::ios::out);
    unsigned char riff[12] = {};
    if (!io.read(reinterpret_cast<char*>(riff), 12))
        return;
    uint64_t offset = 12;
    uint16_t channels = 0, bits = 0, format = 0;
    uint32_t rate = 0;
    for (int chunks = 0; chunks < 32; ++chunks) {
        unsigned char chunk[8] = {};
        io.seekg(static_cast<std::streamoff>(offset));
        if (!io.read(reinterpret_cast<char*>(chunk), 8))
            return;
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16] = {};
            if (!io.read(reinterpret_cast<char*>(fmt), 16))
                return;
            format = uint16_t(fmt[0] | fmt[1] << 8);
            channels = uint16_t(fmt[2] | fmt[3] << 8);
            rate = le32(fmt + 4);
            bits = uint16_t(fmt[14] | fmt[15] << 8);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (format != 1 || bits != 16 || channels == 0 || rate == 0)
                return;
            const uint64_t frameBytes = 2u * channels;
            const uint64_t frames = size / frameBytes;
            const uint64_t dataStart = offset + 8;
            constexpr int kResidue = 32;  // of 32768: about -60 dB
            // Read backwards in blocks of whole frames until a loud sample turns up.
            constexpr uint64_t kBlockFrames = 16384;
            uint64_t lastLoud = 0;
            bool loud = false;
            std::vector<unsigned char> block;
            for (uint64_t end = frames; end > 0 && !loud;) {
                const uint64_t begin = end > kBlockFrames ? end - kBlockFrames : 0;
                block.resize((end - begin) * frameBytes);
                io.seekg(static_cast<std::streamoff>(dataStart + begin * frameBytes));
                if (!io.read(reinterpret_cast<char*>(block.data()),
                             static_cast<std::streamsize>(block.size())))
                    return;
                for (uint64_t i = block.size() / 2; i-- > 0;) {
                    const int v = static_cast<int16_t>(uint16_t(block[2 * i] | block[2 * i + 1] << 8));
                    if (v > kResidue || v < -kResidue) {
                        lastLoud = begin + i * 2 / frameBytes;
                        loud = true;
                        break;
                    }
                }
                end = begin;
            }
            const uint64_t keep = std::min<uint64_t>(frames, lastLoud + 1 + rate / 10);
            // Only a data chunk that ends the file can be shortened in place.
            if (!loud || keep >= frames || offset + 8 + size < riffEnd(riff))
                return;
            const uint64_t newData = keep * frameBytes;
            unsigned char buf[4];
            io.clear();
            put32(buf, static_cast<uint32_t>(offset + 8 + newData - 8));
            io.seekp(4);
            io.write(reinterpret_cast<char*>(buf), 4);
            put32(buf, static_cast<uint32_t>(newData));
            io.seekp(static_cast<std::streamoff>(offset + 4));
            io.write(reinterpret_cast<char*>(buf), 4);
            if (!io.flush())
                return;
            io.close();
            std::error_code ec;
            std::filesystem::resize_file(wav, offset + 8 + newData, ec);
            return;
        }
        offset += 8 + uint64_t(size) + (size & 1);
    }
}

void track(const std::string& path)
{
    std::lock_guard lock(registryMutex());
    liveFiles().insert(path);
}

}  // namespace

MidiWave::~MidiWave()
{
    std::lock_guard lock(registryMutex());
    if (liveFiles().erase(path_))
        ::unlink(path_.c_str());
}

namespace midirender {

bool isMidiFile(const std::string& path)
{
    return findMidi(path).has_value();
}

std::string soundfont()
{
    if (const char* chosen = std::getenv("TRIMVALE_SOUNDFONT"); chosen && isSoundfont(chosen))
        return chosen;
    for (const char* p : kSystemSoundfonts)
        if (isSoundfont(p))
            return p;
    return {};
}

std::shared_ptr<const MidiWave> render(const std::string& path)
{
    const std::optional<MidiSpan> span = findMidi(path);
    if (!span)
        return nullptr;
    // Options to the renderer start with "-": the files it is given never do.
    std::error_code ec;
    const std::string source = std::filesystem::absolute(path, ec).string();
    const std::string font = soundfont();
    const std::string program = renderer();
    if (ec || font.empty() || program.empty())
        return nullptr;
    const std::string fontPath = std::filesystem::absolute(font, ec).string();
    if (ec)
        return nullptr;

    struct stat st {};
    if (::stat(source.c_str(), &st) != 0)
        return nullptr;
    const FileKey key{st.st_dev, st.st_ino, st.st_size,
                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, fontPath};
    {
        std::lock_guard lock(registryMutex());
        auto& map = renders();
        const auto it = map.find(key);
        if (it != map.end()) {
            if (auto held = it->second.lock())
                return held;
            map.erase(it);
        }
    }

    const std::string folder = process::privateFolder();
    if (folder.empty())
        return nullptr;
    const std::string wav = makeUnique(folder, "midi-", ".wav");
    if (wav.empty())
        return nullptr;
    track(wav);
    auto wave = std::make_shared<const MidiWave>(wav);  // deletes the file on every failure

    // MIDI data inside a RIFF file goes to the renderer as a plain MIDI file of its own.
    std::string midi = source;
    std::string extracted;
    if (span->riff) {
        extracted = makeUnique(folder, "midi-", ".mid");
        if (extracted.empty())
            return nullptr;
        if (!copySpan(source, *span, extracted)) {
            ::unlink(extracted.c_str());
            return nullptr;
        }
        midi = extracted;
    }
    const bool ran = runRenderer({program, "-n", "-i", "-q", "-F", wav, "-r", "44100", "-T",
                                  "wav", fontPath, midi});
    if (!extracted.empty())
        ::unlink(extracted.c_str());
    if (!ran || !holdsSound(wav))
        return nullptr;
    trimTrailingSilence(wav);

    std::lock_guard lock(registryMutex());
    renders()[key] = wave;
    return wave;
}

void removeAll()
{
    std::lock_guard lock(registryMutex());
    for (const std::string& f : liveFiles())
        ::unlink(f.c_str());
    liveFiles().clear();
    renders().clear();
}

}  // namespace midirender

}  // namespace mci
