// Mutations of valid streams: the reader must return a record or throw FileError, never crash,
// hang, or fail any other way; whatever it returns must survive another write and read.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "scene/component_stream.h"

namespace zelmor {
namespace {

// Builds a value of the given kind with only its text set; every other member keeps its default,
// so callers fill in list, collection, real or integer themselves.
StreamValue Of(ValueKind kind, std::string text = {}) {
  StreamValue v;
  v.kind = kind;
  v.text = std::move(text);
  return v;
}

// Fields vary with i so siblings differ: the class alternates, the child-position flag is set only
// when i is a multiple of 3, and Tag grows by 70000 per step, so SceneObject(9) carries Tag 630000
// and position 9000.
ComponentRecord SceneObject(int i) {
  ComponentRecord r;
  r.className = i % 2 ? "TGLCube" : "TGLSphere";
  r.name = "Object" + std::to_string(i);
  r.flags = i % 3 == 0 ? ComponentRecord::kChildPosition : 0;
  r.position = i * 1000;
  const std::string coords("\0\0\x80?\0\0\0@\0\0@@\0\0\x80?", 16);
  r.properties = {{"Position.Coordinates", StreamValue::Bytes(coords)},
                  {"Tag", StreamValue::Integer(i * 70000)},
                  {"TagFloat", StreamValue::Float(i / 3.0L)},
                  {"Visible", StreamValue::Boolean(i % 2 == 0)},
                  {"Material.BlendingMode", StreamValue::Identifier("bmTransparency")},
                  {"Parts", StreamValue::SetOf({"gpX", "gpZ"})},
                  {"Texte", StreamValue::Text("caf\xC3\xA9")}};
  return r;
}

// Returns three valid streams to mutate. The first is a scene tree whose second child holds a
// grandchild. The second covers the remaining value kinds, including nested lists, a collection
// whose second item is empty, a 300-character text and a 2^40 integer. The third has nothing but a
// class name.
std::vector<std::string> Seeds() {
  ComponentRecord scene;
  scene.className = "TGLDummyCube";
  for (int i = 0; i < 4; ++i) scene.children.push_back(SceneObject(i));
  scene.children[1].children.push_back(SceneObject(9));

  ComponentRecord values;
  values.className = "TGLFreeForm";
  values.name = "Values";
  StreamValue list = Of(ValueKind::List);
  list.list = {StreamValue::Integer(1), Of(ValueKind::Nil), Of(ValueKind::List)};
  list.list[2].list = {StreamValue::Text("x")};
  StreamValue collection = Of(ValueKind::Collection);
  collection.collection = {{{"A", StreamValue::Integer(-5)}, {"B", list}}, {}};
  StreamValue single = Of(ValueKind::Single);
  single.real = 0.5L;
  StreamValue date = Of(ValueKind::Date);
  date.real = 40000.25L;
  StreamValue currency = Of(ValueKind::Currency);
  currency.integer = 123456;
  values.properties = {{"List", list},
                       {"Items", collection},
                       {"Wide", Of(ValueKind::WString, "\xC3\xA9\xF0\x9F\x98\x80")},
                       {"Long", StreamValue::Text(std::string(300, 'L'))},
                       {"Big", StreamValue::Integer(1LL << 40)},
                       {"Single", single},
                       {"Date", date},
                       {"Currency", currency}};

  ComponentRecord tiny;
  tiny.className = "TGLCube";
  return {WriteComponentStream(scene), WriteComponentStream(values), WriteComponentStream(tiny)};
}

class Mutator {
 public:
  // Below is the only caller of the engine, so a fixed seed yields the same mutations with any
  // standard library, and a round number in a failure message is enough to replay it.
  explicit Mutator(std::uint32_t seed) : engine_(seed) {}

  // The engine's output is fixed by the standard; distributions are not, so use it directly.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : engine_() % n; }

  void Mutate(std::string& s) {
    // Mostly keep the signature so the mutations reach the record.
    const std::size_t from = Below(10) == 0 ? 0 : std::min<std::size_t>(4, s.size());
    // Picks an index in [from, size); when size equals from it returns from itself, which is why
    // the writing cases first check s.size() > from and insertion clamps the position.
    const auto pos = [&] { return from + Below(s.size() - from); };
    // Eight equally likely mutations: flip a bit, set a random byte, set a byte from a short fixed
    // list, truncate, insert a run of one repeated byte, erase up to 16 bytes, corrupt a length
    // field, or duplicate a stretch.
    switch (Below(8)) {
      case 0:
        if (s.size() > from) s[pos()] ^= static_cast<char>(1u << Below(8));
        break;
      case 1:
        if (s.size() > from) s[pos()] = static_cast<char>(Below(256));
        break;
      case 2: {
        static const unsigned char kInteresting[] = {0x00, 0x01, 0x02, 0x0E, 0x14, 0x15,
                                                     0x7F, 0x80, 0xF0, 0xF2, 0xFE, 0xFF};
        if (s.size() > from) s[pos()] = static_cast<char>(kInteresting[Below(12)]);
        break;
      }
      case 3:
        s.resize(Below(s.size() + 1));
        break;
      case 4:
        s.insert(std::min(pos(), s.size()),
                 std::string(1 + Below(8), static_cast<char>(Below(256))));
        break;
      case 5:
        if (s.size() > from) s.erase(pos(), 1 + Below(16));
        break;
      case 6:
        CorruptLength(s);
        break;
      case 7:
        if (s.size() > from) {  // repeat a stretch: deeper or longer structures
          const std::size_t start = pos();
          // substr clips at the end of the string, and inserting the copy at its own start leaves
          // the stretch twice in a row.
          const std::string chunk = s.substr(start, 1 + Below(64));
          s.insert(start, chunk);
        }
        break;
    }
  }

 private:
  // Overwrite the int32 after a kind byte that carries a length.
  void CorruptLength(std::string& s) {
    std::vector<std::size_t> spots;
    // i starts at 4 to skip the signature, and i + 5 <= size keeps the kind byte and all four
    // length bytes inside the string; any byte that merely equals one of these kinds is picked
    // too.
    for (std::size_t i = 4; i + 5 <= s.size(); ++i) {
      const auto k = static_cast<ValueKind>(s[i]);
      if (k == ValueKind::Binary || k == ValueKind::LString || k == ValueKind::WString ||
          k == ValueKind::Utf8String)
        spots.push_back(i + 1);
    }
    if (spots.empty()) return;
    const std::size_t at = spots[Below(spots.size())];
    // Counts the bytes after the length field: for a 20-byte string with the field at 11, that is
    // 5. The candidates mix fixed large values and zero with lengths that just fit, overshoot by
    // one, or cover about half.
    const std::uint32_t remaining = static_cast<std::uint32_t>(s.size() - at - 4);
    const std::uint32_t lengths[] = {0xFFFFFFFFu, 0x80000000u,   0x7FFFFFFFu,       0x40000000u,
                                     remaining,   remaining + 1, remaining / 2 + 1, 0};
    const std::uint32_t n = lengths[Below(8)];
    for (int b = 0; b < 4; ++b) s[at + b] = static_cast<char>((n >> (8 * b)) & 0xFF);
  }

  std::mt19937 engine_;
};

struct Tally {
  int accepted = 0;
  int rejected = 0;
};

// Each round restarts from an unmutated seed, taken in turn, and applies one to three mutations,
// so damage does not pile up. A FileError must carry the file name given to the reader; any other
// std::exception fails that round without stopping the run.
Tally RunMutations(int rounds) {
  Tally tally;
  Mutator mutator(20240611);
  const std::vector<std::string> seeds = Seeds();
  for (int round = 0; round < rounds; ++round) {
    std::string bytes = seeds[round % seeds.size()];
    const std::size_t mutations = 1 + mutator.Below(3);
    for (std::size_t m = 0; m < mutations; ++m) mutator.Mutate(bytes);
    try {
      const ComponentRecord record = ReadComponentStream(bytes, "fuzz.bin");
      ++tally.accepted;
      // What the reader accepts, the writer can write and the reader reads back the same.
      EXPECT_EQ(ReadComponentStream(WriteComponentStream(record), "again.bin"), record)
          << "round " << round;
    } catch (const FileError& e) {
      ++tally.rejected;
      EXPECT_EQ(e.file(), "fuzz.bin") << "round " << round << ": " << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "round " << round << ": not a FileError: " << e.what();
    }
  }
  return tally;
}

TEST(ComponentStreamFuzzTest, MutatedStreamsReadOrFailCleanly) {
  // A hang would stall the whole test run; a generous watchdog turns it into a failure.
  auto run = std::async(std::launch::async, [] { return RunMutations(4000); });
  // On timeout the process exits at once, because destroying a future from std::async waits for
  // its task, and a hung reader would keep the test from ever returning.
  if (run.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    std::fputs("component stream reader did not finish the mutated inputs\n", stderr);
    std::_Exit(1);
  }
  const Tally tally = run.get();
  // Both outcomes occur, so the mutations reach past the first checks into the record.
  EXPECT_GT(tally.accepted, 100);
  EXPECT_GT(tally.rejected, 1000);
}

}  // namespace
}  // namespace zelmor
