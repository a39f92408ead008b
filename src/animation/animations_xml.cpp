// The Animations element of the XML world files.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "animation/animations_text.h"
#include "animation/frame_compaction.h"
#include "animation/obj_animations.h"
#include "animation/sound_hex.h"
#include "base/file_error.h"
#include "persistence/component_xml.h"
#include "persistence/xml_document.h"
#include "persistence/xml_lines.h"
#include "persistence/xml_values.h"

namespace zelmor {

namespace {

// ---- writing

void Leaf(TGmXmlNodeList& nodes, std::string_view name, std::string value) {
  // The value is set before closing, so a leaf never has children.
  nodes.OpenElement(name).SetTextValue(std::move(value));
  nodes.CloseElement();
}

// Joins all four components with '|', as "a|b|c|d". The reader keeps only the first three.
std::string VectorText(const glm::vec4& v) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i) text += '|';
    text += FloatToText(static_cast<double>(v[i]));
  }
  return text;
}

// A state's element is named by its object: the name must read back as one tag name.
bool UsableAsElementName(std::string_view name) {
  // The first byte must be a letter, '_' or any byte of 0x80 or above, which lets UTF-8 names
  // through. Later bytes may also be digits, '-' or '.'. "Cube7" passes; "7Cube", "my cube" and an
  // empty name fail.
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
    const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!letter && (i == 0 || !other)) return false;
  }
  return true;
}

// A state with no scene object is skipped together with its children. Nested elements follow the
// tree of child states.
void WriteState(TGmXmlNodeList& nodes, const TObjSimple& state, const std::string& source) {
  if (!state.SceneObject) return;
  const std::string& name = state.SceneObject->Name;
  // Throwing here stops a save that would write an element the reader could not parse back.
  if (!UsableAsElementName(name))
    throw FileError(source, "the object name \"" + name + "\" cannot name an animation element");
  nodes.OpenElement(name);
  Leaf(nodes, "Position", VectorText(state.Position));
  Leaf(nodes, "Direction", VectorText(state.Direction));
  Leaf(nodes, "Up", VectorText(state.Up));
  Leaf(nodes, "Scale", VectorText(state.Scale));
  Leaf(nodes, "Couleur", VectorText(state.Couleur));
  Leaf(nodes, "Transparence", FloatToText(state.Transparence));
  for (const TObjSimple& child : state.Children) WriteState(nodes, child, source);
  nodes.CloseElement();
}

// ---- reading

// The children of an element by name, the first of each name, for paths read many times.
using ChildIndex = std::unordered_map<std::string_view, const TGmXmlNode*>;

// emplace keeps the first child of each name and ignores later duplicates. The string_view keys
// point into the node names, so the index is only usable while the document is alive and
// unchanged.
ChildIndex IndexChildren(const TGmXmlNode& node) {
  ChildIndex index;
  index.reserve(node.Children.Count());
  for (std::size_t i = 0; i < node.Children.Count(); ++i)
    index.emplace(node.Children[i].Name, &node.Children[i]);
  return index;
}

// Returns null when no child has this name; callers decide whether a missing element is an error.
const TGmXmlNode* Find(const ChildIndex& index, const std::string& name) {
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

class XmlAnimationReader {
 public:
  // source_ is held by reference, so the reader must not outlive the source string it was built
  // from.
  XmlAnimationReader(const std::string& source) : source_(source) {}

  [[noreturn]] void Fail(const std::string& path, const std::string& fault) const {
    throw FileError(source_, path + ": " + fault);
  }

  // A missing element and unparsable text both become a FileError naming the path, such as
  // "Animations\Animation0\Loop". Fail never returns, so no fallback return is needed.
  std::int64_t Integer(const TGmXmlNode* node, const std::string& path) const {
    if (!node) Fail(path, "the element is missing");
    try {
      return TextToInteger(node->Value);
    } catch (const ConversionError&) {
      Fail(path, "\"" + node->Value + "\" is not a number");
    }
  }

  int Integer32(const TGmXmlNode* node, const std::string& path) const {
    const std::int64_t v = Integer(node, path);
    // The range check happens before narrowing, so a value such as 3000000000 is reported instead
    // of wrapping.
    if (v < INT32_MIN || v > INT32_MAX) Fail(path, node->Value + " is out of range");
    return static_cast<int>(v);
  }

  int Count(const TGmXmlNode* node, const std::string& path) const {
    const int n = Integer32(node, path);
    if (n < 0) Fail(path, "the count " + node->Value + " is negative");
    return n;
  }

  double Float(const TGmXmlNode& node, const std::string& path) const {
    try {
      return TextToFloat(node.Value);
    } catch (const ConversionError&) {
      Fail(path, "\"" + node.Value + "\" is not a number");
    }
  }

  // "x|y|z|w": the first three numbers; the fourth component is 0 (restored when applied).
  glm::vec4 Vector(const TGmXmlNode& node, const std::string& path) const {
    // Splits on '|'. Bars are required only after the first and second fields, so "1|2|3" and
    // "1|2|3|9" both read as (1,2,3,0), while "1|2" fails.
    glm::vec4 v(0.0f);
    std::string_view rest = node.Value;
    for (int i = 0; i < 3; ++i) {
      const std::size_t bar = rest.find('|');
      if (bar == std::string_view::npos && i < 2)
        Fail(path, "\"" + node.Value + "\" does not hold three numbers");
      const std::string_view field = rest.substr(0, bar);
      try {
        v[i] = static_cast<float>(TextToFloat(field));
      } catch (const ConversionError&) {
        Fail(path, "\"" + node.Value + "\" does not hold three numbers");
      }
      // After the third field, `rest` is dropped; anything left over is ignored.
      rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return v;
  }

  // An element of Components, or inside an object element. `parent` is the state the element
  // belongs to; `topLevel` finds the frame's own states by name.
  void ApplyElement(const TGmXmlNode& e, std::vector<TObjSimple>& states, TObjSimple* parent,
                    const std::unordered_map<std::string, std::size_t>* topLevel,
                    const std::string& path) const {
    // The path grows by one element per level and is used only in error messages.
    const std::string here = path + "\\" + e.Name;
    // A non-leaf element names an object. At the top level it is found through the name map, with
    // a bounds check on the stored index. Deeper down, the parent's child states are searched
    // linearly by object name.
    if (!e.IsLeaf()) {
      TObjSimple* state = nullptr;
      if (topLevel) {
        auto it = topLevel->find(e.Name);
        if (it != topLevel->end() && it->second < states.size()) state = &states[it->second];
      } else {
        for (TObjSimple& s : states)
          if (s.SceneObject && s.SceneObject->Name == e.Name) {
            state = &s;
            break;
          }
      }
      // An unknown object is skipped along with its whole subtree, without raising an error.
      if (!state) return;  // an object the world does not hold
      for (std::size_t i = 0; i < e.Children.Count(); ++i)
        ApplyElement(e.Children[i], state->Children, state, nullptr, here);
      return;
    }
    // Leaves directly under Components have no state to apply to and are ignored, as are leaves
    // with unknown names.
    if (!parent) return;
    if (e.Name == "Position")
      parent->Position = Vector(e, here);
    else if (e.Name == "Direction")
      parent->Direction = Vector(e, here);
    else if (e.Name == "Up")
      parent->Up = Vector(e, here);
    else if (e.Name == "Scale")
      parent->Scale = Vector(e, here);
    else if (e.Name == "Couleur")
      parent->Couleur = Vector(e, here);
    else if (e.Name == "Transparence")
      parent->Transparence = Float(e, here);
  }

 private:
  const std::string& source_;
};

}  // namespace

// Writes nothing without animations. BusyScope keeps the model marked busy for the whole write.
void TObjAnimations::WriteXml(TGmXML& document, const std::string& source) {
  if (Animations.empty()) return;
  BusyScope busy(*this);
  // Frame 0 full, every later frame with its differences only. The differences are taken from
  // copies, so the model is left exactly as it was: compacting and expanding in place would
  // complete frames that lack states of their predecessor, and a save would change what undo
  // gives back. A compacted model (while playing) is expanded first and compacted again after.
  struct Restore {
    TObjAnimations& model;
    bool compacted;
    // Runs on every exit, including a throw from WriteState, and compacts again only if the model
    // was compacted on entry.
    ~Restore() {
      if (compacted) model.Compact();
    }
  } restore{*this, Compacted};
  // Every frame must be full before differences are taken against the frame before it.
  Expand();

  TGmXmlNodeList& nodes = document.Nodes;
  nodes.OpenElement("Animations");
  Leaf(nodes, "AnimationsCount", std::to_string(Animations.size()));
  for (std::size_t i = 0; i < Animations.size(); ++i) {
    const TObjAnimation& a = Animations[i];
    nodes.OpenElement("Animation" + std::to_string(i));
    // Only the name is escaped; the other values are numbers.
    Leaf(nodes, "Nom", EscapeXmlText(a.Nom));
    Leaf(nodes, "Loop", a.Loop ? "1" : "0");
    Leaf(nodes, "Suivante", std::to_string(a.Suivante));
    Leaf(nodes, "NumFrameSon", std::to_string(a.NumFrameSon));
    Leaf(nodes, "Vitesse", FloatToText(static_cast<double>(a.Vitesse)));
    // The sound is written only when a sound frame is set; ReadXml reads FichierSon under the same
    // condition.
    if (a.NumFrameSon >= 0) Leaf(nodes, "FichierSon", SoundToHex(a.FichierSon));
    Leaf(nodes, "FramesCount", std::to_string(a.Frames.size()));
    for (std::size_t j = 0; j < a.Frames.size(); ++j) {
      nodes.OpenElement("Frame" + std::to_string(j));
      Leaf(nodes, "Duree", std::to_string(a.Frames[j].Duree));
      nodes.OpenElement("Components");
      if (j == 0) {
        for (const TObjSimple& s : a.Frames[j].Components) WriteState(nodes, s, source);
      } else {
        // DropUnchanged works on a copy compared with the previous full frame, so only states that
        // changed are written.
        std::vector<TObjSimple> changed = a.Frames[j].Components;
        DropUnchanged(a.Frames[j - 1].Components, changed);
        for (const TObjSimple& s : changed) WriteState(nodes, s, source);
      }
      nodes.CloseElement();
      nodes.CloseElement();
    }
    nodes.CloseElement();
  }
  nodes.CloseElement();
}

namespace {

// 1 MiB; the flush threshold for the text writer.
constexpr std::size_t kTextChunk = 1 << 20;

// Same text as VectorText, appended as one leaf line instead of an element object.
void VectorLine(std::string& text, std::size_t level, std::string_view name, const glm::vec4& v) {
  std::string value;
  for (int i = 0; i < 4; ++i) {
    if (i) value += '|';
    value += FloatToText(static_cast<double>(v[i]));
  }
  XmlLeafLine(text, level, name, value);
}

// Writes the same elements, in the same order, as WriteState, one nesting level deeper for each
// child state.
void StateText(std::string& text, std::size_t level, const TObjSimple& state,
               const std::string& source) {
  if (!state.SceneObject) return;
  const std::string& name = state.SceneObject->Name;
  if (!UsableAsElementName(name))
    throw FileError(source, "the object name \"" + name + "\" cannot name an animation element");
  XmlOpenLine(text, level, name);
  VectorLine(text, level + 1, "Position", state.Position);
  VectorLine(text, level + 1, "Direction", state.Direction);
  VectorLine(text, level + 1, "Up", state.Up);
  VectorLine(text, level + 1, "Scale", state.Scale);
  VectorLine(text, level + 1, "Couleur", state.Couleur);
  XmlLeafLine(text, level + 1, "Transparence", FloatToText(state.Transparence));
  for (const TObjSimple& child : state.Children) StateText(text, level + 1, child, source);
  XmlCloseLine(text, level, name);
}

}  // namespace

void AppendAnimationsXmlText(TObjAnimations& model, std::string& text, std::size_t level,
                             const std::string& source,
                             const std::function<void(std::string&)>& flush) {
  if (model.Animations.empty()) return;
  // As WriteXml: frame 0 full, later frames with their differences taken from copies, the model
  // left exactly as it was and kept out of playback meanwhile.
  struct Restore {
    TObjAnimations& model;
    // Busy is set by hand rather than through BusyScope and restored to its value on entry, also
    // when an exception is thrown.
    bool compacted, busy;
    ~Restore() {
      if (compacted) model.Compact();
      model.Busy = busy;
    }
  } restore{model, model.Compacted, model.Busy};
  model.Busy = true;
  model.Expand();

  XmlOpenLine(text, level, "Animations");
  XmlLeafLine(text, level + 1, "AnimationsCount", std::to_string(model.Animations.size()));
  for (std::size_t i = 0; i < model.Animations.size(); ++i) {
    const TObjAnimation& a = model.Animations[i];
    const std::string element = "Animation" + std::to_string(i);
    XmlOpenLine(text, level + 1, element);
    XmlLeafLine(text, level + 2, "Nom", EscapeXmlText(a.Nom));
    XmlLeafLine(text, level + 2, "Loop", a.Loop ? "1" : "0");
    XmlLeafLine(text, level + 2, "Suivante", std::to_string(a.Suivante));
    XmlLeafLine(text, level + 2, "NumFrameSon", std::to_string(a.NumFrameSon));
    XmlLeafLine(text, level + 2, "Vitesse", FloatToText(static_cast<double>(a.Vitesse)));
    if (a.NumFrameSon >= 0) XmlLeafLine(text, level + 2, "FichierSon", SoundToHex(a.FichierSon));
    XmlLeafLine(text, level + 2, "FramesCount", std::to_string(a.Frames.size()));
    for (std::size_t j = 0; j < a.Frames.size(); ++j) {
      const std::string frame = "Frame" + std::to_string(j);
      // Stays empty for frame 0, whose own components are written in full.
      std::vector<TObjSimple> changed;
      if (j > 0) {
        changed = a.Frames[j].Components;
        DropUnchanged(a.Frames[j - 1].Components, changed);
      }
      const auto& states = j == 0 ? a.Frames[0].Components : changed;
      XmlOpenLine(text, level + 2, frame);
      XmlLeafLine(text, level + 3, "Duree", std::to_string(a.Frames[j].Duree));
      // An element without children is written as a leaf.
      const bool any = std::any_of(states.begin(), states.end(),
                                   [](const TObjSimple& s) { return s.SceneObject != nullptr; });
      // Only top-level states are checked. A frame with no changes, or whose states all lack
      // objects, gets an empty Components leaf.
      if (any) {
        XmlOpenLine(text, level + 3, "Components");
        for (const TObjSimple& s : states) {
          StateText(text, level + 4, s, source);
          // Flushing happens only between states, so no state's element is ever split across
          // flushes. The text may go past kTextChunk by one state's text.
          if (text.size() >= kTextChunk) flush(text);
        }
        XmlCloseLine(text, level + 3, "Components");
      } else {
        XmlLeafLine(text, level + 3, "Components", "");
      }
      XmlCloseLine(text, level + 2, frame);
    }
    XmlCloseLine(text, level + 1, element);
  }
  XmlCloseLine(text, level, "Animations");
}

void TObjAnimations::ReadXml(const TGmXML& document, const std::string& source) {
  // Clearing first means any earlier content is gone even when reading fails.
  Clear();
  BusyScope busy(*this);
  try {
    const XmlAnimationReader reader(source);
    // Base holds the current state of every top-level world object, and frame 0 starts as a copy
    // of it.
    for (const auto& child : Root->Children()) Base.AddObject(*child);
    const std::size_t statesPerFrame = Base.StateCount();
    std::unordered_map<std::string, std::size_t> topLevel;
    // Keys are object names mapped to their index in Base. When names repeat, the first object
    // with that name wins.
    for (std::size_t k = 0; k < Base.Components.size(); ++k)
      topLevel.emplace(Base.Components[k].SceneObject->Name, k);

    const TGmXmlNode* root = document.NodeAtPath("Animations");
    const TGmXmlNode* countNode = root ? root->Children.ChildByName("AnimationsCount") : nullptr;
    // A file without Animations or AnimationsCount reads as having no animations, not as an error.
    const int n = countNode ? reader.Count(countNode, "Animations\\AnimationsCount") : 0;
    const ChildIndex animationNodes = root ? IndexChildren(*root) : ChildIndex();
    std::size_t states = 0;
    for (int i = 0; i < n; ++i) {
      const std::string name = "Animation" + std::to_string(i);
      const std::string path = "Animations\\" + name;
      // Elements are looked up by their expected names, Animation0 to Animation(n−1). Extra
      // elements are ignored.
      const TGmXmlNode* node = Find(animationNodes, name);
      if (!node)
        reader.Fail(path, "the element is missing (AnimationsCount is " + std::to_string(n) + ")");
      const ChildIndex fields = IndexChildren(*node);
      TObjAnimation& anim = Animations.emplace_back();
      if (const TGmXmlNode* nom = Find(fields, "Nom")) {
        // Older files wrote names unescaped: a stray "&#" is part of the name.
        anim.SetNom(UnescapeXmlTextKeepingStrayReferences(nom->Value));
      } else {
        anim.Nom.clear();
      }
      // Only 1 loops.
      anim.Loop = reader.Integer(Find(fields, "Loop"), path + "\\Loop") == 1;
      anim.Suivante = reader.Integer32(Find(fields, "Suivante"), path + "\\Suivante");
      const int soundFrame = reader.Integer32(Find(fields, "NumFrameSon"), path + "\\NumFrameSon");
      // Every negative sound frame becomes −1.
      anim.NumFrameSon = soundFrame < 0 ? -1 : soundFrame;
      const TGmXmlNode* speed = Find(fields, "Vitesse");
      if (!speed) reader.Fail(path + "\\Vitesse", "the element is missing");
      anim.Vitesse = static_cast<float>(reader.Float(*speed, path + "\\Vitesse"));
      // Without a FichierSon element, the sound stays empty even when a sound frame is set.
      if (anim.NumFrameSon >= 0)
        if (const TGmXmlNode* sound = Find(fields, "FichierSon"))
          anim.FichierSon = SoundFromHex(sound->Value);
      const int m = reader.Count(Find(fields, "FramesCount"), path + "\\FramesCount");
      for (int j = 0; j < m; ++j) {
        const std::string frameName = "Frame" + std::to_string(j);
        const std::string framePath = path + "\\" + frameName;
        const TGmXmlNode* frameNode = Find(fields, frameName);
        if (!frameNode)
          reader.Fail(framePath,
                      "the element is missing (FramesCount is " + std::to_string(m) + ")");
        // The state limit is checked before the frame is built: with 100 states per frame, the 3rd
        // frame brings the total to 300.
        states += statesPerFrame;
        if (states > kMaxStates)
          reader.Fail(framePath, "the animations hold more than " + std::to_string(kMaxStates) +
                                     " object states");
        // Objects without an element keep their state of the previous frame.
        std::vector<TObjSimple> components =
            j == 0 ? Base.Components : anim.Frames.back().Components;
        TObjFrame& frame = anim.Frames.emplace_back();
        frame.Components = std::move(components);
        frame.Duree =
            reader.Integer32(frameNode->Children.ChildByName("Duree"), framePath + "\\Duree");
        // Without a Components element, the frame repeats its predecessor unchanged.
        if (const TGmXmlNode* list = frameNode->Children.ChildByName("Components"))
          for (std::size_t k = 0; k < list->Children.Count(); ++k)
            reader.ApplyElement(list->Children[k], frame.Components, nullptr, &topLevel,
                                framePath + "\\Components");
      }
    }
    Rebind();
    Compact();
    Expand();
    GoToFrame(0, 0);
  } catch (...) {
    // Any failure, including the reader's FileError, leaves the model empty before the exception
    // is rethrown.
    Clear();
    throw;
  }
}

}  // namespace zelmor
