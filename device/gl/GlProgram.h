// The one shader pair every draw call uses. The vertex shader turns pre-transformed vertices
// (pixel centres at integers, z in 0..1, rhw) into clip space so that GL interpolates with the
// same perspective weights; the fragment shader does the stage-0 combine, vertex fog and the
// 8-bit alpha test. Which operands, fog and test apply are uniforms, set only when they change.
#pragma once

#include <cstdint>
#include <string>

#include "device/gl/GlApi.h"

namespace vt::gl {

// Operand codes of the combine: result = A x B per channel.
enum class Operand : GLint { Diffuse = 0, Texture = 1, One = 2 };

struct ProgramState {
  GLint colourA = 0, colourB = 2, alphaA = 0, alphaB = 2;
  GLint textured = 0;
  GLint textureOpaque = 0;  // the texture's format stores no alpha (X8R8G8B8, X1R5G5B5)
  GLint flat = 0;
  GLint fog = 0;
  uint32_t fogColour = 0;  // ARGB; alpha ignored
  GLint alphaFunc = 8;     // Compare code; Always when the test is off
  GLint alphaRef = 0;
  float width = 1, height = 1;  // of the render target
  // Blending into a target whose X byte stores alpha: the stored alpha is worked out here with
  // the destination alpha read as 1, and the source alpha the colour factors use goes out as
  // the second blend source. ES has no second source: there the X byte blends as alpha does.
  GLint xBlend = 0;
  GLint srcFactor = 2, destFactor = 1;  // Blend codes

  bool operator==(const ProgramState&) const = default;
};

class Program {
 public:
  // False (with the GL info log in `error`) when the driver refuses the shaders.
  bool Build(std::string& error);
  ~Program();
  void Use() const { glUseProgram(program_); }
  // Sends what differs from the last state sent.
  void Apply(const ProgramState& state);

 private:
  GLuint program_ = 0;
  GLint operands_ = -1, textured_ = -1, textureOpaque_ = -1, flat_ = -1, fog_ = -1, fogColour_ = -1, alphaFunc_ = -1,
        alphaRef_ = -1, viewScale_ = -1, xBlend_ = -1, factors_ = -1;
  ProgramState sent_;
  bool sentOnce_ = false;
};

}  // namespace vt::gl
