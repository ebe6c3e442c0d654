// SPDX-License-Identifier: MIT
// Starts hello-world in the page: the canvas is its window, its failure line
// shows in the page and in the console. Without WebGL it says so and does
// not start.
(function() {
  'use strict';
  var failure = document.getElementById('failure');

  function reportFailure(line) {
    failure.textContent = line;
    failure.hidden = false;
    console.error(line);
  }

  var probe = document.createElement('canvas');
  if (!probe.getContext('webgl')) {
    reportFailure('hello-world: WebGL is not available in this browser');
    return;
  }

  window.Module = {
    canvas: document.getElementById('canvas'),
    // The program's name, as the desktop's is: it starts the failure line.
    thisProgram: 'hello-world',
    print: function(text) { console.log(text); },
    printErr: function(text) {
      // Emscripten's fixed-function emulation announces itself; that is no failure.
      if (/^WARNING: using emscripten GL (immediate mode )?emulation/.test(text)) return;
      reportFailure(text);
    },
  };
  var program = document.createElement('script');
  program.src = 'hello-world.js';
  document.body.appendChild(program);
})();
