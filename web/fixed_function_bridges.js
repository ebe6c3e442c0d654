// SPDX-License-Identifier: MIT
// The OpenGL the program draws with, on WebGL (the context of the window
// that glut_bridges.js opens), in place of Emscripten's: glClear, glFlush,
// the texture's parameters and texels, and the fixed function: GL_QUADS
// between glBegin and glEnd, each vertex's glTexCoord2f and glVertex3f, and
// GL_TEXTURE_2D enabled or not, with every matrix at its default (identity),
// the current colour at its default (white), the texture environment at its
// default (GL_MODULATE) and GL_RGBA float texels. That much, and nothing more,
// in place of Emscripten's general emulation of OpenGL 1.x, which the page
// would otherwise download and run. Linked with --js-library, after
// glut_bridges.js.
mergeInto(LibraryManager.library, {
  // The one shader pair the picture needs, which draws the texel. With
  // texturing on, that is white (the current colour) modulated by the
  // texel: the texel. With it off, a texture of one white texel stands in
  // for the program's while the quads are drawn: white, as GL draws.
  $helloWorldFixedFunction__deps: ['$helloWorldGlut'],
  $helloWorldFixedFunction: {
    program: null,
    buffer: null,
    white: null,
    texturing: false,
    mode: 0,
    texCoord: [0, 0],
    vertices: [],

    setUp: function() {
      var gl = helloWorldGlut.context;
      var shader = function(type, source) {
        var made = gl.createShader(type);
        gl.shaderSource(made, source);
        gl.compileShader(made);
        return made;
      };
      var program = gl.createProgram();
      gl.attachShader(program, shader(0x8B31 /* GL_VERTEX_SHADER */,
          'attribute vec4 v; varying vec2 st;' +
          'void main() { st = v.xy; gl_Position = vec4(v.zw, 0.0, 1.0); }'));
      gl.attachShader(program, shader(0x8B30 /* GL_FRAGMENT_SHADER */,
          'precision mediump float; uniform sampler2D t; varying vec2 st;' +
          'void main() { gl_FragColor = texture2D(t, st); }'));
      gl.bindAttribLocation(program, 0, 'v');
      gl.linkProgram(program);
      helloWorldFixedFunction.program = program;
      helloWorldFixedFunction.buffer = gl.createBuffer();
    },

    // The white texture, made the first time texturing is off for a draw.
    whiteTexture: function() {
      var gl = helloWorldGlut.context;
      if (!helloWorldFixedFunction.white) {
        helloWorldFixedFunction.white = gl.createTexture();
        gl.bindTexture(0x0DE1 /* GL_TEXTURE_2D */, helloWorldFixedFunction.white);
        gl.texParameteri(0x0DE1, 0x2801 /* GL_TEXTURE_MIN_FILTER */, 0x2600 /* GL_NEAREST */);
        gl.texImage2D(0x0DE1, 0, 0x1908 /* GL_RGBA */, 1, 1, 0, 0x1908, 0x1401 /* GL_UNSIGNED_BYTE */,
                      new Uint8Array([255, 255, 255, 255]));
      }
      return helloWorldFixedFunction.white;
    },
  },

  glEnable__deps: ['$helloWorldGlut', '$helloWorldFixedFunction'],
  glEnable: function(capability) {
    if (capability == 0x0DE1 /* GL_TEXTURE_2D */) helloWorldFixedFunction.texturing = true;
    else helloWorldGlut.context.enable(capability);
  },

  glDisable__deps: ['$helloWorldGlut', '$helloWorldFixedFunction'],
  glDisable: function(capability) {
    if (capability == 0x0DE1 /* GL_TEXTURE_2D */) helloWorldFixedFunction.texturing = false;
    else helloWorldGlut.context.disable(capability);
  },

  glBegin__deps: ['$helloWorldFixedFunction'],
  glBegin: function(mode) {
    helloWorldFixedFunction.mode = mode;
    helloWorldFixedFunction.vertices = [];
  },

  glTexCoord2f__deps: ['$helloWorldFixedFunction'],
  glTexCoord2f: function(s, t) {
    helloWorldFixedFunction.texCoord = [s, t];
  },

  // Only x and y reach the screen: with identity matrices and no depth
  // buffer, z changes nothing.
  glVertex3f__deps: ['$helloWorldFixedFunction'],
  glVertex3f: function(x, y, z) {
    var state = helloWorldFixedFunction;
    state.vertices.push(state.texCoord[0], state.texCoord[1], x, y);
  },

  // Each whole quad as two triangles, corners 0, 1, 2 and 0, 2, 3, drawn at
  // once; a mode other than GL_QUADS draws nothing, and so does a quad cut short.
  glEnd__deps: ['$helloWorldGlut', '$helloWorldFixedFunction'],
  glEnd: function() {
    var state = helloWorldFixedFunction;
    if (state.mode != 0x0007 /* GL_QUADS */) return;
    var triangles = [];
    for (var quad = 0; quad + 16 <= state.vertices.length; quad += 16) {
      [0, 1, 2, 0, 2, 3].forEach(function(corner) {
        for (var item = 0; item < 4; ++item) triangles.push(state.vertices[quad + corner * 4 + item]);
      });
    }
    if (!triangles.length) return;
    var gl = helloWorldGlut.context;
    if (!state.program) state.setUp();
    gl.useProgram(state.program);
    var bound = state.texturing ? null : gl.getParameter(0x8069 /* GL_TEXTURE_BINDING_2D */);
    if (!state.texturing) gl.bindTexture(0x0DE1 /* GL_TEXTURE_2D */, state.whiteTexture());
    gl.bindBuffer(0x8892 /* GL_ARRAY_BUFFER */, state.buffer);
    gl.bufferData(0x8892, new Float32Array(triangles), 0x88E0 /* GL_STREAM_DRAW */);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 4, 0x1406 /* GL_FLOAT */, false, 0, 0);
    gl.drawArrays(0x0004 /* GL_TRIANGLES */, 0, triangles.length / 4);
    if (!state.texturing) gl.bindTexture(0x0DE1, bound);
  },

  // WebGL takes float texels only with an extension; GL stores GL_RGBA as
  // 8 bits a channel on the desktop too, rounding each value to the nearest.
  glTexImage2D__deps: ['$helloWorldGlut'],
  glTexImage2D: function(target, level, internalFormat, width, height, border, format, type, pixels) {
    var data = null;
    if (pixels) {
      var count = width * height * 4;
      data = new Uint8Array(count);
      for (var index = 0; index < count; ++index) {
        var value = type == 0x1406 /* GL_FLOAT */ ? HEAPF32[(pixels >> 2) + index] : HEAPU8[pixels + index] / 255;
        data[index] = Math.round(Math.min(Math.max(value, 0), 1) * 255);
      }
    }
    helloWorldGlut.context.texImage2D(target, level, 0x1908 /* GL_RGBA */, width, height, border, 0x1908 /* GL_RGBA */,
                     0x1401 /* GL_UNSIGNED_BYTE */, data);
  },

  // GL_CLAMP is no WebGL wrap mode; with nearest filtering, which never
  // samples the border, GL_CLAMP_TO_EDGE selects exactly the same texels.
  glTexParameteri__deps: ['$helloWorldGlut'],
  glTexParameteri: function(target, name, value) {
    helloWorldGlut.context.texParameteri(target, name, value == 0x2900 /* GL_CLAMP */ ? 0x812F /* GL_CLAMP_TO_EDGE */ : value);
  },

  glClear__deps: ['$helloWorldGlut'],
  glClear: function(mask) {
    helloWorldGlut.context.clear(mask);
  },

  // WebGL draws the commands given so far once the page's script returns.
  glFlush__deps: [],
  glFlush: function() {},
});
