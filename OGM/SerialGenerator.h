// Hands out Ogg serial numbers so that no two streams of one output file share one.
#pragma once

#include <unordered_set>
#include <vector>

class SerialGenerator {
 public:
  enum mode_t { sequential = 1, random = 2 };

  // Both tools use (sequential, true): output streams are numbered 0, 1, 2 ... in the order in
  // which their serials are registered.
  SerialGenerator(mode_t mode, bool renumber);
  ~SerialGenerator();

  // The requested serial when renumbering is off and it is free (and not negative); otherwise
  // the smallest free serial from 0 (sequential) or a free pseudo-random one. Registers nothing.
  int new_serial(int requested) const;
  // Negative serials are ignored; a serial is kept once.
  void register_serial(int serial);
  void unregister_serial(int serial);
  // Negative serials count as registered.
  bool is_registered(int serial) const;
  // Registered serials in registration order.
  const std::vector<int>& serials() const { return order_; }

 private:
  mode_t mode_;
  bool renumber_;
  std::vector<int> order_;           // the int_mesh list, registration order
  std::unordered_set<int> members_;  // lookup
};
