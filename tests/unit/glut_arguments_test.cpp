// SPDX-License-Identifier: MIT
// Argument vectors that no process can be started with any more: Linux hands
// a program started with an empty vector one empty argument instead.

#include "glut_arguments.hpp"

#include <gtest/gtest.h>

#include <array>
#include <utility>

using hello_world::GlutArguments;

TEST(GlutArguments, NamesTheProgramWhenThereIsNoArgumentVectorAtAll)
{
    const std::array<const char*, 1> empty{nullptr};
    for (auto [argc, argv] : {std::pair{0, empty.data()}, std::pair{0, static_cast<const char* const*>(nullptr)},
                              std::pair{3, empty.data()}}) {
        GlutArguments arguments{argc, argv};
        EXPECT_EQ(*arguments.count(), 1);
        EXPECT_STREQ(arguments.vector()[0], "hello-world");
        EXPECT_EQ(arguments.vector()[1], nullptr);
    }
}

TEST(GlutArguments, StopsAtANullEntryBeforeTheCount)
{
    const std::array<const char*, 4> argv{"/bin/app", "one", nullptr, "never"};
    GlutArguments arguments{4, argv.data()};
    EXPECT_EQ(*arguments.count(), 2);
    EXPECT_STREQ(arguments.vector()[1], "one");
    EXPECT_EQ(arguments.vector()[2], nullptr);
}
