// The picture layer's move and pan: positions at the start, the middle, the end and after it, across the
// clock's wrap and a pause, and a hidden layer that holds nothing.
#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "stage/picturemove.h"
#include "stage/stage.h"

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

}  // namespace
