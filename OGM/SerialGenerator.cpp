// Hands out Ogg serial numbers so that no two streams of one output file share one.
#include "SerialGenerator.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "report.h"

OGM_DEFINE_MODULE()

SerialGenerator::SerialGenerator(mode_t mode, bool renumber) : mode_(mode), renumber_(renumber) {}

SerialGenerator::~SerialGenerator() = default;

uint32_t SerialGenerator::new_serial(uint32_t requested) const {
  // Without renumbering, a free requested serial is kept as is; a serial that is already
  // registered falls through to a fresh choice.
  if (!renumber_ && !is_registered(requested)) return requested;
  if (mode_ == random) {
    for (;;) {
      // Draws are repeated until one is unregistered, so every result lies within std::rand's
      // range.
      const auto candidate = static_cast<uint32_t>(std::rand());
      if (!is_registered(candidate)) return candidate;
    }
  }
  uint32_t candidate = 0;
  while (is_registered(candidate)) ++candidate;
  return candidate;
}

void SerialGenerator::register_serial(uint32_t serial) {
  // A repeated serial is ignored, so order_ holds each serial once and keeps the position of its
  // first registration.
  if (members_.count(serial)) return;
  try {
    order_.push_back(serial);
    members_.insert(serial);
  } catch (const std::bad_alloc&) {
    OGM_RAISE("SerialGenerator::register_serial", "Could not malloc an int_mesh");
  }
}

void SerialGenerator::unregister_serial(uint32_t serial) {
  if (!members_.erase(serial)) return;
  // This find always succeeds, because members_ and order_ hold the same serials.
  order_.erase(std::find(order_.begin(), order_.end(), serial));
}

bool SerialGenerator::is_registered(uint32_t serial) const { return members_.count(serial) != 0; }
