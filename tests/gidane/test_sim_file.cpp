// The player's tutorial files: what a good file gives, and the line named for each kind of fault.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include <QDir>
#include <QDirIterator>

#include "sim_file.h"

namespace gidane {
namespace {

using namespace zelmor;

// A tutorial meant to read without fault. It covers every target kind, x and y on a control and a
// popup target, a comment before the root, a Target with its own closing tag and a step with no
// targets.
const char* const kGood = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a comment -->
<Tutorial title="Premier monde" data="Fichiers" back="Précédent" next="Suivant" finish="Fin">
  <Step>
    <Text>
      Cliquez sur le bouton.
    </Text>
    <Target kind="popup" form="FObjet" menu="PopupMenu_Objet" item="mo_Cube"/>
    <Target kind="control" form="FObjet" control="ToolButton_Objet"/>
  </Step>
  <Step>
    <Text>Ici</Text>
    <Target kind="control" form="Form_VueFace" control="GLSceneViewer_VueFace" x="0" y="100"/>
    <Target kind="popup" form="FObjet" menu="PopupMenu_Scene" item="popup_Undo" x="10" y="-5"/>
    <Target kind="form" form="Form_Anim"/>
    <Target kind="window" form="Form_Anim"/>
    <Target kind="menu" form="FObjet" menu="PopupMenu_Enregistrer" item="mnEnregistrerSous"/>
    <Target kind="submenu" form="FObjet" menu="mnSub" item="mnItem"></Target>
  </Step>
  <Step><Text>Sans cible</Text></Step>
</Tutorial>
)";

TEST(SimFile, GoodFileGivesStepsAndRequests) {
  const Tutorial tutorial = ParseSim(kGood, "bon.sim");
  EXPECT_EQ(tutorial.Title, "Premier monde");
  EXPECT_EQ(tutorial.DataFolder, "Fichiers");
  EXPECT_EQ(tutorial.Back, "Précédent");
  EXPECT_EQ(tutorial.Finish, "Fin");
  ASSERT_EQ(tutorial.Steps.size(), 3u);
  // The Text spans lines with indentation around it, and only the words are expected back.
  EXPECT_EQ(tutorial.Steps[0].Text, "Cliquez sur le bouton.");
  const auto& first = tutorial.Steps[0].Targets;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].Request.Code, kCodePopupItem);
  EXPECT_EQ(first[0].Request.Name2, "PopupMenu_Objet");
  EXPECT_EQ(first[0].Request.Name3, "mo_Cube");
  EXPECT_EQ(first[1].Request.Code, kCodeControl);
  const auto& second = tutorial.Steps[1].Targets;
  ASSERT_EQ(second.size(), 6u);
  // A control target given x and y takes the Point variant of its code, and x and y land in
  // PercentX and PercentY.
  EXPECT_EQ(second[0].Request.Code, kCodeControlPoint);
  EXPECT_EQ(second[0].Request.PercentX, 0);
  EXPECT_EQ(second[0].Request.PercentY, 100);
  EXPECT_EQ(second[1].Request.Code, kCodePopupItemPoint);
  // A negative y is kept as given.
  EXPECT_EQ(second[1].Request.PercentY, -5);
  EXPECT_EQ(second[2].Request.Code, kCodeFormCorner);
  EXPECT_EQ(second[3].Request.Code, kCodeFormWindow);
  EXPECT_EQ(second[4].Request.Code, kCodeMenuItem);
  EXPECT_EQ(second[5].Request.Code, kCodeSubmenuItem);
  // Per these expectations, a control target with a point gives a point, while the window and menu
  // kinds do not.
  EXPECT_TRUE(second[0].GivesPoint());
  EXPECT_FALSE(second[3].GivesPoint());
  EXPECT_FALSE(second[4].GivesPoint());
  EXPECT_TRUE(tutorial.Steps[2].Targets.empty());
}

// One faulty file. text is the whole file, line is the line its error must name (counted from 1),
// and says is words the message must contain.
struct Fault {
  const char* text;
  int line;
  const char* says;
};

// A readable, stable test name: the line and the words looked for (the default printer shows
// the pointers' bytes, which change from build to build).
void PrintTo(const Fault& fault, std::ostream* out) {
  *out << "line" << fault.line << '_';
  for (const char* c = fault.says; *c != '\0'; ++c)
    *out << (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
}

class SimFault : public ::testing::TestWithParam<Fault> {};

TEST_P(SimFault, NamesTheLine) {
  const Fault& fault = GetParam();
  // A file that parses leaves the catch unreached, so the explicit FAIL is what flags it.
  try {
    ParseSim(fault.text, "x.sim");
    FAIL() << "read without fault";
  } catch (const SimError& error) {
    // The line is checked twice: as Line() and as the "x.sim, line N" prefix in the message.
    EXPECT_EQ(error.Line(), fault.line) << error.what();
    const std::string message = error.what();
    EXPECT_NE(message.find("x.sim, line " + std::to_string(fault.line)), std::string::npos)
        << message;
    EXPECT_NE(message.find(fault.says), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimFault,
    ::testing::Values(
        Fault{"<Tutorial title=\"t\">\n<Step>\n<Text>a</Text>\n</Stpe>\n</Tutorial>\n", 4,
              "tag mismatch"},
        Fault{"<Tutoriel title=\"t\"/>\n", 1, "not <Tutorial>"},
        Fault{"<Tutorial>\n<Step><Text>a</Text></Step>\n</Tutorial>\n", 1, "title"},
        Fault{"<Tutorial title=\"t\">\n</Tutorial>\n", 2, "no Step"},
        Fault{"<Tutorial title=\"t\">\n<Step>\n<Target kind=\"control\" form=\"F\" "
              "control=\"C\"/>\n</Step>\n</Tutorial>\n",
              4, "has no Text"},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a</Text>\n<Target kind=\"button\" "
              "form=\"F\"/>\n</Step></Tutorial>\n",
              3, "unknown target kind \"button\""},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a</Text>\n\n<Target kind=\"control\" "
              "form=\"F\"/>\n</Step></Tutorial>\n",
              4, "control attribute"},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a</Text>\n<Target kind=\"control\" "
              "form=\"F\" control=\"C\" x=\"5\"/>\n</Step></Tutorial>\n",
              3, "needs y"},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a</Text>\n<Target kind=\"control\" "
              "form=\"F\" control=\"C\" x=\"5\" y=\"half\"/>\n</Step></Tutorial>\n",
              3, "y=\"half\""},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a</Text>\n<Target kind=\"form\" "
              "form=\"F\" x=\"1\" y=\"1\"/>\n</Step></Tutorial>\n",
              3, "takes no x or y"},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a</Text><Text>b</Text>\n</Step></Tutorial>\n", 2,
              "second Text"},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a</Text></Step>\nloose words\n</Tutorial>\n", 3,
              "loose words"},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a <b>b</b></Text></Step>\n</Tutorial>\n", 2,
              "Expected character data"},
        Fault{"<Tutorial title=\"t\">\n<Step><Text>a</Text></Step>\n", 3, "Premature end"},
        Fault{"", 1, "Premature end"}));

// A path that cannot be opened is reported by name, followed by ": cannot be read".
TEST(SimFile, AMissingFileIsReported) {
  try {
    ReadSimFile("/nonexistent/x.sim");
    FAIL();
  } catch (const SimError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/x.sim: cannot be read"),
              std::string::npos)
        << error.what();
  }
}

// Every tutorial shipped with the editor reads without fault.
TEST(SimFile, ShippedTutorialsRead) {
  int count = 0;
  // ZELMOR_SOURCE_DIR comes from the build, and subdirectories are searched too.
  QDirIterator files(QStringLiteral(ZELMOR_SOURCE_DIR "/data/Didacticiel"), {"*.sim"}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString file = files.next();
    EXPECT_NO_THROW(ReadSimFile(file)) << file.toStdString();
    ++count;
  }
  // At least six files must be found, so a wrong or empty folder fails instead of passing with
  // nothing read.
  EXPECT_GE(count, 6);
}

}  // namespace
}  // namespace gidane
