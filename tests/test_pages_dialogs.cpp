// The dialogs in-process: each over the main page (its screen), one at a
// time, the binding countdown, and what the permanent-timer and
// standard-mixer dialogs change on Ok.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "config/model.h"
#include "inputs.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

// ---------------------------------------------------------------- dialogs
struct DialogCase {
    // Names both the test and its golden screen: "lowbatt" is compared with
    // pages_dialog_lowbatt.pbm.
    const char *name;
    // Called only after the main page is up, so it can set state the dialog needs, such as the
    // bind time, just before opening it.
    std::function<void()> show;
};

class Dialogs : public Pages, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(Dialogs, DialogOverTheMainPage)
{
    BootToMain();
    GetParam().show();
    run_ms(300);
    EXPECT_TRUE(PAGE_DialogVisible());
    ExpectGolden(std::string("pages_dialog_") + GetParam().name + ".pbm");
    // Exit must be used up by the dialog: it closes, and the main page below stays.
    keys("Exit");
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

// Each array has one slot per radio module. A name marks that module as missing and nullptr leaves
// it out, so missing_cc2500 lists CC2500 alone.
const char *missing_cyrf_a7105[TX_MODULE_LAST] = {"CYRF6936", "A7105", nullptr, nullptr, nullptr};
const char *missing_multi[TX_MODULE_LAST] = {nullptr, "A7105", nullptr, nullptr, "MultiMod"};
const char *missing_cc2500[TX_MODULE_LAST] = {nullptr, nullptr, "CC2500", nullptr, nullptr};

INSTANTIATE_TEST_SUITE_P(All, Dialogs, ::testing::Values(
    DialogCase{"lowbatt", [] { PAGE_ShowLowBattDialog(); }},
    DialogCase{"invalid_module", [] { PAGE_ShowInvalidModule(); }},
    DialogCase{"missing_two", [] { PAGE_ShowModuleDialog(missing_cyrf_a7105); }},
    DialogCase{"missing_multimod", [] { PAGE_ShowModuleDialog(missing_multi); }},
    DialogCase{"missing_one", [] { PAGE_ShowModuleDialog(missing_cc2500); }},
    DialogCase{"warning", [] { PAGE_ShowWarning("Title", "Line one\nline two"); }},
    DialogCase{"binding", [] {
        // The bind time has to be set before the dialog opens, since the text is made from the
        // time left: 12000 ms here.
        PROTOCOL_SetBindState(12000);
        PAGE_ShowBindingDialog(0);
    }},
    DialogCase{"binding_unlimited", [] {
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
        PAGE_ShowBindingDialog(0);
    }},
    DialogCase{"stdmixer", [] { PAGE_ShowInvalidStandardMixerDialog(nullptr); }},
    DialogCase{"permtimer", [] { PAGE_ShowResetPermTimerDialog(nullptr, 2); }}),
    [](const ::testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.name); });

// While one dialog is up, requests for others are dropped, not queued or swapped in. The text
// still being "first" after three more calls proves it.
TEST_F(Pages, OneDialogAtATime)
{
    BootToMain();
    PAGE_ShowWarning(nullptr, "first");
    PAGE_ShowLowBattDialog();
    PAGE_ShowInvalidModule();
    PAGE_ShowResetPermTimerDialog(nullptr, 0);
    EXPECT_STREQ((const char *)gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr),
                 "first");
}

TEST_F(Pages, BindingDialogCountsDownAndStaysClosedOnceClosed)
{
    BootToMain();
    PROTOCOL_SetBindState(12000);
    PAGE_ShowBindingDialog(0);
    run_ms(100);
    // The pointer is kept on purpose. The later check reads the same buffer again, so it sees the
    // update written in place without asking the dialog for its text anew.
    const char *text = gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr);
    // The seconds are rounded down: about 11900 ms are left of 12000, shown as 11. After 3000 ms
    // more about 8900 are left, shown as 8.
    EXPECT_STREQ(text, "Binding VUZE heli...\nPress ENT to stop\n11 seconds left");
    run_ms(3000);
    // An argument of 1 only refreshes a dialog that is open; 0 opens one.
    PAGE_ShowBindingDialog(1);
    EXPECT_STREQ(text, "Binding VUZE heli...\nPress ENT to stop\n8 seconds left");
    keys("Enter");   // Ok stops binding
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Binding is made active again, so the update below is ignored because the dialog is closed
    // and not because there is nothing to show.
    PROTOCOL_SetBindState(5000);
    PAGE_ShowBindingDialog(1);   // an update never reopens it
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowBindingDialog(0);
    EXPECT_TRUE(PAGE_DialogVisible());
    // Closing from code ends the binding just as Ok does.
    PAGE_CloseBindingDialog();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Pages, BindingDialogCutsTheModelNameToNineCharacters)
{
    BootToMain();
    // "Long mode" is the first nine characters. The dots do not mean that something was cut: "VUZE
    // heli" has exactly nine and gets them too. With unlimited binding there is no line for the
    // seconds.
    strlcpy(Model.name, "Long model name", sizeof(Model.name));
    PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    PAGE_ShowBindingDialog(0);
    EXPECT_STREQ(gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr),
                 "Binding Long mode...\nPress ENT to stop");
}

TEST_F(Pages, PermanentTimerResetOnOkOnly)
{
    BootToMain();
    // Timers are numbered from 0 in the model and from 1 in the dialog, so timer[1] is "permanent
    // timer 2".
    Model.timer[1].val = 123456;
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    EXPECT_STREQ(gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr),
                 "Do you really want\nto reset the\n permanent timer 2?");
    keys("Enter");   // Cancel is selected first
    EXPECT_EQ(Model.timer[1].val, 123456u);
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    // Up moves from Cancel, where the dialog starts, to Ok.
    keys("Up Enter");     // Ok
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 0u);
}

TEST_F(Pages, StandardMixerResetLoadsTheTemplateOnOk)
{
    BootToMain();
    // Every field checked below first gets a value that differs from the expected one, on each
    // channel, so anything the reset leaves behind fails the test.
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        struct Limit &l = Model.limits[i];
        l.flags = 0x01;
        l.safetysw = INP_HOLD1;
        l.safetyval = -50;
        l.max = l.min = 90;
        l.servoscale = 40;
        l.servoscale_neg = 60;
        l.failsafe = 20;
        l.speed = 30;
        l.subtrim = 100;
    }
    PAGE_ShowInvalidStandardMixerDialog(nullptr);
    keys("Up Enter");   // Ok
    EXPECT_FALSE(PAGE_DialogVisible());
    // heli_std.ini drives Ch1 from a stick; no line of model1 survives, and
    // nothing of the old limits: the default end points and servo scale and
    // the template's own safety setting.
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        const struct Limit &l = Model.limits[i];
        // Channels are counted from 0, so Ch3 is i == 2 below. The index is printed with a failure
        // to tell which channel it was.
        EXPECT_EQ(l.max, 150) << i;
        EXPECT_EQ(l.min, 150) << i;
        EXPECT_EQ(l.servoscale, 100) << i;
        EXPECT_EQ(l.servoscale_neg, 0) << i;
        EXPECT_EQ(l.flags, 0) << i;
        // The template's own: throttle (Ch3) held at -100 % by HOLD1.
        EXPECT_EQ(l.safetysw, i == 2 ? INP_HOLD1 : 0) << i;
        EXPECT_EQ(l.safetyval, i == 2 ? -100 : 0) << i;
        EXPECT_EQ(l.failsafe, 0) << i;
        EXPECT_EQ(l.speed, 0) << i;
        EXPECT_EQ(l.subtrim, 0) << i;
    }
}

}  // namespace
