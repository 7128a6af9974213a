// MIDI files for the player core: the core cannot decode MIDI, so a MIDI file is rendered to a
// PCM WAV with the fluidsynth file renderer and the core plays that WAV instead.
#pragma once

#include <memory>
#include <string>

namespace mci {

// One rendered WAV in the user's private temporary folder; the file is deleted with the last
// holder of it.
class MidiWave {
public:
    explicit MidiWave(std::string path) : path_(std::move(path)) {}
    ~MidiWave();
    MidiWave(const MidiWave&) = delete;
    MidiWave& operator=(const MidiWave&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

namespace midirender {

// Whether `path` holds a standard MIDI file ("MThd" at its start) or a RIFF "RMID" file with
// one inside; the name plays no part.
bool isMidiFile(const std::string& path);

// The WAV rendered from the MIDI file `path`, or null when it cannot be had (no soundfont, no
// renderer, a damaged file, nothing rendered); nothing is left behind then. The sound ends
// shortly after the last audible sample of the song. A file unchanged since an earlier render
// still held by someone gets that render again.
std::shared_ptr<const MidiWave> render(const std::string& path);

// The soundfont renders use: TRIMVALE_SOUNDFONT when it names a readable SoundFont 2 file, else
// the first readable one of the system's General MIDI soundfonts; empty when there is none.
std::string soundfont();

// The user's private temporary folder (trailing "/"): $XDG_RUNTIME_DIR/trimvale when the
// runtime folder is set and usable, else <temp>/trimvale-<uid>; made with mode 0700 and
// accepted only as a real folder owned by this user and closed to everyone else. Empty when
// no such folder can be had.
std::string privateFolder();

// Deletes every rendered WAV still on disk (at the end of the device layer).
void removeAll();

}  // namespace midirender

}  // namespace mci
