// Report helpers shared by the Ogg tools: message prefixes, progress line, console streams.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// Console streams used by every report. Standard output and standard error by default;
// tests point them at temporary files to read back what a run printed.
struct report_streams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};
report_streams& report_console();

// Module name of a source path: the folder part and the extension dropped ("a/Reader.cpp" -> "Reader").
std::string module_name_of(const char* source_path);

// Immediate reports: the prefix is printed, then the detail line (printf format, caller supplies
// the trailing newline as the message texts do).
void report_error(const char* operation, const char* module, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void report_warning(const char* operation, const char* module, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void report_status(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vreport_error(const char* operation, const char* module, int line, const char* format, va_list args);

// The prefixes alone, for callers that print their detail themselves.
void print_error_prefix(const char* operation, const char* module, int line);
void print_warning_prefix(const char* operation, const char* module, int line);
void print_status_prefix(const char* module);

// "Progress : %6.2f%%\r" on standard error.
void report_progress(double percent);

// Throws the level-2 event "Process aborted due to previous error" that follows an immediate error.
[[noreturn]] void raise_abort(const char* operation, const char* module, int line);
// Throws an event carrying its own message (no report printed before it).
[[noreturn]] void raise_event(const char* operation, const char* module, int line, const std::string& message,
                              int level = 2);

// Each source file that reports declares its module name once, taken from its own path.
#define OGM_DEFINE_MODULE()                                          \
  namespace {                                                        \
  const char* this_module() {                                        \
    static const std::string name = module_name_of(__FILE__);        \
    return name.c_str();                                             \
  }                                                                  \
  }

// Shorthands used inside a file that declared its module: OP is the operation name.
#define OGM_ERROR(OP, ...) report_error((OP), this_module(), __LINE__, __VA_ARGS__)
#define OGM_WARNING(OP, ...) report_warning((OP), this_module(), __LINE__, __VA_ARGS__)
#define OGM_STATUS(...) report_status(this_module(), __VA_ARGS__)
#define OGM_ABORT(OP) raise_abort((OP), this_module(), __LINE__)
// An immediate error report followed by the abort event, whose line is the next one of the site.
#define OGM_FATAL(OP, ...)                                          \
  do {                                                              \
    report_error((OP), this_module(), __LINE__, __VA_ARGS__);       \
    raise_abort((OP), this_module(), __LINE__ + 1);                 \
  } while (0)
#define OGM_RAISE(OP, MESSAGE) raise_event((OP), this_module(), __LINE__, (MESSAGE))
