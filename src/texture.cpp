// SPDX-License-Identifier: MIT
#include "texture.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace hello_world {
namespace {

struct FreeDeleter {
    void operator()(float* texels) const noexcept { std::free(texels); }
};

constexpr GLsizei textureSide = 2;

}  // namespace

void setupTexture()
{
    // Nearest filtering needs no mipmaps, so level 0 alone makes the texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);

    // GL copies the pixels during the upload, so the buffer is freed as soon as it returns.
    const std::unique_ptr<float, FreeDeleter> texels{
        static_cast<float*>(std::malloc(textureTexels.size() * sizeof(float)))};
    if (!texels) {
        throw std::runtime_error("malloc: resource exhausted (out of memory)");
    }
    std::copy(textureTexels.begin(), textureTexels.end(), texels.get());

    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureSide, textureSide, 0, GL_RGBA, GL_FLOAT,
                 texels.get());
}

}  // namespace hello_world
