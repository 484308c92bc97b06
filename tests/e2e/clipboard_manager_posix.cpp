// Not a test: the part of a desktop's clipboard manager that a leaving program relies on. It
// owns CLIPBOARD_MANAGER; asked to SAVE_TARGETS, it takes the clipboard's text and writes it to
// FILE. It writes READY once it owns the selection.
// Usage: e2e_clipboard_manager FILE READY
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Takes over the clipboard manager's selection, then waits for one request to save and serves it.
// For that it becomes a client itself: it has the clipboard's owner convert the text into a
// property on its own window, reads it from there, writes it to the file and only then answers the
// request. Both waits go through Next, which drops events of other types, so the steps run
// strictly one after another.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The next event of the given type, the others dropped; null when the connection ends.
xcb_generic_event_t* Next(xcb_connection_t* connection, std::uint8_t type) {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks an event sent by another client, as a selection's owner sends its
        // SelectionNotify: 31 arrives as 159, and 159 & 0x7f is 31 again.
        if ((event->response_type & 0x7f) == type) return event;
        std::free(event);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: e2e_clipboard_manager FILE READY\n", stderr);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect does not return null on failure; the error is kept in the connection.
    if (xcb_connection_has_error(connection)) return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t manager = Atom(connection, "CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = Atom(connection, "SAVE_TARGETS");
    const xcb_atom_t clipboard = Atom(connection, "CLIPBOARD");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    const xcb_atom_t saved = Atom(connection, "TAVIK_SAVED");
    xcb_set_selection_owner(connection, window, manager, XCB_CURRENT_TIME);
    // Taking a selection has no reply of its own, so the server is asked who owns it now. READY
    // must not appear before that is settled.
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, manager), nullptr);
    const bool owned = owner && owner->owner == window;
    std::free(owner);
    if (!owned) return 1;
    std::ofstream(argv[2]) << "ready\n";

    for (;;) {
        auto* request = reinterpret_cast<xcb_selection_request_event_t*>(
            Next(connection, XCB_SELECTION_REQUEST));
        if (!request) return 1;
        if (request->selection != manager || request->target != saveTargets) {
            std::free(request);
            continue;
        }
        xcb_convert_selection(connection, window, clipboard, utf8, saved, request->time);
        // The request has no reply to wait for and may still sit in xcb's buffer; unsent, it would
        // leave Next waiting for an answer that cannot come.
        xcb_flush(connection);
        auto* notify =
            reinterpret_cast<xcb_selection_notify_event_t*>(Next(connection, XCB_SELECTION_NOTIFY));
        std::string text;
        // No property means that the owner could not give the text; the file is then written
        // empty.
        if (notify && notify->property != XCB_ATOM_NONE) {
            // The 1 deletes the property once it is read to its end. The length counts units of
            // four bytes, so 1 << 20 allows 4 MiB.
            xcb_get_property_reply_t* property =
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 1, window, saved,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                                       nullptr);
            if (property) {
                text.assign(static_cast<const char*>(xcb_get_property_value(property)),
                            xcb_get_property_value_length(property));
            }
            std::free(property);
        }
        std::free(notify);
        std::ofstream(argv[1], std::ios::binary) << text;

        // Done: the leaving program may go.
        xcb_selection_notify_event_t done{};
        done.response_type = XCB_SELECTION_NOTIFY;
        done.requestor = request->requestor;
        done.selection = manager;
        done.target = saveTargets;
        // The requestor's own property is named again because XCB_ATOM_NONE here would tell it
        // that the saving failed.
        done.property = request->property;
        done.time = request->time;
        xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&done));
        // Sent out before the disconnect, or the leaving program could miss its answer.
        xcb_flush(connection);
        std::free(request);
        xcb_disconnect(connection);
        return 0;
    }
}
