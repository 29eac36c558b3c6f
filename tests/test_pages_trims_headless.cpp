// The trim pages end to end on the shipped model1: a step changed in the
// list, the buttons changed in the editor and saved, the trim moved by its
// new buttons on the main page; leaving without "Save" keeps the model.
#include <gtest/gtest.h>

#include <string>

#include "headless_run.h"
#include "journey.h"

namespace {

// From the main page: main menu, model menu, "Trims" (its fifth entry).
const char TRIMS[] = "Enter Enter Down Down Down Down Enter";

TEST(TrimJourney, StepAndButtonsOfTrimOneAreSavedAndActAtOnce)
{
    // Trim 1 (RIGHT_H, TRIMRH+/TRIMRH-, step 1.0): the list steps it to 1.1,
    // the editor to 1.2 with Down as "Trim -" and Up as "Trim +". On the main
    // page Up and Down then move it by one unit a press (H-trim 4 shows it).
    HeadlessRun r = RunHeadless(Boot() + Presses(TRIMS) + Presses("Down Right") +
                                "screen list.pbm\n" + Presses("Up Enter Down Right") +
                                Presses("Down Right Right Right Right") +
                                Presses("Down Right Right Right Right") + "screen edit.pbm\n" +
                                Presses("Up Up Up Up Enter") + "screen saved.pbm\n" +
                                Presses("LongExit Up Up Up Up Up Down") +
                                "wait 200\nscreen main.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "list.pbm", "pages_trims_step.pbm");
    ExpectScreenMatchesGolden(r, "edit.pbm", "pages_trim_edit_buttons.pbm");
    ExpectScreenMatchesGolden(r, "saved.pbm", "pages_trims_saved.pbm");
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main_trim1.pbm");
    ExpectSavedModel(r, 1, {{"[trim1]\nsrc=RIGHT_H\npos=TRIMRH+\nneg=TRIMRH-\nstep=10\n",
                             "[trim1]\nsrc=RIGHT_H\npos=Up\nneg=Down\nstep=12\nvalue=4,0,0\n"}});
}

// ------------------------------------------------------------- cancelled
TEST(TrimJourney, EditorLeftWithExitKeepsTheTrim)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(TRIMS) + Presses("Down Down Enter") +
                                Presses("Right Down Right Down Left Down Left Down Right") +
                                Presses("Exit") + "screen list.pbm\n" + Presses("LongExit") +
                                "screen main.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "list.pbm", "pages_trims_model1.pbm");
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main.pbm");
    ExpectSavedModel(r, 1, {});
}

TEST(TrimJourney, ListWalkedAndLeftChangesNothing)
{
    HeadlessRun r = RunHeadless(Boot() + Presses(TRIMS) +
                                Presses("Down Down Down Down Down Down Down Down Down Down Down") +
                                Presses("Up Up Up Exit") + "screen menu.pbm\npower\n");
    ExpectRanWell(r);
    ExpectScreenMatchesGolden(r, "menu.pbm", "pages_menu_model_trims.pbm");
    ExpectSavedModel(r, 1, {});
}

}  // namespace
