// SPDX-License-Identifier: MIT
// The floor for the page: the program's picture drawn with nothing but
// WebGL, as directly as a browser allows, so that the page's first frame is
// measured against what no runtime, emulation or library adds to. The same
// 2x2 texture (the program's float texels, as bytes), nearest filtering,
// clamped to the edge, and the same two quads on black, in GL's default
// coordinates; a canvas of 300x300 CSS pixels, one pixel per screen pixel,
// laid out where the page lays out its own.
(function() {
  'use strict';
  var texels = [0.1, 0.2, 0.8, 1.0, 1.0, 0.0, 1.0, 0.2, 1.0, 0.3, 0.0, 1.0, 0.9, 0.0, 0.0, 1.0];
  // Each vertex: s, t, x, y; two quads, corner after corner.
  var quads = [
    0, 1, 0.0, 0.5, 0, 0, 0.0, 0.0, 1, 0, 0.5, 0.0, 1, 1, 0.5, 0.5,
    0, 1, 0.7, 0.8, 0, 0, 0.8, 0.8, 1, 0, 0.8, 0.7, 1, 1, 0.7, 0.7,
  ];
  var canvas = document.getElementById('canvas');
  canvas.width = Math.round(300 * devicePixelRatio);
  canvas.height = Math.round(300 * devicePixelRatio);
  // As GLUT's default window: no alpha, depth, stencil or multisampling.
  var gl = canvas.getContext('webgl', {alpha: false, depth: false, stencil: false, antialias: false});

  function shader(type, source) {
    var made = gl.createShader(type);
    gl.shaderSource(made, source);
    gl.compileShader(made);
    return made;
  }
  var program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER,
      'attribute vec4 v; varying vec2 st;' +
      'void main() { st = v.xy; gl_Position = vec4(v.zw, 0.0, 1.0); }'));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
      'precision mediump float; uniform sampler2D t; varying vec2 st;' +
      'void main() { gl_FragColor = texture2D(t, st); }'));
  gl.bindAttribLocation(program, 0, 'v');
  gl.linkProgram(program);
  gl.useProgram(program);

  // Each quad as two triangles: corners 0, 1, 2 and 0, 2, 3.
  var triangles = [];
  for (var quad = 0; quad < 2; ++quad) {
    [0, 1, 2, 0, 2, 3].forEach(function(corner) {
      var at = (quad * 4 + corner) * 4;
      triangles.push(quads[at], quads[at + 1], quads[at + 2], quads[at + 3]);
    });
  }
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(triangles), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 0, 0);

  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                new Uint8Array(texels.map(function(value) { return Math.round(value * 255); })));

  gl.viewport(0, 0, canvas.width, canvas.height);
  gl.clearColor(0, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.drawArrays(gl.TRIANGLES, 0, 12);
})();
