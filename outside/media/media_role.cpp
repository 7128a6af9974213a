// Shared pieces of the media roles.
#include "media_role.h"

#include "file_names.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "time_text.h"
#include "tool_process.h"

namespace fs = std::filesystem;

namespace media {

namespace {

// Skips leading line ends, spaces and tabs, then takes the text up to the next CR or LF; for
// example "\n  bad header\r\nmore" gives "bad header", and text of only whitespace gives an empty
// string.
std::string firstLine(const std::string& text) {
    std::size_t begin = text.find_first_not_of("\r\n \t");
    if (begin == std::string::npos)
        return {};
    std::size_t end = text.find_first_of("\r\n", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

} // namespace

int fail(const std::string& role, const std::string& message) {
    // Only the first visible line is printed; a message with none prints "failed", so the role
    // always says something before returning 1.
    std::string line = firstLine(message);
    std::fprintf(stderr, "%s: %s\n", role.c_str(), line.empty() ? "failed" : line.c_str());
    return 1;
}

std::string fileUrl(const std::string& path) {
    std::error_code ec;
    // When the absolute path cannot be formed, the name is used as given; otherwise
    // lexically_normal drops "." and ".." parts, so "a/../b.wma" run from /work becomes
    // "file:/work/b.wma".
    fs::path absolute = fs::absolute(path, ec);
    return "file:" + (ec ? path : absolute.lexically_normal().string());
}

std::string ffmpeg(const std::vector<std::string>& args) {
    // The fixed flags come before the caller's arguments; "-y" lets ffmpeg write over the
    // temporary file the caller names.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    outside::ToolRun run = outside::runTool(argv);
    // A stop takes precedence over ffmpeg's status, so a run killed by the stop is reported as
    // "stopped", not as a failure of ffmpeg.
    if (outside::stopSignal())
        return "stopped";
    if (run.exitCode == 0)
        return {};
    std::string said = firstLine(run.output);
    // A negative status with nothing said means the program never produced output; a negative
    // status with a message still reports that message.
    if (run.exitCode < 0 && said.empty())
        return "ffmpeg could not be run";
    return "ffmpeg failed (status " + std::to_string(run.exitCode) + ")" +
           (said.empty() ? std::string() : ": " + said);
}

std::string checkReadable(const std::string& path) {
    std::error_code ec;
    // A missing file or a directory is "cannot read"; only an existing regular file of zero bytes
    // gets the separate "is empty" message.
    if (!fs::is_regular_file(path, ec))
        return "cannot read " + path;
    if (fs::file_size(path, ec) == 0)
        return path + " is empty";
    // Opening the file and copying its first second tells a media file of this kind from
    // anything else without reading all of a large one.
    std::string why = ffmpeg({"-i", fileUrl(path), "-map", "0", "-c", "copy", "-t", "1", "-f", "null", "-"});
    // ffmpeg's reason is prefixed with the path, so a caller checking several inputs shows which
    // one failed.
    return why.empty() ? why : path + ": " + why;
}

OutputSlot::OutputSlot(const std::string& output) : output_(output) {
    std::error_code ec;
    // Any failure here leaves folder_ empty, which is what valid() reports, and the destructor
    // then has nothing to remove.
    fs::path parent = fs::absolute(output, ec).parent_path();
    if (ec)
        return;
    std::string tmpl = (parent / ".~tmpRole.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the template is passed
    // through data() and then stored as the folder name.
    if (!::mkdtemp(tmpl.data()))
        return;
    folder_ = tmpl;
    std::string ext = outside::lowerExtension(output);
    // The temporary file keeps the output's extension as outside::lowerExtension gives it, so an
    // output "Clip.WMV" is written first as "<folder>/part" plus that extension.
    temporary_ = folder_ + "/part" + (ext.empty() ? std::string() : "." + ext);
}

OutputSlot::~OutputSlot() {
    // Everything left in the folder goes with it: an uncommitted or half-written output and the
    // concat list. After a successful commit the output has already been renamed out of the
    // folder. Removal errors are ignored.
    if (folder_.empty())
        return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

bool OutputSlot::commit() {
    std::error_code ec;
    // An empty temporary file counts as no output; besplit's cut relies on this to report a range
    // that holds no audio.
    if (!fs::is_regular_file(temporary_, ec) || fs::file_size(temporary_, ec) == 0)
        return false;
    // Since the folder sits beside the output, the rename stays within one directory tree and
    // replaces any existing file at the output's name.
    fs::rename(temporary_, output_, ec);
    return !ec;
}

std::string refuseInputAsOutput(const std::vector<std::string>& inputs, const std::string& output) {
    // The first input that is the same file as the output is named in the refusal; the rest are
    // not checked.
    for (const std::string& input : inputs) {
        if (outside::sameFile(input, output))
            return "the output " + output + " is the input " + input + "; name another file for the output";
    }
    return {};
}

std::optional<double> seconds(const std::string& text) {
    // A leading minus is accepted only when the rest is a valid time; "-1:00" gives 0, "-x" gives
    // nullopt.
    if (!text.empty() && text[0] == '-') {
        std::optional<double> magnitude = outside::colonSeconds(text.substr(1));
        return magnitude ? std::optional<double>(0.0) : std::nullopt;
    }
    return outside::colonSeconds(text);
}

std::string secondsText(double seconds) {
    char text[64];
    // Negative values are clamped to 0, and rounding is to three decimals, so 1.23456 becomes
    // "1.235".
    std::snprintf(text, sizeof text, "%.3f", std::max(0.0, seconds));
    return text;
}

std::optional<std::vector<std::string>> readLines(const std::string& path) {
    // Binary mode keeps a CR before each LF, so it is stripped here instead; empty lines are kept,
    // and a last line without a line end is still read.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // Reaching the end of the file sets fail, not bad, so only a real read error discards the
    // lines.
    if (in.bad())
        return std::nullopt;
    return lines;
}

std::optional<std::string> concatList(const std::vector<std::string>& files) {
    std::string list = "ffconcat version 1.0\n";
    for (const std::string& f : files) {
        // A line break in a name would end the list entry, so such a list is refused instead of
        // quoted.
        if (f.find_first_of("\r\n") != std::string::npos)
            return std::nullopt;
        // Inside single quotes nothing is special; a quote closes, is escaped, and reopens.
        std::string quoted;
        for (char c : fileUrl(f)) {
            // For example, a path ending in "it's.wma" is written as 'file:/dir/it'\''s.wma'.
            if (c == '\'')
                quoted += "'\\''";
            else
                quoted += c;
        }
        list += "file '" + quoted + "'\n";
    }
    return list;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}

} // namespace media

namespace media {

long countPackets(const std::string& path) {
    // "%+#1" limits reading to one packet from the start, which is why the count is at most 1 per
    // stream.
    outside::ToolRun run = outside::runTool({"ffprobe", "-v", "error", "-read_intervals", "%+#1", "-count_packets",
                                             "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0",
                                             fileUrl(path)});
    if (run.exitCode != 0)
        return -1;
    long total = 0;
    std::istringstream lines(run.output);
    std::string line;
    // Each stream prints its own line, and the counts are summed; a line atol cannot read adds 0.
    while (std::getline(lines, line))
        total += std::atol(line.c_str());
    return total;
}

namespace {

// The time of the first video stream's last key frame at or before `seconds`, both counted from
// the container's start time as ffmpeg counts -ss; none for a file without pictures or a start
// before its first key frame.
std::optional<double> videoKeyAtOrBefore(const std::string& path, double seconds) {
    // The csv output has rows "format,<start_time>" and "packet,<pts_time>,<flags>", and a K in
    // the flags marks a key frame.
    outside::ToolRun run = outside::runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "format=start_time:packet=pts_time,flags", "-of", "csv",
                                             fileUrl(path)});
    if (run.exitCode != 0)
        return std::nullopt;
    std::istringstream lines(run.output);
    std::string line;
    double start = 0;
    std::vector<double> keys;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        char* end = nullptr;
        if (cells.size() >= 2 && cells[0] == "format") {
            const double value = std::strtod(cells[1].c_str(), &end);
            // An unreadable start time such as "N/A" leaves the start at 0.
            if (end != cells[1].c_str())
                start = value;
        } else if (cells.size() >= 3 && cells[0] == "packet" && cells[2].find('K') != std::string::npos) {
            const double value = std::strtod(cells[1].c_str(), &end);
            if (end != cells[1].c_str())
                keys.push_back(value);
        }
    }
    std::optional<double> found;
    // For example, with a start of 3.0, key frames at 3.0, 5.2 and 8.1, and 4.0 seconds asked for,
    // 5.2 gives 2.2; 8.1 gives 5.1, which is too late. The 1e-6 tolerance keeps a key frame
    // exactly at the time. The largest qualifying time wins, so the key frames need not be in
    // order.
    for (double key : keys)
        if (key - start <= seconds + 1e-6 && (!found || key - start > *found))
            found = key - start;
    return found;
}

} // namespace

std::string runContainerJob(const ContainerJob& job) {
    if (job.inputs.empty())
        return "no input";
    if (job.start && job.end && *job.end <= *job.start)
        return "the end is not after the start";
    for (const std::string& input : job.inputs) {
        if (outside::stopSignal())
            return "stopped";
        std::string why = checkReadable(input);
        if (!why.empty())
            return why;
    }
    // Every later return before the commit leaves the slot's destructor to remove the folder, so a
    // failure leaves nothing at the output's name.
    OutputSlot slot(job.output);
    if (!slot.valid())
        return "cannot create a work folder beside " + job.output;

    std::vector<std::string> args;
    if (job.inputs.size() == 1) {
        // Pictures are copied from the key frame at or before the start. The demuxer's seek
        // does not always land there (Windows Media indexes are coarse), so for video the key
        // frame is looked up and the copy skips to a millisecond before it; audio alone seeks.
        const std::optional<double> key =
            job.start && *job.start > 0 ? videoKeyAtOrBefore(job.inputs[0], *job.start) : std::nullopt;
        if (key) {
            // A key frame at 2.2046 becomes 2.204 and then 2.203, so the millisecond rounding of
            // secondsText cannot start the copy past it. With an end of 10, "-t" is then 7.797,
            // measured from that point.
            const double from = std::max(0.0, std::floor(*key * 1000) / 1000 - 0.001);
            args.insert(args.end(), {"-i", fileUrl(job.inputs[0]), "-ss", secondsText(from)});
            if (job.end)
                args.insert(args.end(), {"-t", secondsText(*job.end - from)});
        } else {
            if (job.start && *job.start > 0)
                args.insert(args.end(), {"-ss", secondsText(*job.start)});
            args.insert(args.end(), {"-i", fileUrl(job.inputs[0])});
            if (job.end)
                args.insert(args.end(), {"-t", secondsText(*job.end - job.start.value_or(0))});
        }
    } else {
        std::optional<std::string> list = concatList(job.inputs);
        if (!list)
            return "an input name holds a line break";
        std::string listFile = slot.folder() + "/inputs.ffconcat";
        if (!writeFile(listFile, *list))
            return "cannot write the list of inputs";
        // "-safe 0" lets the concat demuxer accept the absolute file: URLs in the list; the list
        // lives in the slot folder and is removed with it.
        args.insert(args.end(), {"-f", "concat", "-safe", "0", "-i", fileUrl(listFile)});
    }
    // "-map_metadata -1" drops every tag of the inputs, so the output carries only the non-empty
    // metadata added next.
    args.insert(args.end(), {"-map", "0", "-c", "copy", "-map_metadata", "-1"});
    for (const auto& [key, value] : job.metadata)
        if (!value.empty())
            args.insert(args.end(), {"-metadata", key + "=" + value});
    args.insert(args.end(), {"-f", job.muxer, fileUrl(slot.temporary())});
    std::string why = ffmpeg(args);
    if (!why.empty())
        return why;
    // A count of 0 (an empty range) and -1 (an unreadable output) are both refused before the
    // commit.
    if (countPackets(slot.temporary()) <= 0)
        return "the range holds nothing of " + job.inputs[0];
    if (!slot.commit())
        return "cannot write " + job.output;
    return {};
}

} // namespace media

namespace media {

std::string audioCodec(const std::string& path) {
    outside::ToolRun run = outside::runTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                             "stream=codec_name", "-of", "csv=p=0", fileUrl(path)});
    if (run.exitCode != 0)
        return {};
    // When there is no audio stream or ffprobe prints nothing, this gives an empty string, which
    // matches no expected codec in besplit's check.
    return firstLine(run.output);
}

} // namespace media
