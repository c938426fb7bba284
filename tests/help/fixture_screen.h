// Test fixture: the viewer's windows and main loop on the in-memory
// console and mouse, with the mouse states the tests script.
//
// Mouse states are in driver units, 8 to a cell from 0; each poll takes
// the next one, the last one stays. A key pass polls once, so a test that
// clicks after keys gives each key an idle state (Type) to keep the two
// scripts in step.
//
// Header-only, so any unit test can use it without a build change.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "help/main_loop.h"
#include "help/state/view_state.h"
#include "mouse/memory_mouse.h"
#include "tests/help/fixture_document.h"
#include "tests/help/fixture_keys.h"

namespace help::fixture {

// Mouse buttons, as the driver reports them.
inline constexpr std::uint16_t kLeft = 1, kRight = 2;

// A fresh screen, mouse and view state for each test.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::memory::Reset();
    mouse::memory::Reset();
  }

  // Keys, each with the idle mouse state its pass polls.
  static void Type(std::initializer_list<console::Key> keys) {
    for (const console::Key key : keys) {
      console::memory::PushKey(key);
      mouse::memory::PushState({});
    }
  }
  // The mouse at screen cell (`row`, `column`), counted from 1.
  static void Mouse(int row, int column, std::uint16_t buttons) {
    mouse::memory::PushState({static_cast<std::uint16_t>((column - 1) * 8),
                              static_cast<std::uint16_t>((row - 1) * 8), buttons});
  }
  static void Click(int row, int column, std::uint16_t button = kLeft) {
    Mouse(row, column, button);
    Mouse(row, column, 0);
  }

  std::unique_ptr<ViewState> state_ = NewViewState();
};

// ScreenTest with a document of "Title" and topics, run through the main loop.
class ViewerTest : public ScreenTest {
 protected:
  void Open(const std::string& topics) {
    file_ = std::make_unique<FixtureDocument>(*state_, "Title\r\n" + topics);
  }

  // Runs the viewer on `start` until the script ends: 1 then, 0 on exit.
  int Run(const std::string& start, const std::vector<console::Key>& keys = {}) {
    for (const console::Key& key : keys) console::memory::PushKey(key);
    state_->StartTopic.Assign(start);
    return MainLoop(*state_);
  }

  std::unique_ptr<FixtureDocument> file_;
};

}  // namespace help::fixture
