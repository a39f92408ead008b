// The OBJ and STL readers give exactly the meshes they gave before they were made fast: small
// files with the awkward cases, written out in full, and larger generated files by a digest of
// the same listing.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_error.h"
#include "scene/obj_format.h"
#include "scene/stl_format.h"

namespace zelmor {
namespace {

// Prints with nine significant digits, which is enough to give back any float exactly, so two
// listings match only when every float matches to the last bit; for example 0.1f prints as
// 0.100000001, and negative zero keeps its sign as -0.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Every value of the mesh, floats to the last bit, one line per object, vertex and group.
std::string Listing(const MeshData& mesh) {
  // Each normal and texture coordinate is printed beside the vertex with the same index. When a
  // table's size differs from the vertex count, the count lines below show it, so no values are
  // dropped without trace.
  std::string out;
  for (const MeshObject& object : mesh.objects) {
    out += "object '" + object.name + "'\n";
    for (std::size_t i = 0; i < object.vertices.size(); ++i) {
      const glm::vec3& v = object.vertices[i];
      out += "v " + Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
      if (i < object.normals.size()) {
        const glm::vec3& n = object.normals[i];
        out += " n " + Number(n.x) + " " + Number(n.y) + " " + Number(n.z);
      }
      if (i < object.texCoords.size())
        out += " t " + Number(object.texCoords[i].x) + " " + Number(object.texCoords[i].y);
      out += "\n";
    }
    // A normals line appears on any size mismatch, including an object with no normals at all.
    // Texture coordinates may be absent entirely, so they get a line only when some exist but
    // their count is different.
    if (object.normals.size() != object.vertices.size())
      out += "normals " + std::to_string(object.normals.size()) + "\n";
    if (!object.texCoords.empty() && object.texCoords.size() != object.vertices.size())
      out += "texCoords " + std::to_string(object.texCoords.size()) + "\n";
    for (const FaceGroup& group : object.faceGroups) {
      out += "group '" + group.materialName + "' mode " +
             std::to_string(static_cast<int>(group.mode)) + ":";
      // Indices are printed as stored, zero-based, so the OBJ face "f 1 2 3" lists as "0 1 2".
      for (std::uint32_t index : group.indices) out += " " + std::to_string(index);
      out += "\n";
    }
  }
  return out;
}

// Turns a FileError from the decoder into a single "fault:" line. Failing and succeeding inputs
// are then checked by the same string equality. Any other exception leaves the test uncaught.
template <class Decode>
std::string ListingOrFault(Decode decode) {
  try {
    return Listing(decode());
  } catch (const FileError& e) {
    return "fault: " + e.fault() + "\n";
  }
}

std::string ObjListing(const std::string& text) {
  return ListingOrFault([&] { return DecodeObj(text, "m.obj", nullptr); });
}
std::string StlListing(const std::string& bytes) {
  return ListingOrFault([&] { return DecodeStl(bytes, "m.stl"); });
}

// One input file, a label for SCOPED_TRACE, and the whole expected listing or fault line.
struct Case {
  const char* what;
  std::string file;
  std::string listing;
};

TEST(ModelReaderResultsTest, ObjFilesWithAwkwardCases) {
  // Traced for the second case: with three positions and two normals, "-3/-3/-2" resolves to
  // position 1, texture 1 and normal 1, giving vertices 0 to 2. The face "1/1/1 3/3/1 2/2/1"
  // reuses them as 0 2 1, while "1//2 2//2 3//2" needs new vertices 3 to 5 with texture 0 0. In
  // the quad case the second vertex lists normal 0 0 0: two of its triangles are wound one way and
  // two the other.
  const Case cases[] = {
      {"tabs, CRLF, blank and comment lines, no newline at the end",
       "# a comment\r\n\r\n\t v\t0 0\t0\r\nv 1 0 0 \r\n   \r\nv 0 1 0\t# third\r\n#\r\n"
       "f\t1 2\t3\r\n\r\nf 3 2 1",
       "object ''\n"
       "v 0 0 0 n 0 0 0\n"
       "v 1 0 0 n 0 0 0\n"
       "v 0 1 0 n 0 0 0\n"
       "group '' mode 0: 0 1 2 2 1 0\n"},
      {"negative indices, texture coordinates and normals on every corner",
       "v 0 0 0\nv 2 0 0\nv 0 2 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 -1\n"
       "f -3/-3/-2 -2/-2/-2 -1/-1/-2\nf 1/1/1 3/3/1 2/2/1\nf 1//2 2//2 3//2\n",
       "object ''\n"
       "v 0 0 0 n 0 0 1 t 0 0\n"
       "v 2 0 0 n 0 0 1 t 1 0\n"
       "v 0 2 0 n 0 0 1 t 0 1\n"
       "v 0 0 0 n 0 0 -1 t 0 0\n"
       "v 2 0 0 n 0 0 -1 t 0 0\n"
       "v 0 2 0 n 0 0 -1 t 0 0\n"
       "group '' mode 0: 0 1 2 0 2 1 3 4 5\n"},
      {"normals missing on some corners are all computed; texture coordinates missing on some "
       "are zero",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 1\nvt 0.5 0.25\nvn 1 0 0\n"
       "f 1/1/1 2/1/1 3/1/1\nf 1 3 4\nf 2/1 3 4/1\n",
       "object ''\n"
       "v 0 0 0 n 0 0 1 t 0.5 0.25\n"
       "v 1 0 0 n 0 0 1 t 0.5 0.25\n"
       "v 1 1 0 n 0 0 1 t 0.5 0.25\n"
       "v 0 0 0 n 0.577350259 -0.577350259 0.577350259 t 0 0\n"
       "v 1 1 0 n 0.666666687 -0.333333343 0.666666687 t 0 0\n"
       "v 0 1 1 n 0.577350259 -0.577350259 0.577350259 t 0 0\n"
       "v 1 0 0 n 0.707106769 0 0.707106769 t 0.5 0.25\n"
       "v 0 1 1 n 0.707106769 0 0.707106769 t 0.5 0.25\n"
       "group '' mode 0: 0 1 2 3 4 5 6 4 7\n"},
      {"quads and a pentagon as fans, shared corners once",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0.5 0\n"
       "f 1 2 3 4\nf 1 2 3 4 5\nf 4 3 2 1\n",
       "object ''\n"
       "v 0 0 0 n 0 0 1\n"
       "v 1 0 0 n 0 0 0\n"
       "v 1 1 0 n 0 0 1\n"
       "v 0 1 0 n 0 0 1\n"
       "v -1 0.5 0 n 0 0 1\n"
       "group '' mode 0: 0 1 2 0 2 3 0 1 2 0 2 3 0 3 4 3 2 1 3 1 0\n"},
      {"numbers with exponents, signs, leading dots and a w",
       "v 1e0 -2.5E+1 +3\nv .5 5. -0\nv 1.25e-3 1E2 -1e-2 1.0\nvt 1e-1\nvt +2 -3e0\n"
       "f 1/1 2/2 3/1\n",
       "object ''\n"
       "v 1 -25 3 n 0.993519127 0.0052040224 -0.113546275 t 0.100000001 0\n"
       "v 0.5 5 -0 n 0.993519127 0.0052040224 -0.113546275 t 2 -3\n"
       "v 0.00124999997 100 -0.00999999978 n 0.993519127 0.0052040224 -0.113546275 t 0.100000001 "
       "0\n"
       "group '' mode 0: 0 1 2\n"},
      {"groups and materials switching, names with spaces, comments glued to values",
       "mtllib a.mtl b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0#glued\nv 1 1 1\n"
       "o first one  \nusemtl red\nf 1 2 3\ng second\nf 2 3 4\nusemtl blue # a comment\n"
       "f 1 2 4\ng first one\nf 1 3 4\ng\nusemtl\nf 4 3 2\ns 1\nl 1 2\nvp 0.5\n",
       "object ''\n"
       "v 1 1 1 n -0.577350259 -0.577350259 0.577350259\n"
       "v 0 1 0 n -0.577350259 -0.577350259 0.577350259\n"
       "v 1 0 0 n -0.577350259 -0.577350259 0.577350259\n"
       "group '' mode 0: 0 1 2\n"
       "object 'first one'\n"
       "v 0 0 0 n 1 0 0\n"
       "v 1 0 0 n 0 0 1\n"
       "v 0 1 0 n 1 0 0\n"
       "v 1 1 1 n 0.707106769 0 -0.707106769\n"
       "group 'red' mode 0: 0 1 2\n"
       "group 'blue' mode 0: 0 2 3\n"
       "object 'second'\n"
       "v 1 0 0 n 1 0 0\n"
       "v 0 1 0 n 0.577350259 0.577350259 -0.577350259\n"
       "v 1 1 1 n 1 0 0\n"
       "v 0 0 0 n 0 -0.707106769 0.707106769\n"
       "group 'red' mode 0: 0 1 2\n"
       "group 'blue' mode 0: 3 0 2\n"},
      {"corner forms v, v/vt, v//vn, v/vt/vn and trailing slashes",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/ 2/1/ 3//1\nf 1/1/1 2/1/1 3/1/1\n",
       "object ''\n"
       "v 0 0 0 n 0 0 1 t 0 0\n"
       "v 1 0 0 n 0 0 1 t 0 0\n"
       "v 0 1 0 n 0 0 1 t 0 0\n"
       "v 0 0 0 n 0 0 1 t 0 0\n"
       "v 1 0 0 n 0 0 1 t 0 0\n"
       "v 0 1 0 n 0 0 1 t 0 0\n"
       "group '' mode 0: 0 1 2 3 4 5\n"},
      {"a corner that names an element defined later", "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n",
       "fault: face corner '3' refers to an element not defined before it on line 3\n"},
      {"a bad number after CRLF lines", "v 0 0 0\r\n\r\nv 0 1e 0\r\n",
       "fault: bad number '1e' on line 3\n"},
      {"a number glued to a word", "v 0 0 0x\n", "fault: bad number '0x' on line 1\n"},
      {"a face of two corners", "v 0 0 0\nv 1 0 0\nf 1 2 # short\n",
       "fault: a face needs at least three corners on line 3\n"},
      {"a corner with four parts", "v 0 0 0\nvt 0 0\nvn 0 0 1\nf 1/1/1/1 1 1\n",
       "fault: bad face corner '1/1/1/1' on line 4\n"},
      {"a plus sign alone", "v + 0 0\n", "fault: bad number '+' on line 1\n"},
      {"a number out of range", "v 1e99 0 0\n", "fault: bad number '1e99' on line 1\n"},
      {"missing numbers", "v 1 2\n", "fault: missing number on line 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ObjListing(c.file), c.listing);
  }
}

TEST(ModelReaderResultsTest, StlFilesWithAwkwardCases) {
  const Case cases[] = {
      {"CRLF, tabs, capitals, exponents, a zero normal and two solids",
       "\r\n  solid\tfirst part \r\nFACET NORMAL 0 0 0\r\n\tOUTER LOOP\r\n VERTEX 0 0 0\r\n"
       " VERTEX 1e0 0 0\r\n VERTEX 0 +1.0E+0 0\r\n ENDLOOP\r\nENDFACET\r\n"
       "facet normal 0 0 -1 outer loop vertex 0 0 1 vertex 1 0 1 vertex 0 -2.5e-1 1 "
       "endloop endfacet\nENDSOLID first part\r\nsolid\nendsolid\n"
       "solid third\nfacet normal 0.6 0.8 0\nouter loop\nvertex .5 5. -0\nvertex 1 2 3\n"
       "vertex 3 2 1\nendloop\nendfacet\nendsolid",
       "object 'first part'\n"
       "v 0 0 0 n 0 0 1\n"
       "v 1 0 0 n 0 0 1\n"
       "v 0 1 0 n 0 0 1\n"
       "v 0 0 1 n 0 0 -1\n"
       "v 1 0 1 n 0 0 -1\n"
       "v 0 -0.25 1 n 0 0 -1\n"
       "group '' mode 0: 0 1 2 3 4 5\n"
       "object ''\n"
       "object 'third'\n"
       "v 0.5 5 -0 n 0.600000024 0.800000012 0\n"
       "v 1 2 3 n 0.600000024 0.800000012 0\n"
       "v 3 2 1 n 0.600000024 0.800000012 0\n"
       "group '' mode 0: 0 1 2\n"},
      {"a missing number found on a later line",
       "solid x\n\nfacet normal 0 0 1\nouter loop\nvertex 1 2\n\nendloop\n",
       "fault: bad number 'endloop' on line 7\n"},
      {"a word where a keyword belongs", "solid x\r\nfacet normal 0 0 1\r\nouter lop\r\n",
       "fault: expected 'loop', found 'lop' on line 3\n"},
      {"an end inside a facet", "solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0",
       "fault: unexpected end of file on line 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StlListing(c.file), c.listing);
  }
}

// A small generator of deterministic pseudo-random numbers.
class Draws {
 public:
  // Advances the 64-bit state with a multiply and add that wrap modulo 2^64, then returns its top
  // 31 bits, so results lie below 2^31.
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // n must not be zero, since a remainder by zero is undefined.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }
  // Draws an integer from -1000000 to 1000000 and divides it by 1024. Both steps are exact in
  // float, because the integers stay below 2^24 and 1024 is a power of two. A draw of 1001024
  // gives exactly 1.0, and the range is about plus or minus 976.56.
  float Value() { return static_cast<float>(static_cast<int>(Below(2000001)) - 1000000) / 1024.0f; }

 private:
  // The fixed seed makes every generated file the same on each run, which the digests in the last
  // test depend on. Each generator makes its own Draws, so the order in which the generators are
  // called does not matter.
  std::uint64_t state_ = 12345;
};

// Mixes in each byte by xor and then a wrapping 64-bit multiply, so changing any byte, or the
// order of the bytes, changes the result with near certainty.
std::uint64_t Digest(const std::string& text) {
  std::uint64_t h = 14695981039346656037u;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211u;
  return h;
}

// Enough corners to grow the readers' tables many times, in every corner form, with groups
// coming back, materials switching and numbers written in several ways.
std::string GeneratedObj(bool withNormals) {
  // 40 blocks, each of 150 vertex lines and 700 faces, give 6000 positions, 6000 texture
  // coordinates, 6000 normals when asked for, and 28000 faces.
  Draws draws;
  std::string text;
  char line[160];
  // One format is drawn per vertex line and used for all three coordinates, so numbers appear in
  // plain, exponent, fixed three-decimal and signed forms. "%.3f" rounds the 1/1024 steps, so the
  // file does not hold the drawn floats exactly.
  const char* formats[] = {"%g", "%.7e", "%.3f", "%+g"};
  // These counts are the elements defined so far. Every index picked below lies within them, since
  // the reader rejects a corner that refers ahead.
  std::size_t positions = 0, texCoords = 0, normals = 0;
  for (int block = 0; block < 40; ++block) {
    for (int i = 0; i < 150; ++i) {
      const char* f = formats[draws.Below(4)];
      // One line in five uses a tab after x, and one in seven ends with a w of 1 followed by CRLF.
      std::string format = std::string("v ") + f + (draws.Below(5) == 0 ? "\t" : " ") + f + " " +
                           f + (draws.Below(7) == 0 ? " 1\r\n" : "\n");
      std::snprintf(line, sizeof line, format.c_str(), static_cast<double>(draws.Value()),
                    static_cast<double>(draws.Value()), static_cast<double>(draws.Value()));
      text += line;
      ++positions;
      std::snprintf(line, sizeof line, "vt %g %g\n", static_cast<double>(draws.Value()),
                    static_cast<double>(draws.Value()));
      text += line;
      ++texCoords;
      if (withNormals) {
        std::snprintf(line, sizeof line, "vn %g %g %g # unit or not\n",
                      static_cast<double>(draws.Value()), static_cast<double>(draws.Value()),
                      static_cast<double>(draws.Value()));
        text += line;
        ++normals;
      }
    }
    // Only six group names exist, so groups come back in later blocks and add their faces to the
    // object already made for that name.
    text += "g part" + std::to_string(draws.Below(6)) + "\n";
    for (int face = 0; face < 700; ++face) {
      if (draws.Below(50) == 0) text += "usemtl m" + std::to_string(draws.Below(4)) + "\n";
      if (draws.Below(200) == 0) text += "\n# a remark\n";
      text += "f";
      // A quarter of the faces get 3 to 5 corners and the rest get 3. The second draw happens only
      // for that quarter, so changing this line shifts every later number and every digest.
      const std::uint32_t corners = 3 + (draws.Below(4) == 0 ? draws.Below(3) : 0);
      // Form 0 writes v/vt, or v/vt/vn when there are normals; form 1 writes v//vn. Without
      // normals no form is drawn.
      const std::uint32_t form = withNormals ? draws.Below(2) : 0;
      for (std::uint32_t k = 0; k < corners; ++k) {
        // Near the end mostly, so corners repeat.
        const auto pick = [&](std::size_t count) {
          // back runs from 1 to count, or, two times in three, from 1 to at most 60, so most
          // corners reuse recent elements and vertex sharing is exercised. With count 150 and back
          // 3, the corner is written "-3" or "148", which name the same element.
          const std::size_t back =
              1 + draws.Below(draws.Below(3) == 0
                                  ? static_cast<std::uint32_t>(count)
                                  : std::min<std::uint32_t>(60, static_cast<std::uint32_t>(count)));
          const bool relative = draws.Below(3) == 0;
          return relative ? "-" + std::to_string(back) : std::to_string(count + 1 - back);
        };
        text += draws.Below(9) == 0 ? "\t" : " ";
        text += pick(positions);
        if (form == 0) {
          text += "/" + pick(texCoords);
          if (withNormals) text += "/" + pick(normals);
        } else {
          text += "//" + pick(normals);
        }
      }
      // One face in three ends with CRLF.
      text += draws.Below(3) == 0 ? "\r\n" : "\n";
    }
  }
  return text;
}

// Binary output is an 80-byte header that starts with "solid", as a text file does. Then come the
// triangle count in the machine's byte order and 50 bytes per triangle: 12 floats for the normal
// and three corners, plus 2 zero bytes. That makes 84 + 20000 × 50 = 1000084 bytes.
std::string GeneratedStl(bool binary) {
  Draws draws;
  const std::uint32_t count = 20000;
  std::string bytes;
  if (binary) {
    bytes = "solid that is binary";
    bytes.resize(80, ' ');
    bytes.append(reinterpret_cast<const char*>(&count), 4);
  } else {
    bytes = "solid generated\n";
  }
  char line[200];
  for (std::uint32_t t = 0; t < count; ++t) {
    float values[12];
    for (float& v : values) v = draws.Value();
    // A quarter of the triangles get a zero normal, the case the small STL test shows being
    // replaced from the corners.
    if (draws.Below(4) == 0) values[0] = values[1] = values[2] = 0;
    if (binary) {
      bytes.append(reinterpret_cast<const char*>(values), sizeof values);
      bytes.append(2, '\0');
      continue;
    }
    std::snprintf(line, sizeof line, " facet normal %g %g %g\n  outer loop\n",
                  static_cast<double>(values[0]), static_cast<double>(values[1]),
                  static_cast<double>(values[2]));
    bytes += line;
    for (int k = 1; k < 4; ++k) {
      // Vertex lines alternate, by draw, between lowercase "%.6e" with CRLF and uppercase
      // tab-separated "%g". Both round the floats, so the text file need not give the binary
      // file's values, and each has its own digest.
      std::snprintf(line, sizeof line,
                    draws.Below(2) ? "   vertex %.6e %.6e %.6e\r\n" : "\tVERTEX\t%g %g\t%g\n",
                    static_cast<double>(values[3 * k]), static_cast<double>(values[3 * k + 1]),
                    static_cast<double>(values[3 * k + 2]));
      bytes += line;
    }
    bytes += "  endloop\n endfacet\n";
  }
  if (!binary) bytes += "endsolid generated\n";
  return bytes;
}

TEST(ModelReaderResultsTest, GeneratedFilesGiveTheSameMeshes) {
  // A label, the listing produced, and the digest that listing must have.
  struct Generated {
    const char* what;
    std::string listing;
    std::uint64_t digest;
  };
  const Generated cases[] = {
      {"OBJ with normals", ObjListing(GeneratedObj(true)), 0x7b84351e74d80749u},
      {"OBJ without normals", ObjListing(GeneratedObj(false)), 0xa15c702c4405fa4cu},
      {"binary STL", StlListing(GeneratedStl(true)), 0x53951eabaa83000du},
      {"text STL", StlListing(GeneratedStl(false)), 0x5806a3ec8f68e7a9u},
  };
  for (const Generated& c : cases) {
    SCOPED_TRACE(c.what);
    // rfind from position 0 matches only at the start, so this fails just when the listing is a
    // fault line, and it prints the listing's beginning.
    EXPECT_EQ(c.listing.rfind("fault", 0), std::string::npos) << c.listing.substr(0, 200);
    // The size check keeps a nearly empty listing from passing. The digest message prints the
    // actual value in hex.
    EXPECT_GT(c.listing.size(), 100000u);
    EXPECT_EQ(Digest(c.listing), c.digest) << "0x" << std::hex << Digest(c.listing);
  }
}

}  // namespace
}  // namespace zelmor
