// The picture layer's move and pan: positions at the start, the middle, the end and after it, across the
// clock's wrap and a pause, and a hidden layer that holds nothing.
#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "stage/picturemove.h"
#include "stage/stage.h"
#include "stage/stageops.h"

namespace {

struct PictureMoveTest : ::testing::Test {
  void SetUp() override {
    ResetStage();
    PictureLayer.visible = 1;
    PictureLayer.whole = RectLTRB{0, 0, 200, 100};
    PictureLayer.src = RectLTRB{0, 0, 50, 40};
    PictureLayer.dst = RectLTRB{100, 100, 150, 140};
  }
  void TearDown() override { ResetStage(); }
};

TEST_F(PictureMoveTest, MoveAndPanOverTime) {
  // Both clocks start 500 ms before the u32 clock wraps.
  const uint32_t t0 = 0xFFFFFE0Cu;
  StagePictureMove(300, 0, 1000, t0);
  StagePicturePan(150, 60, 2000, t0);
  struct Probe {
    uint32_t after;
    int32_t dstLeft, dstTop, srcLeft, srcTop;
    int moving;
  } probes[] = {
      {0, 100, 100, 0, 0, 1},      // the start
      {500, 200, 50, 37, 15, 1},   // the move's middle, across the wrap
      {999, 299, 1, 74, 29, 1},    // truncated toward zero on both signs
      {1000, 300, 0, 75, 30, 1},   // the move ends; the pan goes on
      {2000, 300, 0, 150, 60, 0},  // the pan ends
      {5000, 300, 0, 150, 60, 0},  // after the end nothing moves
  };
  for (const Probe& p : probes) {
    if (PictureLayerMoving()) StepPictureLayerMoves(t0 + p.after);
    EXPECT_EQ(PictureLayer.dst.left, p.dstLeft) << p.after;
    EXPECT_EQ(PictureLayer.dst.top, p.dstTop) << p.after;
    EXPECT_EQ(PictureLayer.src.left, p.srcLeft) << p.after;
    EXPECT_EQ(PictureLayer.src.top, p.srcTop) << p.after;
    // Each keeps the other rectangle's size.
    EXPECT_EQ(PictureLayer.dst.right - PictureLayer.dst.left, 50) << p.after;
    EXPECT_EQ(PictureLayer.src.bottom - PictureLayer.src.top, 40) << p.after;
    EXPECT_EQ(PictureLayerMoving(), p.moving) << p.after;
  }
}

TEST_F(PictureMoveTest, PauseShiftsTheClocks) {
  StagePictureMove(200, 100, 1000, 10000);
  StepPictureLayerMoves(10250);
  EXPECT_EQ(PictureLayer.dst.left, 125);
  ShiftAnimationClocks(5000);  // a 5 s pause
  StepPictureLayerMoves(15250);
  EXPECT_EQ(PictureLayer.dst.left, 125);
  StepPictureLayerMoves(15750);
  EXPECT_EQ(PictureLayer.dst.left, 175);
  EXPECT_TRUE(PictureLayerMoving());
}

TEST_F(PictureMoveTest, TimeZeroAndHiddenLayer) {
  // A time of 0 starts nothing: the layer stays where it is.
  StagePictureMove(300, 300, 0, 100);
  EXPECT_FALSE(PictureLayerMoving());
  EXPECT_EQ(PictureLayer.dst.left, 100);
  // A hidden layer holds nothing and does not move; shown again, it goes on from where its clock is.
  StagePictureMove(300, 100, 1000, 100);
  PictureLayer.visible = 0;
  EXPECT_FALSE(PictureLayerMoving());
  StepPictureLayerMoves(600);
  EXPECT_EQ(PictureLayer.dst.left, 100);
  PictureLayer.visible = 1;
  StepPictureLayerMoves(600);
  EXPECT_EQ(PictureLayer.dst.left, 200);
  // A time of 0 from a save file is at its end at once.
  PictureLayer.moveTime = 0;
  StepPictureLayerMoves(601);
  EXPECT_EQ(PictureLayer.dst.left, 300);
  EXPECT_FALSE(PictureLayerMoving());
}

// Rectangles wider and taller than 32 bits hold (a save file may carry any): each step keeps the other
// rectangle's size wrapped to 32 bits, as the edges are stored, and a source rectangle whose far edge lies
// past 32 bits is reported as reaching past the picture.
TEST_F(PictureMoveTest, RectanglesBeyondThirtyTwoBits) {
  const int64_t wide = 4000000000;  // 2000000000 - (-2000000000)
  const auto wrapped = [](int64_t v) { return (int32_t)v; };
  PictureLayer.dst = RectLTRB{-2000000000, -2000000000, 2000000000, 2000000000};
  StagePicturePan(10, -20, 1000, 0);
  StepPictureLayerMoves(500);
  EXPECT_EQ(PictureLayer.src.left, 5);
  EXPECT_EQ(PictureLayer.src.top, -10);
  EXPECT_EQ(PictureLayer.src.right, wrapped(5 + wide));
  EXPECT_EQ(PictureLayer.src.bottom, wrapped(-10 + wide));
  PictureLayer.panOn = 0;
  PictureLayer.src = RectLTRB{2147483000, -2147483000, -2147483000, 2147483000};
  StagePictureMove(2147483647, -2147483648, 1000, 0);
  StepPictureLayerMoves(1000);
  EXPECT_EQ(PictureLayer.dst.left, 2147483647);
  EXPECT_EQ(PictureLayer.dst.top, -2147483647 - 1);
  EXPECT_EQ(PictureLayer.dst.right, wrapped(2147483647LL + (-2147483000LL - 2147483000LL)));
  EXPECT_EQ(PictureLayer.dst.bottom, wrapped(-2147483648LL + (2147483000LL + 2147483000LL)));
  EXPECT_FALSE(PictureLayerMoving());
  // The far edges of a source that starts inside the picture but lies past 32 bits wrap to below its start.
  EXPECT_EQ(StagePictureRect(100, 50, 2147483647, 10), 0);
  EXPECT_EQ(PictureLayer.src.right, wrapped(100 + 2147483647LL));
  EXPECT_EQ(PictureLayer.dst.right, wrapped(2147483647LL + 2147483647LL));
  EXPECT_EQ(PictureLayer.visible, 0u);
}

}  // namespace
