// SPDX-License-Identifier: MIT
// window-minimum-size TITLE: a test tool run under Wine beside a Windows
// program. Waits up to 30 s for a top-level window titled TITLE and prints
// the smallest client area, width and height, that Windows lets a person
// give it: the minimum tracking size that Windows gives a window with a
// caption and a sizing frame (DefWindowProc's answer to WM_GETMINMAXINFO,
// which GLUT leaves to it), less the window's own frame. Exits with 1 when
// no such window shows.

#include "wide_text.hpp"
#include "window_lookup.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: window-minimum-size TITLE\n", stderr);
        return 2;
    }
    HWND window = waitForWindow(nullptr, wide(argv[1]));
    if (!window) {
        return 1;
    }
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto extendedStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    if ((style & WS_CAPTION) != WS_CAPTION || (style & WS_THICKFRAME) == 0) {
        std::fputs("the window has no caption and sizing frame\n", stderr);
        return 1;
    }
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    const long width = GetSystemMetrics(SM_CXMINTRACK) - (frame.right - frame.left);
    const long height = GetSystemMetrics(SM_CYMINTRACK) - (frame.bottom - frame.top);
    std::printf("%ld %ld\n", std::max(width, 0L), std::max(height, 0L));
    return 0;
}
