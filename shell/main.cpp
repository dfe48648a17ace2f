// The player program: velturna [script width height bpp mode offset]
#include <SDL.h>

#include "shell/Application.h"

int main(int argc, char** argv) {
  int code = vt::RunApplication(argc, argv);
  // Whatever SDL started for the window and the sound goes with it.
  SDL_Quit();
  return code;
}
