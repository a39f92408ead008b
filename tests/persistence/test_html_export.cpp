// The web page of a world: it carries the world's bytes exactly, outside text cannot leave its
// place in the page, the page loads nothing from elsewhere, its words come from the language
// files, its start view is the perspective camera's, and a failed export keeps the old page.
// What the page does in a browser is checked by tests/node/web_page.mjs.

#include "persistence/html_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "animation/animation_fixtures.h"
#include "animation/gltf_sampling.h"
#include "base/file_error.h"
#include "base/safe_file.h"
#include "json_check.h"
#include "settings/language_doc.h"
#include "support/temp_dir.h"
#include "world/main_scene.h"
#include "world/texts.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The text between `open` and the next "</script>" after it.
std::string Between(const std::string& html, const std::string& open) {
  const std::size_t start = html.find(open);
  if (start == std::string::npos) return {};
  const std::size_t from = start + open.size();
  return html.substr(from, html.find("</script>", from) - from);
}

std::string DecodeBase64(const std::string& text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::size_t Count(std::string text, std::string what) {
  auto lower = [](std::string& s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  };
  lower(text);
  lower(what);
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

fs::path Languages() {
  return fs::path(ZELMOR_TEST_DATA).parent_path().parent_path() / "data" / "Langues";
}

TEST(HtmlPage, CarriesTheWorldsBytesExactly) {
  // Every length modulo 3 ends the encoding differently.
  for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 58u, 1000u}) {
    HtmlPage page;
    for (std::size_t i = 0; i < size; ++i) page.glb += static_cast<char>((i * 37 + 11) & 0xFF);
    const std::string html = HtmlPageText(page);
    EXPECT_EQ(DecodeBase64(Between(html, "id=\"zelmor-glb\">")), page.glb) << size;
  }
}

TEST(HtmlPage, OutsideTextStaysWhereItBelongs) {
  // A world's or an animation's name is anyone's text: it must not end the title or a script,
  // nor start one.
  const std::string hostile = "Mon </script><script>alert(1)</script> & <b>monde</b> \"'";
  MapTexts texts;
  texts.Set("Page\\Play", "</SCRIPT><img src=x onerror=alert(2)>");
  HtmlPage page;
  page.title = hostile;
  page.firstAnimation = hostile;
  page.texts = &texts;
  page.script = "var s = '</script><script>alert(3)'; /* </Script > <!-- */";
  page.style = "body{color:red}</style><script>alert(4)</script>";
  const std::string html = HtmlPageText(page);

  // The page's own three scripts and its style end where they should, and nothing starts the
  // state in which a script's end tag would not end it.
  EXPECT_EQ(Count(html, "</script"), 3u) << html;
  EXPECT_EQ(Count(html, "</style"), 1u) << html;
  EXPECT_EQ(Count(html, "<!--"), 0u) << html;
  EXPECT_EQ(Count(html.substr(0, html.find("<script")), "<script"), 0u) << html;
  EXPECT_NE(html.find("<title>Mon &lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt; &amp; "
                      "&lt;b&gt;monde&lt;/b&gt; &quot;&#39;</title>"),
            std::string::npos);
  // The data reads back as it was given.
  const test::Json data = test::ParseJson(Between(html, "id=\"zelmor-data\">"));
  EXPECT_EQ(data["title"].text, hostile);
  EXPECT_EQ(data["animation"].text, hostile);
  EXPECT_EQ(data["texts"]["play"].text, "</SCRIPT><img src=x onerror=alert(2)>");
}

TEST(HtmlPage, LoadsNothingFromElsewhere) {
  HtmlPage page;
  page.script = "console.log(1)";
  page.style = "p{}";
  const std::string html = HtmlPageText(page);
  EXPECT_NE(
      html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "),
      std::string::npos);
  // No element fetches anything: the viewer and its style are inline.
  EXPECT_EQ(Count(html, " src="), 0u);
  EXPECT_EQ(Count(html, " href="), 0u);
  EXPECT_EQ(Count(html, "http://") + Count(html, "https://"), 0u);
}

TEST(HtmlPage, WordsAreTheEditorsLanguage) {
  const struct {
    const char* file;
    const char* lang;
  } kCases[] = {{"Français.xml", "fr"}, {"English.xml", "en"}};
  std::string plays[2];
  for (std::size_t i = 0; i < 2; ++i) {
    LanguageDoc texts;
    texts.LoadFromFile(Languages() / kCases[i].file);
    HtmlPage page;
    page.texts = &texts;
    const std::string html = HtmlPageText(page);
    EXPECT_NE(html.find(std::string("<html lang=\"") + kCases[i].lang + "\">"), std::string::npos);
    const test::Json data = test::ParseJson(Between(html, "id=\"zelmor-data\">"));
    // Every word the page shows is in every language file.
    for (const auto& [key, value] : data["texts"].members)
      EXPECT_FALSE(value.text.empty()) << kCases[i].file << ": " << key;
    EXPECT_GE(data["texts"].members.size(), 12u);
    plays[i] = data["texts"]["play"].text;
    EXPECT_FALSE(texts.TextAtPath("Hints\\ExportAsHtml").empty()) << kCases[i].file;
  }
  EXPECT_NE(plays[0], plays[1]);
}

TEST(HtmlView, IsThePerspectiveCamerasWithItsLights) {
  MainScene scene;
  // A light in the world, one hidden, one that does not shine, and more than the views use.
  auto light = [&](glm::vec3 at) -> TGLLightSource& {
    TGLLightSource& l = scene.World().AddNewChild<TGLLightSource>();
    l.Position.SetPoint(at.x, at.y, at.z);
    l.Diffuse = {0.5f, 0.25f, 2.0f, 1};
    return l;
  };
  light({5, 6, 7});
  light({1, 1, 1}).Visible = false;
  light({2, 2, 2}).Shining = false;
  light({9, 9, 0});
  light({9, 9, 1});
  // After the camera in tree order: a fifth light, beyond what the views use.
  scene.Root().AddNewChild<TGLLightSource>().Position.SetPoint(8, 8, 8);
  scene.GLCamera_Perspective().Position.SetPoint(3, 4, 12);

  const HtmlView view = ViewOfCamera(scene.GLCamera_Perspective(), scene.Root(), 0x00336699);
  EXPECT_EQ(view.background, glm::vec3(0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f));
  EXPECT_EQ(view.cameraPosition, glm::vec3(3, 4, 12));
  EXPECT_EQ(view.cameraTarget, glm::vec3(0, 0, 0));
  EXPECT_EQ(view.cameraUp, glm::vec3(0, 1, 0));
  EXPECT_GT(view.verticalFieldOfView, 1);
  EXPECT_LT(view.verticalFieldOfView, 90);
  ASSERT_EQ(view.lights.size(), 4u);
  // The editor's light hangs on the camera: it stays where the camera is as the viewer orbits.
  std::size_t onCamera = 0;
  for (const HtmlLight& l : view.lights) {
    if (!l.followsCamera) continue;
    ++onCamera;
    EXPECT_LT(glm::length(l.position), 1e-5f);
  }
  EXPECT_EQ(onCamera, 1u);
  for (const HtmlLight& l : view.lights) EXPECT_NE(l.position, glm::vec3(8, 8, 8));
  const auto world = std::find_if(view.lights.begin(), view.lights.end(), [](const HtmlLight& l) {
    return !l.followsCamera && l.position.x == 5;
  });
  ASSERT_NE(world, view.lights.end());
  EXPECT_EQ(world->position, glm::vec3(5, 6, 7));
  EXPECT_EQ(world->diffuse, glm::vec3(0.5f, 0.25f, 1.0f));
}

struct FailRename {
  static bool Hook(SaveStep step) { return step == SaveStep::Rename; }
};

TEST(HtmlExport, WritesTheAnimatedWorldAndKeepsTheOldPageWhenItFails) {
  TempDir dir;
  test::AnimatedWorld w;
  w.model.AddAnimation("Tour");
  w.CaptureFrame(0, 500);
  w.cube.Position.SetPoint(3, 0, 0);
  w.CaptureFrame(0, 500);
  w.model.Animations[0].SetSound(test::MakeWav(), 1);
  HtmlWorld world{{&w.scene.World(), nullptr, nullptr, {}, {}, {}},
                  ViewOfCamera(w.scene.GLCamera_Perspective(), w.scene.Root(), 0),
                  "Monde",
                  nullptr,
                  "Tour",
                  "script",
                  "style"};
  world.scene.animations = SampleAnimations(w.model, world.scene.warnings);
  const fs::path file = dir / "monde.html";
  test::WriteFile(file, "old page");

  SetSaveFaultHook(&FailRename::Hook);
  EXPECT_THROW(ExporteHtml(world, file), FileError);
  SetSaveFaultHook(nullptr);
  EXPECT_EQ(test::ReadFile(file), "old page");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  EXPECT_TRUE(ExporteHtml(world, file).empty());
  const std::string html = test::ReadFile(file);
  const std::string glb = DecodeBase64(Between(html, "id=\"zelmor-glb\">"));
  ASSERT_GT(glb.size(), 20u);
  EXPECT_EQ(glb.substr(0, 4), "glTF");
  // The glb's JSON: the animation with its sound, and no camera or light of its own (the page
  // places those as the view says).
  const std::uint32_t jsonLength = static_cast<unsigned char>(glb[12]) |
                                   static_cast<unsigned char>(glb[13]) << 8 |
                                   static_cast<unsigned char>(glb[14]) << 16;
  const test::Json gltf = test::ParseJson(glb.substr(20, jsonLength));
  ASSERT_EQ(gltf["animations"].items.size(), 1u);
  EXPECT_EQ(gltf["animations"][0]["name"].text, "Tour");
  EXPECT_TRUE(gltf["animations"][0]["extras"].Has("sound"));
  EXPECT_FALSE(gltf.Has("cameras"));
  EXPECT_FALSE(gltf.Has("extensionsUsed"));
}

}  // namespace
}  // namespace zelmor
