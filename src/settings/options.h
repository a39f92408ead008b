#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/placement.h"

namespace zelmor {

class TGmXML;

inline constexpr std::string_view kOptionsFileName = "ConfigZelmor.xml";
inline constexpr std::string_view kDefaultLanguageFile = "Français.xml";
// Pure blue in the 0x00BBGGRR encoding.
inline constexpr std::uint32_t kDefaultBackgroundColor = 0xFF0000;
inline constexpr int kDefaultAutosaveMinutes = 2;

// The floating windows whose placement the options keep, in the order of the file.
enum class OptionWindow { kPerspective, kVueDessus, kVueDroite, kVueFace, kVueGauche, kAnim };
inline constexpr std::size_t kOptionWindowCount = 6;
inline constexpr std::array<OptionWindow, kOptionWindowCount> kOptionWindows = {
    OptionWindow::kPerspective, OptionWindow::kVueDessus, OptionWindow::kVueDroite,
    OptionWindow::kVueFace,     OptionWindow::kVueGauche, OptionWindow::kAnim};

// Element name of a placement below "Windows": "optWindow_Perspective".
std::string_view OptionWindowKey(OptionWindow window);
// Placement text a fresh options object holds.
std::string_view DefaultPlacementText(OptionWindow window);
// Placement text an empty value is replaced by; differs from the default for the front view
// only (220 x 220 instead of 250 x 250).
std::string_view EmptyPlacementText(OptionWindow window);
// The default placement text, parsed.
TPlacement DefaultPlacement(OptionWindow window);

// The options file: every option with its default, read from and written to FilePath. Lives for
// one read or one write; between them the values live in OptionsState.
class TOptions {
 public:
  TOptions();

  const std::string& optCheminFichiers() const { return cheminFichiers_; }
  void SetOptCheminFichiers(std::string folder) { cheminFichiers_ = std::move(folder); }
  // An empty name gives the default language file.
  const std::string& optLangage() const { return langage_; }
  void SetOptLangage(std::string file_name);
  std::uint32_t optCouleurFond() const { return couleurFond_; }
  void SetOptCouleurFond(std::uint32_t colour) { couleurFond_ = colour; }
  bool optPetitsBoutons() const { return petitsBoutons_; }
  void SetOptPetitsBoutons(bool small) { petitsBoutons_ = small; }
  bool optAssociationFichiers() const { return associationFichiers_; }
  void SetOptAssociationFichiers(bool wanted) { associationFichiers_ = wanted; }
  // Minutes between two recovery copies of a modified world; 0 makes none.
  int optSauvegardeAuto() const { return sauvegardeAuto_; }
  void SetOptSauvegardeAuto(int minutes) { sauvegardeAuto_ = minutes < 0 ? 0 : minutes; }
  // Placement texts as stored; an empty text gives EmptyPlacementText.
  const std::string& optWindow(OptionWindow window) const;
  void SetOptWindow(OptionWindow window, std::string_view text);

  // Reads FilePath when it exists. On the first fault (unreadable file, a value that is not a
  // number) reading stops: the options read so far keep their new values, the others their
  // defaults, and the text to show the user comes back. Empty when all went well.
  std::optional<std::string> ReadOptions();
  // Writes every option to FilePath (temporary file, then rename). Throws FileError.
  void WriteOptions() const;
  // The text WriteOptions writes.
  std::string XmlText() const;

  static std::string PlacementToText(const TPlacement& placement) {
    return zelmor::PlacementToText(placement);
  }
  // A placement text that is not usable gives the key's default placement.
  static TPlacement TextToPlacement(OptionWindow window, std::string_view text);

  std::filesystem::path FilePath;

 private:
  void BuildDocument(TGmXML& document) const;

  std::string cheminFichiers_;
  std::string langage_;
  std::uint32_t couleurFond_ = kDefaultBackgroundColor;
  bool petitsBoutons_ = false;
  bool associationFichiers_ = true;
  int sauvegardeAuto_ = kDefaultAutosaveMinutes;
  std::array<std::string, kOptionWindowCount> windows_;
};

}  // namespace zelmor
