// The cutter's options record and its command-line parser (operation "parse_args").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "InputFile.h"

// One requested cut from "-f": a frame number (time -1.0) or a time in ms (frame -1).
struct cut_request {
  int64_t frame = -1;
  double time = -1.0;
  bool kind = true;
};

// Main title and part titles ("-t", "--titles").
struct _titles {
  std::optional<std::string> main;
  std::vector<std::string> parts;
};

struct SlicerOptions {
  // First pass input buffer, the size the second pass's reader uses (Reader::input_buffer_size).
  static constexpr int64_t input_buffer_size = 512 * 1024;

  std::unique_ptr<InputFile> input;  // first pass input; one input only
  std::string input_name;
  int64_t split_size = 0;
  unsigned max_parts = 0;  // 0: no limit (per kept stretch)
  bool list_mode = false;
  std::vector<cut_request> cuts;
  bool write = true;       // "-f" clears it: the first stretch is thrown away
  bool verbose_only = false;
  bool drop_earlier = true, drop_later = true, keep_last = true;
  _titles titles;
  bool help = false;       // "-h" was given: usage printed, the run ends successfully

  // Parses argv (argv[0] is the program). Failures print the usage and the error report of
  // "parse_args" and throw the abort event; "-h" prints the usage and sets help.
  void parse_args(int argc, char** argv);
  // Splits a "-f" list at blanks into requests.
  static std::vector<cut_request> parse_cut_list(const std::string& list);
  static void print_usage(const char* program);
};
