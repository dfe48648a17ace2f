// Keys and window events in our own terms, so programs never see a platform's key codes. A host
// maps what its platform reports onto these; a key it has no name for arrives as Other.
#pragma once

namespace vt {

enum class Key {
  Other,
  Escape,
  Space,
  Enter,
  Comma,
  Period,
  LeftBracket,
  RightBracket,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
};

// Quit: the window was closed or Escape pressed. KeyDown: another key went down.
enum class WindowEventType { None, Quit, KeyDown };

struct WindowEvent {
  WindowEventType type = WindowEventType::None;
  Key key = Key::Other;  // KeyDown only
  bool shift = false;    // KeyDown: Shift was held
};

}  // namespace vt
