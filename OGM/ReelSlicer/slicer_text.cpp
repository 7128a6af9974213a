// Text arithmetic of the cutter: time tokens and time texts, size values, part titles.
#include "slicer_text.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "ogm_format.h"

namespace slicer {

namespace {
// Reads up to max_digits digits at s[*pos]; false when there is none.
bool read_digits(const std::string& s, size_t* pos, size_t max_digits, int64_t* value, size_t* count) {
  size_t n = 0;
  int64_t v = 0;
  // pos moves past every digit read, so the caller goes on from the first non-digit; when no digit
  // reads, pos is left where it was.
  while (*pos < s.size() && n < max_digits && std::isdigit(static_cast<unsigned char>(s[*pos]))) {
    v = v * 10 + (s[*pos] - '0');
    ++*pos;
    ++n;
  }
  if (n == 0) return false;
  *value = v;
  if (count) *count = n;
  return true;
}
}  // namespace

std::optional<double> parse_time_token(const std::string& token) {
  size_t pos = 0;
  int64_t h = 0, m = 0, s = 0, f = 0;
  size_t fraction_digits = 0;
  // Each separator is checked and consumed in turn; a missing one or the token's end ends the
  // parse with nullopt.
  if (!read_digits(token, &pos, 9, &h, nullptr)) return std::nullopt;
  if (pos >= token.size() || token[pos++] != ':') return std::nullopt;
  if (!read_digits(token, &pos, 2, &m, nullptr)) return std::nullopt;
  if (pos >= token.size() || token[pos++] != ':') return std::nullopt;
  if (!read_digits(token, &pos, 2, &s, nullptr)) return std::nullopt;
  if (pos >= token.size() || token[pos++] != '.') return std::nullopt;
  if (!read_digits(token, &pos, 5, &f, &fraction_digits)) return std::nullopt;
  // The fraction is scaled to three digits of milliseconds: ".5" gives 500, ".1234" gives 123.4
  // and ".25000" gives 25000/100 = 250.
  double fraction_ms = static_cast<double>(f);
  for (size_t i = fraction_digits; i < 3; ++i) fraction_ms *= 10.0;
  for (size_t i = 3; i < fraction_digits; ++i) fraction_ms /= 10.0;
  return static_cast<double>(h) * 3600000.0 + static_cast<double>(m) * 60000.0 + static_cast<double>(s) * 1000.0 +
         fraction_ms;
}

int64_t parse_frame_token(const std::string& token) {
  const char* begin = token.c_str();
  char* end = nullptr;
  // strtoll clamps a number beyond 64 bits to the range's end.
  const long long value = std::strtoll(begin, &end, 10);
  // strtoll also takes leading spaces and a sign, so "-5" gives -5. Only a token with no number at
  // all gives -1.
  return end == begin ? -1 : static_cast<int64_t>(value);
}

std::string format_time(double ms) {
  // Hours are printed as an int: a longer time (or an infinite one) shows as the longest that fits.
  constexpr double longest = 2147483647.0 * 3600000.0;
  // The negated test also catches NaN, which compares false with everything.
  if (!(ms > 0.0)) ms = 0.0;
  if (ms > longest) ms = longest;
  const int64_t whole = static_cast<int64_t>(ms);
  // Hundredths come from the value times 100: 1234.567 ms gives whole 1234 and hundredths 56,
  // printed "00:00:01.23456".
  const int64_t hundredths = static_cast<int64_t>(ms * 100.0) % 100;
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d%02d", static_cast<int>(whole / 3600000),
                static_cast<int>(whole / 60000 % 60), static_cast<int>(whole / 1000 % 60),
                static_cast<int>(whole % 1000), static_cast<int>(hundredths));
  return text;
}

int64_t parse_size(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin) return 0;
  // The unit is chosen from the last character alone: "3M" gives 3 × 1048576 = 3145728.
  int64_t unit = 1;
  if (!text.empty() && text.back() == 'K') unit = 1024;
  else if (!text.empty() && text.back() == 'M') unit = 1048576;
  // A size beyond 64 bits is the largest (or, negative, the smallest) there is.
  if (value > std::numeric_limits<int64_t>::max() / unit) return std::numeric_limits<int64_t>::max();
  if (value < std::numeric_limits<int64_t>::min() / unit) return std::numeric_limits<int64_t>::min();
  return value * unit;
}

std::string format_title(const std::string& title, int written_parts, int part) {
  std::string out;
  size_t pos = 0;
  while (pos < title.size()) {
    // With "Movie{{ part %n}}", two written parts and part 1, this gives "Movie part 1"; with one
    // written part it gives "Movie".
    const size_t open = title.find("{{", pos);
    if (open == std::string::npos) {
      out.append(title, pos, std::string::npos);
      break;
    }
    out.append(title, pos, open - pos);
    size_t close = title.find("}}", open + 2);
    const bool closed = close != std::string::npos;
    if (!closed) close = title.size();
    const std::string section = title.substr(open + 2, close - open - 2);
    if (!closed) {
      out += section;
    } else if (written_parts > 1) {
      for (size_t i = 0; i < section.size(); ++i) {
        if (section[i] == '%' && i + 1 < section.size() && section[i + 1] == 'n') {
          out += std::to_string(part);
          ++i;
        } else {
          out += section[i];
        }
      }
    }
    // Goes on after the closing "}}", or stops at the end when the "{{" was never closed.
    pos = closed ? close + 2 : title.size();
  }
  return out;
}

// At 25 fps, 1000 ms is 25 frames.
int64_t frame_of_time(double ms, double fps) { return saturate_int64(fps * ms * 0.001); }

double time_of_frame(int64_t frame, double fps) { return static_cast<double>(frame) * 1000.0 / fps; }

int64_t granule_of_time(double ms, double rate) {
  const double g = ms * rate / 1000.0;
  // Only values within a millionth of the nearest whole number snap to it: 99.9999997 gives 100,
  // while 99.6 stays 99.6 and truncates to 99.
  const double near = std::floor(g + 0.5);
  const int64_t granule = saturate_int64(std::fabs(g - near) < 1e-6 ? near : g);
  // The granule is kept inside the range that ogm_max_granule allows, in both directions.
  return std::clamp(granule, -ogm_max_granule, ogm_max_granule);
}

}  // namespace slicer
