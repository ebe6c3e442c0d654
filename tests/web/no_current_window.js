// SPDX-License-Identifier: MIT
// A test-only fault, linked after the web bridges into a twin of the program
// that no artefact ships: no window is ever current, so registering the
// display callback fails and the program ends with its failure line.
mergeInto(LibraryManager.library, {
  glutGetWindow: function() {
    return 0;
  },
});
