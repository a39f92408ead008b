#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "persistence/xml_tag.h"

namespace zelmor {

class TGmXmlNode;

// The attributes of one element: ordered (name, value) pairs. Names and values never hold '|'
// or a double quote, which could not be read back.
class TGmXmlNodeAttribute {
 public:
  std::size_t Count() const { return items_.size(); }
  const std::string& Name(std::size_t index) const { return items_.at(index).first; }
  const std::string& Value(std::size_t index) const { return items_.at(index).second; }
  void Add(std::string name, std::string value) {
    items_.emplace_back(std::move(name), std::move(value));
  }
  void Clear() { items_.clear(); }
  // The last occurrence of a repeated name wins; empty text when absent.
  std::string ValueOf(std::string_view name) const;
  // The value of the last occurrence, or none; no copy.
  const std::string* Find(std::string_view name) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (it->first == name) return &it->second;
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

// An ordered, owning list of elements and the insertion point used while building or parsing.
class TGmXmlNodeList {
 public:
  // `owner` is the element whose children this list holds (none for the top-level list); it is
  // also the first insertion point.
  explicit TGmXmlNodeList(TGmXmlNode* owner = nullptr) : CurrentNode(owner), owner_(owner) {}
  ~TGmXmlNodeList();
  TGmXmlNodeList(const TGmXmlNodeList&) = delete;
  TGmXmlNodeList& operator=(const TGmXmlNodeList&) = delete;

  std::size_t Count() const { return nodes_.size(); }
  TGmXmlNode& operator[](std::size_t index) { return *nodes_.at(index); }
  const TGmXmlNode& operator[](std::size_t index) const { return *nodes_.at(index); }
  TGmXmlNode* FirstNode() const { return nodes_.empty() ? nullptr : nodes_.front().get(); }
  // First node of this list (not of the subtree) with exactly this name.
  TGmXmlNode* ChildByName(std::string_view name) const;

  // Appends a node; it becomes a child of this list's owner.
  TGmXmlNode& Add(std::unique_ptr<TGmXmlNode> node);
  // Destroys every node (without recursion, so any depth is safe); CurrentNode becomes none.
  void Clear();

  // Takes a bare name ("Version") or a full opening tag ("<TGLCube name=\"Cube\">"), creates the
  // element under CurrentNode (or in this list when there is none) and makes it CurrentNode.
  TGmXmlNode& OpenElement(std::string_view tag_text);
  // CurrentNode goes to its parent; none stays none.
  void CloseElement();
  // Parses XML text like TGmXML::LoadFromText, attaching the elements at CurrentNode instead of
  // clearing. Every CR and LF is removed first.
  void AppendText(std::string_view text);

  static std::string_view DeclarationText() { return "<?xml version=\"1.0\"?>"; }

  // Insertion point: the element that OpenElement adds to.
  TGmXmlNode* CurrentNode = nullptr;

 private:
  TGmXmlNode* owner_ = nullptr;
  std::vector<std::unique_ptr<TGmXmlNode>> nodes_;
};

// One element: name, ordered attributes, one text value and child elements.
class TGmXmlNode {
 public:
  explicit TGmXmlNode(TGmXmlNode* parent = nullptr);
  virtual ~TGmXmlNode();
  TGmXmlNode(const TGmXmlNode&) = delete;
  TGmXmlNode& operator=(const TGmXmlNode&) = delete;

  // Sets Name and Attributes from the text of an opening tag.
  virtual void ParseTag(std::string_view tag_text);

  TGmXmlNode* Parent() const { return parent_; }
  // Number of ancestors; 0 for a top-level element.
  std::size_t Level() const;
  bool IsLeaf() const { return Children.Count() == 0; }

  const std::string& TextValue() const { return Value; }
  void SetTextValue(std::string value) { Value = std::move(value); }
  // Conversions throw ConversionError on text that is not a number.
  std::int64_t IntegerValue() const;
  void SetIntegerValue(std::int64_t value);
  double FloatValue() const;
  void SetFloatValue(double value);
  // Written "1"/"0"; read as an integer, non-zero meaning true.
  bool BooleanValue() const;
  void SetBooleanValue(bool value);

  std::string AttributeValue(std::string_view name) const { return Attributes.ValueOf(name); }
  std::string OpenTagText() const;
  std::string CloseTagText() const;

  TGmXmlNodeList Children;
  TGmXmlNodeAttribute Attributes;
  // The tag name exactly as it stood in the tag, not trimmed.
  std::string Name;
  std::string Value;

 private:
  friend class TGmXmlNodeList;
  TGmXmlNode* parent_ = nullptr;
};

}  // namespace zelmor
