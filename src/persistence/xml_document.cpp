/*
 * Reads and writes the editor's XML documents. Loading gets the bytes, from a file through
 * ReadXmlFile or from a stream through ReadAll, decodes them and hands them to the parser, which
 * fills Nodes. Saving builds the whole text in one string: SubtreeTextSize first computes its
 * exact length so that one reservation suffices, then AppendSubtree writes each element with an
 * explicit stack. Those two functions must stay in step, so any layout change in one has to be
 * mirrored in the other. FindNode and NodeAtPath search only within the first top-level element.
 */
#include "persistence/xml_document.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "base/file_error.h"
#include "base/safe_file.h"
#include "persistence/text_encoding.h"
#include "persistence/xml_parser.h"

namespace zelmor {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string ReadAll(std::istream& stream) {
  std::string bytes;
  std::size_t used = 0;
  // The chunk doubles after each read up to 16 MiB, so a large stream needs few reallocations;
  // resizing before each read gives read room to write into.
  std::size_t chunk = 64 * 1024;
  while (stream) {
    bytes.resize(used + chunk);
    stream.read(bytes.data() + used, static_cast<std::streamsize>(chunk));
    // gcount gives the bytes actually read, so a short last read leaves used exact; reaching the
    // end sets the fail state, which ends the loop.
    used += static_cast<std::size_t>(stream.gcount());
    if (chunk < 16 * 1024 * 1024) chunk *= 2;
  }
  // Trims the unused tail of the last chunk.
  bytes.resize(used);
  return bytes;
}

void AppendOpenTag(std::string& text, const TGmXmlNode& node) {
  text += '<';
  text += node.Name;
  // Attribute names and values are written as they are, with no escaping.
  for (std::size_t i = 0; i < node.Attributes.Count(); ++i) {
    text += ' ';
    text += node.Attributes.Name(i);
    text += "=\"";
    text += node.Attributes.Value(i);
    text += '"';
  }
  text += '>';
}

void AppendCloseTag(std::string& text, const TGmXmlNode& node) {
  text += "</";
  text += node.Name;
  text += '>';
}

// The exact length AppendSubtree will add, so the text is allocated once (a large document
// otherwise grows through copies of itself).
std::size_t SubtreeTextSize(const TGmXmlNode& top, std::size_t top_level) {
  std::size_t size = 0;
  std::vector<std::pair<const TGmXmlNode*, std::size_t>> stack{{&top, top_level}};
  while (!stack.empty()) {
    const auto [node, level] = stack.back();
    stack.pop_back();
    std::size_t tag = node->Name.size() + 2;  // <Name>
    for (std::size_t i = 0; i < node->Attributes.Count(); ++i) {
      tag += node->Attributes.Name(i).size() + node->Attributes.Value(i).size() + 4;  // ' ="'"
    }
    const std::size_t close = node->Name.size() + 3 + kLineEnd.size();
    if (node->IsLeaf()) {
      // A leaf is one line made of indent, opening tag, value, closing tag and line end: <A>x</A>
      // at level 1 counts 2 + 3 + 1 + 6 = 12 bytes.
      size += 2 * level + tag + node->Value.size() + close;
    } else {
      // An element with children takes an indented opening line and an indented closing line; its
      // children are pushed one level deeper and counted on later passes.
      size += 2 * level + tag + kLineEnd.size() + 2 * level + close;
      for (std::size_t i = 0; i < node->Children.Count(); ++i) {
        stack.emplace_back(&node->Children[i], level + 1);
      }
    }
  }
  return size;
}

// Writes an element and its subtree with an explicit stack: trees of any depth are safe.
void AppendSubtree(std::string& text, const TGmXmlNode& top, std::size_t top_level) {
  struct Frame {
    const TGmXmlNode* node;
    std::size_t next_child;
    std::size_t level;
  };
  std::vector<Frame> stack;
  const auto open = [&](const TGmXmlNode& node, std::size_t level) {
    text.append(2 * level, ' ');
    AppendOpenTag(text, node);
    // A leaf goes out whole on one line; an element with children gets only its opening line now,
    // plus a frame that closes it once every child is written.
    if (node.IsLeaf()) {
      text += node.Value;
      AppendCloseTag(text, node);
    } else {
      stack.push_back({&node, 0, level});
    }
    text += kLineEnd;
  };
  open(top, top_level);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next_child < frame.node->Children.Count()) {
      // next_child advances before the call because the push inside open may move the frame.
      const TGmXmlNode& child = frame.node->Children[frame.next_child++];
      open(child, frame.level + 1);  // may grow the stack: frame is not used after this
    } else {
      text.append(2 * frame.level, ' ');
      AppendCloseTag(text, *frame.node);
      text += kLineEnd;
      stack.pop_back();
    }
  }
}

}  // namespace

FileBytes ReadXmlFile(const std::filesystem::path& file_name) {
  return FileBytes(file_name);
}

void TGmXML::LoadFromFile(const std::filesystem::path& file_name) {
  const FileBytes bytes = ReadXmlFile(file_name);
  if (bytes.Empty()) return;  // a language document keeps its old texts
  // The document is cleared only after the bytes were read, so a read that throws leaves it
  // unchanged.
  Nodes.Clear();
  std::string converted;
  ParseXmlText(Nodes, DecodeTextView(bytes.View(), converted), XmlLineBreaks::kEvery);
}

void TGmXML::LoadFromStream(std::istream& stream) {
  const std::string bytes = ReadAll(stream);
  // Only bad() counts as a failure, because reaching the end sets eof and fail, which is how
  // ReadAll stops.
  if (stream.bad()) throw FileError("", "the stream cannot be read");
  if (bytes.empty()) return;
  Nodes.Clear();
  std::string converted;
  ParseXmlText(Nodes, DecodeTextView(bytes, converted), XmlLineBreaks::kEvery);
}

void TGmXML::LoadFromText(std::string_view text) {
  Nodes.Clear();
  // Unlike the file and stream loaders, this one does no decoding and removes only CR LF pairs.
  ParseXmlText(Nodes, text, XmlLineBreaks::kCrLfPairs);
}

void TGmXML::SaveToFile(const std::filesystem::path& file_name) const {
  WriteFileSafely(file_name, XmlText());
}

void TGmXML::SaveToStream(std::ostream& stream) const {
  const std::string text = XmlText();
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!stream) throw FileError("", "the stream cannot be written");
}

std::string TGmXML::XmlText() const {
  std::string text;
  // An empty document gives empty text, without even the declaration line.
  if (Nodes.Count() == 0) return text;
  std::size_t size = TGmXmlNodeList::DeclarationText().size() + kLineEnd.size();
  for (std::size_t i = 0; i < Nodes.Count(); ++i) size += SubtreeTextSize(Nodes[i], 0);
  text.reserve(size);
  text += TGmXmlNodeList::DeclarationText();
  text += kLineEnd;
  for (std::size_t i = 0; i < Nodes.Count(); ++i) AppendSubtree(text, Nodes[i], 0);
  return text;
}

void TGmXML::AppendNodeText(std::string& text, const TGmXmlNode& node) const {
  // Indenting by Level makes the text line up with the node's depth in its tree.
  const std::size_t level = node.Level();
  text.reserve(text.size() + SubtreeTextSize(node, level));
  AppendSubtree(text, node, level);
}

TGmXmlNode* TGmXML::FindNode(std::string_view name) const {
  // Only the first top-level element and its descendants are searched, so later top-level elements
  // are never seen.
  TGmXmlNode* root = Nodes.FirstNode();
  if (root == nullptr) return nullptr;
  // Pre-order with an explicit stack; children pushed last to first so the first comes out first.
  std::vector<TGmXmlNode*> stack{root};
  while (!stack.empty()) {
    TGmXmlNode* node = stack.back();
    stack.pop_back();
    if (node->Name == name) return node;
    for (std::size_t i = node->Children.Count(); i > 0; --i) {
      stack.push_back(&node->Children[i - 1]);
    }
  }
  return nullptr;
}

TGmXmlNode* TGmXML::NodeAtPath(std::string_view path) const {
  TGmXmlNode* node = Nodes.FirstNode();
  while (node != nullptr) {
    // Each pass takes one backslash-separated name and steps to the first child of that name:
    // "Hints\Save" finds Hints under the first top-level element, then Save under Hints; that
    // element's own name is not part of the path.
    const std::size_t separator = path.find('\\');
    const std::string_view name = path.substr(0, separator);
    // An empty component (leading, doubled or trailing '\') matches nothing.
    node = name.empty() ? nullptr : node->Children.ChildByName(name);
    // The last component ends the walk; a missing child sets node to null, and the loop then
    // returns none.
    if (separator == std::string_view::npos) return node;
    path.remove_prefix(separator + 1);
  }
  return nullptr;
}

std::string TGmXML::TextAtPath(std::string_view path) const {
  const TGmXmlNode* node = NodeAtPath(path);
  return node != nullptr ? node->Value : std::string();
}

}  // namespace zelmor
