// The page's program: the player on the browser's host, the address's parameters as its command
// line. The page calls main on the start click; main opens the canvas and hands the frames to
// the browser, then returns while the show plays on. The host lives as long as the page.
#include <memory>

#include "host/Host.h"
#include "shell/Application.h"

int main(int argc, char** argv) {
  static std::unique_ptr<vt::Host> host = vt::MakePlatformHost();
  return vt::RunApplication(argc, argv, *host);
}
