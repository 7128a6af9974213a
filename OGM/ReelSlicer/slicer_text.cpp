// Text arithmetic of the cutter: time tokens and time texts, size values, part titles.
#include "slicer_text.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace slicer {

namespace {
// Reads up to max_digits digits at s[*pos]; false when there is none.
bool read_digits(const std::string& s, size_t* pos, size_t max_digits, int64_t* value, size_t* count) {
  size_t n = 0;
  int64_t v = 0;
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
  if (!read_digits(token, &pos, 9, &h, nullptr)) return std::nullopt;
  if (pos >= token.size() || token[pos++] != ':') return std::nullopt;
  if (!read_digits(token, &pos, 2, &m, nullptr)) return std::nullopt;
  if (pos >= token.size() || token[pos++] != ':') return std::nullopt;
  if (!read_digits(token, &pos, 2, &s, nullptr)) return std::nullopt;
  if (pos >= token.size() || token[pos++] != '.') return std::nullopt;
  if (!read_digits(token, &pos, 5, &f, &fraction_digits)) return std::nullopt;
  double fraction_ms = static_cast<double>(f);
  for (size_t i = fraction_digits; i < 3; ++i) fraction_ms *= 10.0;
  for (size_t i = 3; i < fraction_digits; ++i) fraction_ms /= 10.0;
  return static_cast<double>(h) * 3600000.0 + static_cast<double>(m) * 60000.0 + static_cast<double>(s) * 1000.0 +
         fraction_ms;
}

int64_t parse_frame_token(const std::string& token) {
  long value = -1;
  if (std::sscanf(token.c_str(), "%ld", &value) != 1) return -1;
  return value;
}

std::string format_time(double ms) {
  if (!(ms > 0.0)) ms = 0.0;
  const int64_t whole = static_cast<int64_t>(ms);
  const int64_t hundredths = static_cast<int64_t>(ms * 100.0) % 100;
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d%02d", static_cast<int>(whole / 3600000),
                static_cast<int>(whole / 60000 % 60), static_cast<int>(whole / 1000 % 60),
                static_cast<int>(whole % 1000), static_cast<int>(hundredths));
  return text;
}

int64_t parse_size(const std::string& text) {
  long long value = 0;
  if (std::sscanf(text.c_str(), "%lld", &value) != 1) return 0;
  if (!text.empty() && text.back() == 'K') value *= 1024;
  else if (!text.empty() && text.back() == 'M') value *= 1048576;
  return value;
}

std::string format_title(const std::string& title, int written_parts, int part) {
  std::string out;
  size_t pos = 0;
  while (pos < title.size()) {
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
    pos = closed ? close + 2 : title.size();
  }
  return out;
}

int64_t frame_of_time(double ms, double fps) { return static_cast<int64_t>(fps * ms * 0.001); }

double time_of_frame(int64_t frame, double fps) { return static_cast<double>(frame) * 1000.0 / fps; }

int64_t granule_of_time(double ms, double rate) {
  const double g = ms * rate / 1000.0;
  const double near = std::floor(g + 0.5);
  if (std::fabs(g - near) < 1e-6) return static_cast<int64_t>(near);
  return static_cast<int64_t>(g);
}

}  // namespace slicer
