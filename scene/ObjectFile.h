// What a LightWave object file (LWOB) says, read into a plain record: the mesh, the first
// surface's colour and flags, and its image map. Reading it touches no device and no texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/Polygon.h"
#include "scene/Vec3.h"

namespace vt {

struct ObjectFile {
  std::string surfaceName;     // the first name of SRFS
  uint32_t colour = 0xFFFFFF;  // the first surface's COLR, 0x00RRGGBB
  uint8_t smoothing = 0;
  uint8_t outline = 0;
  double transparency = 0.0;      // TRAN / 255
  std::vector<Vec3> points;       // file metres × 100
  std::vector<Polygon> polygons;  // triangles and edges, coloured, without owner
  std::string mapKind;            // CTEX: "Planar Image Map", ...; empty when none
  std::string imageFile;          // TIMG, as written; empty when none
  uint16_t textureFlags = 0;      // TFLG
  bool sized = false;             // TSIZ was found
  Vec3 textureSize;               // TSIZ × 101
  std::string warning;            // what was odd but readable (a FORM length past the end); empty when none
};

// False, with `reason` saying why, when the bytes are not a well-formed LWOB object.
bool ParseObjectFile(const std::vector<uint8_t>& bytes, ObjectFile& object, std::string& reason);

}  // namespace vt
