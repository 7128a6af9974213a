// Loading of libmpv by name, with the client API version checked before any call is made.
#include "MpvLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <thread>

namespace mci {

namespace {

template <typename F>
bool bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

const MpvFunctions* load()
{
    static MpvFunctions functions;
    // The sonames libmpv has had with this client API; the plain name only where a
    // development link is all there is.
    const char* const names[] = {"libmpv.so.2", "libmpv.so.1", "libmpv.so"};
    void* library = nullptr;
    for (const char* name : names) {
        // Lazy binding: functions of the libraries below libmpv are bound when first called.
        library = ::dlopen(name, RTLD_LAZY | RTLD_LOCAL);
        if (library)
            break;
    }
    if (!library) {
        std::fprintf(stderr, "libmpv cannot be loaded: %s\n", ::dlerror());
        return nullptr;
    }
    MpvFunctions& f = functions;
    const bool complete = bind(library, "mpv_client_api_version", f.client_api_version)
        && bind(library, "mpv_create", f.create) && bind(library, "mpv_initialize", f.initialize)
        && bind(library, "mpv_terminate_destroy", f.terminate_destroy)
        && bind(library, "mpv_set_option_string", f.set_option_string)
        && bind(library, "mpv_command", f.command) && bind(library, "mpv_set_property", f.set_property)
        && bind(library, "mpv_command_node", f.command_node)
        && bind(library, "mpv_free_node_contents", f.free_node_contents)
        && bind(library, "mpv_set_property_string", f.set_property_string)
        && bind(library, "mpv_get_property", f.get_property)
        && bind(library, "mpv_get_property_string", f.get_property_string)
        && bind(library, "mpv_free", f.free) && bind(library, "mpv_wait_event", f.wait_event)
        && bind(library, "mpv_render_context_create", f.render_context_create)
        && bind(library, "mpv_render_context_set_update_callback",
                f.render_context_set_update_callback)
        && bind(library, "mpv_render_context_update", f.render_context_update)
        && bind(library, "mpv_render_context_render", f.render_context_render)
        && bind(library, "mpv_render_context_free", f.render_context_free);
    if (!complete) {
        std::fprintf(stderr, "libmpv lacks a function this program needs: %s\n", ::dlerror());
        return nullptr;
    }
    // Same major version: the calls and structures above mean what the headers say.
    if ((f.client_api_version() >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        std::fprintf(stderr, "libmpv has client API %lu.%lu; this program needs %lu.x\n",
                     f.client_api_version() >> 16, f.client_api_version() & 0xffff,
                     static_cast<unsigned long>(MPV_CLIENT_API_VERSION >> 16));
        return nullptr;
    }
    return &functions;
}

}  // namespace

const MpvFunctions* mpvLibrary()
{
    static const MpvFunctions* const functions = load();
    return functions;
}

void preloadMpvLibrary()
{
    std::thread([] { mpvLibrary(); }).detach();
}

}  // namespace mci
