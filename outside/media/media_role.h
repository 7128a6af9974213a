// What the three media roles share: ffmpeg runs, a scratch folder beside the output, the time
// texts of the cut engine, attribute and list files, and one-line failure messages.
#pragma once

#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace media {

// Prints "<role>: <message>" on standard error (the message cut at its first line break) and
// gives the status 1 that every failure of a role returns.
int fail(const std::string& role, const std::string& message);

// The file argument for ffmpeg: a "file:" URL of the absolute path, so that no name is read as
// an option or as another protocol.
std::string fileUrl(const std::string& path);

// Runs "ffmpeg -nostdin -v error -y" followed by `args`. Empty string on success, otherwise the
// first line of what ffmpeg said (or a description of the failure).
std::string ffmpeg(const std::vector<std::string>& args);

// Empty when ffmpeg can open the file and read the packets of its first second, otherwise why not.
std::string checkReadable(const std::string& path);

// A private folder beside the output (same file system, so the final rename is atomic) in
// which the output is written under a temporary name; removed with everything in it.
class OutputSlot {
public:
    explicit OutputSlot(const std::string& output);
    ~OutputSlot();
    OutputSlot(const OutputSlot&) = delete;
    OutputSlot& operator=(const OutputSlot&) = delete;

    bool valid() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }
    // The temporary name of the output inside the folder.
    const std::string& temporary() const { return temporary_; }
    // Renames the temporary file onto the output; false when it is missing or empty.
    bool commit();

private:
    std::string output_;
    std::string folder_;
    std::string temporary_;
};

// Empty when the output is none of the files the job reads, otherwise the refusal to print:
// writing it would replace an input. Files are compared as the system knows them (device and
// inode), so another spelling of an input's name or a link to it is found as well.
std::string refuseInputAsOutput(const std::vector<std::string>& inputs, const std::string& output);

// Seconds of a time text: "12.5", "01:05.25", "0:00:01:05.25"; a negative time counts as 0.
std::optional<double> seconds(const std::string& text);
// "12.345" with millisecond precision, as ffmpeg's time options read it.
std::string secondsText(double seconds);

// The lines of a text file (CR LF or LF), without line ends; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readLines(const std::string& path);

// A concat demuxer list naming the files in order, each as a quoted file: URL of its absolute
// path. nullopt when a name holds a line break (which no quoting can carry in that format).
std::optional<std::string> concatList(const std::vector<std::string>& files);

// Writes text to a file; false on failure.
bool writeFile(const std::string& path, const std::string& text);

} // namespace media

namespace media {

// A cut, join or tag rewrite of container files (ASF, RealMedia) by stream copy.
struct ContainerJob {
    std::vector<std::string> inputs;   // one for a cut or a tag rewrite, several for a join
    std::string output;
    std::string muxer;                 // ffmpeg's name of the output format
    std::optional<double> start, end;  // a cut of the single input
    // Tags of the output as ffmpeg metadata keys; empty values are left out. The inputs' own
    // tags are never carried over.
    std::vector<std::pair<std::string, std::string>> metadata;
};

// Empty on success (the output is in place and holds packets), otherwise why not; on failure
// nothing is left at the output's name.
std::string runContainerJob(const ContainerJob& job);

// Whether the file holds packets: 1 when it does (counting stops at the first), 0 when not, -1 when
// ffprobe cannot read it.
long countPackets(const std::string& path);

} // namespace media

namespace media {

// ffmpeg's name of the codec of the first audio stream ("ac3", "mp2"), empty when there is none
// or the file cannot be read.
std::string audioCodec(const std::string& path);

} // namespace media
