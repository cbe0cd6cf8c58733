// The window's place is its outer rectangle's: read from the client area and the border sizes, and mended
// after showing only when the window manager put the client area, not the outer rectangle, at the place.
#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

TEST(WindowPlaceTest, TheOuterRectangleIsTheClientAreaLessTheLeftAndTopBorders) {
  const struct {
    int cx, cy, left, top, wantX, wantY;
  } cases[] = {
      {101, 120, 1, 20, 100, 100},   // a title bar of 19 rows and a border of 1
      {1, 20, 1, 20, 0, 0},          // at the desktop's corner
      {-29, 0, 1, 20, -30, -20},     // partly above and left of the desktop
      {250, 170, 0, 0, 250, 170},    // no window manager: the client area is the whole window
  };
  for (const auto& c : cases) {
    int x = 7, y = 7;
    PlatformFrameFromClient(c.cx, c.cy, c.left, c.top, &x, &y);
    EXPECT_EQ(x, c.wantX) << c.cx << "," << c.cy;
    EXPECT_EQ(y, c.wantY) << c.cx << "," << c.cy;
  }
}

TEST(WindowPlaceTest, ThePlaceIsMendedOnlyWhenTheOuterRectangleIsElsewhere) {
  const struct {
    int frameX, frameY, cx, cy, left, top;
    int mend, toX, toY;
  } cases[] = {
      // The window manager put the outer rectangle at the place asked for: it stays (no jump).
      {100, 80, 101, 100, 1, 20, 0, 0, 0},
      {-30, -20, -29, 0, 1, 20, 0, 0, 0},
      // It put the client area there: the client area goes down and right by the borders.
      {100, 80, 100, 80, 1, 20, 1, 101, 100},
      {0, 0, 0, 0, 4, 30, 1, 4, 30},
      {-30, -20, -30, -20, 1, 20, 1, -29, 0},
      // No borders: the client area is the outer rectangle.
      {100, 80, 100, 80, 0, 0, 0, 0, 0},
      {100, 80, 250, 170, 0, 0, 1, 100, 80},
  };
  for (const auto& c : cases) {
    int x = 7, y = 7;
    int mend = PlatformFramePlacement(c.frameX, c.frameY, c.cx, c.cy, c.left, c.top, &x, &y);
    SCOPED_TRACE(testing::Message() << "place " << c.frameX << "," << c.frameY << " client " << c.cx << ","
                                    << c.cy << " borders " << c.left << "," << c.top);
    EXPECT_EQ(mend, c.mend);
    if (c.mend) {
      EXPECT_EQ(x, c.toX);
      EXPECT_EQ(y, c.toY);
      // Once mended, the outer rectangle stands at the place: nothing more to mend.
      EXPECT_EQ(PlatformFramePlacement(c.frameX, c.frameY, x, y, c.left, c.top, &x, &y), 0);
    } else {
      EXPECT_EQ(x, 7);  // left alone
    }
  }
}

}  // namespace
