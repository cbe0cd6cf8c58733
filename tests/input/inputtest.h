// Shared by the input suites: the devices opened on the headless window driver with the poll driven by hand.
#pragma once
#include <gtest/gtest.h>

#include "app/input.h"
#include "app/settings.h"
#include "platform/input.h"
#include "platform/window.h"

class InputFixture : public ::testing::Test {
 protected:
  InputState keyboard{}, pad{};
  MouseState mouse{};
  void SetUp() override {
    Settings = SettingsRecord{};
    Settings.EnableJoyPad = 1;
    ASSERT_TRUE(PlatformSetWindowDriver("test"));
    PlatformTestWindowReset();
    PlatformInputTestSwapButtons(0);
    PlatformInputTestAttachPad(0);
  }
  void Open() {
    ASSERT_EQ(InitDirectInput(), 1);
    memset(&InputBuffers, 0, sizeof InputBuffers);
  }
  void TearDown() override {
    ShutdownDirectInput();
    PlatformInputTestSwapButtons(0);
    PlatformInputTestAttachPad(0);
  }
  // One snapshot with the pointer inside the game's window (or not).
  void Snap(uint32_t inClient = 1) { TakeInputSnapshot(KeyMapTable, &keyboard, &mouse, &pad, inClient); }
  // A poll, then a snapshot.
  void PollAndSnap(uint32_t inClient = 1) {
    PollInputDevices();
    Snap(inClient);
  }
};
