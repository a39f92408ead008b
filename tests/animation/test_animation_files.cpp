// Animations in world files: the XML element, the older binary block and the dump's JSON.
#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>

#include "animation/animations_json.h"
#include "animation/sound_hex.h"
#include "animation/world_file_animations.h"
#include "animation_fixtures.h"
#include "base/file_error.h"
#include "persistence/xml_document.h"
#include "scene/object_streaming.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"

namespace zelmor {
namespace {

using test::AnimatedWorld;
using test::MakeWav;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Shared setup for one test: a temporary directory, the editor's class registry, scripted dialogs,
// empty texts and a material library. Members initialize in declaration order, so context comes
// last because it is built from the members above it.
struct Files {
  TempDir dir;
  const ClassRegistry classes = EditorClasses();
  test::ScriptedDialogs dialogs;
  MapTexts texts;
  TGLMaterialLibrary materials;
  WorldContext context{classes, dialogs, texts, materials, nullptr, "0.9 - test"};

  void Save(AnimatedWorld& w, const std::filesystem::path& file) {
    // The link carries the model, the registry and the path, so EnregistreFichier writes the
    // world's objects and the animations into the same file.
    WorldFileAnimations link(w.model, classes, file.string());
    EnregistreFichier(w.scene.World(), &link, file, context);
  }
  // Reads a world file into a world without objects, with its animations.
  void Open(AnimatedWorld& w, const std::filesystem::path& file) {
    // The link sends the file's animation data into w.model while OuvreFichier fills the world
    // with the objects read.
    WorldFileAnimations link(w.model, classes, file.string());
    OuvreFichier(w.scene.World(), false, &link, w.scene.World(), file, context);
  }
};

// An empty world to read into (the fixture's objects removed).
struct EmptyWorld : AnimatedWorld {
  // The fixture's three objects are removed, so every object found afterwards comes from the file.
  // The model stays bound to this same world.
  EmptyWorld() { scene.World().DeleteChildren(); }
  // The result of FindChild is dereferenced without a check: tests only ask for names the file is
  // expected to bring.
  TGLBaseSceneObject& Object(const char* name) { return *scene.World().FindChild(name); }
};

// Two animations over Cube1, Groupe{Sphere1} and Cone1.
struct TwoAnimations : AnimatedWorld {
  TwoAnimations() {
    // Animation 0 gets three captures, with durations 800, 600 and 400. Cube1 is moved between
    // them and recoloured before the last one. A sound is set on frame 2.
    model.AddAnimation("Marche");
    model.Animations[0].Loop = true;
    model.Animations[0].Vitesse = 0.1f;
    CaptureFrame(0, 800);
    cube.Position.SetPoint(1, 0, 0);
    CaptureFrame(0, 600);
    cube.Position.SetPoint(2, 0.5f, 0);
    cube.Material.FrontProperties.Diffuse = {1, 0, 0, 0.3f};
    CaptureFrame(0, 400);
    // The sound belongs to frame 2, so reading the file back and showing frame 0 plays nothing
    // (checked in the round-trip test).
    model.Animations[0].SetSound(MakeWav(7), 2);
    model.AddAnimation("Saut");
    // A name with characters XML must escape and non-ASCII letters, to check that it survives the
    // round trip unchanged.
    model.Animations[1].SetNom("Saut <&> été");  // escaped in the file
    model.Animations[1].Suivante = 0;
    sphere.Position.SetPoint(0, 3, 0);
    cone.Material.FrontProperties.Diffuse = {0, 1, 0, 1};
    // Animation 1 gets two captures, 1000 and 1200 long, with Sphere1 moved and Cone1 recoloured
    // before the first and Groupe turned before the second.
    CaptureFrame(1, 1000);
    group.Turn(45);
    CaptureFrame(1, 1200);
    // Shows frame 0 of animation 0 again, so the saved objects hold that frame's states.
    model.GoToFrame(0, 0);
  }
};

// Compares two state trees recursively. A size mismatch stops only the current level, through
// ASSERT_EQ.
void ExpectSameValues(const std::vector<TObjSimple>& a, const std::vector<TObjSimple>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].SceneObject->Name, b[i].SceneObject->Name);
    // The file keeps three components; the fourth is restored when applied.
    EXPECT_EQ(glm::vec3(a[i].Position), glm::vec3(b[i].Position));
    EXPECT_EQ(glm::vec3(a[i].Direction), glm::vec3(b[i].Direction));
    EXPECT_EQ(glm::vec3(a[i].Up), glm::vec3(b[i].Up));
    EXPECT_EQ(glm::vec3(a[i].Scale), glm::vec3(b[i].Scale));
    EXPECT_EQ(glm::vec3(a[i].Couleur), glm::vec3(b[i].Couleur));
    // Written with 15 significant digits: exact for the single-precision alpha it comes from.
    EXPECT_EQ(static_cast<float>(a[i].Transparence), static_cast<float>(b[i].Transparence));
    ExpectSameValues(a[i].Children, b[i].Children);
  }
}

// Compares two object trees child by child: name, the four-component position, direction and up
// vectors, and the front diffuse colour when both objects are custom scene objects. Other objects
// are compared without colour.
void ExpectSameWorld(const TGLBaseSceneObject& a, const TGLBaseSceneObject& b) {
  ASSERT_EQ(a.Count(), b.Count());
  for (int i = 0; i < a.Count(); ++i) {
    const TGLBaseSceneObject& x = a.Child(i);
    const TGLBaseSceneObject& y = b.Child(i);
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.Position.AsVector(), y.Position.AsVector()) << x.Name;
    EXPECT_EQ(x.Direction.AsVector(), y.Direction.AsVector()) << x.Name;
    EXPECT_EQ(x.Up.AsVector(), y.Up.AsVector()) << x.Name;
    const auto* cx = As<TGLCustomSceneObject>(&x);
    const auto* cy = As<TGLCustomSceneObject>(&y);
    if (cx && cy) {
      EXPECT_EQ(cx->Material.FrontProperties.Diffuse, cy->Material.FrontProperties.Diffuse);
    }
    ExpectSameWorld(x, y);
  }
}

std::string Upper(std::string s) {
  // The unsigned char parameter keeps toupper defined for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

TEST(AnimationFiles, AWorldWithTwoAnimationsReadsBackAndPlaysTheSame) {
  Files files;
  TwoAnimations w;
  const auto file = files.dir / "monde.anm";
  files.Save(w, file);
  EXPECT_FALSE(w.model.Compacted);  // the writer leaves the model as it was
  // Frame 2 still lists all three objects in memory, although the file lists only Cube1 for it.
  EXPECT_EQ(w.model.Animations[0].Frames[2].Components.size(), 3u);

  // Frame 0 lists every object; frames 1 and 2 only Cube1, the one that moves.
  TGmXML doc;
  doc.LoadFromFile(file);
  const std::string p = "Animations\\Animation0\\";
  EXPECT_EQ(doc.TextAtPath("Animations\\AnimationsCount"), "2");
  // The float 0.1 is written with 15 significant digits as 0.100000001490116, which reads back to
  // the same float.
  EXPECT_EQ(doc.TextAtPath(p + "Vitesse"), "0.100000001490116");
  EXPECT_EQ(doc.TextAtPath(p + "Loop"), "1");
  EXPECT_EQ(doc.TextAtPath(p + "Frame2\\Duree"), "400");
  // Frame 0 lists the three top-level objects; Sphere1 sits nested under Groupe.
  EXPECT_EQ(doc.NodeAtPath(p + "Frame0\\Components")->Children.Count(), 3u);
  for (const char* frame : {"Frame1", "Frame2"}) {
    const TGmXmlNode* list = doc.NodeAtPath(p + frame + "\\Components");
    ASSERT_EQ(list->Children.Count(), 1u);
    EXPECT_EQ(list->Children[0].Name, "Cube1");
  }
  // Four components with w = 1 for the point. The hand-written test shows that the reader stores w
  // as 0.
  EXPECT_EQ(doc.TextAtPath(p + "Frame1\\Components\\Cube1\\Position"), "1|0|0|1");
  const std::string hex = doc.TextAtPath(p + "FichierSon");
  EXPECT_EQ(hex, SoundToHex(MakeWav(7)));
  // The hex text is already upper case: upper-casing it changes nothing.
  EXPECT_EQ(hex, Upper(hex));
  // Two hex digits per byte of the WAV image.
  EXPECT_EQ(hex.size(), 2 * MakeWav(7).size());
  // Saut has no sound, so it gets no FichierSon element at all.
  EXPECT_EQ(doc.NodeAtPath("Animations\\Animation1\\FichierSon"), nullptr);

  EmptyWorld r;
  files.Open(r, file);
  ASSERT_EQ(r.model.Count(), 2);
  EXPECT_FALSE(r.model.Compacted);
  EXPECT_TRUE(r.sound.played.empty());  // the sound starts at frame 2, not 0
  for (int a = 0; a < 2; ++a) {
    const TObjAnimation& x = w.model.Animations[static_cast<std::size_t>(a)];
    const TObjAnimation& y = r.model.Animations[static_cast<std::size_t>(a)];
    EXPECT_EQ(x.Nom, y.Nom);
    EXPECT_EQ(x.Loop, y.Loop);
    EXPECT_EQ(x.Suivante, y.Suivante);
    EXPECT_EQ(x.NumFrameSon, y.NumFrameSon);
    EXPECT_EQ(x.Vitesse, y.Vitesse);
    EXPECT_EQ(x.FichierSon, y.FichierSon);
    ASSERT_EQ(x.Frames.size(), y.Frames.size());
    for (std::size_t f = 0; f < x.Frames.size(); ++f) {
      EXPECT_EQ(x.Frames[f].Duree, y.Frames[f].Duree);
      ExpectSameValues(x.Frames[f].Components, y.Frames[f].Components);
      // Each read frame binds its first state to the read world's own Cube1, not to an object of
      // the source world.
      EXPECT_EQ(y.Frames[f].Components[0].SceneObject, &r.Object("Cube1"));
    }
  }

  // Played side by side, tick by tick, both worlds take the same states.
  for (AnimatedWorld* x : {static_cast<AnimatedWorld*>(&w), static_cast<AnimatedWorld*>(&r)}) {
    // Both models get the same settings before playback, so any difference comes from what was
    // read.
    x->model.SetSpeed(2);
    x->model.GoToFrame(0, 0);
    x->model.Compact();
    x->model.FrameStart = -1;
  }
  ExpectSameWorld(w.scene.World(), r.scene.World());
  // Both models are advanced through the same times, fractional ones included. After each step
  // they must be on the same frame with every object in the same state.
  for (double t : {0.0, 0.125, 0.25, 0.4375, 0.5, 0.625, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0}) {
    SCOPED_TRACE(t);
    w.model.Advance(t);
    r.model.Advance(t);
    EXPECT_EQ(w.model.GetActuel().Frame, r.model.GetActuel().Frame);
    ExpectSameWorld(w.scene.World(), r.scene.World());
  }
  // The read model must play as many sounds as the original during this run.
  EXPECT_EQ(r.sound.played.size(), w.sound.played.size());
}

// A world file written without animations, with an Animations element added by hand.
std::filesystem::path HandWritten(Files& files, const std::string& animations) {
  // The file is saved with the fixture's three objects and no animation, so it has no Animations
  // element until the given text is spliced in.
  AnimatedWorld w;
  w.cube.Position.SetPoint(0, 0, -1);
  w.cone.Material.FrontProperties.Diffuse = {0.5f, 0.5f, 0, 1};
  const auto file = files.dir / "main.anm";
  files.Save(w, file);
  std::string text = ReadFile(file);
  // rfind finds the root's closing tag at the end of the text, so the inserted element becomes the
  // root's last child.
  text.insert(text.rfind("</FichierZelmor>"), animations);
  WriteFile(file, text);
  return file;
}

// Wraps the fields and frames as the single element Animation0, with the count fixed at 1.
std::string Animation(const std::string& fields, const std::string& frames) {
  return "<Animations><AnimationsCount>1</AnimationsCount><Animation0>" + fields + frames +
         "</Animation0></Animations>";
}

// The fields an animation needs besides its frames. Leaving one out is an error, as the
// bad-elements test shows for Loop.
const std::string kFields =
    "<Nom>Main</Nom><Loop>0</Loop><Suivante>0</Suivante><NumFrameSon>-1</NumFrameSon>"
    "<Vitesse>1</Vitesse>";

TEST(AnimationFiles, AHandWrittenFrameZeroListingSomeObjectsTakesTheOthersFromTheWorld) {
  Files files;
  const auto file = HandWritten(
      files, Animation(kFields,
                       "<FramesCount>2</FramesCount>"
                       "<Frame0><Duree>500</Duree><Components>"
                       "<Cube1><Position>1|2|3|1</Position><Transparence>0.25</Transparence>"
                       "</Cube1></Components></Frame0>"
                       "<Frame1><Duree>700</Duree><Components>"
                       "<Inconnu><Position>9|9|9|1</Position></Inconnu>"
                       "<Groupe><Sphere1><Position>0|4|0|1</Position></Sphere1></Groupe>"
                       "<Position>7|7|7|1</Position>"
                       "</Components></Frame1>"));
  EmptyWorld r;
  files.Open(r, file);
  ASSERT_EQ(r.model.Count(), 1);
  const auto& frames = r.model.Animations[0].Frames;
  ASSERT_EQ(frames.size(), 2u);
  // Four states although only Cube1 is listed: Groupe, Sphere1 and Cone1 are taken from the world.
  EXPECT_EQ(frames[0].StateCount(), 4u);
  EXPECT_EQ(frames[0].Components[0].Position, glm::vec4(1, 2, 3, 0));  // w read as 0
  // Applied: frame 0 is shown after reading, the point gets w = 1 back.
  auto& cube = static_cast<TGLCube&>(r.Object("Cube1"));
  // Showing frame 0 on reading applies the state, which gives the point w = 1 back and sets
  // Cube1's alpha to the 0.25 read from Transparence.
  EXPECT_EQ(cube.Position.AsVector(), glm::vec4(1, 2, 3, 1));
  EXPECT_EQ(cube.Material.FrontProperties.Diffuse.a, 0.25f);
  EXPECT_EQ(static_cast<TGLCone&>(r.Object("Cone1")).Material.FrontProperties.Diffuse,
            glm::vec4(0.5f, 0.5f, 0, 1));
  EXPECT_EQ(frames[1].Duree, 700);
  // Frame 1 does not list Cube1, so Cube1 keeps frame 0's state.
  EXPECT_EQ(frames[1].Components[0].Position, glm::vec4(1, 2, 3, 0));  // from frame 0
  // Sphere1 is read at its nested path under Groupe.
  EXPECT_EQ(frames[1].Components[1].Children[0].Position, glm::vec4(0, 4, 0, 0));
  // Still four states: neither the unknown object "Inconnu" nor the stray Position directly under
  // Components adds a state.
  EXPECT_EQ(frames[1].StateCount(), 4u);
}

TEST(AnimationFiles, SoundNamesAndLowerCaseHexReadAsTheyShould) {
  Files files;
  const std::string wav = MakeWav(9, '\xab');
  // The hex text in lower case, to check that the reader accepts either case.
  std::string lower = SoundToHex(wav);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  const auto file = HandWritten(
      files, Animation("<Nom>Vingt-cinq caracteres ici</Nom><Loop>2</Loop><Suivante>5</Suivante>"
                       "<NumFrameSon>0</NumFrameSon><Vitesse>1.5</Vitesse><FichierSon>" +
                           lower + "</FichierSon>",
                       "<FramesCount>1</FramesCount><Frame0><Duree>100</Duree></Frame0>"));
  EmptyWorld r;
  files.Open(r, file);
  const TObjAnimation& a = r.model.Animations[0];
  // The 25-character name is cut to its first 20 characters.
  EXPECT_EQ(a.Nom, "Vingt-cinq caractere");
  EXPECT_FALSE(a.Loop);  // only 1 loops
  // Suivante is kept as read (5), although the file holds only one animation.
  EXPECT_EQ(a.Suivante, 5);
  // Vitesse 1.5 is read as a decimal number.
  EXPECT_EQ(a.Vitesse, 1.5f);
  EXPECT_EQ(a.FichierSon, wav);
  ASSERT_EQ(r.sound.played.size(), 1u);  // frame 0 is the sound frame: it plays on reading
  EXPECT_EQ(r.sound.played[0], wav);
  EXPECT_EQ(a.Frames[0].StateCount(), 4u);  // no Components: a copy of the world
}

// Older files wrote names as they were: an "&#" that starts no character reference is text.
TEST(AnimationFiles, NamesOfOlderFilesReadAsTheyWereWritten) {
  // Each pair is the text written in Nom and the name expected on reading. Per these cases, a
  // decimal reference like &#65; and named entities are decoded. A reference that is empty,
  // hexadecimal, not numeric or too large stays as text.
  const std::pair<std::string, std::string> cases[] = {
      {"R&#D", "R&#D"},
      {"A&#B; C&#65;", "A&#B; CA"},
      {"&#;&#x41;", "&#;&#x41;"},
      {"&#99999999;", "&#99999999;"},
      {"Tom & Jerry &#", "Tom & Jerry &#"},
      {"&lt;3 &amp; &#233;t&#233;", "<3 & été"},
  };
  for (const auto& [written, name] : cases) {
    SCOPED_TRACE(written);
    Files files;
    const auto file = HandWritten(
        files, Animation("<Nom>" + written +
                             "</Nom><Loop>0</Loop><Suivante>0</Suivante>"
                             "<NumFrameSon>-1</NumFrameSon><Vitesse>1</Vitesse>",
                         "<FramesCount>1</FramesCount><Frame0><Duree>100</Duree></Frame0>"));
    EmptyWorld r;
    // No case may throw, and the world's three objects must still be read.
    ASSERT_NO_THROW(files.Open(r, file));
    ASSERT_EQ(r.model.Count(), 1);
    EXPECT_EQ(r.model.Animations[0].Nom, name);
    EXPECT_EQ(r.scene.World().Count(), 3);
  }
}

// The animations of a world file as the document would write them.
struct DocumentAnimations : WorldAnimations {
  // Writes through the model's own WriteXml into the document and reads nothing. A file saved
  // through it is compared byte for byte with the one the WorldFileAnimations link writes.
  explicit DocumentAnimations(TObjAnimations& m) : model(m) {}
  bool HasAnimations() const override { return !model.Animations.empty(); }
  void WriteXml(TGmXML& document) const override { model.WriteXml(document); }
  void ReadXml(const TGmXML&) override {}
  void ReadLegacyStream(ByteReader&) override {}
  TObjAnimations& model;
};

// The save writes the animations as text straight from the model: the bytes of the element,
// with frames left empty by the compaction, and across the chunks of a large world.
TEST(AnimationFiles, TheSavedTextIsTheTextOfTheDocument) {
  Files files;
  TwoAnimations w;
  // A frame where nothing moved since the one before: no states after compaction.
  auto& saut = w.model.Animations[1].Frames;
  // The copy repeats the last frame exactly, so only its new duration differs.
  saut.push_back(saut.back());
  saut.back().Duree = 300;
  // 3000 extra cubes make the file larger than 3 << 20 = 3,145,728 bytes, which is checked below.
  for (int i = 0; i < 3000; ++i) {
    auto& cube = w.scene.World().AddNewChild<TGLCube>();
    cube.Name = "Boite" + std::to_string(i);
    cube.Position.SetPoint(0.1f * static_cast<float>(i), 0, 0);
  }
  w.model.AddAnimation("Foule");
  // Three captures of Foule, each moving only the added cubes (index 3 on skips the fixture's
  // objects). Each capture lists all 3003 top-level objects.
  for (int frame = 0; frame < 3; ++frame) {
    for (int i = 3; i < w.scene.World().Count(); ++i)
      w.scene.World().Child(i).Position.SetPoint(static_cast<float>(frame), 0.5f, 0);
    w.CaptureFrame(2, 100);
  }
  // Kept to prove afterwards that saving left frame 1's states unchanged.
  const std::vector<TObjSimple> before = w.model.Animations[2].Frames[1].Components;
  files.Save(w, files.dir / "texte.anm");
  DocumentAnimations document(w.model);
  EnregistreFichier(w.scene.World(), &document, files.dir / "document.anm", files.context);
  const std::string text = ReadFile(files.dir / "texte.anm");
  EXPECT_GT(text.size(), 3u << 20);
  EXPECT_EQ(text, ReadFile(files.dir / "document.anm"));
  // The empty frame appears as an empty Components element, indented and with CRLF line ends as
  // the writer lays them out.
  EXPECT_NE(
      text.find("<Frame2>\r\n        <Duree>300</Duree>\r\n        <Components></Components>"),
      std::string::npos);
  // The model is left as it was: not compacted, not busy.
  EXPECT_FALSE(w.model.Busy);
  ExpectSameValues(w.model.Animations[2].Frames[1].Components, before);
}

TEST(AnimationFiles, HexSoundTextFollowsTheChunkRules) {
  // Exactly 64 characters, making one chunk whose second pair is invalid. Only its first pair, 52,
  // counts, and reading goes on with the next chunk, 4646, giving "RFF".
  const std::string chunkWithFault = "52" + std::string("ZZ") + std::string(60, '0');
  struct Case {
    std::string text, bytes;
  };
  // Per these cases: a trailing odd digit is dropped, an invalid pair ends its chunk, upper and
  // lower case both read, and empty or fully invalid text gives no bytes.
  for (const Case& c : {Case{"52494646", "RIFF"}, Case{"5249464", "RIF"}, Case{"52zz4646", "R"},
                        Case{chunkWithFault + "4646", "RFF"}, Case{"fFa0", "\xff\xa0"},
                        Case{"", ""}, Case{"5:", ""}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SoundFromHex(c.text), c.bytes);
  }
  // Writing gives upper-case digits, two per byte.
  EXPECT_EQ(SoundToHex("\x01\xfe"), "01FE");
}

TEST(AnimationFiles, BadAnimationElementsGiveAClearErrorAndLeaveNoAnimations) {
  const std::string frame = "<Frame0><Duree>100</Duree></Frame0>";
  struct Case {
    std::string animations, fault;
  };
  // Each case is the Animations text spliced into a good file and a part of the expected fault.
  // The count of 2000000000 fails on the missing Animation1, after reading Animation0. A
  // FramesCount of 3 with one frame puts the count in the fault.
  const std::vector<Case> cases = {
      {"<Animations><AnimationsCount>deux</AnimationsCount></Animations>",
       "Animations\\AnimationsCount: \"deux\" is not a number"},
      {"<Animations><AnimationsCount>-1</AnimationsCount></Animations>", "negative"},
      {"<Animations><AnimationsCount>2000000000</AnimationsCount><Animation0>" + kFields +
           "<FramesCount>1</FramesCount>" + frame + "</Animation0></Animations>",
       "Animations\\Animation1: the element is missing"},
      {Animation(kFields, "<FramesCount>3</FramesCount>" + frame),
       "Animation0\\Frame1: the element is missing (FramesCount is 3)"},
      {Animation(kFields, "<FramesCount>x</FramesCount>"), "FramesCount: \"x\" is not a number"},
      {Animation(kFields, "<FramesCount>1</FramesCount><Frame0><Duree>1.5</Duree></Frame0>"),
       "Frame0\\Duree: \"1.5\" is not a number"},
      {Animation("<Nom>A</Nom><Suivante>0</Suivante><NumFrameSon>-1</NumFrameSon>"
                 "<Vitesse>1</Vitesse>",
                 "<FramesCount>0</FramesCount>"),
       "Animation0\\Loop: the element is missing"},
      {Animation(kFields,
                 "<FramesCount>1</FramesCount><Frame0><Duree>1</Duree><Components>"
                 "<Cube1><Position>1|2</Position></Cube1></Components></Frame0>"),
       "Components\\Cube1\\Position: \"1|2\" does not hold three numbers"},
      {Animation(kFields,
                 "<FramesCount>1</FramesCount><Frame0><Duree>1</Duree><Components>"
                 "<Groupe><Sphere1><Transparence>opaque</Transparence></Sphere1>"
                 "</Groupe></Components></Frame0>"),
       "Groupe\\Sphere1\\Transparence: \"opaque\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Files files;
    const auto file = HandWritten(files, c.animations);
    EmptyWorld r;
    // Open must throw FileError naming the file. Reaching the next line means nothing was thrown.
    try {
      files.Open(r, file);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), file.string());
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.fault();
    }
    // A failure leaves no partial animation and the model not busy. The objects read before the
    // element stay in the world.
    EXPECT_EQ(r.model.Count(), 0);
    EXPECT_FALSE(r.model.Busy);
    EXPECT_EQ(r.scene.World().Count(), 3);  // the objects read stay
  }
}

TEST(AnimationFiles, DamagedSoundTextIsReadTolerantlyAndNeverPlayed) {
  Files files;
  const auto file = HandWritten(
      files, Animation("<Nom>A</Nom><Loop>0</Loop><Suivante>0</Suivante>"
                       "<NumFrameSon>0</NumFrameSon><Vitesse>1</Vitesse>"
                       "<FichierSon>52494646G</FichierSon>",
                       "<FramesCount>1</FramesCount><Frame0><Duree>100</Duree></Frame0>"));
  EmptyWorld r;
  files.Open(r, file);
  // The four whole pairs read as RIFF, and the trailing G adds nothing.
  EXPECT_EQ(r.model.Animations[0].FichierSon, "RIFF");
  // Frame 0 is the sound frame and is shown on reading, yet these damaged bytes are not played.
  EXPECT_TRUE(r.sound.played.empty());
}

TEST(AnimationFiles, AnObjectNameThatCannotNameAnElementStopsTheSave) {
  Files files;
  TwoAnimations w;
  // A space cannot appear in an XML element name, and states are written as elements named after
  // their objects.
  w.cone.Name = "Mauvais nom";
  const auto file = files.dir / "monde.anm";
  try {
    files.Save(w, file);
    ADD_FAILURE() << "saved";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), file.string());
    EXPECT_NE(e.fault().find("\"Mauvais nom\" cannot name"), std::string::npos) << e.fault();
  }
  // The save fails before any file is left behind, and the model keeps its full, uncompacted
  // frames.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(w.model.Compacted);
  EXPECT_FALSE(w.model.Busy);
  EXPECT_EQ(w.model.Animations[0].Frames[2].Components.size(), 3u);
}

TEST(AnimationFiles, AWorldWithoutAnimationsWritesNoElementAndReadsNone) {
  Files files;
  AnimatedWorld w;
  const auto file = files.dir / "vide.anm";
  files.Save(w, file);
  TGmXML doc;
  doc.LoadFromFile(file);
  EXPECT_EQ(doc.NodeAtPath("Animations"), nullptr);
  EmptyWorld r;
  // An animation that exists before reading; opening a file without animations removes it.
  r.model.AddAnimation("Ancienne");
  files.Open(r, file);
  EXPECT_EQ(r.model.Count(), 0);
  // The model's Base lists the three top-level objects read.
  EXPECT_EQ(r.model.Base.Components.size(), 3u);
}

// ---- the older binary block

struct Block {
  ByteWriter out;
  // Writes a 21-byte short string: a length byte, up to 20 characters, then zero padding. The
  // length byte holds the full length even when the name is longer and cut to 20.
  void Name(const std::string& name) {
    std::string raw(21, '\0');
    raw[0] = static_cast<char>(name.size());
    raw.replace(1, std::min<std::size_t>(name.size(), 20), name.substr(0, 20));
    out.Bytes(raw);
  }
  // One keyframe record: the object index, the byte length of the streamed object, then those
  // bytes.
  void Record(std::int32_t index, const TGLBaseSceneObject& object) {
    const std::string bytes = WriteObjectStream(object);
    out.I32(index);
    out.I32(static_cast<std::int32_t>(bytes.size()));
    out.Bytes(bytes);
  }
};

TEST(AnimationFiles, AnOldBinaryWorldWithAnAnimationBlockReadsIntoTheSameModel) {
  Files files;
  AnimatedWorld w;  // the objects of the file, and the states of its records
  Block b;
  // The object count, then each object's streamed bytes with their length in front.
  b.out.I32(3);
  for (const auto& child : w.scene.World().Children()) {
    const std::string bytes = WriteObjectStream(*child);
    b.out.I32(static_cast<std::int32_t>(bytes.size()));
    b.out.Bytes(bytes);
  }
  b.out.I32(0);                                 // no model names
  b.out.I32(1);                                 // one animation
  b.Name("Ancienne\xe9t\xe9 trop longue ici");  // Windows-1252, cut to 20 characters
  b.out.U8(1);
  b.out.I32(0);
  b.out.I32(0);  // the sound starts at frame 0
  b.out.F32(1.5f);
  const std::string wav = MakeWav(5);
  // The sound's byte length, then the WAV bytes.
  b.out.I32(static_cast<std::int32_t>(wav.size()));
  b.out.Bytes(wav);
  b.out.I32(2);  // two frames
  // Frame 0's duration. The cube and sphere are moved first, so their records below carry the new
  // positions.
  b.out.I32(500);
  w.cube.Position.SetPoint(0, 1, 0);
  w.sphere.Position.SetPoint(0, 0, 2);
  b.out.I32(2);  // frame 0 records apply in order: Cube1, then Groupe{Sphere1}
  // Indexes 77 and -3 match no object, yet the records apply in order to Cube1 and Groupe: frame 0
  // binds by order.
  b.Record(77, w.cube);
  b.Record(-3, w.group);
  b.out.I32(700);
  w.cone.Position.SetPoint(5, 0, 0);
  b.out.I32(2);
  // In frame 1 the index chooses the object: 2 is Cone1.
  b.Record(2, w.cone);
  b.Record(40, w.cube);  // no object at 40: ignored
  const auto file = files.dir / "ancien.bjt";
  WriteFile(file, b.out.Data());

  EmptyWorld r;
  files.Open(r, file);
  ASSERT_EQ(r.model.Count(), 1);
  const TObjAnimation& a = r.model.Animations[0];
  // The name is cut to 20 single-byte characters; on reading, the two accented ones become UTF-8.
  EXPECT_EQ(a.Nom, "Ancienneété trop lon");
  EXPECT_TRUE(a.Loop);
  EXPECT_EQ(a.Vitesse, 1.5f);
  EXPECT_EQ(a.FichierSon, wav);
  // The sound frame is 0 and frame 0 is shown on reading, so the sound plays once.
  EXPECT_EQ(r.sound.played.size(), 1u);
  ASSERT_EQ(a.Frames.size(), 2u);
  EXPECT_EQ(a.Frames[0].Duree, 500);
  for (const auto& f : a.Frames) {
    // Each frame holds all three objects and four states counting Sphere1. An object without a
    // record keeps the previous frame's state, or the world's.
    ASSERT_EQ(f.Components.size(), 3u);
    EXPECT_EQ(f.StateCount(), 4u);
    for (int i = 0; i < 3; ++i)  // bound to the world's objects, not to the records' ones
      EXPECT_EQ(f.Components[static_cast<std::size_t>(i)].SceneObject, &r.scene.World().Child(i));
  }
  EXPECT_EQ(a.Frames[0].Components[0].Position, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(a.Frames[0].Components[1].Children[0].Position, glm::vec4(0, 0, 2, 1));
  EXPECT_EQ(a.Frames[0].Components[2].Position, glm::vec4(0, 0, 0, 1));  // the world's
  EXPECT_EQ(a.Frames[1].Components[2].Position, glm::vec4(5, 0, 0, 1));
  // Frame 1 has no usable record for Cube1 (the one at 40 is ignored), so it keeps frame 0's
  // position.
  EXPECT_EQ(a.Frames[1].Components[0].Position, glm::vec4(0, 1, 0, 1));
  // Frame 0 is shown.
  EXPECT_EQ(r.Object("Cube1").Position.AsVector(), glm::vec4(0, 1, 0, 1));
}

// A model of an "Ex" file is stored as a placeholder that becomes the model on reading; the
// animation's states, bound by place, must reach the objects they were written for.
TEST(AnimationFiles, AnOldBinaryWorldWithAModelBindsItsKeyframesToTheRightObjects) {
  Files files;
  // A one-triangle model file beside the world file; the placeholder is replaced by it on reading.
  WriteFile(files.dir / "maison.obj", "v 0 0 0\nv 2 0 0\nv 0 3 1\nf 1 2 3\n");
  TGLDummyCube placeholder;
  placeholder.Name = "Maison";
  placeholder.Tag = -100;  // the first name of the list
  TGLCube cube;
  cube.Name = "Boite";
  Block b;
  b.out.I32(2);
  for (const TGLBaseSceneObject* o :
       {static_cast<TGLBaseSceneObject*>(&placeholder), static_cast<TGLBaseSceneObject*>(&cube)}) {
    const std::string bytes = WriteObjectStream(*o);
    b.out.I32(static_cast<std::int32_t>(bytes.size()));
    b.out.Bytes(bytes);
  }
  b.out.I32(1);
  // A 251-byte model-name record: length 10, the file name, then zero padding.
  std::string name(251, '\0');
  name[0] = 10;
  name.replace(1, 10, "maison.obj");
  b.out.Bytes(name);
  b.out.I32(1);  // one animation
  b.Name("Vol");
  b.out.U8(0);
  b.out.I32(0);
  // -1 as the sound frame: no sound length follows.
  b.out.I32(-1);
  b.out.F32(1);
  b.out.I32(2);  // two frames
  b.out.I32(500);
  b.out.I32(2);  // frame 0: the model, then the box
  placeholder.Position.SetPoint(1, 0, 0);
  cube.Position.SetPoint(0, 2, 0);
  // Indexes 0 and 1 follow the file's object order, with the placeholder first.
  b.Record(0, placeholder);
  b.Record(1, cube);
  b.out.I32(500);
  b.out.I32(1);  // frame 1: the box moves
  cube.Position.SetPoint(0, 5, 0);
  b.Record(1, cube);
  const auto file = files.dir / "ancien.bjt";
  WriteFile(file, b.out.Data());

  EmptyWorld r;
  files.Open(r, file);
  TGLBaseSceneObject& world = r.scene.World();
  ASSERT_EQ(world.Count(), 2);
  // The placeholder has become a TMyFreeForm that keeps its name and its place in the list.
  EXPECT_EQ(world.Child(0).ClassName(), "TMyFreeForm");
  EXPECT_EQ(world.Child(0).Name, "Maison");
  EXPECT_EQ(world.Child(1).Name, "Boite");
  ASSERT_EQ(r.model.Count(), 1);
  for (const TObjFrame& frame : r.model.Animations[0].Frames) {
    ASSERT_EQ(frame.Components.size(), 2u);
    EXPECT_EQ(frame.Components[0].SceneObject, &r.Object("Maison"));
    EXPECT_EQ(frame.Components[1].SceneObject, &r.Object("Boite"));
  }
  // Frame 0 is shown: each object where its own keyframe puts it.
  EXPECT_EQ(r.Object("Maison").Position.AsAffine(), glm::vec3(1, 0, 0));
  EXPECT_EQ(r.Object("Boite").Position.AsAffine(), glm::vec3(0, 2, 0));
  // In frame 1 only the box moves, to (0, 5, 0); the model stays where frame 0 put it.
  r.model.GoToFrame(0, 1);
  EXPECT_EQ(r.Object("Maison").Position.AsAffine(), glm::vec3(1, 0, 0));
  EXPECT_EQ(r.Object("Boite").Position.AsAffine(), glm::vec3(0, 5, 0));
}

TEST(AnimationFiles, AbsurdLegacyBlocksGiveAClearErrorWithoutAllocating) {
  struct Case {
    const char* what;
    std::function<void(Block&)> build;
    const char* fault;
  };
  // Writes one animation header with the given sound frame: name A, no loop, speed 1. With sound
  // frame 0 the next number read is the sound length; with -1 it is the frame count.
  auto animation = [](Block& b, std::int32_t soundFrame) {
    b.out.I32(1);
    b.Name("A");
    b.out.U8(0);
    b.out.I32(0);
    b.out.I32(soundFrame);
    b.out.F32(1);
  };
  // Each case writes a count or size far beyond the bytes present, and the reader must fail on the
  // missing data. 0x7ffffff0 is 2147483632 and 1 << 30 is 1073741824, the numbers the faults
  // quote.
  const std::vector<Case> cases = {
      {"count without animations", [](Block& b) { b.out.I32(0x7fffffff); }, "end of data"},
      {"negative count", [](Block& b) { b.out.I32(-2); }, "negative animation count"},
      {"huge sound",
       [&](Block& b) {
         animation(b, 0);
         b.out.I32(0x7ffffff0);
       },
       "a sound of 2147483632 bytes runs past the end"},
      {"negative sound",
       [&](Block& b) {
         animation(b, 0);
         b.out.I32(-1);
       },
       "runs past the end"},
      {"huge frame count",
       [&](Block& b) {
         animation(b, -1);
         b.out.I32(0x7fffffff);
       },
       "end of data"},
      {"huge record count",
       [&](Block& b) {
         animation(b, -1);
         b.out.I32(1);
         b.out.I32(100);
         b.out.I32(0x7fffffff);
       },
       "end of data"},
      {"huge record",
       [&](Block& b) {
         animation(b, -1);
         b.out.I32(1);
         b.out.I32(100);
         b.out.I32(1);
         b.out.I32(0);
         b.out.I32(1 << 30);
       },
       "an object record of 1073741824 bytes runs past the end"},
      {"speed not a number",
       [](Block& b) {
         b.out.I32(1);
         b.Name("A");
         b.out.U8(0);
         b.out.I32(0);
         b.out.I32(-1);
         b.out.F32(std::numeric_limits<float>::quiet_NaN());
       },
       "speed"},
  };
  const ClassRegistry classes = EditorClasses();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimatedWorld w;
    Block b;
    c.build(b);
    ByteReader in(b.out.Data(), "ancien.bjt");
    try {
      // The block is read by the model directly, with no world file around it.
      w.model.ReadLegacyStream(in, classes);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), "ancien.bjt");
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.fault();
    }
    // After each failure no animation remains and the model is not busy.
    EXPECT_EQ(w.model.Count(), 0);
    EXPECT_FALSE(w.model.Busy);
  }

  // A record the object reader rejects is skipped: the state stays the previous frame's.
  AnimatedWorld w;
  Block b;
  animation(b, -1);
  b.out.I32(1);
  b.out.I32(100);
  b.out.I32(1);
  // One record at index 0, four bytes long, whose bytes are not an object stream.
  b.out.I32(0);
  b.out.I32(4);
  b.out.Bytes("junk");
  ByteReader in(b.out.Data(), "ancien.bjt");
  w.model.ReadLegacyStream(in, classes);
  ASSERT_EQ(w.model.Count(), 1);
  // The frame still binds Cube1, keeping the state it had before the skipped record.
  EXPECT_EQ(w.model.Animations[0].Frames[0].Components[0].SceneObject, &w.cube);
}

TEST(AnimationFiles, TheDumpListsFramesAsFullFramesAlsoWhileCompacted) {
  TwoAnimations w;
  // Quotes in the name exercise the JSON escaping, which the expected text shows as \".
  w.model.Animations[1].SetNom("Saut \"haut\"");
  const std::string expected =
      "[{\"name\":\"Marche\",\"loop\":true,\"next\":0,\"soundFrame\":2,\"speed\":0.1,"
      "\"soundBytes\":" +
      std::to_string(MakeWav(7).size()) +
      ",\"frames\":[{\"duration\":800,\"states\":4},{\"duration\":600,\"states\":4},"
      "{\"duration\":400,\"states\":4}]},"
      "{\"name\":\"Saut \\\"haut\\\"\",\"loop\":false,\"next\":0,\"soundFrame\":-1,\"speed\":1,"
      "\"soundBytes\":0,\"frames\":[{\"duration\":1000,\"states\":4},"
      "{\"duration\":1200,\"states\":4}]}]";
  EXPECT_EQ(AnimationsJson(w.model), expected);
  w.model.Compact();
  // After compaction, the dump still reports four states for every frame.
  EXPECT_EQ(AnimationsJson(w.model), expected);
  EmptyWorld none;
  EXPECT_EQ(AnimationsJson(none.model), "[]");
}

// Writing leaves the model as it was, also frames that lack states of the frame before them (a
// frame captured before objects were added, moved after one captured after): a save must not
// change what undo gives back.
TEST(AnimationFiles, WritingLeavesTheFramesAsTheyWere) {
  AnimatedWorld w;
  w.model.AddAnimation("Marche");
  w.CaptureFrame(0);
  // An empty frame is inserted at the front, then swapped behind the captured one, so frame 1
  // lacks every state frame 0 has.
  w.model.Animations[0].Frames.insert(w.model.Animations[0].Frames.begin(), TObjFrame{});
  std::swap(w.model.Animations[0].Frames[0], w.model.Animations[0].Frames[1]);
  // Writes the model into a fresh document on each call and returns the document's text.
  auto text = [&] {
    TGmXML document;
    w.model.WriteXml(document);
    return document.XmlText();
  };
  const std::string first = text();
  // Writing did not fill frame 1 from frame 0.
  EXPECT_EQ(w.model.Animations[0].Frames[1].Components.size(), 0u);
  EXPECT_EQ(text(), first);
  // Even after a real compaction the written text is the same.
  w.model.Compact();
  EXPECT_EQ(text(), first);
  EXPECT_TRUE(w.model.Compacted);
}

}  // namespace
}  // namespace zelmor
