// libmpv loaded at run time, on first use. Programs that link the device layer but never play
// anything (a headless cut of an MPEG audio file, a bad command line) start without paying for
// libmpv and the couple of hundred libraries it brings, which take longer to load and relocate
// than most of their work.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

namespace mci {

struct MpvFunctions {
    decltype(&::mpv_client_api_version) client_api_version;
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_command) command;
    decltype(&::mpv_command_node) command_node;
    decltype(&::mpv_free_node_contents) free_node_contents;
    decltype(&::mpv_set_property) set_property;
    decltype(&::mpv_set_property_string) set_property_string;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_get_property_string) get_property_string;
    decltype(&::mpv_free) free;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
    decltype(&::mpv_render_context_update) render_context_update;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_free) render_context_free;
};

// The functions of a libmpv whose client API has the major version this code was built
// against; null when no such library can be loaded (the reason went to standard error once).
// Loaded once per process; safe to call from any thread.
const MpvFunctions* mpvLibrary();

// Starts loading libmpv on a thread of its own and returns at once, so that a program which
// knows it will open media soon can do its other start-up work meanwhile.
void preloadMpvLibrary();

}  // namespace mci
