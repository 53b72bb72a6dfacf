// The OpenGL driver loaded for the current context stays loaded for the life of the process.
#pragma once

namespace cadview {

// Mesa's driver (its DRI or gallium library, the GLX vendor library, the LLVM it compiles shaders
// with) is unloaded when the last context or display goes, and loaded again for the next; what it
// keeps in its own globals then shows as leaked in the leak checkers that run the tests, under
// whatever library later sits at its addresses. Kept loaded, it stays reachable, as a loaded
// library's globals do. Call once a context exists; calling again does no harm.
void keepGlDriverLoaded();

}  // namespace cadview
