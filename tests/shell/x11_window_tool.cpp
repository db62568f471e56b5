// A small X11 client for end-to-end tests: finds a program's top-level
// window, reports what the window manager would see, and asks it to close
// the way a window manager does (WM_DELETE_WINDOW).
//
//   x11_window_tool find <pid>       prints the window id, or nothing
//   x11_window_tool info <window>    prints {"title", "width", "height", "min_width", "min_height", "mapped",
//                                    "icon": [w, h] or null}
//   x11_window_tool close <window>   sends WM_DELETE_WINDOW
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Up to count values of a CARDINAL property.
std::vector<unsigned long> cardinals(Display* display, Window window, const char* property, long count) {
    Atom type = None;
    int format = 0;
    unsigned long got = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, count, False, XA_CARDINAL,
                           &type, &format, &got, &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<unsigned long*>(data);
        values.assign(items, items + got);
    }
    if (data) XFree(data);
    return values;
}

// The size of the first image in _NET_WM_ICON, as "[w,h]", or "null".
std::string icon_size(Display* display, Window window) {
    const auto values = cardinals(display, window, "_NET_WM_ICON", 2);
    if (values.size() != 2) return "null";
    return "[" + std::to_string(values[0]) + "," + std::to_string(values[1]) + "]";
}

std::string title(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 4096, False, utf8, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8) {
        text.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return text;
}

std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The mapped top-level window (a child of the root, without a window
// manager) whose _NET_WM_PID is pid.
Window find(Display* display, long pid) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        const auto owner = cardinals(display, children[i], "_NET_WM_PID", 1);
        if (owner.size() == 1 && static_cast<long>(owner[0]) == pid &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            found = children[i];
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x11_window_tool find <pid> | info <window> | close <window>\n");
        return 2;
    }
    // A server busy with many clients at once can refuse a connection for a
    // moment; the tests ask again rather than fail on it.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 20 && !display; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        std::fprintf(stderr, "x11_window_tool: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const std::string command = argv[1];
    const unsigned long number = std::strtoul(argv[2], nullptr, 0);
    int result = 0;
    if (command == "find") {
        if (const Window window = find(display, static_cast<long>(number))) std::printf("%lu\n", window);
    } else if (command == "info") {
        const auto window = static_cast<Window>(number);
        XWindowAttributes attributes{};
        XSizeHints hints{};
        long supplied = 0;
        if (!XGetWindowAttributes(display, window, &attributes)) {
            result = 1;
        } else {
            XGetWMNormalHints(display, window, &hints, &supplied);
            const bool has_min = (hints.flags & PMinSize) != 0;
            std::printf(
                "{\"title\":%s,\"width\":%d,\"height\":%d,\"min_width\":%d,\"min_height\":%d,\"mapped\":%s,"
                "\"icon\":%s}\n",
                json_text(title(display, window)).c_str(), attributes.width, attributes.height,
                has_min ? hints.min_width : -1, has_min ? hints.min_height : -1,
                attributes.map_state == IsViewable ? "true" : "false", icon_size(display, window).c_str());
        }
    } else if (command == "close") {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(number);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        result = XSendEvent(display, static_cast<Window>(number), False, NoEventMask, &event) ? 0 : 1;
        XSync(display, False);
    } else {
        result = 2;
    }
    XCloseDisplay(display);
    return result;
}
