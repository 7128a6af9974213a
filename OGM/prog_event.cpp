// Printing of the run-ending event record and the exit status it implies.
#include "prog_event.h"

#include "report.h"

prog_event::prog_event(std::optional<std::string> module, std::optional<std::string> operation, int at_line,
                       std::string text, int event_level)
    : file(std::move(module)), function(std::move(operation)), line(at_line), message(std::move(text)),
      level(event_level) {}

// No module, operation or line (-1), so text() prints only the message.
prog_event prog_event::finished() { return prog_event(std::nullopt, std::nullopt, -1, "\nProcess finished!", info); }

std::string prog_event::text(bool final_newline) const {
  std::string s;
  // A warning prints just "Warning : " and its message; its module, operation and line are never
  // shown, and an info event prints the message alone.
  if (level == warning) {
    s = "Warning : " + message;
  } else if (level == error) {
    s = "Error ";
    if (file || function) {
      s += "in ";
      if (function) s += *function + " ";
      if (file) s += "(" + *file + ") ";
    }
    if (line >= 0) s += "@ " + std::to_string(line) + " ";
    if (!message.empty()) s += ": " + message;
  } else {
    s = message;
  }
  if (final_newline) s += "\n";
  return s;
}

void prog_event::print(bool final_newline) const {
  std::FILE* stream = level == error ? report_console().err : report_console().out;
  const std::string s = text(final_newline);
  std::fwrite(s.data(), 1, s.size(), stream);
  std::fflush(stream);
}
