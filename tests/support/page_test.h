#pragma once
// The pages in-process: the handset started by the main loop's own start-up
// (MAIN_Start, the radio left off) in a scratch copy of the shipped data
// directory, then the real main loop driven by the virtual clock and the
// window's key handling.
//
//   using Pages = PageTest;
//   TEST_F(Pages, ExitGoesBack)
//   {
//       BootToMain();                  // past the splash
//       keys("Enter Enter Exit");      // words are keys, "LongExit" holds 1 s
//       EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
//       ExpectGolden("pages_menu.pbm");
//   }
#include <gtest/gtest.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "headless_run.h"

namespace pagetest {

// The virtual clock moved on ms milliseconds, the main loop run whenever a
// tick made work ready.
void run_ms(uint32_t ms);
// Keys by name: "Left", "Right", "Up", "Down", "Enter", "Exit".
void hold(const std::string &name);
void release(const std::string &name);
// A press as the headless script's "press": held for ms, then 100 ms released.
void press(const std::string &name, uint32_t ms = 100);
// "Enter Down LongExit": words are keys; a "Long" prefix holds it for 1 s.
void keys(const std::string &seq);

}  // namespace pagetest

class PageTest : public ::testing::Test {
  protected:
    std::shared_ptr<TempDir> dir;   // the start directory; the data directory is Data()

    void SetUp() override;
    void TearDown() override;   // back to the test's own working directory
    std::string Data() const { return dir->path + "/filesystem/rara7z"; }

    // The start-up as the handset does it, without the radio, up to the
    // first screen and the splash's first event; prepare may change files of
    // the data directory first (its argument is Data()).
    void Boot(std::function<void(const std::string &data)> prepare = nullptr);
    // Boot, then past the splash to the main page.
    void BootToMain(std::function<void(const std::string &data)> prepare = nullptr);
    // The screen as it is now, compared with tests/golden/name.
    void ExpectGolden(const std::string &name);

  private:
    std::string start_cwd_;
};
