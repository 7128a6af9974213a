// Window handles for MCI "parent": maps the 32-bit numbers the command strings carry to the
// host widgets that video pictures are placed in.
#pragma once

#include <cstdint>

class QWidget;

namespace mci {

class MciHostRegistry {
public:
    // Registers `host` and returns its handle (never 0). The same widget keeps its handle.
    static int32_t add(QWidget* host);
    static void remove(int32_t handle);
    // The host for `handle`, or nullptr when unknown, deleted, or no widget application runs.
    static QWidget* find(int32_t handle);
};

}  // namespace mci
