/*
 * Implements the element tree. Each TGmXmlNodeList owns its nodes and keeps an insertion point,
 * CurrentNode; OpenElement moves it down into each new element and CloseElement moves it back up,
 * so a parser builds the tree by calling them in tag order. SplitXmlTag splits each tag into its
 * name and attributes, and the typed accessors convert to and from the Value text.
 */
#include "persistence/xml_node.h"

#include "persistence/xml_parser.h"
#include "persistence/xml_tag.h"
#include "persistence/xml_values.h"

namespace zelmor {

std::string_view TrimXmlText(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::string TGmXmlNodeAttribute::ValueOf(std::string_view name) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return {};
}

TGmXmlNodeList::~TGmXmlNodeList() {
  Clear();
}

TGmXmlNode* TGmXmlNodeList::ChildByName(std::string_view name) const {
  for (const auto& node : nodes_) {
    if (node->Name == name) return node.get();
  }
  return nullptr;
}

TGmXmlNode& TGmXmlNodeList::Add(std::unique_ptr<TGmXmlNode> node) {
  node->parent_ = owner_;
  nodes_.push_back(std::move(node));
  return *nodes_.back();
}

void TGmXmlNodeList::Clear() {
  // Elements with children are taken out of their parent before it dies, so no destructor
  // recurses; leaves die with their parent's list.
  std::vector<std::unique_ptr<TGmXmlNode>> pending;
  const auto take_parents = [&pending](std::vector<std::unique_ptr<TGmXmlNode>>& nodes) {
    // Only nodes that still have children move into pending; clearing the vector then destroys the
    // leaves, whose own lists are empty, so no destruction goes deeper than one level.
    for (auto& node : nodes) {
      if (!node->Children.nodes_.empty()) pending.push_back(std::move(node));
    }
    nodes.clear();
  };
  take_parents(nodes_);
  while (!pending.empty()) {
    std::unique_ptr<TGmXmlNode> node = std::move(pending.back());
    pending.pop_back();
    // Each pending node hands its parent children over in turn before it is destroyed at the end
    // of this iteration.
    take_parents(node->Children.nodes_);
  }
  // CurrentNode may point into the destroyed tree, so it is reset.
  CurrentNode = nullptr;
}

TGmXmlNode& TGmXmlNodeList::OpenElement(std::string_view tag_text) {
  TGmXmlNode* parent = CurrentNode;
  auto node = std::make_unique<TGmXmlNode>(parent);
  node->ParseTag(tag_text);
  // With no insertion point the element becomes a top-level entry of this list, and Add then sets
  // its parent to this list's owner.
  TGmXmlNodeList& target = parent != nullptr ? parent->Children : *this;
  TGmXmlNode& added = target.Add(std::move(node));
  CurrentNode = &added;
  return added;
}

void TGmXmlNodeList::CloseElement() {
  if (CurrentNode != nullptr) CurrentNode = CurrentNode->Parent();
}

void TGmXmlNodeList::AppendText(std::string_view text) {
  ParseXmlText(*this, text, XmlLineBreaks::kEvery);
}

TGmXmlNode::TGmXmlNode(TGmXmlNode* parent) : Children(this), parent_(parent) {}

TGmXmlNode::~TGmXmlNode() = default;

void TGmXmlNode::ParseTag(std::string_view tag_text) {
  Attributes.Clear();
  const std::string_view name =
      SplitXmlTag(tag_text, [this](std::string_view attribute, std::string_view value) {
        Attributes.Add(std::string(attribute), std::string(value));
      });
  Name.assign(name);
}

std::size_t TGmXmlNode::Level() const {
  std::size_t level = 0;
  for (const TGmXmlNode* node = parent_; node != nullptr; node = node->parent_) ++level;
  return level;
}

std::int64_t TGmXmlNode::IntegerValue() const {
  return TextToInteger(Value);
}

void TGmXmlNode::SetIntegerValue(std::int64_t value) {
  Value = std::to_string(value);
}

double TGmXmlNode::FloatValue() const {
  return TextToFloat(Value);
}

void TGmXmlNode::SetFloatValue(double value) {
  Value = FloatToText(value);
}

bool TGmXmlNode::BooleanValue() const {
  // Any non-zero integer reads as true, so "2" and "-1" both give true.
  return TextToInteger(Value) != 0;
}

void TGmXmlNode::SetBooleanValue(bool value) {
  Value = value ? "1" : "0";
}

std::string TGmXmlNode::OpenTagText() const {
  std::string text = "<" + Name;
  for (std::size_t i = 0; i < Attributes.Count(); ++i) {
    text += ' ';
    text += Attributes.Name(i);
    text += "=\"";
    text += Attributes.Value(i);
    text += '"';
  }
  text += '>';
  return text;
}

std::string TGmXmlNode::CloseTagText() const {
  return "</" + Name + ">";
}

}  // namespace zelmor
