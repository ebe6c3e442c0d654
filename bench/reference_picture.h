// SPDX-License-Identifier: MIT
/* The picture both references draw, with the program's own texel and vertex
 * tables: a 2x2 RGBA float texture, and two quads of texture coordinate (s, t)
 * and position (x, y, z) per vertex. Each includes this once. */

#ifndef HELLO_WORLD_REFERENCE_PICTURE_H
#define HELLO_WORLD_REFERENCE_PICTURE_H

#include <GL/gl.h>

static const float texels[16] = {
    0.1f, 0.2f, 0.8f, 1.0f,
    1.0f, 0.0f, 1.0f, 0.2f,
    1.0f, 0.3f, 0.0f, 1.0f,
    0.9f, 0.0f, 0.0f, 1.0f};

// clang-format off
static const float vertices[8][5] = {
    {0.0f, 1.0f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 0.5f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.5f, 0.5f, 0.0f},
    {0.0f, 1.0f, 0.7f, 0.8f, 0.0f}, {0.0f, 0.0f, 0.8f, 0.8f, 0.0f},
    {1.0f, 0.0f, 0.8f, 0.7f, 0.0f}, {1.0f, 1.0f, 0.7f, 0.7f, 0.0f},
};
// clang-format on

static void drawPicture(void)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    for (int i = 0; i < 8; ++i) {
        glTexCoord2f(vertices[i][0], vertices[i][1]);
        glVertex3f(vertices[i][2], vertices[i][3], vertices[i][4]);
    }
    glEnd();
    glFlush();
    glDisable(GL_TEXTURE_2D);
}

#endif
