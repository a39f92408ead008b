// The animation block at the end of the older binary world files (read only).
#include <cmath>
#include <string>

#include "animation/obj_animations.h"
#include "base/file_error.h"
#include "base/text.h"
#include "persistence/text_encoding.h"
#include "scene/object_streaming.h"

namespace zelmor {

namespace {

constexpr std::size_t kNameBytes = 21;  // a length byte and 20 characters

std::int32_t ReadCount(ByteReader& in, const char* what) {
  const std::int32_t n = in.I32();
  if (n < 0) in.Fail(std::string("negative ") + what + " " + std::to_string(n));
  return n;
}

std::string_view Sized(ByteReader& in, const char* what) {
  const std::int32_t size = in.I32();
  if (size < 0 || static_cast<std::size_t>(size) > in.Remaining())
    in.Fail(std::string(what) + " of " + std::to_string(size) + " bytes runs past the end");
  return in.Take(static_cast<std::size_t>(size));
}

}  // namespace

void TObjAnimations::ReadLegacyStream(ByteReader& in, const ClassRegistry& classes) {
  Clear();
  BusyScope busy(*this);
  try {
    for (const auto& child : Root->Children()) Base.AddObject(*child);
    const std::size_t statesPerFrame = Base.StateCount();
    std::size_t states = 0;
    const std::int32_t n = ReadCount(in, "animation count");
    for (std::int32_t i = 0; i < n; ++i) {
      TObjAnimation& anim = Animations.emplace_back();
      const std::string_view rawName = in.Take(kNameBytes);
      const std::string name(
          rawName.substr(1, std::min<std::size_t>(static_cast<unsigned char>(rawName[0]), 20)));
      anim.SetNom(IsValidUtf8(name) ? name : Windows1252ToUtf8(name));
      anim.Loop = in.U8() == 1;
      anim.Suivante = in.I32();
      const std::int32_t soundFrame = in.I32();
      anim.NumFrameSon = soundFrame < 0 ? -1 : soundFrame;
      anim.Vitesse = in.F32();
      if (!std::isfinite(anim.Vitesse)) in.Fail("the speed of an animation is not a number");
      if (soundFrame >= 0) anim.FichierSon = std::string(Sized(in, "a sound"));
      const std::int32_t m = ReadCount(in, "frame count");
      for (std::int32_t j = 0; j < m; ++j) {
        const std::int32_t duree = in.I32();
        const std::int32_t records = ReadCount(in, "record count");
        states += statesPerFrame;
        if (states > kMaxStates)
          in.Fail("the animations hold more than " + std::to_string(kMaxStates) + " object states");
        std::vector<TObjSimple> components =
            j == 0 ? Base.Components : anim.Frames.back().Components;
        TObjFrame& frame = anim.Frames.emplace_back();
        frame.Components = std::move(components);
        frame.Duree = duree;
        for (std::int32_t r = 0; r < records; ++r) {
          const std::int32_t index = in.I32();
          const std::string_view bytes = Sized(in, "an object record");
          // Frame 0 lists its objects in order; later frames say where each one goes.
          const std::int32_t at = j == 0 ? r : index;
          if (at < 0 || static_cast<std::size_t>(at) >= frame.Components.size()) continue;
          ObjectPtr object;
          try {
            object = ReadObjectStream(bytes, classes, in.Source());
          } catch (const FileError&) {
            continue;  // an object the reader rejects is skipped, as the world reader does
          }
          // The state points at the temporary object until Rebind binds it to the world.
          frame.Components[static_cast<std::size_t>(at)].CaptureFrom(*object);
        }
      }
    }
    Rebind();
    Compact();
    Expand();
    GoToFrame(0, 0);
  } catch (...) {
    Clear();  // no state may keep pointing at a temporary object
    throw;
  }
}

}  // namespace zelmor
