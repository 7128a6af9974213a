// Hands out Ogg serial numbers so that no two streams of one output file share one.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class SerialGenerator {
 public:
  enum mode_t { sequential = 1, random = 2 };

  // Both tools use (sequential, true): output streams are numbered 0, 1, 2 ... in the order in
  // which their serials are registered.
  SerialGenerator(mode_t mode, bool renumber);
  ~SerialGenerator();

  // The requested serial when renumbering is off and it is free; otherwise the smallest free
  // serial from 0 (sequential) or a free pseudo-random one. Registers nothing. Every 32-bit value
  // is a serial, those from 2^31 on included.
  uint32_t new_serial(uint32_t requested) const;
  // A serial is kept once.
  void register_serial(uint32_t serial);
  void unregister_serial(uint32_t serial);
  bool is_registered(uint32_t serial) const;
  // Registered serials in registration order.
  const std::vector<uint32_t>& serials() const { return order_; }

 private:
  mode_t mode_;
  bool renumber_;
  std::vector<uint32_t> order_;           // the int_mesh list, registration order
  std::unordered_set<uint32_t> members_;  // lookup
};
