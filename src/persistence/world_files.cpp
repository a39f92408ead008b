#include "persistence/world_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "base/safe_file.h"
#include "base/text.h"
#include "persistence/component_xml.h"
#include "persistence/material_library_record.h"
#include "persistence/text_encoding.h"
#include "persistence/world_xml_reader.h"
#include "persistence/xml_document.h"
#include "persistence/xml_values.h"
#include "scene/component_stream.h"
#include "scene/gltf_check.h"
#include "scene/mesh_file_io.h"
#include "scene/mesh_files.h"
#include "scene/object_streaming.h"
#include "world/my_free_form.h"
#include "world/naming.h"
#include "world/objet3ds.h"

namespace zelmor {

namespace {

constexpr std::string_view kPictureProperty = "Material.Texture.Image.PictureFileName";
constexpr std::size_t kLegacyNameBytes = 251;
constexpr std::size_t kSaveChunk = 1 << 20;

std::string PathText(const std::filesystem::path& p) {
  return p.string();
}

// The folder of a file as an absolute path: the pictures and models found there keep paths that
// the save can copy from whatever the current folder is then, for a relative file name as for
// an absolute one.
std::filesystem::path AbsoluteFolder(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  return (ec ? file : absolute.lexically_normal()).parent_path();
}

// Up to `limit` bytes from the start of the file (all of it by default), in one read when the
// size is known: an XML world only needs its first four bytes here, as the document reads it.
std::string ReadFileStart(const std::filesystem::path& file,
                          std::size_t limit = static_cast<std::size_t>(-1)) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) throw FileError(PathText(file), "is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FileError(PathText(file), "cannot be opened");
  std::string bytes;
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec) {
    bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, limit)));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A file that grew meanwhile is read to its end.
    if (in && bytes.size() < limit) {
      std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += rest.substr(0, limit - bytes.size());
    }
  } else {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() > limit) bytes.resize(limit);
  }
  if (in.bad()) throw FileError(PathText(file), "cannot be read");
  return bytes;
}

// Objects in post-order, children from the last to the first, collected before any change.
void PostOrder(TGLBaseSceneObject& object, std::vector<TGLBaseSceneObject*>& out) {
  // One entry per level: an object and how many of its children are still to visit, the last
  // child first.
  std::vector<std::pair<TGLBaseSceneObject*, std::size_t>> stack{
      {&object, object.Children().size()}};
  while (!stack.empty()) {
    auto& [o, left] = stack.back();
    if (left == 0) {
      out.push_back(o);
      stack.pop_back();
      continue;
    }
    TGLBaseSceneObject* child = o->Children()[--left].get();
    stack.push_back({child, child->Children().size()});  // o and left are not used after this
  }
}

// A new object of class T at the place of `old` among its parent's children, just before it
// (`old` is deleted by the caller once its values are copied).
template <class T>
T& ReplaceInPlace(TGLBaseSceneObject& old) {
  return static_cast<T&>(old.Parent()->InsertChild(std::make_unique<T>(), old.Index()));
}

// Texts of the older binary formats are in the 8-bit code page.
void DecodeLegacyTexts(StreamValue& v) {
  if ((v.kind == ValueKind::String || v.kind == ValueKind::LString) && !IsValidUtf8(v.text))
    v.text = Windows1252ToUtf8(v.text);
  for (auto& item : v.list) DecodeLegacyTexts(item);
  for (auto& item : v.collection)
    for (auto& p : item) DecodeLegacyTexts(p.value);
}

void DecodeLegacyTexts(ComponentRecord& record) {
  for (auto& p : record.properties) DecodeLegacyTexts(p.value);
  for (auto& c : record.children) DecodeLegacyTexts(c);
}

// Picture names become paths in the world's folder; a missing picture is told and the object
// stays untextured.
bool HasPicture(const TGLBaseSceneObject& o) {
  const auto* custom = As<TGLCustomSceneObject>(&o);
  return custom && !custom->Material.Texture.PictureFileName.empty();
}

// Most objects read have no picture anywhere in their subtree: told without collecting it.
bool AnyPicture(const TGLBaseSceneObject& object) {
  if (HasPicture(object)) return true;
  if (object.Children().empty()) return false;
  std::vector<const TGLBaseSceneObject*> stack;
  for (const auto& child : object.Children()) stack.push_back(child.get());
  while (!stack.empty()) {
    const TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    if (HasPicture(*o)) return true;
    for (const auto& child : o->Children()) stack.push_back(child.get());
  }
  return false;
}

void ResolvePictures(TGLBaseSceneObject& object, const std::filesystem::path& folder,
                     WorldContext& context) {
  if (!AnyPicture(object)) return;
  std::vector<TGLBaseSceneObject*> all;
  PostOrder(object, all);
  for (TGLBaseSceneObject* o : all) {
    auto* custom = As<TGLCustomSceneObject>(o);
    if (!custom || custom->Material.Texture.PictureFileName.empty()) continue;
    auto& texture = custom->Material.Texture;
    std::string name = FileNameInFolder(texture.PictureFileName);
    std::filesystem::path full = folder / name;
    std::error_code ec;
    if (!name.empty() && std::filesystem::is_regular_file(full, ec)) {
      texture.PictureFileName = PathText(full);
    } else {
      texture.PictureFileName = name;
      texture.Disabled = true;
      context.dialogs.Message(context.texts.TextAtPath("Divers\\IDontFindTheFile") + "\r" + name);
    }
  }
}

// Adds one object read from a file: named uniquely, appended, its names counted.
void Adopt(ObjectPtr object, NameIndex& index, TGLBaseSceneObject& target) {
  NommeObjet(index, *object, object->Name);
  TGLBaseSceneObject& added = target.AddChild(std::move(object));
  if (index.Root().IsAncestorOf(added)) index.AddSubtree(added);
}

// Creates an object from a record; a record the reader rejects is skipped.
ObjectPtr ReadObject(const ComponentRecord& record, const std::string& source,
                     WorldContext& context) {
  try {
    return ObjectFromRecord(record, context.classes, source);
  } catch (const FileError&) {
    return nullptr;
  }
}

// Adds one object read from a file, its pictures resolved.
void Place(ObjectPtr object, const std::filesystem::path& folder, NameIndex& index,
           TGLBaseSceneObject& target, WorldContext& context) {
  if (!object) return;
  ResolvePictures(*object, folder, context);
  Adopt(std::move(object), index, target);
}

void ShowProgress(WorldContext& context, bool show, const char* key, int percent) {
  if (show && context.progress) context.progress->Show(context.texts.TextAtPath(key), percent);
}

void OuvreFichier2(NameIndex& index, bool show, WorldAnimations* animations,
                   TGLBaseSceneObject& target, const std::filesystem::path& file,
                   WorldContext& context) {
  const std::string source = PathText(file);
  const std::filesystem::path folder = AbsoluteFolder(file);
  TGmXML document;
  ShowProgress(context, show, "Divers\\File", 30);
  WorldXmlObjects converted = LoadWorldXml(file, document, &context.classes);
  ShowProgress(context, show, "Divers\\Objects", 60);
  TGmXmlNode* countNode = document.NodeAtPath("NbObjets");
  if (!countNode) throw FileError(source, "the element NbObjets is missing");
  std::int64_t count;
  try {
    count = TextToInteger(countNode->Value);
  } catch (const ConversionError&) {
    throw FileError(source, "NbObjets \"" + countNode->Value + "\" is not a number");
  }
  // A negative count reads no objects; the rest of the file (animations) is read all the same.
  if (count < 0) count = 0;
  TGmXmlNode* objects = document.FindNode("Objets");
  if (!objects && count > 0) throw FileError(source, "the element Objets is missing");
  const std::size_t available =
      converted.converted ? converted.objects.size() : (objects ? objects->Children.Count() : 0);
  // Bounded by the elements present: the count itself comes from the file.
  index.Reserve(index.Size() + std::min<std::size_t>(available, static_cast<std::size_t>(count)));
  for (std::int64_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (at >= available)
      throw FileError(source, "NbObjets is " + std::to_string(count) + " but Objets holds " +
                                  std::to_string(available) + " objects");
    if (converted.converted) {
      if (const std::string* error = converted.ErrorOf(at))
        throw FileError(source, "object " + std::to_string(i + 1) + ": " + *error);
      Place(std::move(converted.objects[at]), folder, index, target, context);
      continue;
    }
    ComponentRecord record;
    try {
      record = ComponentXmlToRecord(objects->Children[at]);
    } catch (const ConversionError& e) {
      throw FileError(source, "object " + std::to_string(i + 1) + ": " + e.what());
    }
    Place(ReadObject(record, source, context), folder, index, target, context);
  }
  // Containers replaced by their models take names the index no longer sees: counted afresh.
  if (ChargeModeles(target, folder, context)) index = NameIndex(index.Root());
  std::filesystem::path library = file;
  library.replace_extension(".gll");
  std::error_code ec;
  if (std::filesystem::is_regular_file(library, ec)) {
    TGLMaterialLibrary loaded = LoadMaterialLibraryFile(library);
    context.materials.Materials = std::move(loaded.Materials);
  }
  ShowProgress(context, show, "Divers\\Animations", 90);
  if (animations) animations->ReadXml(document);
}

// The object records of the binary formats: N, then N length-prefixed component streams.
void ReadBinaryRecords(ByteReader& reader, NameIndex& index, TGLBaseSceneObject& target,
                       const std::filesystem::path& folder, WorldContext& context) {
  std::int32_t count = reader.I32();
  if (count < 0) reader.Fail("negative object count " + std::to_string(count));
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t length = reader.I32();
    if (length < 0 || static_cast<std::size_t>(length) > reader.Remaining())
      reader.Fail("object record " + std::to_string(i + 1) + " of " + std::to_string(length) +
                  " bytes runs past the end of the file");
    std::string_view bytes = reader.Take(static_cast<std::size_t>(length));
    ComponentRecord record;
    try {
      record = ReadComponentStream(bytes, reader.Source());
    } catch (const FileError&) {
      continue;  // an unreadable object is skipped
    }
    DecodeLegacyTexts(record);
    Place(ReadObject(record, reader.Source(), context), folder, index, target, context);
  }
}

void OuvreFichierBinaire(bool withNames, NameIndex& index, WorldAnimations* animations,
                         TGLBaseSceneObject& target, const std::filesystem::path& file,
                         const std::string& bytes, WorldContext& context) {
  const std::filesystem::path folder = AbsoluteFolder(file);
  ByteReader reader(bytes, PathText(file));
  if (!withNames) reader.I32();  // the format's marker
  ReadBinaryRecords(reader, index, target, folder, context);
  if (withNames) {
    std::int32_t m = reader.I32();
    if (m < 0 || static_cast<std::size_t>(m) > reader.Remaining() / kLegacyNameBytes)
      reader.Fail("model name count " + std::to_string(m) + " runs past the end of the file");
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < m; ++i) {
      std::string_view raw = reader.Take(kLegacyNameBytes);
      auto length = std::min<std::size_t>(static_cast<unsigned char>(raw[0]), 250);
      std::string name(raw.substr(1, length));
      names.push_back(IsValidUtf8(name) ? name : Windows1252ToUtf8(name));
    }
    if (!names.empty() && PlaceModeles3ds(target, names, folder)) index = NameIndex(index.Root());
  } else {
    reader.I32();  // read and not used
  }
  if (ChargeModeles(target, folder, context)) index = NameIndex(index.Root());
  if (animations && !reader.AtEnd()) animations->ReadLegacyStream(reader);
}

// Pictures are stored by file name: the save copies them next to the world file.
void PictureByFileName(std::string_view property, StreamValue& value) {
  if (property == kPictureProperty && value.IsText())
    value = StreamValue::Text(std::filesystem::path(value.text).filename().string());
}

void CopyIfAbsent(const std::filesystem::path& source, const std::filesystem::path& folder) {
  if (source.empty()) return;
  std::error_code ec;
  std::filesystem::path destination = folder / source.filename();
  if (!std::filesystem::is_regular_file(source, ec) || std::filesystem::exists(destination, ec))
    return;
  std::filesystem::copy_file(source, destination, ec);  // a failed copy is skipped
}

}  // namespace

void OuvreFichier(TGLBaseSceneObject& namingRoot, bool showProgress, WorldAnimations* animations,
                  TGLBaseSceneObject& target, const std::filesystem::path& file,
                  WorldContext& context) {
  NameIndex index(namingRoot);
  OuvreFichier(index, showProgress, animations, target, file, context);
}

void OuvreFichier(NameIndex& index, bool showProgress, WorldAnimations* animations,
                  TGLBaseSceneObject& target, const std::filesystem::path& file,
                  WorldContext& context) {
  ShowProgress(context, showProgress, "Divers\\Open", 0);
  auto finish = [&] {
    ShowProgress(context, showProgress, "Divers\\End", 100);
    if (showProgress && context.progress) context.progress->Close();
  };
  try {
    const std::string start = ReadFileStart(file, 4);
    std::string head = start;
    head.resize(4, '\0');
    const auto first = static_cast<std::int32_t>(LoadU32(head));
    if (first < 0) {
      OuvreFichierBinaire(false, index, animations, target, file, ReadFileStart(file), context);
    } else if (first < 1000) {
      // A file shorter than a count holds no objects.
      if (start.size() >= 4)
        OuvreFichierBinaire(true, index, animations, target, file, ReadFileStart(file), context);
      else if (first != 0)
        throw FileError(PathText(file),
                        "truncated after " + std::to_string(start.size()) + " bytes");
    } else {
      OuvreFichier2(index, showProgress, animations, target, file, context);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void WorldFileText(const TGLBaseSceneObject& world, const WorldAnimations* animations,
                   const WorldContext& context, const std::string& target,
                   const std::function<void(std::string& chunk)>& sink, std::string buffer) {
  TGmXML document;
  auto& nodes = document.Nodes;
  const TGmXmlNode& root = nodes.OpenElement("FichierZelmor");
  nodes.OpenElement("Version").SetTextValue(context.versionText);
  nodes.CloseElement();
  nodes.OpenElement("NbObjets").SetIntegerValue(world.Count());
  nodes.CloseElement();
  nodes.OpenElement("MaterialLibrary");
  AppendComponentXml(MaterialLibraryToRecord(context.materials), nodes);
  nodes.CloseElement();

  // The objects are written as text straight from the scene, in chunks, the way the document
  // writer would lay out their elements: an element per property and the whole text in memory
  // were most of a large save's time.
  std::string text = std::move(buffer);
  text.clear();
  text.reserve(kSaveChunk + kSaveChunk / 4);
  text += TGmXmlNodeList::DeclarationText();
  text += "\r\n";
  text += root.OpenTagText();
  text += "\r\n";
  for (std::size_t i = 0; i < root.Children.Count(); ++i)
    document.AppendNodeText(text, root.Children[i]);

  if (world.Children().empty()) {
    text += "  <Objets></Objets>\r\n";
  } else {
    text += "  <Objets>\r\n";
    for (const auto& object : world.Children()) {
      try {
        AppendObjectXmlText(*object, 2, text, PictureByFileName);
      } catch (const ConversionError& e) {
        throw FileError(target, "object " + object->Name + ": " + e.what());
      }
      if (text.size() >= kSaveChunk) sink(text);
    }
    text += "  </Objets>\r\n";
  }
  if (animations && animations->HasAnimations() &&
      !animations->AppendXmlText(text, 1, [&](std::string& chunk) {
        if (chunk.size() >= kSaveChunk) sink(chunk);
      })) {
    // Objets stays empty in the document: its place among the elements is all that counts.
    const std::size_t after_objets = root.Children.Count() + 1;
    nodes.OpenElement("Objets");
    nodes.CloseElement();
    animations->WriteXml(document);
    for (std::size_t i = after_objets; i < root.Children.Count(); ++i)
      document.AppendNodeText(text, root.Children[i]);
  }
  text += root.CloseTagText();
  text += "\r\n";
  sink(text);
}

void EnregistreFichier(const TGLBaseSceneObject& world, const WorldAnimations* animations,
                       const std::filesystem::path& file, const WorldContext& context) {
  CopieFichiersModeles(world, AbsoluteFolder(file));
  PendingFile pending(file);
  WorldFileText(world, animations, context, PathText(file), [&](std::string& chunk) {
    pending.Append(chunk);
    chunk.clear();
  });
  pending.Commit();
}

std::vector<std::filesystem::path> FilesToCopy(const TGLBaseSceneObject& root) {
  std::vector<std::filesystem::path> files;
  std::vector<const TGLBaseSceneObject*> stack{&root};
  while (!stack.empty()) {
    const TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    if (const auto* model = As<TMyFreeForm>(o); model && !model->LastPath().empty()) {
      files.push_back(model->LastPath());
      files.push_back(std::filesystem::path(model->LastPath()).replace_extension(".gll"));
      // A .gltf's buffers and pictures beside it go with it; those in subfolders would land
      // in the world's folder itself, where the model does not look for them.
      if (LowerExtension(model->LastPath()) == "gltf")
        for (const auto& companion : GltfCompanionFiles(model->LastPath()))
          if (companion.parent_path() == model->LastPath().parent_path())
            files.push_back(companion);
    }
    if (const auto* custom = As<TGLCustomSceneObject>(o);
        custom && !custom->Material.Texture.PictureFileName.empty()) {
      // A bare name is a picture that was missing when the world was read: it names no file
      // here, whatever the current folder holds.
      std::filesystem::path picture = custom->Material.Texture.PictureFileName;
      if (picture.has_parent_path()) files.push_back(std::move(picture));
    }
    // Each object before its children, the children from the last to the first.
    for (const auto& child : o->Children()) stack.push_back(child.get());
  }
  return files;
}

void CopyFilesIfAbsent(const std::vector<std::filesystem::path>& files,
                       const std::filesystem::path& folder) {
  for (const auto& file : files) CopyIfAbsent(file, folder);
}

void CopieFichiersModeles(const TGLBaseSceneObject& root, const std::filesystem::path& folder) {
  CopyFilesIfAbsent(FilesToCopy(root), folder);
}

bool PlaceModeles3ds(TGLBaseSceneObject& parent, const std::vector<std::string>& names,
                     const std::filesystem::path& folder) {
  std::vector<TGLBaseSceneObject*> all;
  PostOrder(parent, all);
  bool replaced = false;
  for (TGLBaseSceneObject* o : all) {
    if (o == &parent || !Is<TGLDummyCube>(*o) || o->Tag >= -99 || !o->Parent()) continue;
    const std::int64_t index = -static_cast<std::int64_t>(o->Tag) - 100;
    if (index >= static_cast<std::int64_t>(names.size()))
      throw FileError(PathText(folder), "model placeholder " + o->Name + " names model " +
                                            std::to_string(index) + " of a list of " +
                                            std::to_string(names.size()));
    // In the placeholder's place: the animations of the file bind their states to the objects
    // by their places.
    auto& container = ReplaceInPlace<TObjet3ds>(*o);
    if (TGLDummyCube* box = container.InnerBox())
      box->Tag = static_cast<std::int32_t>(std::lround(std::clamp(o->TagFloat, -2e9f, 2e9f)));
    container.Position = o->Position;
    container.Direction = o->Direction;
    container.Up = o->Up;
    container.Scale = o->Scale;
    // Direction and Up already carry the orientation: the angles are recorded, not turned again.
    container.RecordAngles(o->PitchAngle(), o->TurnAngle(), o->RollAngle());
    // A model without a file name stays empty (the folder is no model file).
    const std::string file = FileNameInFolder(names[static_cast<std::size_t>(index)]);
    if (!file.empty()) container.Load(folder / file);
    // The model keeps the placeholder's name: animations of the file refer to it.
    container.Name = o->Name;
    o->Parent()->DeleteChild(*o);
    replaced = true;
  }
  return replaced;
}

bool ChargeModeles(TGLBaseSceneObject& parent, const std::filesystem::path& folder,
                   WorldContext& context) {
  std::vector<TGLBaseSceneObject*> all;
  PostOrder(parent, all);
  bool replaced = false;
  for (TGLBaseSceneObject* o : all) {
    if (auto* container = As<TObjet3ds>(o); container && container->Parent()) {
      const std::string file = FileNameInFolder(container->NomFichier());
      // A model without a file name stays empty, as below (the folder is no model file).
      if (!file.empty()) container->Load(folder / file);
      std::string name = container->Name;
      auto& model = ReplaceInPlace<TMyFreeForm>(*container);
      model.MaterialLibrary = &context.materials;
      if (!file.empty()) model.Load(folder / file, context.dialogs, context.texts);
      model.SetPitchAngle(container->PitchAngle());
      model.Position = container->Position;
      model.Direction = container->Direction;
      model.Up = container->Up;
      model.Scale = container->Scale;
      if (TGLDummyCube* box = container->InnerBox()) model.Tag = box->Tag;
      container->Parent()->DeleteChild(*container);
      model.Name = name;
      replaced = true;
      continue;  // just loaded
    }
    if (auto* model = As<TMyFreeForm>(o)) {
      // Only a model that took its materials from the library before: one given its own colour
      // or picture keeps it.
      if (!model->MaterialLibraryName.empty()) model->MaterialLibrary = &context.materials;
      model->NomFichier = FileNameInFolder(model->NomFichier);
      if (!model->NomFichier.empty())
        model->Load(folder / model->NomFichier, context.dialogs, context.texts);
    }
  }
  return replaced;
}

}  // namespace zelmor
