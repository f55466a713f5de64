#pragma once
// Reading 32-bit X window properties (EWMH lists, window ids, atoms) in tests.
// Include GoogleTest before this header: Xlib's macros (None, Bool) would rename its names.

#include <X11/Xlib.h>

#include <vector>

namespace orvi::testing {

// The first 64 words of the property `name` of type `type` on `w`; empty when it is missing or
// not 32-bit.
inline std::vector<unsigned long> x_property_words(Display* dpy, Window w, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 64, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        auto* words = reinterpret_cast<unsigned long*>(data);
        out.assign(words, words + count);
    }
    if (data)
        XFree(data);
    return out;
}

} // namespace orvi::testing
