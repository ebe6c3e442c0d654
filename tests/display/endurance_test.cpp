// SPDX-License-Identifier: MIT
// A long session of resizes: every one is followed by its repaint, the
// picture stays exact, and the program's memory stays flat.

#include "program_on_display.hpp"

#include <array>
#include <fstream>
#include <string>

namespace {

// Resident memory of a process in KiB, from /proc.
long residentKiB(pid_t pid)
{
    std::ifstream status{"/proc/" + std::to_string(pid) + "/status"};
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            // For "VmRSS:     5120 kB", substr(6) drops the label, and stol skips the blanks and
            // stops at the unit: 5120.
            return std::stol(line.substr(6));
        }
    }
    // No status file or no such line; the test's check for a reading above 0 catches this for the
    // first reading.
    return -1;
}

}  // namespace

class LongSession : public ProgramOnDisplay {};

TEST_F(LongSession, FiveHundredResizesKeepThePictureExactAndMemoryFlat)
{
#ifdef HELLO_WORLD_SANITIZED
    GTEST_SKIP() << "AddressSanitizer's quarantine holds freed memory, so resident memory says nothing about leaks here";
#endif
    ASSERT_TRUE(start());
    constexpr std::array<xprobe::Size, 4> sizes{{{.width = 320, .height = 240},
                                                 {.width = 257, .height = 389},
                                                 {.width = 640, .height = 480},
                                                 {.width = 300, .height = 300}}};
    long residentAfter100 = 0;
    for (int resize = 1; resize <= 500; ++resize) {
        // Resize 1 takes sizes[1], 257x389, and resize 4 wraps to sizes[0]. Neighbouring entries
        // differ, so each step in the loop really changes the size.
        const xprobe::Size size = sizes[static_cast<std::size_t>(resize) % sizes.size()];
        ASSERT_TRUE(client().resize(window(), size, patience)) << "resize " << resize;
        ASSERT_TRUE(showsThePicture("resize-" + std::to_string(resize)));
        // The baseline comes after 100 resizes, so memory taken up while starting does not count
        // as growth. 100 and 500 are both multiples of 4, so both readings are taken at 320x240
        // and the window's size cannot explain a difference.
        if (resize == 100) {
            residentAfter100 = residentKiB(program().pid());
        }
    }
    const long residentAfter500 = residentKiB(program().pid());

    ASSERT_GT(residentAfter100, 0);
    // 1024 KiB over the 400 resizes between the readings allows about 2.5 KiB for each.
    EXPECT_LT(residentAfter500 - residentAfter100, 1024)
        << "resident memory after 100 resizes: " << residentAfter100
        << " KiB, after 500: " << residentAfter500 << " KiB";
    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}
