// The window a host shows the show in: a presenter for the device's finished frames, the
// platform's events, and showing itself once the device is ready.
#pragma once

#include "device/GraphicsDevice.h"
#include "host/Keys.h"

namespace vt {

class Window : public Presenter {
 public:
  // Makes the window visible (it opens hidden, so nothing half-made is seen).
  virtual void Show() = 0;
  // Whether a present waits for the vertical retrace.
  virtual bool WaitsForRetrace() const = 0;
  // Takes one waiting event, if any: false when none waits.
  virtual bool PollEvent(WindowEvent& event) = 0;
};

}  // namespace vt
