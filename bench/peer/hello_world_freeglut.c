/* The straightforward peer: the same window and picture written plainly in C
 * against freeglut, with no failure handling of its own. */

#include <GL/glut.h>
#include <stdlib.h>

static const float texels[16] = {
    0.1f, 0.2f, 0.8f, 1.0f,
    1.0f, 0.0f, 1.0f, 0.2f,
    1.0f, 0.3f, 0.0f, 1.0f,
    0.9f, 0.0f, 0.0f, 1.0f,
};

static const float vertices[8][5] = {
    {0.0f, 1.0f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 0.5f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.5f, 0.5f, 0.0f},
    {0.0f, 1.0f, 0.7f, 0.8f, 0.0f}, {0.0f, 0.0f, 0.8f, 0.8f, 0.0f},
    {1.0f, 0.0f, 0.8f, 0.7f, 0.0f}, {1.0f, 1.0f, 0.7f, 0.7f, 0.0f},
};

static void display(void)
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
