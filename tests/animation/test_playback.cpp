// Playback with exact times: the clock is passed in, nothing sleeps.
#include <set>
#include <stdexcept>
#include <utility>

#include "animation_fixtures.h"

namespace zelmor {
namespace {

using test::AnimatedWorld;
using test::X;

// Two frames: the cube at x = 0, then at x = 2; the play button compacts and starts the frame.
struct TwoFrames : AnimatedWorld {
  explicit TwoFrames(bool loop = true, int duree = 1000) {
    model.AddAnimation("Nouvelle Animation");
    model.Animations[0].Loop = loop;
    CaptureFrame(0, duree);
    cube.Position.SetPoint(2, 0, 0);
    cube.Material.FrontProperties.Diffuse = {0, 0, 1, 0.5f};
    CaptureFrame(0, duree);
    model.GoToFrame(0, 0);
    Play();
  }
  void Play() {
    model.Compact();
    model.FrameStart = -1;
  }
  int Frame() const { return model.GetActuel().Frame; }
};

TEST(Playback, HalfWayAtHalfTimeThenJumpsAndComesBack) {
  TwoFrames w;
  EXPECT_EQ(X(w.cube), 0.0f);
  w.model.Advance(10.0);  // starts frame 0
  EXPECT_EQ(w.model.FrameStart, 10.0);
  w.model.Advance(10.5);
  EXPECT_EQ(X(w.cube), 1.0f);
  EXPECT_EQ(w.cube.Material.FrontProperties.Diffuse, glm::vec4(0.4f, 0.4f, 0.9f, 0.75f));
  EXPECT_EQ(w.Frame(), 0);
  w.model.Advance(11.0);  // exactly the duration: still frame 0, all the way
  EXPECT_EQ(X(w.cube), 2.0f);
  EXPECT_EQ(w.Frame(), 0);
  w.model.Advance(11.25);  // first tick past it: frame 1 exactly
  EXPECT_EQ(w.Frame(), 1);
  EXPECT_EQ(X(w.cube), 2.0f);
  EXPECT_EQ(w.model.FrameStart, -1.0);  // the time left over is dropped
  w.model.Advance(11.5);                // frame 1 starts here
  EXPECT_EQ(X(w.cube), 2.0f);
  w.model.Advance(12.0);  // back towards frame 0 (loop)
  EXPECT_EQ(X(w.cube), 1.0f);
  w.model.Advance(12.75);
  EXPECT_EQ(w.Frame(), 0);
  EXPECT_EQ(X(w.cube), 0.0f);
  EXPECT_EQ(w.cube.Material.FrontProperties.Diffuse, glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
}

TEST(Playback, SpeedScalesEveryDuration) {
  struct Case {
    float speed;
    double half, full, past;
  };
  for (const Case c : {Case{2.0f, 0.25, 0.5, 0.5625}, Case{0.5f, 1.0, 2.0, 2.0625},
                       Case{1.0f, 0.5, 1.0, 1.0625}}) {
    SCOPED_TRACE(c.speed);
    TwoFrames w;
    w.model.SetSpeed(c.speed);
    EXPECT_EQ(w.model.Animations[0].Vitesse, c.speed);
    w.model.Advance(0.0);
    w.model.Advance(c.half);
    EXPECT_EQ(X(w.cube), 1.0f);
    w.model.Advance(c.full);
    EXPECT_EQ(w.Frame(), 0);
    w.model.Advance(c.past);
    EXPECT_EQ(w.Frame(), 1);
  }
}

TEST(Playback, TicksCloserThanAThousandthDoNotMove) {
  TwoFrames w;
  w.model.Advance(0.0);
  w.model.Advance(0.5);
  w.model.Advance(0.5005);  // 0.0005 of the frame further
  EXPECT_EQ(X(w.cube), 1.0f);
  EXPECT_EQ(w.model.Applied, 0.5f);
}

// Three frames: Cube1 moves only in frame 1, Cone1 only in frame 2.
TEST(Playback, ALongTickPassesSeveralFramesAndDropsTheRest) {
  AnimatedWorld w;
  w.model.AddAnimation("Trois");
  w.model.Animations[0].Loop = true;
  w.CaptureFrame(0);
  w.cube.Position.SetPoint(5, 0, 0);
  w.CaptureFrame(0);
  w.cone.Position.SetPoint(0, 7, 0);
  w.CaptureFrame(0);
  w.model.GoToFrame(0, 0);
  w.model.Compact();
  ASSERT_EQ(w.model.Animations[0].Frames[2].Components.size(), 1u);  // Cone1 only
  w.model.FrameStart = -1;
  w.model.Advance(1.0);
  w.model.Advance(3.5);  // 2500 ms: passes frames 0 and 1
  EXPECT_EQ(w.model.GetActuel().Frame, 2);
  EXPECT_EQ(w.cone.Position.Y(), 7.0f);
  // Frame 1 was passed over, and compacted frame 2 does not list the cube: it still stands
  // where frame 1 put it.
  EXPECT_EQ(X(w.cube), 5.0f);
  EXPECT_EQ(w.model.FrameStart, -1.0);
  w.model.Advance(4.0);  // frame 2 starts now: the 500 ms were not carried over
  w.model.Advance(4.5);
  EXPECT_EQ(w.model.GetActuel().Frame, 2);
  EXPECT_EQ(X(w.cube), 2.5f);  // half-way back to frame 0
}

TEST(Playback, ChainsToTheNextAnimationAndStartsItsSoundAtFrameZero) {
  TwoFrames w(/*loop=*/false);
  w.model.AddAnimation("Suite");
  w.cube.Position.SetPoint(-4, 0, 0);
  w.CaptureFrame(1);
  w.model.Animations[1].SetSound(test::MakeWav(), 0);
  w.model.Animations[0].Suivante = 1;
  w.model.GoToFrame(0, 0);
  w.Play();
  w.model.Advance(0.0);
  w.model.Advance(1.25);
  ASSERT_EQ(w.Frame(), 1);
  w.model.Advance(1.5);
  w.model.Advance(2.0);  // half-way from the last frame towards the next animation's frame 0
  EXPECT_EQ(X(w.cube), -1.0f);
  EXPECT_TRUE(w.sound.played.empty());
  const int stopsBefore = w.sound.stops;
  w.model.Advance(2.75);
  EXPECT_EQ(w.model.GetActuel().Animation, 1);
  EXPECT_EQ(w.model.GetActuel().Nom, "Suite");
  EXPECT_EQ(X(w.cube), -4.0f);
  ASSERT_EQ(w.sound.played.size(), 1u);
  EXPECT_EQ(w.sound.played[0], test::MakeWav());
  EXPECT_EQ(w.sound.stops, stopsBefore + 1);  // the change of animation stops sounds first
}

TEST(Playback, ASingleFrameAnimationStandsStillWhenLoopingAndHandsOverOtherwise) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    test::AnimatedWorld w;
    w.model.AddAnimation("Seule");
    w.model.Animations[0].Loop = loop;
    w.model.Animations[0].Suivante = 1;
    w.CaptureFrame(0);
    w.model.AddAnimation("Autre");
    w.cube.Position.SetPoint(3, 0, 0);
    w.CaptureFrame(1);
    w.model.GoToFrame(0, 0);
    w.model.Compact();
    w.model.FrameStart = -1;
    w.model.Advance(0.0);
    w.model.Advance(0.5);  // a looping single frame has itself as target; else the next one's
    EXPECT_EQ(X(w.cube), loop ? 0.0f : 1.5f);
    w.model.Advance(1.0);
    EXPECT_EQ(w.model.GetActuel().Animation, 0);
    w.model.Advance(1.5);
    EXPECT_EQ(w.model.GetActuel().Animation, loop ? 0 : 1);
    EXPECT_EQ(X(w.cube), loop ? 0.0f : 3.0f);
  }
}

TEST(Playback, FramesOfNoDurationArePassedAtOnceAndNeverHang) {
  TwoFrames w(/*loop=*/true, /*duree=*/0);
  w.model.Advance(0.0);
  w.model.Advance(0.001);  // every frame is passed at once: one round, then the walk ends
  w.model.Advance(50.0);
  EXPECT_TRUE(w.Frame() == 0 || w.Frame() == 1);

  // A frame of no duration before a normal one: passed at the first tick.
  TwoFrames mixed;
  mixed.model.Expand();
  mixed.model.Animations[0].Frames[0].Duree = -5;
  mixed.Play();
  mixed.model.Advance(0.0);
  EXPECT_EQ(mixed.Frame(), 1);
  EXPECT_EQ(X(mixed.cube), 2.0f);
}

TEST(Playback, AClockFarAheadEndsTheWalkAfterOneRound) {
  TwoFrames w(/*loop=*/true, /*duree=*/1);
  w.model.FrameStart = 0.0;
  w.model.Advance(1.0e9);  // a trillion milliseconds of one-millisecond frames
  EXPECT_TRUE(w.Frame() == 0 || w.Frame() == 1);
}

// Plays on from `from` for `seconds` in ticks of 0.1 s: the frames shown and the number of
// ticks that moved the cube.
struct PlayedOn {
  std::set<std::pair<int, int>> frames;
  int moves = 0;
  int ticks = 0;
};
PlayedOn PlayOn(AnimatedWorld& w, double from, double seconds) {
  PlayedOn played;
  float x = X(w.cube);
  for (double t = from + 0.1; t < from + seconds; t += 0.1) {
    w.model.Advance(t);
    const TObjActuel at = w.model.GetActuel();
    played.frames.insert({at.Animation, at.Frame});
    played.moves += X(w.cube) != x;
    x = X(w.cube);
    ++played.ticks;
  }
  return played;
}

// The editor paused (a dialog, a recording) for longer than a round of the animations: the
// next tick lands on the frame the time says, and playback goes on from there.
TEST(Playback, APauseLongerThanARoundResumesWhereTheTimeSays) {
  struct Case {
    bool chain;  // two animations following each other, else one that loops
    double pause;
    std::pair<int, int> landing;
  };
  const Case cases[] = {
      {false, 2.5, {0, 0}}, {false, 3.5, {0, 1}}, {false, 7.25, {0, 1}}, {false, 3600.5, {0, 0}},
      {true, 5.5, {0, 1}},  {true, 6.5, {1, 0}},  {true, 43.5, {1, 1}},  {true, 3600.25, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.chain ? "chain " : "loop ") << c.pause);
    TwoFrames w(/*loop=*/!c.chain);
    if (c.chain) {
      w.model.Expand();
      w.model.AddAnimation("Suite");
      w.cube.Position.SetPoint(-4, 0, 0);
      w.CaptureFrame(1);
      w.cube.Position.SetPoint(6, 0, 0);
      w.CaptureFrame(1);
      w.model.Animations[0].Suivante = 1;
      w.model.Animations[1].Suivante = 0;
      w.model.GoToFrame(0, 0);
      w.Play();
    }
    w.model.Advance(10.0);
    w.model.Advance(10.25);
    ASSERT_EQ(X(w.cube), 0.5f);
    w.model.Advance(10.0 + c.pause);
    const TObjActuel at = w.model.GetActuel();
    EXPECT_EQ(std::pair(at.Animation, at.Frame), c.landing);
    const PlayedOn played = PlayOn(w, 10.0 + c.pause, c.chain ? 4.5 : 2.5);
    EXPECT_EQ(played.frames.size(), c.chain ? 4u : 2u);
    EXPECT_GT(played.moves, played.ticks * 3 / 4);
  }
}

TEST(Playback, AnimationsWithoutFramesArePassedOver) {
  AnimatedWorld w;
  w.model.AddAnimation("Vide");
  w.model.Animations[0].Suivante = 2;
  w.model.AddAnimation("Vide aussi");
  w.model.AddAnimation("Pleine");
  w.model.Animations[2].Suivante = 1;  // chains back through an empty one
  w.CaptureFrame(2);
  w.cube.Position.SetPoint(9, 0, 0);
  w.CaptureFrame(2);

  w.model.GoToFrame(0, 0);  // selects it and shows nothing
  EXPECT_EQ(w.model.GetActuel().Animation, 0);
  EXPECT_EQ(X(w.cube), 9.0f);
  w.model.FrameStart = -1;
  w.model.Advance(0.0);  // goes on to the first animation with frames
  EXPECT_EQ(w.model.GetActuel().Animation, 2);
  EXPECT_EQ(X(w.cube), 0.0f);
  w.model.Advance(0.0);
  w.model.Advance(1.5);
  EXPECT_EQ(w.model.GetActuel().Frame, 1);
  w.model.Advance(2.0);
  w.model.Advance(3.5);  // Suivante 1 has no frames; 0 neither; its Suivante 2 plays again
  EXPECT_EQ(w.model.GetActuel().Animation, 2);
  EXPECT_EQ(w.model.GetActuel().Frame, 0);

  AnimatedWorld empty;
  empty.model.AddAnimation("Rien");
  empty.model.AddAnimation("Rien");
  empty.model.Advance(0.0);
  empty.model.Advance(5.0);
  empty.model.GoToFrame(1, 3);
  EXPECT_EQ(empty.model.GetActuel().Animation, 1);
  EXPECT_FALSE(empty.model.Busy);
}

TEST(Playback, GoToFrameFallsBackAndStartsTheSoundOfItsFrame) {
  TwoFrames w;
  w.model.Expand();
  w.model.Animations[0].SetSound(test::MakeWav(), 1);
  w.model.GoToFrame(0, 1);
  EXPECT_EQ(X(w.cube), 2.0f);
  EXPECT_EQ(w.sound.played.size(), 1u);
  w.model.GoToFrame(7, 1);  // no animation 7: animation 0, frame 0
  EXPECT_EQ(w.model.GetActuel().Frame, 0);
  EXPECT_EQ(X(w.cube), 0.0f);
  w.model.GoToFrame(0, 12);  // no frame 12: frame 0
  EXPECT_EQ(w.model.GetActuel().Frame, 0);
  EXPECT_EQ(w.sound.played.size(), 1u);

  // A sound that is not a WAV image (damaged file) is not handed to the sound service.
  w.model.Animations[0].FichierSon = "RIFF0000";
  w.model.GoToFrame(0, 1);
  EXPECT_EQ(w.sound.played.size(), 1u);
}

TEST(Playback, BusySkipsTicksAndIsClearedAfterAFailingTick) {
  struct FailingSound : SoundOutput {
    void Play(std::string_view) override { throw std::runtime_error("no device"); }
    void StopAll() override {}
  } failing;
  TwoFrames w;
  w.model.Busy = true;
  w.model.Advance(0.0);
  EXPECT_EQ(w.model.FrameStart, -1.0);
  w.model.Busy = false;

  w.model.Expand();
  w.model.Animations[0].SetSound(test::MakeWav(), 1);
  w.model.SetSoundOutput(&failing);
  w.Play();
  w.model.Advance(0.0);
  EXPECT_THROW(w.model.Advance(2.0), std::runtime_error);
  EXPECT_FALSE(w.model.Busy);
  w.model.SetSoundOutput(nullptr);  // silent
  w.model.Advance(2.5);             // the next tick runs normally
  EXPECT_EQ(w.model.Applied, 0.5f);
}

TEST(Playback, SelectByNameJumpsToFrameZeroOfThatAnimation) {
  TwoFrames w;
  w.model.AddAnimation("Autre");
  w.cube.Position.SetPoint(6, 0, 0);
  w.CaptureFrame(1);
  w.model.GoToFrame(0, 1);
  EXPECT_TRUE(w.model.SelectByName("Autre"));
  EXPECT_EQ(w.model.GetActuel().Animation, 1);
  EXPECT_EQ(X(w.cube), 6.0f);
  EXPECT_TRUE(w.model.SelectByName("personne"));  // unknown: animation 0
  EXPECT_EQ(w.model.GetActuel().Animation, 0);
  EXPECT_EQ(X(w.cube), 0.0f);
}

}  // namespace
}  // namespace zelmor
