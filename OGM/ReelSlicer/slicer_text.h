// Text arithmetic of the cutter: time tokens and time texts, size values, part titles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace slicer {

// Module name of the cutter's main module, used by every report the program itself makes.
inline const char* main_module() { return "ReelSlicer"; }

// A "-f" token of the form H:MM:SS.F (minutes and seconds of one or two digits, one to five
// fraction digits, anything after them ignored) as milliseconds; nullopt for any other token.
// The fraction digits are a decimal fraction of a second: ".25" and ".25000" are both 250 ms.
std::optional<double> parse_time_token(const std::string& token);

// A "-f" token read as a decimal frame number (leading number, rest ignored); -1 when the token
// does not start with a number.
int64_t parse_frame_token(const std::string& token);

// Milliseconds as "HH:MM:SS.mmmhh" (hours, minutes, seconds, milliseconds and hundredths of a
// millisecond, each by truncating division of the value; negative values and NaN count as 0,
// values whose hours do not fit an int as the longest time that does).
std::string format_time(double ms);

// A "-s" value: signed decimal bytes; a last character "K" multiplies by 1,024, "M" by 1,048,576
// (upper case only; other trailing text is ignored). Text without a number is 0; a value beyond
// 64 bits is clamped to the range's end.
int64_t parse_size(const std::string& text);

// A part title: text between "{{" and "}}" is kept (braces dropped, "%n" replaced by part) only
// when more than one part is written; an unclosed "{{" keeps the rest without the braces.
std::string format_title(const std::string& title, int written_parts, int part);

// Frames of a time (truncated; clamped to 64 bits) and time of a frame at a frame rate (frames per second).
int64_t frame_of_time(double ms, double fps);
double time_of_frame(int64_t frame, double fps);

// Granule of a cut time at a rate (granules per second): truncated, but a value within a
// millionth of the next whole number counts as that number, so that the time of frame n at a
// rate that is no whole number still gives granule n. Clamped to +-ogm_max_granule.
int64_t granule_of_time(double ms, double rate);

}  // namespace slicer
