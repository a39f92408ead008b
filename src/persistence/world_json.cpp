/*
 * Turns a scene tree into JSON text through one JsonWriter that each function appends to in call
 * order, so every Key must be followed by exactly one value. WorldToJson opens the root object and
 * runs ObjectToJson on each direct child of the world, then adds the animations array.
 * ObjectToJson writes the fixed placement fields and, for objects with a material, the material
 * fields. It then writes the streamed properties that ShapeProperties selects, through WriteValue,
 * a mesh summary for TMyFreeForm objects, and finally recurses into the children. WriteValue maps
 * each streamed value kind to a JSON type and recurses for lists and collections.
 */
#include "persistence/world_json.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "scene/object_streaming.h"
#include "world/my_free_form.h"

namespace zelmor {

namespace {

// Single-precision fields stream as extended values: written back in their float form.
void WriteReal(long double value, JsonWriter& out) {
  // Narrowing and widening back tests whether the value is exact in float: 0.5 survives the round
  // trip and is written in its float form, while 0.1 does not and keeps double precision.
  const auto f = static_cast<float>(value);
  if (static_cast<long double>(f) == value)
    out.Number(f);
  else
    out.Number(static_cast<double>(value));
}

void WriteValue(const StreamValue& v, JsonWriter& out);

void WriteProperties(const std::vector<StreamProperty>& properties, JsonWriter& out) {
  out.BeginObject();
  for (const auto& p : properties) {
    out.Key(p.name);
    WriteValue(p.value, out);
  }
  out.EndObject();
}

void WriteValue(const StreamValue& v, JsonWriter& out) {
  switch (v.kind) {
    case ValueKind::Int8:
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
      // All four integer widths are written from the same 64-bit member, so the original width is
      // not recorded in the JSON.
      out.Integer(v.integer);
      return;
    case ValueKind::Extended:
    case ValueKind::Single:
      WriteReal(v.real, out);
      return;
    case ValueKind::Currency:
    case ValueKind::Date:
      // Currency and Date are converted through AsReal and written as plain numbers, so their kind
      // is not recorded either.
      out.Number(static_cast<double>(v.AsReal()));
      return;
    case ValueKind::False:
      out.Boolean(false);
      return;
    case ValueKind::True:
      out.Boolean(true);
      return;
    case ValueKind::String:
    case ValueKind::LString:
    case ValueKind::Utf8String:
    case ValueKind::WString:
    case ValueKind::Ident:
      out.String(v.text);
      return;
    case ValueKind::Set:
      out.BeginArray();
      for (const auto& name : v.set) out.String(name);
      out.EndArray();
      return;
    case ValueKind::Binary:
      // Coordinates and colours: four little-endian floats.
      if (v.text.size() == 16) {
        out.BeginArray();
        for (int i = 0; i < 4; ++i) {
          float f;
          // memcpy copies the four bytes into a float instead of reading the string's storage
          // through a float pointer.
          std::memcpy(&f, v.text.data() + 4 * i, 4);
          out.Number(f);
        }
        out.EndArray();
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string hex;
        hex.reserve(v.text.size() * 2);
        // Any other length, including zero, becomes upper-case hex with two digits per byte: a
        // byte of 58 gives kHex[3] and kHex[10], "3A", and an empty value gives an empty string.
        for (unsigned char c : v.text) {
          hex += kHex[c >> 4];
          hex += kHex[c & 15];
        }
        out.String(hex);
      }
      return;
    case ValueKind::List:
      out.BeginArray();
      for (const auto& item : v.list) WriteValue(item, out);
      out.EndArray();
      return;
    case ValueKind::Collection:
      out.BeginArray();
      // Each collection item is a property list and becomes a JSON object of its own.
      for (const auto& item : v.collection) WriteProperties(item, out);
      out.EndArray();
      return;
    case ValueKind::Null:
    case ValueKind::Nil:
      out.Null();
      return;
  }
  // Reached only for a kind that no case lists, which is then written as null.
  out.Null();
}

void WriteVector3(const TGLCoordinates& c, JsonWriter& out) {
  out.BeginArray();
  out.Number(c.X());
  out.Number(c.Y());
  out.Number(c.Z());
  out.EndArray();
}

void WriteVector3(const glm::vec3& v, JsonWriter& out) {
  out.BeginArray();
  out.Number(v.x);
  out.Number(v.y);
  out.Number(v.z);
  out.EndArray();
}

// The properties of the classes below the placement and material ones, base class first.
std::vector<const PropertyInfo*> ShapeProperties(const ClassInfo& cls) {
  // Climbs from the object's class toward the root and stops before TGLCustomSceneObject or
  // TGLBaseSceneObject, so the properties those classes and their ancestors declare are left out;
  // a null parent also ends the walk.
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = &cls;
       c && c != &TGLCustomSceneObject::StaticClass() && c != &TGLBaseSceneObject::StaticClass();
       c = c->parent)
    chain.push_back(c);
  std::vector<const PropertyInfo*> out;
  std::set<std::string_view> seen;
  // Walking the chain in reverse puts base-class properties first, and the seen set keeps only the
  // first property of each name, so a subclass property that reuses a base name is skipped.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& p : (*it)->properties)
      if (seen.insert(p.name).second) out.push_back(&p);
  return out;
}

std::size_t TriangleCount(const FaceGroup& group) {
  const std::size_t n = group.indices.size();
  // Triangle lists count whole triples, so 7 indices give 2. Any other mode adds one triangle per
  // index after the first two, so 5 indices give 3, and fewer than 3 give 0.
  if (group.mode == FaceGroupMode::Triangles) return n / 3;
  return n >= 3 ? n - 2 : 0;
}

void WriteMesh(const TMyFreeForm& model, JsonWriter& out) {
  std::size_t vertices = 0;
  std::size_t triangles = 0;
  // Vertex and triangle totals are summed over every object of the mesh and over every face group
  // of each object.
  for (const auto& object : model.Mesh.objects) {
    vertices += object.vertices.size();
    for (const auto& group : object.faceGroups) triangles += TriangleCount(group);
  }
  out.BeginObject();
  out.Key("vertices");
  out.Integer(static_cast<std::int64_t>(vertices));
  out.Key("triangles");
  out.Integer(static_cast<std::int64_t>(triangles));
  out.Key("min");
  WriteVector3(model.MinExtent(), out);
  out.Key("max");
  WriteVector3(model.MaxExtent(), out);
  out.EndObject();
}

}  // namespace

void ObjectToJson(const TGLBaseSceneObject& object, JsonWriter& out) {
  out.BeginObject();
  out.Key("class");
  out.String(object.ClassName());
  out.Key("name");
  out.String(object.Name);
  out.Key("tag");
  out.Integer(object.Tag);
  out.Key("position");
  WriteVector3(object.Position, out);
  out.Key("direction");
  WriteVector3(object.Direction, out);
  out.Key("up");
  WriteVector3(object.Up, out);
  out.Key("scale");
  WriteVector3(object.Scale, out);
  out.Key("pitch");
  out.Number(object.PitchAngle());
  out.Key("turn");
  out.Number(object.TurnAngle());
  out.Key("roll");
  out.Number(object.RollAngle());
  out.Key("visible");
  out.Boolean(object.Visible);

  // Only objects with a material have a colour, a blending mode and a texture.
  if (const auto* custom = As<TGLCustomSceneObject>(&object)) {
    const TGLMaterial& material = custom->Material;
    out.Key("diffuse");
    out.BeginArray();
    // The four diffuse components go out as one four-element array.
    for (int i = 0; i < 4; ++i) out.Number(material.FrontProperties.Diffuse[i]);
    out.EndArray();
    out.Key("blending");
    switch (material.BlendingMode) {
      case TBlendingMode::bmOpaque:
        out.String("bmOpaque");
        break;
      case TBlendingMode::bmTransparency:
        out.String("bmTransparency");
        break;
      case TBlendingMode::bmAdditive:
        out.String("bmAdditive");
        break;
    }
    out.Key("texture");
    // A texture whose picture was not found is disabled: the object shows untextured.
    if (material.Texture.Disabled || material.Texture.PictureFileName.empty())
      out.Null();
    else
      out.String(std::filesystem::path(material.Texture.PictureFileName).filename().string());
  }

  out.Key("properties");
  out.BeginObject();
  // Each property is read through its getter on this object, so the values are the object's own
  // and not class defaults.
  for (const PropertyInfo* p : ShapeProperties(object.Class())) {
    out.Key(p->name);
    WriteValue(p->get(object), out);
  }
  out.EndObject();

  if (const auto* model = As<TMyFreeForm>(&object)) {
    out.Key("mesh");
    WriteMesh(*model, out);
  }

  out.Key("children");
  out.BeginArray();
  // Each child is written by a recursive call, so the nesting of "children" follows the scene tree
  // level by level.
  for (const auto& child : object.Children()) ObjectToJson(*child, out);
  out.EndArray();
  out.EndObject();
}

std::string WorldToJson(const TGLBaseSceneObject& world, const AnimationsDumper& animations) {
  JsonWriter out;
  out.BeginObject();
  out.Key("objects");
  out.BeginArray();
  for (const auto& child : world.Children()) ObjectToJson(*child, out);
  out.EndArray();
  out.Key("animations");
  // Without a dumper an empty array is written, so "animations" always has a value.
  if (animations) {
    animations(out);
  } else {
    out.BeginArray();
    out.EndArray();
  }
  out.EndObject();
  // Take hands over the finished text.
  return out.Take();
}

}  // namespace zelmor
