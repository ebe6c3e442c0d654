// SPDX-License-Identifier: MIT
// UTF-8 text as the wide strings that Windows' own functions take, for the
// test tools run under Wine.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring wide(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, converted.data(), size);
    converted.resize(converted.empty() ? 0 : converted.size() - 1);
    return converted;
}
