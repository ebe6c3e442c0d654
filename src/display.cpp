// SPDX-License-Identifier: MIT
#include "display.hpp"

#include <GL/gl.h>

namespace hello_world {
namespace {

// Keeps glBegin and glEnd paired, whichever way the vertices' scope is left.
class QuadsBlock {
public:
    QuadsBlock() { glBegin(GL_QUADS); }
    ~QuadsBlock() { glEnd(); }
    QuadsBlock(const QuadsBlock&) = delete;
    QuadsBlock& operator=(const QuadsBlock&) = delete;
    QuadsBlock(QuadsBlock&&) = delete;
    QuadsBlock& operator=(QuadsBlock&&) = delete;
};

}  // namespace

void display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    {
        const QuadsBlock quads;
        for (const QuadVertex& vertex : quadVertices) {
            glTexCoord2f(vertex.s, vertex.t);
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
    }
    glFlush();
    glDisable(GL_TEXTURE_2D);
}

}  // namespace hello_world
