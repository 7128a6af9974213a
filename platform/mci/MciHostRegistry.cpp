// Registry of the host widgets behind MCI parent handles.
#include "MciHostRegistry.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <map>

namespace mci {

namespace {

// Handles start at 1 and only grow, so 0 is never issued and a removed handle is never handed out
// again.
struct Registry {
    std::map<int32_t, QPointer<QWidget>> hosts;
    int32_t next = 1;
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

int32_t MciHostRegistry::add(QWidget* host)
{
    Registry& r = registry();
    // A linear search by widget keeps one handle per widget, so adding the same widget twice
    // returns its first handle.
    for (auto& [handle, widget] : r.hosts)
        if (widget == host)
            return handle;
    const int32_t handle = r.next++;
    r.hosts[handle] = host;
    return handle;
}

void MciHostRegistry::remove(int32_t handle)
{
    registry().hosts.erase(handle);
}

QWidget* MciHostRegistry::find(int32_t handle)
{
    // Without a QApplication (a QCoreApplication, or none) no widget can exist, so no handle
    // resolves.
    if (handle == 0 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    const auto it = registry().hosts.find(handle);
    // QPointer tracks the widget's destruction, so data() is null once the widget has been
    // deleted.
    return it == registry().hosts.end() ? nullptr : it->second.data();
}

}  // namespace mci
