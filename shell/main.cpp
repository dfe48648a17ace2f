// The player program: velturna [script width height bpp mode offset]
#include "shell/Application.h"

int main(int argc, char** argv) { return vt::RunApplication(argc, argv); }
