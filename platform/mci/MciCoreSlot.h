// A libmpv core together with the video widget that shows its picture, if it has one.
#pragma once

#include "MpvCore.h"

#include <QPointer>

#include <cstdint>
#include <memory>

namespace mci {

class MciVideoWidget;

struct MciCoreSlot {
    std::unique_ptr<MpvCore> core;
    QPointer<MciVideoWidget> video;  // null when the picture goes nowhere (or its host is gone)
    int32_t host = 0;                // parent handle the video widget lives in; 0 = none

    MciCoreSlot() = default;
    MciCoreSlot(MciCoreSlot&&) = default;
    MciCoreSlot& operator=(MciCoreSlot&&) = default;
    // Frees the render context before the core it belongs to.
    ~MciCoreSlot();
};

}  // namespace mci
