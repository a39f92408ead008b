#include "persistence/world_json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "scene/object_streaming.h"
#include "world/my_free_form.h"

namespace zelmor {

namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t length;
  std::uint32_t min;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  std::uint32_t code = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    code = code << 6 | (b & 0x3F);
  }
  // Overlong forms, surrogates and codes past Unicode are not text.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

template <class T>
void AppendShortest(std::string& out, T value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!filled_.empty()) {
    if (filled_.back()) text_ += ',';
    filled_.back() = true;
  }
}

void JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  filled_.push_back(false);
}

void JsonWriter::EndObject() {
  text_ += '}';
  filled_.pop_back();
}

void JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  filled_.push_back(false);
}

void JsonWriter::EndArray() {
  text_ += ']';
  filled_.pop_back();
}

void JsonWriter::Key(std::string_view key) {
  String(key);
  text_ += ':';
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  static constexpr char kHex[] = "0123456789abcdef";
  text_ += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t length = Utf8SequenceLength(text.substr(i));
      if (length == 0) {
        text_ += "\xEF\xBF\xBD";  // U+FFFD keeps the output valid UTF-8
        ++i;
      } else {
        text_.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        text_ += "\\\"";
        break;
      case '\\':
        text_ += "\\\\";
        break;
      case '\n':
        text_ += "\\n";
        break;
      case '\r':
        text_ += "\\r";
        break;
      case '\t':
        text_ += "\\t";
        break;
      default:
        if (c < 0x20) {
          text_ += "\\u00";
          text_ += kHex[c >> 4];
          text_ += kHex[c & 15];
        } else {
          text_ += static_cast<char>(c);
        }
    }
    ++i;
  }
  text_ += '"';
}

void JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.append(buffer, result.ptr);
}

void JsonWriter::Number(float value) {
  BeforeValue();
  AppendShortest(text_, value);
}

void JsonWriter::Number(double value) {
  BeforeValue();
  AppendShortest(text_, value);
}

void JsonWriter::Boolean(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
}

void JsonWriter::Raw(std::string_view json) {
  BeforeValue();
  text_ += json;
}

namespace {

// Single-precision fields stream as extended values: written back in their float form.
void WriteReal(long double value, JsonWriter& out) {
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
      out.Integer(v.integer);
      return;
    case ValueKind::Extended:
    case ValueKind::Single:
      WriteReal(v.real, out);
      return;
    case ValueKind::Currency:
    case ValueKind::Date:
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
          std::memcpy(&f, v.text.data() + 4 * i, 4);
          out.Number(f);
        }
        out.EndArray();
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string hex;
        hex.reserve(v.text.size() * 2);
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
      for (const auto& item : v.collection) WriteProperties(item, out);
      out.EndArray();
      return;
    case ValueKind::Null:
    case ValueKind::Nil:
      out.Null();
      return;
  }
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
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = &cls;
       c && c != &TGLCustomSceneObject::StaticClass() && c != &TGLBaseSceneObject::StaticClass();
       c = c->parent)
    chain.push_back(c);
  std::vector<const PropertyInfo*> out;
  std::set<std::string_view> seen;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& p : (*it)->properties)
      if (seen.insert(p.name).second) out.push_back(&p);
  return out;
}

std::size_t TriangleCount(const FaceGroup& group) {
  const std::size_t n = group.indices.size();
  if (group.mode == FaceGroupMode::Triangles) return n / 3;
  return n >= 3 ? n - 2 : 0;
}

void WriteMesh(const TMyFreeForm& model, JsonWriter& out) {
  std::size_t vertices = 0;
  std::size_t triangles = 0;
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
  if (animations) {
    animations(out);
  } else {
    out.BeginArray();
    out.EndArray();
  }
  out.EndObject();
  return out.Take();
}

}  // namespace zelmor
