// SPDX-License-Identifier: MIT
// Where Emscripten's GLUT and WebGL differ from freeglut on a desktop's
// OpenGL, these bridges make them meet, so that the program's own code runs
// in the browser unchanged. Linked with --js-library, and minified with the
// runtime by Closure Compiler, which renames every property it sees unquoted:
// the browser's own (entry['devicePixelContentBoxSize']) are quoted here.
// Emscripten's GLUT has one window at most, the canvas, and no
// glutGetWindow: the window is current once the canvas has its context.
// Given only where no library linked before has one.
if (!LibraryManager.library.glutGetWindow) {
  mergeInto(LibraryManager.library, {
    glutGetWindow: function() {
      return Module.ctx ? 1 : 0;
    },
  });
}

mergeInto(LibraryManager.library, {
  // Emscripten's own glutCreateWindow, called by the one below.
  $helloWorldGlutCreateWindow: LibraryManager.library.glutCreateWindow,
  $helloWorldGlutCreateWindow__deps: LibraryManager.library.glutCreateWindow__deps,

  // WebGL has no default texture object 0: a texture of its own stands where
  // the desktop's texture 0 stands, bound once the context exists. And
  // Emscripten's GLUT has no default reshape: as freeglut does, the viewport
  // follows the window (here the canvas's frame, which the person can resize),
  // and the picture is repainted. The canvas holds one pixel for each of the
  // screen's, as a desktop window does: its CSS size times devicePixelRatio,
  // followed as the ratio changes (zoom, another screen).
  // A browser without WebGL, or whose WebGL is off or refuses the canvas a
  // context, ends the program as freeglut ends one whose window it cannot
  // open: with one line, status 1. The page asks nothing beforehand: a
  // context opened only to ask would cost the first frame a context's time.
  // Emscripten's context creation names WebGLRenderingContext, which a
  // WebKit with WebGL off does not define, so that is asked first.
  glutCreateWindow__deps: ['$helloWorldGlutCreateWindow', 'glutPostRedisplay', 'exit'],
  glutCreateWindow: function(title) {
    var created = typeof WebGLRenderingContext != 'undefined' && helloWorldGlutCreateWindow(title);
    if (!created) {
      err(thisProgram + ': WebGL is not available in this browser');
      _exit(1); // unwinds the program: nothing below runs
    }
    GLctx.bindTexture(0x0DE1 /* GL_TEXTURE_2D */, GLctx.createTexture());
    var canvas = Module['canvas'];
    var resize = function(width, height) {
      if (width == canvas.width && height == canvas.height) return;
      canvas.width = width;
      canvas.height = height;
      GLctx.viewport(0, 0, width, height);
      _glutPostRedisplay();
    };
    var observer = new ResizeObserver(function(entries) {
      var entry = entries[entries.length - 1];
      var width = Math.round(entry.contentRect.width * devicePixelRatio);
      var height = Math.round(entry.contentRect.height * devicePixelRatio);
      // Exact where the browser tells it, unless it tells it at another
      // ratio than the page's (a screen emulated by developer tools).
      var exact = entry['devicePixelContentBoxSize'] && entry['devicePixelContentBoxSize'][0];
      if (exact && Math.abs(exact['inlineSize'] - width) <= 1 && Math.abs(exact['blockSize'] - height) <= 1) {
        width = exact['inlineSize'];
        height = exact['blockSize'];
      }
      resize(width, height);
    });
    var observe = function() {
      try {
        observer.observe(canvas, {'box': 'device-pixel-content-box'});
      } catch (unsupported) {
        observer.observe(canvas);
      }
    };
    // Observing anew measures anew, at the new ratio.
    var followRatio = function() {
      window.matchMedia('(resolution: ' + devicePixelRatio + 'dppx)').addEventListener('change', function() {
        observer.unobserve(canvas);
        observe();
        followRatio();
      }, {'once': true});
    };
    // Sized at once from the layout, so that the first frame, drawn as the
    // main loop starts, is drawn at the size it is shown at; the observer
    // follows from there.
    var box = canvas.getBoundingClientRect();
    resize(Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio));
    observe();
    followRatio();
    return created;
  },

  // GLUT's event loop runs until the window is closed, and the program with
  // it. It returns to the browser's own loop, and the window's first frame
  // is drawn at once, as a desktop draws a window's first expose, rather
  // than an animation frame later; the program's repaints after that come
  // from the window's resizes (glutCreateWindow above).
  // Emscripten's glutMainLoop does neither, and leaves the runtime's
  // keep-alive count alone, as a build whose runtime never exits may; but
  // since 3.1.69 (Debian 13) such a runtime counts as alive only while that
  // count is above 0 (unless the page were to hand it Module.noExitRuntime),
  // and one that is not alive exits after its next callback, so that later
  // repaints would draw nothing. The loop keeps the runtime alive itself, as
  // Emscripten's emscripten_set_main_loop does, on every Emscripten: on
  // 3.1.6 (Debian 12) the count changes nothing.
  glutMainLoop__deps: ['$GLUT', '$runtimeKeepalivePush'],
  glutMainLoop: function() {
    runtimeKeepalivePush();
    if (GLUT.displayFunc) {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
    throw 'unwind'; // back to the browser: nothing below runs
  },

  // GL_CLAMP is no WebGL wrap mode; with nearest filtering, which never
  // samples the border, GL_CLAMP_TO_EDGE selects exactly the same texels.
  glTexParameteri: function(target, name, value) {
    GLctx.texParameteri(target, name, value == 0x2900 /* GL_CLAMP */ ? 0x812F /* GL_CLAMP_TO_EDGE */ : value);
  },
});
