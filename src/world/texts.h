#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zelmor {

// User-visible texts by key ("Divers\IDontFindTheFile"); a missing key reads as empty text.
class Texts {
 public:
  virtual ~Texts();
  virtual std::string TextAtPath(std::string_view key) const = 0;
};

// Texts held in a map, for tests and for callers that need no language file.
class MapTexts : public Texts {
 public:
  MapTexts() = default;
  explicit MapTexts(std::map<std::string, std::string, std::less<>> texts)
      : texts_(std::move(texts)) {}

  void Set(std::string key, std::string text) { texts_[std::move(key)] = std::move(text); }
  std::string TextAtPath(std::string_view key) const override;

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace zelmor
