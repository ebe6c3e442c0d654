// SPDX-License-Identifier: MIT
// The window that a test tool run under Wine reads, beside the program that
// opens it: the top-level window of a class (nullptr: any) and title, waited
// for up to 30 s, as the program may still be opening it.
#pragma once

#include <windows.h>

#include <string>

inline HWND waitForWindow(const wchar_t* className, const std::wstring& title)
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (HWND window = FindWindowW(className, title.c_str())) {
            return window;
        }
        Sleep(100);
    }
    return nullptr;
}
