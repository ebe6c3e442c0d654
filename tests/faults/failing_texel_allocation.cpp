// SPDX-License-Identifier: MIT
// Preloaded into the real program: the program's own 64-byte allocation, the
// texel buffer, fails as if the heap were exhausted. Every other allocation,
// the libraries' included, goes to the next malloc as usual.
//
// The program's own calls are told apart by their return address, which lies
// in the main executable's code; the libraries' lie in theirs.

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

using Malloc = void* (*)(std::size_t);

constexpr std::size_t texelBufferSize = 64;

std::atomic<std::uintptr_t> programCodeStart{0};
std::atomic<std::uintptr_t> programCodeEnd{0};

// The main executable is the first object the dynamic linker lists.
int findProgramCode(dl_phdr_info* info, std::size_t /*size*/, void* /*data*/)
{
    for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[index];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            programCodeStart = start;
            programCodeEnd = start + segment.p_memsz;
        }
    }
    return 1;
}

[[gnu::constructor]] void locateProgramCode()
{
    dl_iterate_phdr(findProgramCode, nullptr);
}

bool calledByTheProgram(const void* returnAddress)
{
    const auto address = reinterpret_cast<std::uintptr_t>(returnAddress);
    return address >= programCodeStart && address < programCodeEnd;
}

}  // namespace

extern "C" void* malloc(std::size_t size)
{
    if (size == texelBufferSize && calledByTheProgram(__builtin_return_address(0))) {
        return nullptr;
    }
    static const auto next = reinterpret_cast<Malloc>(dlsym(RTLD_NEXT, "malloc"));
    return next(size);
}
