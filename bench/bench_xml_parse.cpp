// Parsing and writing a world-file-shaped XML document, against pugixml as a yardstick.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <map>
#include <string>

#include "persistence/xml_document.h"

namespace {

// A world file of `objects` objects, each with eight property elements (about 600 bytes).
std::string MakeWorldText(int objects) {
  // Every line ends in \r\n, so the parsers also have to handle carriage returns between elements.
  std::string text = "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n";
  // NbObjets holds the same count as the number of TGLCube elements written below, so the text
  // stays self-consistent.
  text += "  <Version>0.9 - 14/03/2024</Version>\r\n  <NbObjets>" + std::to_string(objects) +
          "</NbObjets>\r\n  <Objets>\r\n";
  for (int i = 0; i < objects; ++i) {
    // Each object gets its own name ("Cube0", "Cube1", …), so attribute values differ from object
    // to object.
    text += "    <TGLCube name=\"Cube" + std::to_string(i) + "\" type=\"object\">\r\n";
    text +=
        "      <Position.Coordinates type=\"binary\">0000803F00000040000040400000803F"
        "</Position.Coordinates>\r\n"
        "      <Direction.Coordinates type=\"binary\">000000000000000000000000803F0000"
        "</Direction.Coordinates>\r\n"
        "      <Up.Coordinates type=\"binary\">000000000000803F0000000000000000"
        "</Up.Coordinates>\r\n"
        "      <Scale.Coordinates type=\"binary\">0000803F0000803F0000803F00000000"
        "</Scale.Coordinates>\r\n"
        "      <Visible type=\"boolean\">True</Visible>\r\n"
        "      <Tag type=\"shortint\">3</Tag>\r\n"
        "      <CubeSize type=\"float\">1.5</CubeSize>\r\n"
        "      <Parts type=\"set\">[cpTop, cpBottom, cpFront]</Parts>\r\n";
    text += "    </TGLCube>\r\n";
  }
  text += "  </Objets>\r\n</FichierZelmor>\r\n";
  return text;
}

// Each document is built once per object count and cached in a function-local static map, so
// building a text of about 12 MB never falls inside a timed loop. try_emplace inserts an empty
// string only the first time a count is seen. The returned reference stays valid because std::map
// does not move its elements when others are inserted.
const std::string& WorldText(int objects) {
  static std::map<int, std::string> texts;
  auto [it, inserted] = texts.try_emplace(objects);
  if (inserted) it->second = MakeWorldText(objects);
  return it->second;
}

// Bytes processed is iterations times one document's size, so the framework reports throughput.
// "MB" is the size of a single document: for example, 12,000,000 bytes gives 12.
void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// A fresh document per iteration times both parsing and tearing the tree down. DoNotOptimize on
// the first node keeps the parse from being elided.
void BM_LoadFromText(benchmark::State& state) {
  const std::string& text = WorldText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    zelmor::TGmXML document;
    document.LoadFromText(text);
    benchmark::DoNotOptimize(document.Nodes.FirstNode());
  }
  SetBytes(state, text.size());
}

void BM_PugixmlLoadBuffer(benchmark::State& state) {
  const std::string& text = WorldText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    // A failed parse ends the benchmark with pugixml's own description, rather than timing runs
    // that did no work.
    if (!result) state.SkipWithError(result.description());
    benchmark::DoNotOptimize(document.first_child());
  }
  SetBytes(state, text.size());
}

// The document is parsed once before the loop, so only serialisation is timed. Every iteration
// writes the same text, so the last output's size sets the bytes figure.
void BM_XmlText(benchmark::State& state) {
  const std::string& text = WorldText(static_cast<int>(state.range(0)));
  zelmor::TGmXML document;
  document.LoadFromText(text);
  std::size_t written = 0;
  for (auto _ : state) {
    const std::string out = document.XmlText();
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, written);
}

// 20,000 objects is about 12 MB; 10k and 40k show how the time grows.
BENCHMARK(BM_LoadFromText)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlLoadBuffer)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlText)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
