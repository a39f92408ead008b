/*
 * Builds PropertyInfo entries that read and write one field of a scene object as a stream value.
 * Each builder captures an accessor lambda and wraps it in a getter, which converts the field to a
 * StreamValue, and a setter, which checks the value's kind, converts it back and throws
 * std::invalid_argument on a mismatch. Cast and CastConst downcast the base object to T
 * statically, so an entry must only be applied to objects of class T or its descendants.
 * Coordinates and colours share one 16-byte binary layout of four floats.
 */
#pragma once

// Builders of property table entries: each takes the property's stream name and a function that
// returns a reference to the field in an object of class T.

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "scene/class_info.h"
#include "scene/coordinates.h"

namespace zelmor::props {

// Unchecked static downcast; the result is only meaningful when o really is a T.
template <class T>
T& Cast(TGLBaseSceneObject& o) {
  return static_cast<T&>(o);
}
template <class T>
T& CastConst(const TGLBaseSceneObject& o) {
  // Strips const so that one mutable accessor lambda can serve both the getter and the setter; the
  // getters only read through it.
  return const_cast<T&>(static_cast<const T&>(o));
}

template <class T, class F>
PropertyInfo Float(std::string_view name, F field) {
  return {
      name, PropertyInfo::Kind::Float,
      [field](const TGLBaseSceneObject& o) { return StreamValue::Float(field(CastConst<T>(o))); },
      [field](TGLBaseSceneObject& o, const StreamValue& v) {
        // Read as a real and narrowed to float, so a streamed double keeps only float precision.
        field(Cast<T>(o)) = static_cast<float>(v.AsReal());
      }};
}

template <class T, class F>
PropertyInfo Integer(std::string_view name, F field) {
  return {
      name, PropertyInfo::Kind::Integer,
      [field](const TGLBaseSceneObject& o) { return StreamValue::Integer(field(CastConst<T>(o))); },
      [field](TGLBaseSceneObject& o, const StreamValue& v) {
        auto& ref = field(Cast<T>(o));
        std::int64_t i = v.AsInteger();
        using R = std::remove_reference_t<decltype(ref)>;
        // Range check in the field's own type: for an int32 field, 3000000000 throws instead of
        // wrapping to a negative number.
        if (i < std::numeric_limits<R>::min() || i > std::numeric_limits<R>::max())
          throw std::invalid_argument("integer out of range");
        ref = static_cast<R>(i);
      }};
}

template <class T, class F>
PropertyInfo Boolean(std::string_view name, F field) {
  return {
      name, PropertyInfo::Kind::Boolean,
      [field](const TGLBaseSceneObject& o) { return StreamValue::Boolean(field(CastConst<T>(o))); },
      [field](TGLBaseSceneObject& o, const StreamValue& v) {
        // Only the two boolean value kinds are accepted; an integer 0 or 1 is rejected.
        if (v.kind != ValueKind::True && v.kind != ValueKind::False)
          throw std::invalid_argument("expected a boolean");
        field(Cast<T>(o)) = v.kind == ValueKind::True;
      }};
}

template <class T, class F>
PropertyInfo Text(std::string_view name, F field) {
  return {
      name, PropertyInfo::Kind::Text,
      [field](const TGLBaseSceneObject& o) { return StreamValue::Text(field(CastConst<T>(o))); },
      [field](TGLBaseSceneObject& o, const StreamValue& v) {
        if (!v.IsText()) throw std::invalid_argument("expected a text");
        field(Cast<T>(o)) = v.text;
      }};
}

// An enumeration stored as an identifier; names[i] is the name of the value i.
template <class T, std::size_t N, class F>
PropertyInfo Enum(std::string_view name, const std::array<std::string_view, N>& names, F field) {
  return {name, PropertyInfo::Kind::Identifier,
          [field, &names](const TGLBaseSceneObject& o) {
            auto index = static_cast<std::size_t>(field(CastConst<T>(o)));
            // A stored value outside the table is written as names[0], so the stream always gets a
            // known name.
            return StreamValue::Identifier(std::string(index < N ? names[index] : names[0]));
          },
          [field, &names](TGLBaseSceneObject& o, const StreamValue& v) {
            if (v.kind != ValueKind::Ident) throw std::invalid_argument("expected an identifier");
            // Linear search by exact, case-sensitive name; an unknown name throws and leaves the
            // field unchanged.
            for (std::size_t i = 0; i < N; ++i)
              if (names[i] == v.text) {
                auto& ref = field(Cast<T>(o));
                ref = static_cast<std::remove_reference_t<decltype(ref)>>(i);
                return;
              }
            throw std::invalid_argument("unknown value " + v.text);
          }};
}

// A set of flags stored as a set of names; names[i] is the name of the bit 1 << i.
template <class T, std::size_t N, class F>
PropertyInfo Set(std::string_view name, const std::array<std::string_view, N>& names, F field) {
  return {name, PropertyInfo::Kind::Set,
          [field, &names](const TGLBaseSceneObject& o) {
            std::vector<std::string> out;
            // Bits at or above N have no name and are dropped when writing: with N = 3, the bits
            // 0b1011 give names[0] and names[1] only.
            auto bits = static_cast<unsigned>(field(CastConst<T>(o)));
            for (std::size_t i = 0; i < N; ++i)
              if (bits & (1u << i)) out.emplace_back(names[i]);
            return StreamValue::SetOf(std::move(out));
          },
          [field, &names](TGLBaseSceneObject& o, const StreamValue& v) {
            if (v.kind != ValueKind::Set) throw std::invalid_argument("expected a set");
            unsigned bits = 0;
            // A repeated name sets the same bit again, so it does no harm; an empty set clears
            // every flag.
            for (const auto& element : v.set) {
              std::size_t i = 0;
              while (i < N && names[i] != element) ++i;
              // One unknown name rejects the whole set before the field is written.
              if (i == N) throw std::invalid_argument("unknown set element " + element);
              bits |= 1u << i;
            }
            auto& ref = field(Cast<T>(o));
            ref = static_cast<std::remove_reference_t<decltype(ref)>>(bits);
          }};
}

inline std::string FloatsToBytes(const glm::vec4& v) {
  std::string bytes(16, '\0');
  // Raw copy of the four floats, so the byte order is the host's own.
  std::memcpy(bytes.data(), &v[0], 16);  // little-endian host
  return bytes;
}
inline glm::vec4 BytesToFloats(const StreamValue& v) {
  // Exactly 16 bytes are required; any other length throws before anything is copied.
  if (v.kind != ValueKind::Binary || v.text.size() != 16)
    throw std::invalid_argument("expected 16 bytes of binary data");
  glm::vec4 out;
  std::memcpy(&out[0], v.text.data(), 16);
  return out;
}

// Coordinates stored as binary data: four little-endian floats.
template <class T, class F>
PropertyInfo Coordinates(std::string_view name, F field) {
  return {name, PropertyInfo::Kind::Binary,
          [field](const TGLBaseSceneObject& o) {
            // The whole four-component vector goes through AsVector and SetVector, not the
            // individual members.
            return StreamValue::Bytes(FloatsToBytes(field(CastConst<T>(o)).AsVector()));
          },
          [field](TGLBaseSceneObject& o, const StreamValue& v) {
            field(Cast<T>(o)).SetVector(BytesToFloats(v));
          }};
}

// An RGBA colour stored as binary data: four little-endian floats.
template <class T, class F>
PropertyInfo Color(std::string_view name, F field) {
  return {name, PropertyInfo::Kind::Binary,
          [field](const TGLBaseSceneObject& o) {
            return StreamValue::Bytes(FloatsToBytes(field(CastConst<T>(o))));
          },
          [field](TGLBaseSceneObject& o, const StreamValue& v) {
            // The colour is assigned as a plain vec4, with no clamping of its components.
            field(Cast<T>(o)) = BytesToFloats(v);
          }};
}

}  // namespace zelmor::props
