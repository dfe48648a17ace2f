/*
 * Compiles and links the GLSL program behind every draw and keeps its uniforms in step with
 * ProgramState. Build puts kHeader in front of each shader string, links the pair and looks up the
 * uniform locations. Apply then compares each state with sent_, the copy of what the program
 * already holds, and uploads only the differences. Build has to succeed first, and the program has
 * to be in use whenever Apply runs, because glUniform calls act on the current program.
 */
#include "device/gl/GlProgram.h"

#include <vector>

namespace vt::gl {

namespace {

// One shader source for both targets; each gets its header. ES (WebGL 2) has no depth clamp,
// so depth is clamped per vertex, and no second blend source (see ProgramState::xBlend).
#if VT_GL_ES
const char* const kHeader = R"(#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
#define CLAMP_DEPTH 1
)";
#else
// GLSL wants #version ahead of everything but blanks and comments, so the raw string starts with
// it directly after the opening parenthesis.
const char* const kHeader = R"(#version 330 core
#define DUAL_SOURCE 1
)";
#endif

// Position.w holds 1/w, so multiplying by w here cancels GL's perspective division: the pixel
// position comes out unchanged while varyings still get perspective weights. At width 640, x = 0
// becomes 0.5 * 2 / 640 - 1, the centre of the leftmost pixel. Swizzling zyxw turns the b, g, r, a
// bytes into r, g, b, a.
const char* const kVertexShader = R"(
layout(location = 0) in vec4 position;  // x, y in pixels; z in 0..1; rhw
layout(location = 1) in vec4 diffuse;   // ARGB words as bytes: b, g, r, a
layout(location = 2) in vec4 specular;  // the same; alpha: the fog factor
layout(location = 3) in vec2 uv;
uniform vec2 viewScale;                 // 2 / width, 2 / height
out vec4 smoothDiffuse;
flat out vec4 flatDiffuse;
out float fogFactor;
out vec2 texCoord;
void main() {
  // Our pixel centres sit at integers, GL's at halves. Rows keep their order (row 0 is GL's
  // row 0), so y is not flipped.
  vec2 ndc = (position.xy + 0.5) * viewScale - 1.0;
  float w = position.w > 0.0 ? 1.0 / position.w : 1.0;
#ifdef CLAMP_DEPTH
  float z = clamp(position.z, 0.0, 1.0);
#else
  float z = position.z;
#endif
  gl_Position = vec4(ndc * w, (z * 2.0 - 1.0) * w, w);
  gl_PointSize = 1.0;
  smoothDiffuse = diffuse.zyxw;
  flatDiffuse = diffuse.zyxw;
  fogFactor = specular.a;
  texCoord = uv;
}
)";

// Fog changes rgb only, with factor 1 keeping the pixel and 0 giving pure fog colour. The alpha
// test compares whole codes, so a = 0.5 is tested as 128. It must come before the xBlend step,
// which replaces a: with factors 5 and 6, a = 0.5 becomes 0.5 * 0.5 + 0.5 = 0.75.
const char* const kFragmentShader = R"(
in vec4 smoothDiffuse;
flat in vec4 flatDiffuse;
in float fogFactor;
in vec2 texCoord;
uniform sampler2D stage0;
uniform ivec4 operands;  // colour A, colour B, alpha A, alpha B: 0 diffuse, 1 texture, 2 one
uniform bool textured;
uniform bool textureOpaque;  // a format whose alpha bits are not alpha
uniform bool flatShade;
uniform bool fogOn;
uniform vec3 fogColour;
uniform int alphaFunc;   // 1 never .. 8 always
uniform int alphaRef;
uniform bool xBlend;
uniform ivec2 factors;   // source and destination blend codes
#ifdef DUAL_SOURCE
layout(location = 0, index = 0) out vec4 colour;
layout(location = 0, index = 1) out vec4 source;  // what SRC1 factors read
#else
layout(location = 0) out vec4 colour;
#endif
// A blend factor's alpha component with the destination alpha (and colour alpha) read as 1.
float AlphaFactor(int factor, float a) {
  switch (factor) {
    case 2: case 7: case 9: return 1.0;
    case 3: case 5: return a;
    case 4: case 6: return 1.0 - a;
  }
  return 0.0;
}
vec4 Pick(int operand, vec4 d, vec4 t) { return operand == 0 ? d : (operand == 1 ? t : vec4(1.0)); }
bool Passes(int a, int ref) {
  switch (alphaFunc) {
    case 1: return false;
    case 2: return a < ref;
    case 3: return a == ref;
    case 4: return a <= ref;
    case 5: return a > ref;
    case 6: return a != ref;
    case 7: return a >= ref;
  }
  return true;
}
void main() {
  vec4 d = flatShade ? flatDiffuse : smoothDiffuse;
  vec4 t = textured ? texture(stage0, texCoord) : vec4(1.0);
  if (textureOpaque) t.a = 1.0;
  vec3 rgb = Pick(operands.x, d, t).rgb * Pick(operands.y, d, t).rgb;
  float a = Pick(operands.z, d, t).a * Pick(operands.w, d, t).a;
  if (fogOn) rgb = mix(fogColour, rgb, clamp(fogFactor, 0.0, 1.0));
  if (!Passes(int(floor(a * 255.0 + 0.5)), alphaRef)) discard;
#ifdef DUAL_SOURCE
  source = vec4(rgb, a);
  if (xBlend) a = clamp(a * AlphaFactor(factors.x, a) + AlphaFactor(factors.y, a), 0.0, 1.0);
#endif
  colour = vec4(rgb, a);
}
)";

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The extra byte keeps the vector non-empty and terminated even when the driver reports a length
  // of 0, so the result is then an empty string.
  std::vector<char> log(size_t(length) + 1, '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  return log.data();
}

// Returns 0 with the log in error on failure, after deleting the shader; otherwise the caller owns
// the returned shader.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  const char* parts[2] = {kHeader, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool Program::Build(std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // Attached shaders are only marked for deletion and live on until the program goes. Doing this
  // before the link check covers both outcomes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = InfoLog(program_, true);
    // program_ stays set after a failed link; the destructor deletes it.
    return false;
  }
  // Must precede glUniform1i, which writes to the program in use. The sampler is tied to texture
  // unit 0 once here, since Apply never sends it.
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "stage0"), 0);
  operands_ = glGetUniformLocation(program_, "operands");
  textured_ = glGetUniformLocation(program_, "textured");
  textureOpaque_ = glGetUniformLocation(program_, "textureOpaque");
  flat_ = glGetUniformLocation(program_, "flatShade");
  fog_ = glGetUniformLocation(program_, "fogOn");
  fogColour_ = glGetUniformLocation(program_, "fogColour");
  alphaFunc_ = glGetUniformLocation(program_, "alphaFunc");
  alphaRef_ = glGetUniformLocation(program_, "alphaRef");
  viewScale_ = glGetUniformLocation(program_, "viewScale");
  // Without DUAL_SOURCE the shader never reads xBlend or factors, so these locations may be -1; GL
  // silently ignores uploads to -1.
  xBlend_ = glGetUniformLocation(program_, "xBlend");
  factors_ = glGetUniformLocation(program_, "factors");
  return true;
}

Program::~Program() {
  if (program_) glDeleteProgram(program_);
}

void Program::Apply(const ProgramState& s) {
  // The first call sends everything, because GL starts uniforms at 0 while sent_ starts at the
  // ProgramState defaults. Comparing alone would skip a default colourB of 2 (one) and leave the
  // shader with 0 (diffuse).
  bool all = !sentOnce_;
  sentOnce_ = true;
  if (all || s.colourA != sent_.colourA || s.colourB != sent_.colourB || s.alphaA != sent_.alphaA ||
      s.alphaB != sent_.alphaB)
    glUniform4i(operands_, s.colourA, s.colourB, s.alphaA, s.alphaB);
  if (all || s.textured != sent_.textured) glUniform1i(textured_, s.textured);
  if (all || s.textureOpaque != sent_.textureOpaque) glUniform1i(textureOpaque_, s.textureOpaque);
  if (all || s.flat != sent_.flat) glUniform1i(flat_, s.flat);
  if (all || s.fog != sent_.fog) glUniform1i(fog_, s.fog);
  // Unpacks 0xAARRGGBB into floats: 0x00FF8000 gives 1.0, 128 / 255 and 0.0.
  if (all || s.fogColour != sent_.fogColour)
    glUniform3f(fogColour_, float((s.fogColour >> 16) & 255) / 255.0f, float((s.fogColour >> 8) & 255) / 255.0f,
                float(s.fogColour & 255) / 255.0f);
  if (all || s.alphaFunc != sent_.alphaFunc) glUniform1i(alphaFunc_, s.alphaFunc);
  if (all || s.alphaRef != sent_.alphaRef) glUniform1i(alphaRef_, s.alphaRef);
  // The size must not be zero, as it divides here. A 640 x 480 target sends 0.003125 and about
  // 0.004167.
  if (all || s.width != sent_.width || s.height != sent_.height)
    glUniform2f(viewScale_, 2.0f / s.width, 2.0f / s.height);
  if (all || s.xBlend != sent_.xBlend) glUniform1i(xBlend_, s.xBlend);
  if (all || s.srcFactor != sent_.srcFactor || s.destFactor != sent_.destFactor)
    glUniform2i(factors_, s.srcFactor, s.destFactor);
  sent_ = s;
}

}  // namespace vt::gl
