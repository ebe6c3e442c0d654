// SPDX-License-Identifier: MIT
// The GLUT that the program calls, on the web platform: its one window is
// the page's canvas, with a WebGL context, repainted as freeglut repaints a
// desktop's window. These few functions stand in for Emscripten's GLUT and
// the browser layer under it (key, mouse and touch handlers, full screen,
// pointer lock, timed main loops, its WebGL context table), none of which
// the program uses and all of which the page would otherwise download.
// Linked with --js-library, and minified with the runtime by Closure
// Compiler, which renames every property it sees unquoted: the browser's
// own (entry['devicePixelContentBoxSize']) are quoted here.
mergeInto(LibraryManager.library, {
  // The window: its WebGL context (the current one, while there is one)
  // and its display callback.
  $helloWorldGlut: {
    context: null,
    display: 0,
  },

  // The program's display callback, run as Emscripten runs a callback: an
  // exit() in it (the program's failure line) ends it, not the page.
  $helloWorldRepaint__deps: ['$helloWorldGlut', '$callUserCallback', '$getWasmTableEntry'],
  $helloWorldRepaint: function() {
    callUserCallback(function() {
      {{{ makeDynCall('v', 'helloWorldGlut.display') }}}();
    });
  },

  // GLUT's command-line options are for a desktop's window system: the page
  // has none, so they change nothing here. (Each function here names its
  // own dependencies, even none, in place of those of Emscripten's own.)
  glutInit__deps: [],
  glutInit: function(argcp, argv) {},

  glutDisplayFunc__deps: ['$helloWorldGlut'],
  glutDisplayFunc: function(display) {
    helloWorldGlut.display = display;
  },

  // The window, with GLUT's default display mode: no alpha, depth, stencil
  // or multisampling. WebGL has no default texture object 0: a texture of
  // its own stands where the desktop's texture 0 stands. As freeglut does,
  // the viewport follows the window (here the canvas's frame, which the
  // person can resize), and the picture is repainted: at once, in the same
  // frame as the resize, which cleared the canvas, so that no frame shows
  // it black. The canvas holds one pixel for each of the screen's, as a
  // desktop window does: its CSS size times devicePixelRatio, followed as
  // the ratio changes (zoom, another screen).
  // A browser without WebGL, or whose WebGL is off or refuses the canvas a
  // context, ends the program as freeglut ends one whose window it cannot
  // open: with one line, status 1. The page asks nothing beforehand: a
  // context opened only to ask would cost the first frame a context's time.
  glutCreateWindow__deps: ['$helloWorldGlut', '$helloWorldRepaint', 'exit'],
  glutCreateWindow: function(title) {
    var canvas = Module['canvas'];
    var context = canvas.getContext('webgl', {'alpha': false, 'depth': false, 'stencil': false, 'antialias': false});
    if (!context) {
      err(thisProgram + ': WebGL is not available in this browser');
      _exit(1); // unwinds the program: nothing below runs
    }
    helloWorldGlut.context = context;
    context.bindTexture(0x0DE1 /* GL_TEXTURE_2D */, context.createTexture());
    // The first frame, drawn in the observer's first report, which comes
    // with the page's first layout, before its first paint, whatever the
    // canvas's size, shows the window (the canvas in the page's frame,
    // page.css) with it, as a desktop maps a window with its first expose:
    // no frame shows it empty. A later report draws only a new size.
    var shown = false;
    var resize = function(width, height) {
      if (shown && width == canvas.width && height == canvas.height) return;
      if (!shown) canvas.parentNode.style.visibility = 'visible';
      shown = true;
      if (width != canvas.width || height != canvas.height) {
        canvas.width = width;
        canvas.height = height;
        context.viewport(0, 0, width, height);
      }
      if (helloWorldGlut.display) helloWorldRepaint();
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
    observe();
    followRatio();
    return 1; // the window's number
  },

  // GLUT's event loop runs until the window is closed, and the program with
  // it. It returns to the browser's own loop, from which the program's
  // repaints come, the first one included, with the window's resizes
  // (glutCreateWindow above).
  // A runtime built never to exit (Emscripten's default) still counts as
  // alive, since Emscripten 3.1.69 (Debian 13), only while its keep-alive
  // count is above 0 (unless the page were to hand it
  // Module.noExitRuntime), and one that is not alive exits after its next
  // callback, so that later repaints would draw nothing: the loop keeps it
  // alive, as Emscripten's emscripten_set_main_loop does, on every
  // Emscripten (on 3.1.6, Debian 12's, the count changes nothing).
  glutMainLoop__deps: ['$runtimeKeepalivePush'],
  glutMainLoop: function() {
    runtimeKeepalivePush();
    throw 'unwind'; // back to the browser: nothing below runs
  },
});

// The window is current once the canvas has its context. Given only where
// no library linked before has one (the web tests' twin of the program
// has its own).
if (!LibraryManager.library.glutGetWindow) {
  mergeInto(LibraryManager.library, {
    glutGetWindow__deps: ['$helloWorldGlut'],
    glutGetWindow: function() {
      return helloWorldGlut.context ? 1 : 0;
    },
  });
}
