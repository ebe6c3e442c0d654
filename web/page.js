// SPDX-License-Identifier: MIT
// Starts hello-world in the page: the canvas is its window, its failure line
// shows in the page and in the console. Without WebGL the program says so
// itself, as it opens its window (glut_bridges.js).
(function() {
  'use strict';
  var failure = document.getElementById('failure');

  // The first failure is the one to tell; what follows from it is not.
  function reportFailure(line) {
    if (!failure.hidden) return;
    failure.textContent = line;
    failure.hidden = false;
    console.error(line);
  }
  // An error nothing caught (a program cut short on its way, say) is the
  // program's failure; once it has failed, the errors its runtime throws
  // after the line are the same failure, already told.
  function uncaught(event, what) {
    reportFailure('hello-world: ' + what);
    event.preventDefault();
  }
  // The program's script (index.html) that cannot be loaded (missing,
  // refused for its type, or lost on the way) says so at its element, where
  // only a listener that captures hears it; so does the early fetch of it
  // (index.html's preload), whose failure the script's own follows.
  window.addEventListener('error', function(event) {
    var program = event.target;
    if (program == window) {
      uncaught(event, event.message);
      return;
    }
    if (!(program instanceof HTMLScriptElement)) return;
    reportFailure('hello-world: cannot load ' + program.src + (location.protocol == 'file:'
        ? '; unzip the whole release into one folder, or serve that folder (scripts/serve-web.sh, or any static web server)'
        : '; it must be served beside this page'));
  }, true);
  window.addEventListener('unhandledrejection', function(event) { uncaught(event, String(event.reason)); });

  // A finger drags the frame's lower-right corner as the mouse does: CSS's
  // own resize handle answers only the mouse. The frame's limits (page.css)
  // hold for both.
  var frame = document.getElementById('window');
  var cornerReach = 40; // CSS pixels from the corner a finger may start
  frame.addEventListener('pointerdown', function(event) {
    if (event.pointerType == 'mouse' || !event.isPrimary) return;
    var box = frame.getBoundingClientRect();
    if (box.right - event.clientX > cornerReach || box.bottom - event.clientY > cornerReach) return;
    var style = getComputedStyle(frame);
    var width = parseFloat(style.width);
    var height = parseFloat(style.height);
    var fromX = event.clientX;
    var fromY = event.clientY;
    var follow = function(moved) {
      if (moved.pointerId != event.pointerId) return;
      frame.style.width = Math.max(0, width + moved.clientX - fromX) + 'px';
      frame.style.height = Math.max(0, height + moved.clientY - fromY) + 'px';
    };
    var end = function(ended) {
      if (ended.pointerId != event.pointerId) return;
      frame.removeEventListener('pointermove', follow);
      frame.removeEventListener('pointerup', end);
      frame.removeEventListener('pointercancel', end);
    };
    frame.setPointerCapture(event.pointerId);
    frame.addEventListener('pointermove', follow);
    frame.addEventListener('pointerup', end);
    frame.addEventListener('pointercancel', end);
    event.preventDefault();
  });

  // The program (hello-world.js, the next script in index.html) reads it as it starts.
  window.Module = {
    canvas: document.getElementById('canvas'),
    // The program's name, as the desktop's is: it starts the failure line.
    thisProgram: 'hello-world',
    print: function(text) { console.log(text); },
    printErr: function(text) {
      // The program's own lines start with its name; its runtime's, such as
      // an abort, are given it.
      reportFailure(/^hello-world: /.test(text) ? text : 'hello-world: ' + text);
    },
  };
})();
