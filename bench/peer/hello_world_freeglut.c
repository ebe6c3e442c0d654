// SPDX-License-Identifier: MIT
/* The straightforward peer: the same window and picture written plainly in C
 * against freeglut, with no failure handling of its own. */

#include <GL/glut.h>
#include <stdlib.h>

#include "reference_picture.h"

static void display(void)
{
    drawPicture();
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutCreateWindow("Hello World");
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    float* buffer = malloc(sizeof texels);
    if (buffer == NULL) {
        return 1;
    }
    for (int i = 0; i < 16; ++i) {
        buffer[i] = texels[i];
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_FLOAT, buffer);
    free(buffer);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
