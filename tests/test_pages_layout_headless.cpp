// The layout pages end to end: the headless handset on the shipped model1,
// driven by key scripts, judged by the screens it draws and the model file it
// saves at power-off.
#include <gtest/gtest.h>

#include <string>

#include "headless_run.h"
#include "journey.h"

namespace {

// From the main page: main menu, model menu, its last entry "Main page config".
const char MAINCFG[] = "Enter Enter Up Enter";
// From the first row of the config list: up to the model icon's row.
const char TO_MODEL_ROW[] = "Up Up Up Up Up Up Up Up Up Up";

TEST(LayoutJourney, AddedTimerBoxCountsOnTheMainPageWhileItsTimerRuns)
{
    // "Add" makes a small box in the middle; Box3 is its row; Timer2 is the
    // stopwatch that runs while the throttle (Ch3) is up: "q" raises it. In
    // the layout editor the new box is the last: it goes under the model icon
    // at (10, 48).
    HeadlessRun r = RunHeadless(Boot() + Presses(MAINCFG) + "screen list.pbm\n" +
                                Presses("Up Up Enter Down Down Right Right") +
                                "screen added.pbm\n" + Presses("LongEnter Up Enter LongLeft") +
                                Presses("Right Right Right Right Right Right Right Right Right Right") +
                                Presses("LongDown Up Up Up Up Up Up") + "screen placed.pbm\n" +
                                Presses("Exit Exit LongExit") +
                                "key q 2\nwait 2000\nscreen two.pbm\nwait 3000\n"
                                "screen five.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "list.pbm", "pages_maincfg.pbm");
    ExpectScreenMatchesGolden(r, "added.pbm", "pages_maincfg_added.pbm");
    ExpectScreenMatchesGolden(r, "placed.pbm", "pages_layout_added_placed.pbm");
    ExpectScreenMatchesGolden(r, "two.pbm", "pages_main_added_box_2s.pbm");
    ExpectScreenMatchesGolden(r, "five.pbm", "pages_main_added_box_5s.pbm");
    ExpectSavedModel(r, 1, {{"H-trim=71,59,1\n", "H-trim=71,59,1\nSmall-box=10,48,Timer2\n"}});
}

TEST(LayoutJourney, QuickPageSetOnTheConfigPageOpensWithALongUp)
{
    std::string rights;
    for (int i = 0; i < 12; i++)   // None, Model menu ... Channel monitor
        rights += "Right ";
    HeadlessRun r = RunHeadless(Boot() + Presses(MAINCFG) +
                                Presses("Up Up Up Up Up Up Up") + Presses(rights) +
                                "screen slot.pbm\n" + Presses("LongExit LongUp") +
                                "wait 300\nscreen quick.pbm\n" + Presses("LongUp") +
                                "screen back.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "slot.pbm", "pages_maincfg_quickpage.pbm");
    ExpectScreenMatchesGolden(r, "quick.pbm", "pages_chanmon_mixer.pbm");
    ExpectScreenMatchesGolden(r, "back.pbm", "pages_main.pbm");
    ExpectSavedModel(r, 1, {{"H-trim=71,59,1\n", "H-trim=71,59,1\nquickpage1=Channel monitor\n"}});
}

TEST(LayoutJourney, LayoutEditorMovesTheBatteryPixelByPixel)
{
    // Boxes in element order: V-trim, model icon, the two timers, battery.
    HeadlessRun r = RunHeadless(Boot() + Presses(MAINCFG) + Presses("LongEnter") +
                                "screen editor.pbm\n" +
                                Presses("Down Down Down Down Enter Left Left Left Down") +
                                "screen moving.pbm\n" + Presses("Exit") + "screen down.pbm\n" +
                                Presses("Exit LongExit") + "screen main.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "editor.pbm", "pages_layout.pbm");
    ExpectScreenMatchesGolden(r, "moving.pbm", "pages_layout_battery_moving.pbm");
    ExpectScreenMatchesGolden(r, "down.pbm", "pages_layout_battery_down.pbm");
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main_battery_moved.pbm");
    ExpectSavedModel(r, 1, {{"Battery=70,40\n", "Battery=67,41\n"}});
}

TEST(LayoutJourney, ToggleIconEditorChangesTheIconsOfHold)
{
    // HOLD shows icon 4 in position 0 and 5 in position 1.
    HeadlessRun r = RunHeadless(Boot() + Presses(MAINCFG) + Presses("Down Down Enter") +
                                "screen editor.pbm\n" + Presses("Right Right Right Enter") +
                                "screen picked.pbm\n" + Presses("Down Left Enter") +
                                "screen second.pbm\n" + Presses("Exit LongExit") +
                                "screen main.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "editor.pbm", "pages_toggle.pbm");
    ExpectScreenMatchesGolden(r, "picked.pbm", "pages_toggle_picked.pbm");
    ExpectScreenMatchesGolden(r, "second.pbm", "pages_toggle_position1.pbm");
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main_hold_icon.pbm");
    ExpectSavedModel(r, 1, {{"Toggle=70,47,4,5,0,HOLD\n", "Toggle=70,47,7,4,0,HOLD\n"}});
}

// ------------------------------------------------------------- cancelled
TEST(LayoutJourney, DeleteNotConfirmedLeavesTheModelAsItWas)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(MAINCFG) + Presses(TO_MODEL_ROW) +
                                Presses("Left") + "screen delete.pbm\n" + Presses("Exit") +
                                Presses("Enter") + "screen again.pbm\n" +
                                Presses("LongExit") + "screen main.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "delete.pbm", "pages_maincfg_delete.pbm");
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main.pbm");
    ExpectSavedModel(r, 1, {});
}

TEST(LayoutJourney, ElementPickedUpAndPutDownUnmovedChangesNothing)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(MAINCFG) + Presses("LongEnter Down Enter") +
                                "screen picked.pbm\n" + Presses("Exit Exit LongExit") +
                                "screen main.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "picked.pbm", "pages_layout_model_picked.pbm");
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main.pbm");
    ExpectSavedModel(r, 1, {});
}

TEST(LayoutJourney, RevertPutsTheTogglesIconsBack)
{
    // Toggle4 is SW B with three positions.
    HeadlessRun r = RunHeadless(Boot() + Presses(MAINCFG) +
                                Presses("Down Down Down Down Down Down Down Down Enter") +
                                Presses("Right Enter Up Left Enter") +
                                Presses("Left Left Left Left Left Left Left Left Left Left") +
                                Presses("Left Left Left Left Left Left Left Left Enter") +
                                "screen reverted.pbm\n" + Presses("Exit LongExit") +
                                "screen main.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "reverted.pbm", "pages_toggle_swb_reverted.pbm");
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main.pbm");
    ExpectSavedModel(r, 1, {});
}

// The file list's layout mode lists "layout/default.ini" first and starts on
// it; Enter there loads it and comes back.
TEST(LayoutJourney, LoadBringsBackTheDefaultLayout)
{
    // Delete the model icon, then "Load" from the bottom row of the list.
    HeadlessRun r = RunHeadless(Boot() + Presses(MAINCFG) + Presses(TO_MODEL_ROW) +
                                Presses("Left Enter") + "screen deleted.pbm\n" +
                                Presses("Down Down Down Down Down Down Down Down Enter") +
                                "screen list.pbm\n" + Presses("Enter") + "screen loaded.pbm\n" +
                                Presses("LongExit") + "screen main.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main.pbm");
    ExpectSavedModel(r, 1, {});
}

}  // namespace
