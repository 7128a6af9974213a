// The event record that ends a run of an Ogg tool: thrown by value, caught by reference at the top.
#pragma once

#include <optional>
#include <string>

struct prog_event {
  enum { info = 0, warning = 1, error = 2 };

  std::optional<std::string> file;      // module name of the reporting code
  std::optional<std::string> function;  // operation name, such as "Packetizer::add_page"
  int line = -1;                        // -1: no "@" part is printed
  std::string message;                  // without a trailing newline
  int level = error;

  prog_event() = default;
  prog_event(std::optional<std::string> module, std::optional<std::string> operation, int at_line,
             std::string text, int event_level);

  // The event that closes every successful run ("\nProcess finished!", level 0).
  static prog_event finished();

  // Prints the event on the stream its level calls for (level 2 on standard error, others on
  // standard output); final_newline adds "\n" (the top level always asks for it).
  void print(bool final_newline) const;
  // The printed text itself, without choosing a stream.
  std::string text(bool final_newline) const;

  // Exit status of a run ended by this event: 0 for levels 0 and 1, 1 otherwise.
  int exit_status() const { return (level == info || level == warning) ? 0 : 1; }
};
