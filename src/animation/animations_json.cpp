/*
 * Writes the animation model through a JsonWriter as one array, with one object per animation and,
 * for each frame, its duration and state count. AnimationsJson wraps this to return the text.
 */
#include "animation/animations_json.h"

#include "animation/frame_compaction.h"
#include "base/json_writer.h"

namespace zelmor {

void AnimationsToJson(const TObjAnimations& model, JsonWriter& out) {
  out.BeginArray();
  for (const TObjAnimation& a : model.Animations) {
    out.BeginObject();
    out.Key("name");
    out.String(a.Nom);
    out.Key("loop");
    out.Boolean(a.Loop);
    out.Key("next");
    out.Integer(a.Suivante);
    out.Key("soundFrame");
    out.Integer(a.NumFrameSon);
    out.Key("speed");
    out.Number(a.Vitesse);
    out.Key("soundBytes");
    out.Integer(static_cast<std::int64_t>(a.FichierSon.size()));
    out.Key("frames");
    out.BeginArray();
    // A compacted frame is counted as its expansion: the previous full frame completed by it.
    std::vector<TObjSimple> full;
    for (std::size_t j = 0; j < a.Frames.size(); ++j) {
      const TObjFrame& frame = a.Frames[j];
      std::size_t states = 0;
      // A compacted model holds only differences, so a running full copy is rebuilt here. Frame 0
      // is completed from Base, each later frame from the previous expansion, and states are
      // counted on that copy. The model itself is never modified.
      if (model.Compacted) {
        std::vector<TObjSimple> next = frame.Components;
        CompleteFrom(j == 0 ? model.Base.Components : full, next);
        full = std::move(next);
        for (const TObjSimple& s : full) states += s.StateCount();
      } else {
        states = frame.StateCount();
      }
      out.BeginObject();
      out.Key("duration");
      out.Integer(frame.Duree);
      out.Key("states");
      out.Integer(static_cast<std::int64_t>(states));
      out.EndObject();
    }
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
}

std::string AnimationsJson(const TObjAnimations& model) {
  JsonWriter out;
  AnimationsToJson(model, out);
  return out.Take();
}

}  // namespace zelmor
