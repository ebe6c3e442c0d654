// SPDX-License-Identifier: MIT
// A recording stand-in for the GL and GLUT entry points the program uses, for
// its heap allocations (linked with -Wl,--wrap=malloc,--wrap=free) and for its
// writes (-Wl,--wrap=write; on Windows the C runtime's _write, through the
// import table).
//
// Every call is appended as one text line to the file named by
// HELLO_WORLD_RECORDING, the moment it is made, so the log survives however the
// process ends. Floats are written as their IEEE-754 bit patterns, enums in hex.
// Each time glutMainLoop runs the display callback it first records "display
// callback", so that the log shows which calls each repaint made.
//
// Behaviour for the tests, chosen through the environment:
//   HELLO_WORLD_RECORDER_REPAINTS=N   glutMainLoop runs the display callback N times
//                                     (default 2), then returns
//   HELLO_WORLD_RECORDER_FAULT=malloc       the program's allocations fail
//   HELLO_WORLD_RECORDER_FAULT=no-window    glutGetWindow returns 0
//   HELLO_WORLD_RECORDER_FAULT=vertex-N     the Nth glVertex3f throws std::runtime_error
//   HELLO_WORLD_RECORDER_WRITES=A,B,...     the program's first writes end as listed, one
//                                           outcome a write: EINTR or EIO (nothing written,
//                                           errno set, -1), or N (at most N bytes written);
//                                           later writes go through whole
//
// An exception that escapes the display callback into glutMainLoop is recorded
// as a fault and aborts the run, since real GLUT, being C, cannot pass it on.
//
// Any GL or GLUT function not defined here is a link error for the recorded
// program, which is how the tests know it calls nothing else.

#include <GL/freeglut_std.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

// The linker's names for the C library's own malloc and free under --wrap.
extern "C" {
void* __real_malloc(std::size_t size);  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
void __real_free(void* block);          // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <GL/glx.h>
#include <unistd.h>
extern "C" ssize_t __real_write(int descriptor, const void* data, std::size_t size);  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#endif

namespace {

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

void record(const std::string& line)
{
    static std::FILE* const log = [] {
        const char* path = std::getenv("HELLO_WORLD_RECORDING");
        return path == nullptr ? nullptr : std::fopen(path, "wb");
    }();
    if (log == nullptr) {
        return;
    }
    // Flushed line by line, so that the log survives however the process ends.
    static_cast<void>(std::fputs(line.c_str(), log));
    static_cast<void>(std::fputc('\n', log));
    static_cast<void>(std::fflush(log));
}

std::string hex(unsigned value, int digits)
{
    std::array<char, 16> text{};
    static_cast<void>(std::snprintf(text.data(), text.size(), "0x%0*x", digits, value));
    return text.data();
}

std::string enumerant(GLenum value) { return hex(value, 4); }

std::string bits(GLfloat value) { return hex(std::bit_cast<std::uint32_t>(value), 8); }

// Printable ASCII stays, anything else becomes \xHH, so every byte shows.
std::string quoted(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
            result += static_cast<char>(byte);
        } else {
            std::array<char, 8> escape{};
            static_cast<void>(std::snprintf(escape.data(), escape.size(), "\\x%02x", byte));
            result += escape.data();
        }
    }
    return result + "\"";
}

std::string quoted(const char* text)
{
    return text == nullptr ? "null" : quoted(std::string_view{text});
}

// The program's heap blocks, numbered in allocation order.
std::map<const void*, int>& blocks()
{
    static std::map<const void*, int> numbers;
    return numbers;
}

std::string blockName(const void* block)
{
    const auto found = blocks().find(block);
    return found == blocks().end() ? "unknown block" : "block " + std::to_string(found->second);
}

// Allocations before the program's static initialisation are the C
// runtime's own (on Windows it copies the command line in the program's
// binary): they pass through unrecorded and never fail.
bool programStarted = false;
const bool startedUp = [] {
    programStarted = true;
    return true;
}();

int vertexCalls = 0;
void (*displayCallback)() = nullptr;

// The C runtime's own write, which the program's calls reach after the recording.
long realWrite(int descriptor, const void* data, std::size_t size)
{
#ifdef _WIN32
    using Write = int(__cdecl*)(int, const void*, unsigned);
    static const auto write = reinterpret_cast<Write>(  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("msvcrt.dll"), "_write")));
    return write(descriptor, data, static_cast<unsigned>(size));
#else
    return static_cast<long>(__real_write(descriptor, data, size));
#endif
}

// The outcome planned for the program's next write: "" lets it go through whole.
std::string nextPlannedWrite()
{
    static std::string_view plan = environment("HELLO_WORLD_RECORDER_WRITES");
    const std::size_t comma = plan.find(',');
    std::string outcome{plan.substr(0, comma)};
    plan = comma == std::string_view::npos ? std::string_view{} : plan.substr(comma + 1);
    return outcome;
}

// Every write of the program, with the bytes it offered and what became of them.
long recordedWrite(int descriptor, const void* data, std::size_t size)
{
    std::string line = "write " + std::to_string(descriptor) + " " +
                       quoted(std::string_view{static_cast<const char*>(data), size}) + " -> ";
    const std::string outcome = nextPlannedWrite();
    if (outcome == "EINTR" || outcome == "EIO") {
        record(line + outcome);
        errno = outcome == "EINTR" ? EINTR : EIO;
        return -1;
    }
    const std::size_t allowed = outcome.empty() ? size : std::min<std::size_t>(size, std::stoul(outcome));
    const long written = realWrite(descriptor, data, allowed);
    record(line + std::to_string(written));
    return written;
}

}  // namespace

extern "C" {

void* __wrap_malloc(std::size_t size)  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    if (!programStarted) {
        return __real_malloc(size);
    }
    if (environment("HELLO_WORLD_RECORDER_FAULT") == "malloc") {
        record("malloc " + std::to_string(size) + " -> null");
        return nullptr;
    }
    void* block = __real_malloc(size);
    const int number = static_cast<int>(blocks().size()) + 1;
    blocks()[block] = number;
    record("malloc " + std::to_string(size) + " -> block " + std::to_string(number));
    return block;
}

void __wrap_free(void* block)  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    if (block != nullptr && programStarted) {
        record("free " + blockName(block));
    }
    __real_free(block);
}

#ifndef _WIN32
ssize_t __wrap_write(int descriptor, const void* data, std::size_t size)  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    return static_cast<ssize_t>(recordedWrite(descriptor, data, size));
}
#endif

// GLUT's signature: it may rewrite the count.
// cppcheck-suppress constParameterPointer
void glutInit(int* argc, char** argv)  // NOLINT(readability-non-const-parameter)
{
    std::string line = "glutInit " + std::to_string(*argc);
    for (int index = 0; index <= *argc; ++index) {
        line += " " + quoted(argv[index]);
    }
    record(line);
}

int glutCreateWindow(const char* title)
{
    record("glutCreateWindow " + quoted(title));
    return 1;
}

int glutGetWindow()
{
    const int window = environment("HELLO_WORLD_RECORDER_FAULT") == "no-window" ? 0 : 1;
    record("glutGetWindow -> " + std::to_string(window));
    return window;
}

void glutDisplayFunc(void (*callback)())
{
    record(callback == nullptr ? "glutDisplayFunc null" : "glutDisplayFunc callback");
    displayCallback = callback;
}

void glutMainLoop()
{
    record("glutMainLoop");
    const std::string_view repaints = environment("HELLO_WORLD_RECORDER_REPAINTS");
    const long count = repaints.empty() ? 2 : std::strtol(std::string{repaints}.c_str(), nullptr, 10);
    for (long repaint = 0; repaint < count && displayCallback != nullptr; ++repaint) {
        // Real GLUT is C: an exception that reaches it crosses frames that
        // cannot pass it on. Here that ends the run as a recorded fault.
        try {
            record("display callback");
            displayCallback();
        } catch (...) {
            record("fault: an exception escaped the display callback into GLUT");
            std::abort();
        }
    }
    record("glutMainLoop returns");
}

#ifndef _WIN32
// The X11 layer asks GLX for the window that GLUT drew into: here there is none.
Display* glXGetCurrentDisplay()
{
    record("glXGetCurrentDisplay -> null");
    return nullptr;
}

GLXDrawable glXGetCurrentDrawable()
{
    record("glXGetCurrentDrawable -> 0");
    return 0;
}

// With a window, the X11 layer would read the size its context started at.
void glGetIntegerv(GLenum name, GLint* values)
{
    record("glGetIntegerv " + enumerant(name));
    values[0] = 0;
}
#endif

void glTexParameteri(GLenum target, GLenum name, GLint value)
{
    record("glTexParameteri " + enumerant(target) + " " + enumerant(name) + " " +
           enumerant(static_cast<GLenum>(value)));
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels)
{
    std::string line = "glTexImage2D " + enumerant(target) + " " + std::to_string(level) + " " +
                       enumerant(static_cast<GLenum>(internalFormat)) + " " + std::to_string(width) +
                       " " + std::to_string(height) + " " + std::to_string(border) + " " +
                       enumerant(format) + " " + enumerant(type) + " " + blockName(pixels) + ":";
    // The 2x2 RGBA float image: 16 floats, 64 bytes.
    for (int element = 0; pixels != nullptr && element < 16; ++element) {
        std::uint32_t word = 0;
        std::memcpy(&word, static_cast<const unsigned char*>(pixels) + (sizeof word * static_cast<std::size_t>(element)),
                    sizeof word);
        line += " " + hex(word, 8);
    }
    record(line);
}

void glClear(GLbitfield mask) { record("glClear " + enumerant(mask)); }
void glEnable(GLenum capability) { record("glEnable " + enumerant(capability)); }
void glDisable(GLenum capability) { record("glDisable " + enumerant(capability)); }
void glBegin(GLenum mode) { record("glBegin " + enumerant(mode)); }
void glEnd() { record("glEnd"); }
void glFlush() { record("glFlush"); }

void glTexCoord2f(GLfloat s, GLfloat t) { record("glTexCoord2f " + bits(s) + " " + bits(t)); }

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    record("glVertex3f " + bits(x) + " " + bits(y) + " " + bits(z));
    ++vertexCalls;
    if (environment("HELLO_WORLD_RECORDER_FAULT") == "vertex-" + std::to_string(vertexCalls)) {
        throw std::runtime_error("vertex " + std::to_string(vertexCalls) + " refused");
    }
}

// Windows' GL headers have the program call the entry points through the
// import table of opengl32.dll: the table's entries point here instead.
#ifdef _WIN32
#define HELLO_WORLD_IMPORT_ENTRY(name) decltype(&(name)) __imp_##name = &(name);  // NOLINT
HELLO_WORLD_IMPORT_ENTRY(glTexParameteri)
HELLO_WORLD_IMPORT_ENTRY(glTexImage2D)
HELLO_WORLD_IMPORT_ENTRY(glClear)
HELLO_WORLD_IMPORT_ENTRY(glEnable)
HELLO_WORLD_IMPORT_ENTRY(glDisable)
HELLO_WORLD_IMPORT_ENTRY(glBegin)
HELLO_WORLD_IMPORT_ENTRY(glEnd)
HELLO_WORLD_IMPORT_ENTRY(glFlush)
HELLO_WORLD_IMPORT_ENTRY(glTexCoord2f)
HELLO_WORLD_IMPORT_ENTRY(glVertex3f)

// The program writes through the C runtime's _write, imported from msvcrt.dll.
static int __cdecl recordedRuntimeWrite(int descriptor, const void* data, unsigned size)
{
    return static_cast<int>(recordedWrite(descriptor, data, size));
}
decltype(&_write) __imp__write = &recordedRuntimeWrite;  // NOLINT
#endif

}  // extern "C"
