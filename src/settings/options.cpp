/*
 * Holds every editor option with its default and moves the options to and from an XML file. Window
 * placements are kept as text, indexed by OptionWindow through one table that gives each window's
 * element name, default text and empty-value text. ReadOptions applies each element it finds
 * through the setters, so their rules, such as the default language for an empty name and the
 * replacement of an empty placement, hold for file values too. BuildDocument lays the same
 * elements out under a Config root with a Windows child, and both XmlText and WriteOptions use it.
 */
#include "settings/options.h"

#include <algorithm>
#include <charconv>

#include "base/file_error.h"
#include "persistence/xml_document.h"
#include "persistence/xml_values.h"

namespace zelmor {

namespace {

// The table below is indexed by enum value, so kWindowTexts must list the windows in the enum's
// order.
constexpr std::size_t Index(OptionWindow window) {
  return static_cast<std::size_t>(window);
}

struct WindowTexts {
  std::string_view key;
  std::string_view default_text;
  std::string_view empty_text;
};

// DefaultPlacement dereferences the parse of these default texts without a check, so each must
// stay parsable by ParsePlacement.
constexpr std::array<WindowTexts, kOptionWindowCount> kWindowTexts = {{
    {"optWindow_Perspective", "144|6|220|220|y", "144|6|220|220|y"},
    {"optWindow_VueDessus", "293|246|250|250|n", "293|246|250|250|n"},
    {"optWindow_VueDroite", "145|528|250|250|n", "145|528|250|250|n"},
    {"optWindow_VueFace", "188|251|250|250|y", "188|251|220|220|y"},
    {"optWindow_VueGauche", "160|541|250|250|y", "160|541|250|250|y"},
    {"optWindow_Anim", "184|38|258|368|n", "184|38|258|368|n"},
}};

constexpr std::string_view kWindowsElement = "Windows";
constexpr std::uint32_t kLargestColour = 0xFFFFFF;

std::string WindowPath(OptionWindow window) {
  return std::string(kWindowsElement) + "\\" + std::string(OptionWindowKey(window));
}

// Only 0 through 0xFFFFFF is accepted: -1 or 16777216 throws ConversionError, which ReadOptions
// turns into its message.
std::uint32_t ColourValue(const TGmXmlNode& node) {
  const std::int64_t value = node.IntegerValue();
  if (value < 0 || value > kLargestColour) {
    throw ConversionError("'" + node.Value + "' is not a colour");
  }
  return static_cast<std::uint32_t>(value);
}

void AddLeaf(TGmXmlNodeList& nodes, std::string_view name, std::string value) {
  // The text goes on the node OpenElement returns, and the element is closed again, leaving the
  // list back at the parent level.
  nodes.OpenElement(name).SetTextValue(std::move(value));
  nodes.CloseElement();
}

std::string IntegerText(std::uint32_t value) {
  char buffer[16];
  // Sixteen bytes hold the ten digits of any uint32, so the end pointer is used without checking
  // ec.
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string UnreadableMessage(const std::filesystem::path& file, const std::string& fault) {
  // The language file is not loaded yet when this is shown, so the text is fixed.
  return "The options file " + file.string() + " could not be read (" + fault +
         "). The options it did not give keep their default values.";
}

}  // namespace

std::string_view OptionWindowKey(OptionWindow window) {
  return kWindowTexts[Index(window)].key;
}

std::string_view DefaultPlacementText(OptionWindow window) {
  return kWindowTexts[Index(window)].default_text;
}

std::string_view EmptyPlacementText(OptionWindow window) {
  return kWindowTexts[Index(window)].empty_text;
}

TPlacement DefaultPlacement(OptionWindow window) {
  return *ParsePlacement(DefaultPlacementText(window));
}

// Windows start with their default texts, not the empty-value ones, so the front view starts at
// 250 x 250.
TOptions::TOptions() : langage_(kDefaultLanguageFile) {
  for (const OptionWindow window : kOptionWindows) {
    windows_[Index(window)] = std::string(DefaultPlacementText(window));
  }
}

void TOptions::SetOptLangage(std::string file_name) {
  // An empty <optLangage/> in the file gives Français.xml, not an empty name.
  langage_ = file_name.empty() ? std::string(kDefaultLanguageFile) : std::move(file_name);
}

const std::string& TOptions::optWindow(OptionWindow window) const {
  return windows_[Index(window)];
}

void TOptions::SetOptWindow(OptionWindow window, std::string_view text) {
  // Because empty text is replaced here, a stored placement text is never empty.
  windows_[Index(window)] = std::string(text.empty() ? EmptyPlacementText(window) : text);
}

std::optional<std::string> TOptions::ReadOptions() {
  std::error_code error;
  // No path or no file is not a fault: the options keep their defaults and no message comes back.
  if (FilePath.empty() || !std::filesystem::exists(FilePath, error)) return std::nullopt;
  try {
    TGmXML document;
    document.LoadFromFile(FilePath);
    // A document without elements is reported like an unreadable file.
    if (document.Nodes.Count() == 0) {
      throw FileError(FilePath.string(), "it holds no XML element");
    }
    // Each value is stored as soon as it is read, so a later fault keeps the earlier values.
    if (const TGmXmlNode* node = document.NodeAtPath("optCheminFichiers")) {
      SetOptCheminFichiers(node->Value);
    }
    if (const TGmXmlNode* node = document.NodeAtPath("optLangage")) SetOptLangage(node->Value);
    if (const TGmXmlNode* node = document.NodeAtPath("optCouleurFond")) {
      SetOptCouleurFond(ColourValue(*node));
    }
    if (const TGmXmlNode* node = document.NodeAtPath("optPetitsBoutons")) {
      SetOptPetitsBoutons(node->BooleanValue());
    }
    if (const TGmXmlNode* node = document.NodeAtPath("optAssociationFichiers")) {
      SetOptAssociationFichiers(node->BooleanValue());
    }
    if (const TGmXmlNode* node = document.NodeAtPath("optSauvegardeAuto")) {
      // A non-integer value throws ConversionError here and ends the read, with the options before
      // it kept.
      const std::int64_t minutes = node->IntegerValue();
      // Clamped to 0..1440 minutes before narrowing, so 99999 becomes 1440 and the cast to int
      // cannot overflow.
      SetOptSauvegardeAuto(static_cast<int>(std::clamp<std::int64_t>(minutes, 0, 24 * 60)));
    }
    for (const OptionWindow window : kOptionWindows) {
      // A window missing below Windows keeps its default text; an empty element gets the
      // empty-value text.
      if (const TGmXmlNode* node = document.NodeAtPath(WindowPath(window))) {
        SetOptWindow(window, node->Value);
      }
    }
  } catch (const FileError& failure) {
    // A FileError contributes its fault(), a ConversionError its what(); either way the options
    // read earlier keep their new values.
    return UnreadableMessage(FilePath, failure.fault());
  } catch (const ConversionError& failure) {
    return UnreadableMessage(FilePath, failure.what());
  }
  return std::nullopt;
}

void TOptions::BuildDocument(TGmXML& document) const {
  TGmXmlNodeList& nodes = document.Nodes;
  // Clearing first means the document holds only this layout, whatever it held before.
  nodes.Clear();
  nodes.OpenElement("Config");
  AddLeaf(nodes, "optCheminFichiers", cheminFichiers_);
  AddLeaf(nodes, "optLangage", langage_);
  AddLeaf(nodes, "optCouleurFond", IntegerText(couleurFond_));
  // Booleans are written as "1" and "0".
  AddLeaf(nodes, "optPetitsBoutons", petitsBoutons_ ? "1" : "0");
  AddLeaf(nodes, "optAssociationFichiers", associationFichiers_ ? "1" : "0");
  AddLeaf(nodes, "optSauvegardeAuto", IntegerText(sauvegardeAuto_));
  nodes.OpenElement(kWindowsElement);
  for (const OptionWindow window : kOptionWindows) {
    AddLeaf(nodes, OptionWindowKey(window), optWindow(window));
  }
  nodes.CloseElement();
  // Two closes: the first ends Windows, the second Config.
  nodes.CloseElement();
}

std::string TOptions::XmlText() const {
  TGmXML document;
  BuildDocument(document);
  return document.XmlText();
}

void TOptions::WriteOptions() const {
  TGmXML document;
  BuildDocument(document);
  // A FileError from SaveToFile passes to the caller.
  document.SaveToFile(FilePath);
}

TPlacement TOptions::TextToPlacement(OptionWindow window, std::string_view text) {
  // An unusable text falls back to this window's own default placement, not to a shared one.
  return zelmor::TextToPlacement(text, DefaultPlacement(window));
}

}  // namespace zelmor
