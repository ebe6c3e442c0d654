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
  // An error nothing caught is the program's failure; once it has failed,
  // the errors its runtime throws after the line are the same failure,
  // already told.
  function uncaught(event, what) {
    reportFailure('hello-world: ' + what);
    event.preventDefault();
  }
  window.addEventListener('error', function(event) { uncaught(event, event.message); });
  // The program is written into this page, which runs it as it is read:
  // by the time the page is read it has started. A page cut short on its way
  // ends inside the program, and a browser runs no script cut short; a page
  // changed holds a program that no longer matches the hash by which its
  // policy lets it run. Either way it never starts.
  var started = false;
  document.addEventListener('DOMContentLoaded', function() {
    if (started) return;
    reportFailure('hello-world: this page is cut short or changed, so its program cannot run; ' +
        (location.protocol == 'file:' ? 'unzip the release again' : 'load the page again'));
  });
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

  // The program (the next script in index.html) reads it as it starts.
  window.Module = {
    canvas: document.getElementById('canvas'),
    // The program's name, as the desktop's is: it starts the failure line.
    thisProgram: 'hello-world',
    onRuntimeInitialized: function() { started = true; },
    print: function(text) { console.log(text); },
    printErr: function(text) {
      // The program's own lines start with its name; its runtime's, such as
      // an abort, are given it.
      reportFailure(/^hello-world: /.test(text) ? text : 'hello-world: ' + text);
    },
  };
})();
