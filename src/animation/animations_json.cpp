#include "animation/animations_json.h"

#include <charconv>
#include <cmath>

#include "animation/frame_compaction.h"

namespace zelmor {

namespace {

void AppendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendNumber(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";  // JSON has no such numbers
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

std::string AnimationsJson(const TObjAnimations& model) {
  std::string out = "[";
  for (std::size_t i = 0; i < model.Animations.size(); ++i) {
    const TObjAnimation& a = model.Animations[i];
    if (i) out += ',';
    out += "{\"name\":";
    AppendString(out, a.Nom);
    out += ",\"loop\":";
    out += a.Loop ? "true" : "false";
    out += ",\"next\":" + std::to_string(a.Suivante);
    out += ",\"soundFrame\":" + std::to_string(a.NumFrameSon);
    out += ",\"speed\":";
    AppendNumber(out, a.Vitesse);
    out += ",\"soundBytes\":" + std::to_string(a.FichierSon.size());
    out += ",\"frames\":[";
    // A compacted frame is counted as its expansion: the previous full frame completed by it.
    std::vector<TObjSimple> full;
    for (std::size_t j = 0; j < a.Frames.size(); ++j) {
      const TObjFrame& frame = a.Frames[j];
      std::size_t states = 0;
      if (model.Compacted) {
        std::vector<TObjSimple> next = frame.Components;
        CompleteFrom(j == 0 ? model.Base.Components : full, next);
        full = std::move(next);
        for (const TObjSimple& s : full) states += s.StateCount();
      } else {
        states = frame.StateCount();
      }
      if (j) out += ',';
      out += "{\"duration\":" + std::to_string(frame.Duree) +
             ",\"states\":" + std::to_string(states) + "}";
    }
    out += "]}";
  }
  out += ']';
  return out;
}

}  // namespace zelmor
