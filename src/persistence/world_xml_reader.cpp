#include "persistence/world_xml_reader.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "persistence/component_xml.h"
#include "persistence/text_encoding.h"
#include "persistence/xml_lite_tree.h"
#include "persistence/xml_parser.h"
#include "persistence/xml_values.h"

namespace zelmor {

namespace {

constexpr std::string_view kObjets = "Objets";

// Builds the document, but below Objets each object element goes into a light tree and is
// converted as soon as it closes, so no element node is made for the bulk of the file.
class WorldSink : public XmlTreeSink {
 public:
  WorldSink(TGmXmlNodeList& list, std::string_view text, WorldXmlObjects& out,
            const ClassRegistry* classes)
      : XmlTreeSink(list), text_(text), out_(out) {
    if (classes) reader_.emplace(*classes);
  }

  // Objets was left open: the caller reads the file the plain way.
  bool LeftOpen() const { return inside_; }

  void OpenTag(std::string_view tag) override {
    if (!inside_) {
      TGmXmlNode& node = list_.OpenElement(tag);
      // The first element of that name is the one FindNode gives, when it lies inside the
      // first top-level element.
      if (!seen_objets_ && node.Name == kObjets) {
        seen_objets_ = true;
        if (node.Parent() != nullptr && list_.Count() == 1) {
          inside_ = true;
          objets_ = &node;
          out_.converted = true;
        }
      }
      return;
    }
    tag = Stable(tag);
    auto& nodes = tree_.nodes;
    const auto index = static_cast<std::uint32_t>(nodes.size());
    XmlLiteTree::Node node;
    node.parent = current_;
    node.firstAttribute = static_cast<std::uint32_t>(tree_.attributes.size());
    node.name = SplitXmlTag(tag, [this](std::string_view name, std::string_view value) {
      tree_.attributes.emplace_back(name, value);
    });
    node.attributeCount = static_cast<std::uint32_t>(tree_.attributes.size()) - node.firstAttribute;
    nodes.push_back(node);
    if (current_ != XmlLiteTree::kNone) {
      XmlLiteTree::Node& parent = nodes[current_];
      if (parent.lastChild == XmlLiteTree::kNone)
        parent.firstChild = index;
      else
        nodes[parent.lastChild].nextSibling = index;
      parent.lastChild = index;
      ++parent.childCount;
    }
    current_ = index;
  }

  void CloseTag() override {
    if (!inside_) {
      list_.CloseElement();
      return;
    }
    if (current_ == XmlLiteTree::kNone) {  // Objets itself
      inside_ = false;
      list_.CurrentNode = objets_;
      list_.CloseElement();
      return;
    }
    const std::uint32_t parent = tree_.nodes[current_].parent;
    if (parent == XmlLiteTree::kNone) Convert(current_);
    current_ = parent;
  }

  void Text(std::string_view text) override {
    if (!inside_) {
      XmlTreeSink::Text(text);
    } else if (current_ == XmlLiteTree::kNone) {
      objets_->Value.assign(text);
    } else {
      tree_.nodes[current_].value = Stable(text);
    }
  }

 private:
  // Tokens are views into the text, except those whose line breaks were removed into a
  // scratch buffer that the next token reuses: those are kept.
  std::string_view Stable(std::string_view token) {
    const std::less_equal<const char*> before;
    if (before(text_.data(), token.data()) &&
        before(token.data() + token.size(), text_.data() + text_.size()))
      return token;
    return tree_.copies.emplace_back(token);
  }

  void Convert(std::uint32_t root) {
    const std::size_t entry = reader_ ? out_.objects.size() : out_.records.size();
    try {
      if (reader_)
        out_.objects.push_back(reader_->Read(tree_, root));
      else
        out_.records.push_back(ComponentXmlToRecord(tree_, root));
    } catch (const ConversionError& e) {
      if (reader_)
        out_.objects.emplace_back();
      else
        out_.records.emplace_back();
      out_.errors.emplace_back(entry, e.what());
    }
    tree_.Clear();
  }

  std::string_view text_;
  WorldXmlObjects& out_;
  XmlLiteTree tree_;
  std::optional<XmlObjectReader> reader_;
  bool seen_objets_ = false;
  bool inside_ = false;
  TGmXmlNode* objets_ = nullptr;
  std::uint32_t current_ = XmlLiteTree::kNone;  // none: Objets itself
};

}  // namespace

const std::string* WorldXmlObjects::ErrorOf(std::size_t entry) const {
  const auto it =
      std::lower_bound(errors.begin(), errors.end(), entry,
                       [](const auto& error, std::size_t at) { return error.first < at; });
  return it != errors.end() && it->first == entry ? &it->second : nullptr;
}

WorldXmlObjects LoadWorldXml(const std::filesystem::path& file, TGmXML& document,
                             const ClassRegistry* classes) {
  WorldXmlObjects objects;
  const FileBytes bytes = ReadXmlFile(file);
  if (bytes.Empty()) return objects;  // the document stays as it was
  std::string converted;
  const std::string_view text = DecodeTextView(bytes.View(), converted);
  document.Nodes.Clear();
  WorldSink sink(document.Nodes, text, objects, classes);
  TokenizeXmlText(sink, text, XmlLineBreaks::kEvery);
  if (sink.LeftOpen()) {
    // Unbalanced: what follows belongs inside Objets, which only the document shows.
    objects = WorldXmlObjects();
    document.Nodes.Clear();
    ParseXmlText(document.Nodes, text, XmlLineBreaks::kEvery);
  }
  return objects;
}

}  // namespace zelmor
