// SPDX-License-Identifier: MIT
// Standard streams on Windows, through the C runtime's descriptors. Text
// mode turns the line's "\n" into the platform's "\r\n".
#include "standard_streams.hpp"

#include <fcntl.h>
#include <io.h>

#include <climits>

namespace hello_world {

void keepStandardStreamsOpen() noexcept
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::_get_osfhandle(descriptor) != -1) {
            continue;
        }
        const int opened = ::_open("NUL", _O_RDWR);
        if (opened >= 0 && opened != descriptor) {
            ::_dup2(opened, descriptor);
            ::_close(opened);
        }
    }
}

long writeSomeToStandardError(const char* data, std::size_t size) noexcept
{
    const unsigned chunk = size > INT_MAX ? static_cast<unsigned>(INT_MAX) : static_cast<unsigned>(size);
    return ::_write(2, data, chunk);
}

}  // namespace hello_world
