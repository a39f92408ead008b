/*
 * Plain value types for surface materials. Face colours, a texture reference and a blending mode
 * make up a material, and a library keeps materials under names in a vector. Every struct compares
 * memberwise, and each enumeration has a parallel table of its names.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

namespace zelmor {

// Names are looked up by the enumerator's value, so this order must match kBlendingModeNames.
enum class TBlendingMode : std::uint8_t { bmOpaque, bmTransparency, bmAdditive };
enum class TTextureMode : std::uint8_t { tmDecal, tmModulate, tmBlend, tmReplace };
enum class TTextureImageAlpha : std::uint8_t {
  tiaDefault,
  tiaAlphaFromIntensity,
  tiaSuperBlackTransparent,
  tiaLuminance,
  tiaLuminanceSqrt,
  tiaOpaque,
  tiaTopLeftPointColorTransparent,
};

// Stream and file names of the enumerations, indexed by value.
inline constexpr std::array<std::string_view, 3> kBlendingModeNames{"bmOpaque", "bmTransparency",
                                                                    "bmAdditive"};
// Each table's size equals its enumeration's count, so kTextureModeNames[2] is "tmBlend" for
// TTextureMode::tmBlend.
inline constexpr std::array<std::string_view, 4> kTextureModeNames{"tmDecal", "tmModulate",
                                                                   "tmBlend", "tmReplace"};
inline constexpr std::array<std::string_view, 7> kImageAlphaNames{
    "tiaDefault",
    "tiaAlphaFromIntensity",
    "tiaSuperBlackTransparent",
    "tiaLuminance",
    "tiaLuminanceSqrt",
    "tiaOpaque",
    "tiaTopLeftPointColorTransparent"};

struct TGLFaceProperties {
  glm::vec4 Ambient{0.2f, 0.2f, 0.2f, 1.0f};
  glm::vec4 Diffuse{0.8f, 0.8f, 0.8f, 1.0f};  // alpha is the opacity
  glm::vec4 Emission{0.0f, 0.0f, 0.0f, 1.0f};
  friend bool operator==(const TGLFaceProperties&, const TGLFaceProperties&) = default;
};

struct TGLTexture {
  // A texture stays off until a picture is given; DecodeMtl turns it on only for a map_Kd line
  // that yields a non-empty file name.
  bool Disabled = true;
  std::string PictureFileName;  // the picture's file name, relative to the world's folder
  TTextureMode TextureMode = TTextureMode::tmDecal;
  TTextureImageAlpha ImageAlpha = TTextureImageAlpha::tiaDefault;
  friend bool operator==(const TGLTexture&, const TGLTexture&) = default;
};

// Equality covers every colour, the blending mode and all texture fields, so materials differing
// only in picture name are unequal.
struct TGLMaterial {
  TGLFaceProperties FrontProperties;
  TBlendingMode BlendingMode = TBlendingMode::bmOpaque;
  TGLTexture Texture;
  friend bool operator==(const TGLMaterial&, const TGLMaterial&) = default;
};

struct TGLLibMaterial {
  std::string Name;
  TGLMaterial Material;
  friend bool operator==(const TGLLibMaterial&, const TGLLibMaterial&) = default;
};

// Named materials that meshes refer to by name.
class TGLMaterialLibrary {
 public:
  std::string Name;
  // Kept in the order added. Names are not forced to be unique, and Find reaches only the first of
  // a repeated name.
  std::vector<TGLLibMaterial> Materials;

  // Empties the materials but keeps Name.
  void Clear() { Materials.clear(); }
  const TGLLibMaterial* Find(std::string_view name) const;
  // Appends under the name and returns a reference that the next Add, Clear or other change to
  // Materials can invalidate.
  TGLLibMaterial& Add(std::string name, const TGLMaterial& material = {});
};

}  // namespace zelmor
