#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zelmor::test {

// A small glTF 2.0 model: a quad of two triangles, (0,0,0) (2,0,0) (2,1,0) (0,1,-1), in a node
// moved by (1,0,0), with the material "Paint" of base colour (0.8, 0.2, 0.1). Tests edit the
// JSON text to make other models from it.
struct GltfModel {
  std::string json;
  std::string bin;

  // bufferUri: the buffer's "uri" member ("" for none: the .glb's BIN chunk).
  static GltfModel Quad(const std::string& bufferUri = "") {
    GltfModel model;
    const float positions[] = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, -1};
    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    model.bin.append(reinterpret_cast<const char*>(positions), sizeof positions);
    model.bin.append(reinterpret_cast<const char*>(indices), sizeof indices);
    const std::string uri = bufferUri.empty() ? "" : ",\"uri\":\"" + bufferUri + "\"";
    model.json =
        "{\"asset\":{\"version\":\"2.0\"},"
        "\"buffers\":[{\"byteLength\":60" +
        uri +
        "}],"
        "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":48},"
        "{\"buffer\":0,\"byteOffset\":48,\"byteLength\":12}],"
        "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":4,\"type\":\"VEC3\","
        "\"min\":[0,0,-1],\"max\":[2,1,0]},"
        "{\"bufferView\":1,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"}],"
        "\"materials\":[{\"name\":\"Paint\",\"pbrMetallicRoughness\":"
        "{\"baseColorFactor\":[0.8,0.2,0.1,1]}}],"
        "\"meshes\":[{\"name\":\"Quad\",\"primitives\":[{\"attributes\":{\"POSITION\":0},"
        "\"indices\":1,\"material\":0}]}],"
        "\"nodes\":[{\"name\":\"Quad\",\"mesh\":0,\"translation\":[1,0,0]}],"
        "\"scenes\":[{\"nodes\":[0]}],\"scene\":0}";
    return model;
  }

  // Replaces the first occurrence of `from` in the JSON (which must be there).
  GltfModel& Edit(const std::string& from, const std::string& to) {
    const auto at = json.find(from);
    if (at == std::string::npos) throw std::logic_error("no \"" + from + "\" in the model");
    json.replace(at, from.size(), to);
    return *this;
  }

  // The binary form: header, JSON chunk (padded with spaces), BIN chunk (padded with zeros).
  std::string Glb() const {
    std::string text = json, data = bin;
    while (text.size() % 4) text += ' ';
    while (data.size() % 4) data += '\0';
    std::string out = "glTF";
    Put(out, 2);
    Put(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + data.size()));
    Put(out, static_cast<std::uint32_t>(text.size()));
    out += "JSON";
    out += text;
    Put(out, static_cast<std::uint32_t>(data.size()));
    out += std::string("BIN\0", 4);
    out += data;
    return out;
  }

  static void Put(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
};

// A 2x2 PNG picture, all pure red.
inline std::string RedPng() {
  return std::string(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
      "\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63"
      "\xf8\xcf\xc0\x00\x44\x0c\x10\x0a\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49"
      "\x45\x4e\x44\xae\x42\x60\x82",
      73);
}

// Base64 of bytes, for data URIs.
inline std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

}  // namespace zelmor::test
