// Report helpers shared by the Ogg tools: message prefixes, progress line, console streams.
#include "report.h"

#include <cstdarg>

#include "prog_event.h"

report_streams& report_console() {
  // Created on first call and shared by every report; each report reads the fields when it prints,
  // so repointing them takes effect on the next report.
  static report_streams streams;
  return streams;
}

std::string module_name_of(const char* source_path) {
  std::string path = source_path ? source_path : "";
  // Both separators are searched, so Windows and POSIX paths lose their folders alike.
  const auto slash = path.find_last_of("/\\");
  if (slash != std::string::npos) path.erase(0, slash + 1);
  const auto dot = path.find_last_of('.');
  // The folder is dropped first, so a dot in a folder name is never taken for the extension; dot >
  // 0 keeps a name such as ".hidden" whole.
  if (dot != std::string::npos && dot > 0) path.erase(dot);
  return path;
}

void print_error_prefix(const char* operation, const char* module, int line) {
  // Errors and warnings go to the error stream, status lines to the output stream.
  std::fprintf(report_console().err, "Error in %s (%s) @ %d : ", operation, module, line);
}

void print_warning_prefix(const char* operation, const char* module, int line) {
  std::fprintf(report_console().err, "Warnning in %s (%s) @ %d : ", operation, module, line);
}

// The module name is right-aligned in 14 columns, so status lines of different modules line up.
void print_status_prefix(const char* module) { std::fprintf(report_console().out, "Status in %14s : ", module); }

void report_error(const char* operation, const char* module, int line, const char* format, ...) {
  print_error_prefix(operation, module, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(report_console().err, format, args);
  va_end(args);
  // Flushed after each report, so the line is out before any abort event is thrown and printed.
  std::fflush(report_console().err);
}

// The caller owns args: it must have started the list and ends it after this call, which consumes
// it.
void vreport_error(const char* operation, const char* module, int line, const char* format, va_list args) {
  print_error_prefix(operation, module, line);
  std::vfprintf(report_console().err, format, args);
  std::fflush(report_console().err);
}

void report_warning(const char* operation, const char* module, int line, const char* format, ...) {
  print_warning_prefix(operation, module, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(report_console().err, format, args);
  va_end(args);
  std::fflush(report_console().err);
}

void report_status(const char* module, const char* format, ...) {
  print_status_prefix(module);
  va_list args;
  va_start(args, format);
  std::vfprintf(report_console().out, format, args);
  va_end(args);
  std::fflush(report_console().out);
}

void report_progress(double percent) {
  // The carriage return with no newline lets the next progress line overwrite this one.
  std::fprintf(report_console().err, "Progress : %6.2f%%\r", percent);
  std::fflush(report_console().err);
}

void raise_abort(const char* operation, const char* module, int line) {
  throw prog_event(module, operation, line, "Process aborted due to previous error", prog_event::error);
}

void raise_event(const char* operation, const char* module, int line, const std::string& message, int level) {
  // A null module or operation becomes an empty optional, so text() leaves that part out.
  throw prog_event(module ? std::optional<std::string>(module) : std::nullopt,
                   operation ? std::optional<std::string>(operation) : std::nullopt, line, message, level);
}
