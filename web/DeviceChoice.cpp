// The page settles the device before anything touches the canvas (a canvas keeps the first
// context type it gets) and tells the player through the variable a desktop user would set.
#include <emscripten/emscripten.h>

#include <cstdlib>

extern "C" EMSCRIPTEN_KEEPALIVE void VelturnaUseDevice(int gl) { setenv("VELTURNA_DEVICE", gl ? "gl" : "software", 1); }
