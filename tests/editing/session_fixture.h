#pragma once

#include <string>

#include <gtest/gtest.h>

#include "animation/obj_animations.h"
#include "editing/editor_session.h"
#include "editing/session_writes.h"
#include "persistence/xml_document.h"
#include "scene/object_streaming.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/texts.h"

namespace zelmor::test {

// The world's objects and the animations as bytes, without the selection marks: what undo and
// redo must give back exactly.
inline std::string WorldBytes(EditorSession& session) {
  std::string bytes;
  std::vector<TGLBaseSceneObject*> marked;
  for (TGLBaseSceneObject* o : Write(session).Selected().Objects()) {
    o->ShowAxes = false;
    marked.push_back(o);
  }
  for (const auto& child : Write(session).World().Children()) bytes += WriteObjectStream(*child);
  for (TGLBaseSceneObject* o : marked) o->ShowAxes = true;
  TGmXML document;
  Write(session).Animations().WriteXml(document);
  return bytes + "\n" + document.XmlText();
}

// Texts for the commands' captions and questions.
inline const MapTexts& CommandTexts() {
  static const MapTexts texts({{"MenuObjet\\Cube", "&Cube"},
                               {"MenuObjet\\Sphere", "&Sphere"},
                               {"Boites\\Objects", "Objects"},
                               {"Boites\\Animations", "Animations"},
                               {"Boites\\All", "All"},
                               {"Divers\\SaveChanges", "Save changes?"},
                               {"Divers\\ReplaceFile", "%s exists. Replace?"}});
  return texts;
}

// A session as the commands' tests need it: the command texts, a temporary files folder and a
// scripted person at the screen.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    session.SetTexts(&CommandTexts());
    session.Options.FilesFolder = dir.path();
  }
  // The command just run changed the world; undo gives back `before`, redo what it made.
  void ExpectUndoRedo(const std::string& before) {
    const std::string after = WorldBytes(session);
    ASSERT_NE(after, before);
    session.Undo().Undo();
    EXPECT_EQ(WorldBytes(session), before);
    session.Undo().Redo();
    EXPECT_EQ(WorldBytes(session), after);
  }

  TempDir dir;
  ScriptedDialogs dialogs;
  EditorSession session;
};

}  // namespace zelmor::test
