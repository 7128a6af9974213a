// Teardown order of a core and its picture.
#include "MciCoreSlot.h"

#include "MciVideoWidget.h"

namespace mci {

MciCoreSlot::~MciCoreSlot()
{
    delete video.data();
    core.reset();
}

}  // namespace mci
