// The player program: velturna [script width height bpp mode offset]
#include "platform/DataFolders.h"
#include "shell/Application.h"

int main(int argc, char** argv) {
  vt::UseDataFolders(nullptr);
  return vt::RunApplication(argc, argv);
}
