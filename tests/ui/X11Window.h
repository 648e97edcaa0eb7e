#pragma once

// What the X server knows of a window, read over a connection of the test's own, as a window
// manager or a task bar reads it: its place on the screen and the name it shows.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace lodeforge::testkit {

class TX11Display {
  public:
    TX11Display() : FConnection(xcb_connect(nullptr, nullptr)) {}
    ~TX11Display() { xcb_disconnect(FConnection); }
    TX11Display(const TX11Display&) = delete;
    TX11Display& operator=(const TX11Display&) = delete;

    bool Connected() const { return xcb_connection_has_error(FConnection) == 0; }

    // The window's top left corner on the screen.
    std::optional<QPoint> Place(xcb_window_t window) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            FConnection, xcb_translate_coordinates(FConnection, window, root, 0, 0), nullptr);
        if (reply == nullptr) {
            return std::nullopt;
        }
        const QPoint place(reply->dst_x, reply->dst_y);
        std::free(reply);
        return place;
    }

    // _NET_WM_NAME, the UTF-8 title a desktop shows for the window.
    QString NetWmName(xcb_window_t window) {
        const xcb_atom_t name = Atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = Atom("UTF8_STRING");
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, window, name, utf8, 0, 1024), nullptr);
        if (reply == nullptr) {
            return QStringLiteral("<no reply>");
        }
        const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return QString::fromUtf8(bytes);
    }

  private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            FConnection,
            xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    xcb_connection_t* FConnection;
};

}  // namespace lodeforge::testkit
