// The cutter's options record and its command-line parser (operation "parse_args").
#include "SlicerOptions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "prog_event.h"
#include "report.h"
#include "slicer_text.h"

namespace {
// Operation name under which every error report and abort event from this file is filed.
const char* const op = "parse_args";

// Keeps only what follows the last "/" or "\", so usage shows the bare program name; a null path
// falls back to "ReelSlicer", e.g. "/opt/bin/rs" gives "rs".
std::string program_name(const char* path) {
  std::string p = path ? path : "ReelSlicer";
  const auto slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Usage, error report and abort event for a refused command line.
[[noreturn]] void refuse(const char* program, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Prints the usage before the error report, then throws the abort event, so a caller never
// continues past a refusal; the event carries line + 1.
void refuse(const char* program, int line, const char* format, ...) {
  SlicerOptions::print_usage(program);
  va_list args;
  va_start(args, format);
  vreport_error(op, slicer::main_module(), line, format, args);
  va_end(args);
  raise_abort(op, slicer::main_module(), line + 1);
}

// Accepts only a non-empty run of ASCII digits, so "-1", "+3", " 2" or "3x" are refused while "07"
// passes.
bool is_decimal(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}
}  // namespace

// Writes to the error console and flushes it, so the usage appears before any error report that
// follows it.
void SlicerOptions::print_usage(const char* program) {
  const std::string name = program_name(program);
  std::FILE* e = report_console().err;
  std::fprintf(e, "Usage: %s <option> <input>\n", name.c_str());
  std::fputs(
      "  <input>   input file\n"
      "  <option>  : -h             show this help\n"
      "              -s <size>      use size as split size\n"
      "              -f \"frm\"       precise frames (frm) where to cut\n"
      "              -v             only tell where it would cut\n"
      "              -n <num>       do not create more than n parts\n"
      "              -t \"...\"       title to use\n"
      "              --titles n ... titles of the parts (n=nb of titles precised)\n"
      "              -c <id>        what to do with chapters?\n"
      "                              (id is binary flags)\n"
      "                  bit 1 -> throw away chapters belonging to previous part\n"
      "                  bit 2 -> throw away chapters belonging to next parts\n"
      "                  bit 3 -> keep the last chapter of the previous part\n\n"
      "Nb :\n"
      " - \"-c 0\" means keep all the chapters\n"
      " - \"-c 1\" means throw away chapters belonging to previous parts\n"
      " - \"-c 2\" means throw away chapters belonging to next parts\n"
      " - \"-c 3\" means \"-c 1\" & \"-c 2\"\n"
      " - \"-c 4\" means keep the last chapter of the previous part (equivalent to \"-c 0\")\n"
      " - \"-c 5\" means \"-c 1\" & \"-c 4\"\n"
      " - \"-c 6\" means \"-c 2\" & \"-c 4\"\n"
      " - \"-c 7\" means \"-c 1\" & \"-c 2\" & \"-c 4\"\n"
      " - default behavior is \"-c 7\"\n"
      " - \"frm\" contains list of frame number and/or time (??:??:??.???] separated by spaces\n"
      " - using the \"-n\" option may result in a last part bigger than your split size\n"
      " - you can use <size>K and size <size>M to precise Kilo/Mega Bytes\n\n",
      e);
  std::fflush(e);
}

// Each blank-separated word is tried as a time first and only otherwise taken as a frame number,
// so each request sets exactly one of time or frame; an empty or all-blank list gives no requests.
std::vector<cut_request> SlicerOptions::parse_cut_list(const std::string& list) {
  std::vector<cut_request> out;
  std::istringstream words(list);
  std::string token;
  while (words >> token) {
    cut_request r;
    if (const auto ms = slicer::parse_time_token(token)) {
      r.time = *ms;
    } else {
      r.frame = slicer::parse_frame_token(token);
    }
    out.push_back(r);
  }
  return out;
}

// Options may come in any order and a repeated option overwrites the earlier value; "-h" stops
// parsing at once, leaving later arguments unread.
void SlicerOptions::parse_args(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "ReelSlicer";
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // An option that needs a value but is the last argument is refused rather than reading past
    // argv.
    const bool last = i + 1 >= argc;
    if (std::strcmp(a, "-h") == 0) {
      print_usage(program);
      help = true;
      return;
    } else if (std::strcmp(a, "-s") == 0) {
      if (last) refuse(program, __LINE__, "-s option lacks a split size\n");
      split_size = slicer::parse_size(argv[++i]);
    } else if (std::strcmp(a, "-n") == 0) {
      if (last) refuse(program, __LINE__, "-n option lacks a nmber of parts\n");
      max_parts = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(a, "-f") == 0) {
      if (last) refuse(program, __LINE__, "-f option lacks frame numbers/times\n");
      // "-f" switches to list mode and clears write, so the stretch before the first listed cut is
      // not written.
      list_mode = true;
      write = false;
      cuts = parse_cut_list(argv[++i]);
    } else if (std::strcmp(a, "-v") == 0) {
      verbose_only = true;
    } else if (std::strcmp(a, "-t") == 0) {
      if (last) refuse(program, __LINE__, "-t lacks a title\n");
      titles.main = argv[++i];
    } else if (std::strcmp(a, "--titles") == 0) {
      if (last) refuse(program, __LINE__, "--titles lacks a number of titles\n");
      const long n = std::strtol(argv[++i], nullptr, 10);
      // A count of zero or below is ignored, and the arguments after it are parsed as options or
      // the input.
      if (n <= 0) continue;
      // Counts the arguments left after the count: for "prog --titles 3 a b", argc is 5 and i is
      // 2, so 3 > 2 is refused with "only 2 given".
      if (n > argc - 1 - i)
        refuse(program, __LINE__, "--titles %ld lacks titles (only %d given)\n", n, argc - 1 - i);
      titles.parts.assign(argv + i + 1, argv + i + 1 + n);
      // Skips the consumed titles; the loop's ++i then lands on the argument after the last title.
      i += static_cast<int>(n);
    } else if (std::strcmp(a, "-c") == 0) {
      if (last) refuse(program, __LINE__, "-c option lacks a number (0->7)\n");
      const char* v = argv[++i];
      // The decimal check comes first, so a sign, a blank or trailing text cannot slip through
      // strtol; the bound then keeps the value to 0..7.
      if (!is_decimal(v) || std::strtol(v, nullptr, 10) > 7)
        refuse(program, __LINE__, "-c option lacks a valid number (0->7)\n");
      const long flags = std::strtol(v, nullptr, 10);
      // Each bit sets one flag: "-c 5" sets drop_earlier and keep_last and clears drop_later.
      drop_earlier = flags & 1;
      drop_later = flags & 2;
      keep_last = flags & 4;
    } else {
      // Any argument that is not an option is taken as the input, so a second one ends the run.
      if (input) {
        report_error(op, slicer::main_module(), __LINE__, "Can process only one input file\n");
        raise_abort(op, slicer::main_module(), __LINE__);
      }
      // Checked first, so that a name that cannot be opened gets this program's own refusal.
      const int fd = ::open(a, O_RDONLY);
      if (fd < 0) refuse(program, __LINE__, "Could not open input file %s\n", a);
      ::close(fd);
      // A prog_event from InputFile is turned into the same refusal, with usage, as a failed open.
      try {
        input = std::make_unique<InputFile>(a, input_buffer_size);
      } catch (const prog_event&) {
        refuse(program, __LINE__, "Could not open input file %s\n", a);
      }
      input_name = a;
    }
  }
}
