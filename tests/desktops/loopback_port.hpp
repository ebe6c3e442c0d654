// SPDX-License-Identifier: MIT
// A TCP port on 127.0.0.1 that nothing listens on, for a test's own server.
#pragma once

namespace xprobe {

// A port that the kernel hands out as free now; a server that finds it taken
// after all (another took it meanwhile) asks again.
int freeLoopbackPort();

}  // namespace xprobe
