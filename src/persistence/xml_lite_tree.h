#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmor {

// A throw-away element tree of views into the parsed text, built while reading the objects of
// a world file: the same elements, attributes and values as TGmXmlNode would hold, without a
// heap node and strings per element. Nodes are stored in document order.
struct XmlLiteTree {
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Node {
    std::string_view name;
    std::string_view value;
    std::uint32_t parent = kNone;
    std::uint32_t firstAttribute = 0;
    std::uint32_t attributeCount = 0;
    std::uint32_t firstChild = kNone;
    std::uint32_t lastChild = kNone;
    std::uint32_t nextSibling = kNone;
    std::uint32_t childCount = 0;
  };

  std::vector<Node> nodes;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  // Tags and values whose line breaks were removed live here (stable addresses).
  std::deque<std::string> copies;

  void Clear() {
    nodes.clear();
    attributes.clear();
    copies.clear();
  }

  // Value of the last attribute of that name, or none.
  const std::string_view* Attribute(const Node& node, std::string_view name) const {
    for (std::uint32_t i = node.attributeCount; i > 0; --i) {
      const auto& attribute = attributes[node.firstAttribute + i - 1];
      if (attribute.first == name) return &attribute.second;
    }
    return nullptr;
  }
};

}  // namespace zelmor
