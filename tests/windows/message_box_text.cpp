// SPDX-License-Identifier: MIT
// message-box-text TITLE: a test tool run under Wine beside a Windows
// program. Waits up to 30 s for a message box titled TITLE and prints its
// text, as UTF-8 and one line; exits with 1 when none shows.

#include "wide_text.hpp"
#include "window_lookup.hpp"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, converted.data(), size, nullptr, nullptr);
    converted.resize(converted.empty() ? 0 : converted.size() - 1);
    return converted;
}

// The message is the box's static text that is not its icon.
BOOL CALLBACK collectText(HWND child, LPARAM found)
{
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    const int length = GetWindowTextLengthW(child);
    if (lstrcmpiW(className, L"Static") == 0 && length > 0) {
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(child, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(length));
        *reinterpret_cast<std::wstring*>(found) = text;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: message-box-text TITLE\n", stderr);
        return 2;
    }
    // #32770 is the class of dialog boxes, MessageBox's among them.
    HWND box = waitForWindow(L"#32770", wide(argv[1]));
    if (!box) {
        return 1;
    }
    std::wstring text;
    EnumChildWindows(box, collectText, reinterpret_cast<LPARAM>(&text));
    std::printf("%s\n", utf8(text).c_str());
    return 0;
}
