// The page framework in-process: the bounded page stack, page changes that
// wait for dialogs and modal pages, the release of a press that closed a
// page, quick pages, the notification handlers, the telemetry check and the
// mixer save the editor pages share.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "buttons.h"
#include "config/model.h"
#include "inputs.h"
#include "mixer.h"
#include "notify.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

// ---------------------------------------------------------------- stack
TEST_F(Pages, SixthPushIsRefusedAndTheFifthStays)
{
    BootToMain();
    const PageID pushed[] = {PAGEID_MENU, PAGEID_MODELMNU, PAGEID_TXMENU, PAGEID_ABOUT, PAGEID_USB};
    for (PageID id : pushed)
        PAGE_PushByID(id, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_USB);
    testing::internal::CaptureStdout();
    PAGE_PushByID(PAGEID_TIMER, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: Page stack limit(6) exceeded\n"), std::string::npos) << out;
    EXPECT_EQ(PAGE_GetID(), PAGEID_USB);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_USB);
    const PageID back[] = {PAGEID_ABOUT, PAGEID_TXMENU, PAGEID_MODELMNU, PAGEID_MENU, PAGEID_MAIN};
    for (PageID id : back) {
        PAGE_Pop();
        EXPECT_EQ(PAGE_GetID(), id);
    }
}

TEST_F(Pages, TelemetryAlarmLeavesOtherPagesButNotTheTelemetryPages)
{
    BootToMain();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_ShowTelemetryAlarm();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);

    const PageID kept[] = {PAGEID_TELEMMON, PAGEID_TELEMCFG};
    for (PageID id : kept) {
        PAGE_PushByID(id, 0);
        PAGE_ShowTelemetryAlarm();
        EXPECT_EQ(PAGE_GetID(), id);
        PAGE_Pop();
    }
}

TEST_F(Pages, ChangesAndBackWaitWhileADialogOrModalPageIsShown)
{
    BootToMain();
    keys("Enter Enter");
    PAGE_ShowWarning(nullptr, "Careful");
    run_ms(200);
    keys("Exit");                       // closes the dialog only
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    PAGE_ShowWarning(nullptr, "Careful");
    PAGE_PushByID(PAGEID_TIMER, 0);
    PAGE_Pop();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    keys("Enter");                      // Ok
    PAGE_SetModal(1);
    keys("Exit LongExit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    PAGE_SetModal(0);
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MENU);
}

// A page that closes on the Exit press: its release must not close the page below.
unsigned close_on_press(uint32_t buttons, unsigned flags, void *)
{
    if ((buttons & CHAN_ButtonMask(BUT_EXIT)) && (flags & BUTTON_PRESS)) {
        PAGE_Pop();
        return 1;
    }
    return 0;
}

TEST_F(Pages, ExitReleaseAfterAPageClosedOnThePressIsSwallowed)
{
    BootToMain();
    keys("Enter Enter Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    PAGE_SetActionCB(close_on_press);
    hold("Exit");
    run_ms(100);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    release("Exit");
    run_ms(100);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    keys("Exit");   // the next press and release go back as usual
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

// ---------------------------------------------------------- notifications
// The protocol, telemetry and battery modules reach the pages only through
// the table the page framework registers at start-up.
TEST_F(Pages, NotificationsReachThePageHandlers)
{
    BootToMain();
    EXPECT_EQ(NOTIFY_DialogVisible(), 0);
    NOTIFY_ShowLowBattDialog();
    EXPECT_NE(NOTIFY_DialogVisible(), 0);
    keys("Exit");
    EXPECT_EQ(NOTIFY_DialogVisible(), 0);

    PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    NOTIFY_ShowBindingDialog(0);
    EXPECT_TRUE(PAGE_DialogVisible());
    NOTIFY_CloseBindingDialog();
    EXPECT_FALSE(PAGE_DialogVisible());

    static const char *missing[TX_MODULE_LAST] = {nullptr, nullptr, "CC2500", nullptr, nullptr};
    NOTIFY_ShowModuleDialog(missing);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_STREQ(gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr),
                 "Missing Modules:\n CC2500");
    keys("Exit");

    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    NOTIFY_ShowTelemetryAlarm();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    PAGE_PushByID(PAGEID_RANGE, 0);
    NOTIFY_EndRangeTest();   // the range page starts again
    EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_RANGE);
}

// ----------------------------------------------------------- quick pages
struct Quick {
    uint8_t slots[4];
    const char *keys;
    PageID page;
    PageID top;   // top of the page stack afterwards
};

class QuickPages : public Pages, public ::testing::WithParamInterface<Quick> {};

TEST_P(QuickPages, LongUpAndDownStepThroughTheSlots)
{
    BootToMain();
    memcpy(Model.pagecfg2.quickpage, GetParam().slots, 4);
    keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page) << GetParam().keys;
    EXPECT_EQ(PAGE_GetCurrentID(), GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(Slots, QuickPages, ::testing::Values(
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongUp", PAGEID_TIMER, PAGEID_TIMER},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongUp LongUp", PAGEID_CHANMON, PAGEID_CHANMON},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongUp LongUp LongUp", PAGEID_MAIN, PAGEID_MAIN},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongDown", PAGEID_CHANMON, PAGEID_CHANMON},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongDown LongDown", PAGEID_TIMER, PAGEID_TIMER},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongUp Exit", PAGEID_MAIN, PAGEID_MAIN},
    // "Main page" and "Main menu" mean an empty slot.
    Quick{{1, 0, 1, 0}, "LongUp", PAGEID_MAIN, PAGEID_MAIN},
    // Pages that need a caller (and the splash) never open as quick pages.
    Quick{{PAGEID_SPLASH, PAGEID_LOADSAVE, PAGEID_TGLEDIT, 200}, "LongUp", PAGEID_MAIN, PAGEID_MAIN},
    Quick{{PAGEID_LAYOUT, PAGEID_ABOUT, 0, 0}, "LongUp", PAGEID_ABOUT, PAGEID_ABOUT},
    // A quick page's own pages come back to it, then to the main page.
    Quick{{PAGEID_MODELMNU, 0, 0, 0}, "LongUp Enter", PAGEID_MODEL, PAGEID_MODEL},
    Quick{{PAGEID_MODELMNU, 0, 0, 0}, "LongUp Enter Exit", PAGEID_MODELMNU, PAGEID_MODELMNU},
    Quick{{PAGEID_MODELMNU, 0, 0, 0}, "LongUp Enter Exit Exit", PAGEID_MAIN, PAGEID_MAIN},
    // The main menu turns quick pages off.
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "Enter LongUp", PAGEID_MENU, PAGEID_MENU}));

TEST_F(Pages, TelemetryStateCheckExplainsWhyNot)
{
    BootToMain();
    char str[40] = "";
    PROTOCOL_Load(1);   // VUZE with its telemetry option on
    EXPECT_EQ(PAGE_TelemStateCheck(str, sizeof(str)), 1);
    Model.proto_opts[0] = 1;   // the option off
    EXPECT_EQ(PAGE_TelemStateCheck(str, sizeof(str)), 0);
    EXPECT_STREQ(str, "Telemetry\nis turned off");
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Load(1);
    EXPECT_EQ(PAGE_TelemStateCheck(str, sizeof(str)), 0);
    EXPECT_STREQ(str, "Telemetry\nis not supported");
    char small[8];
    EXPECT_EQ(PAGE_TelemStateCheck(small, sizeof(small)), 0);
    EXPECT_STREQ(small, "Telemet");
}

// ------------------------------------------------------------ mixer save
TEST_F(Pages, SavedMixerSetupReplacesTheChannelsLines)
{
    BootToMain();
    struct mixer_page &mp = pagemem.u.mixer_page;
    memset(&mp, 0, sizeof(mp));
    mp.channel = 0;
    mp.cur_template = MIXERTEMPLATE_EXPO_DR;
    MIXER_InitMixer(&mp.mixer[0], 0);
    MIXER_InitMixer(&mp.mixer[1], 0);
    mp.mixer[1].sw = INP_HOLD1;
    mp.mixer[1].scalar = 50;
    mp.num_mixers = 2;
    EXPECT_EQ(PAGE_SaveMixerSetup(&mp), 1);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_EXPO_DR);
    struct Mixer lines[10];
    EXPECT_EQ(MIXER_GetMixers(0, lines, 10), 2);
}

TEST_F(Pages, RefusedMixerSetupWarnsAndKeepsTheCopy)
{
    BootToMain();
    // Fill the model's lines with other channels so that ten more do not fit.
    for (int i = 0; i < NUM_MIXERS; i++) {
        MIXER_InitMixer(&Model.mixers[i], 1 + i % 11);
    }
    struct mixer_page &mp = pagemem.u.mixer_page;
    memset(&mp, 0, sizeof(mp));
    mp.channel = 0;
    mp.cur_template = MIXERTEMPLATE_COMPLEX;
    for (int i = 0; i < 10; i++)
        MIXER_InitMixer(&mp.mixer[i], 0);
    mp.num_mixers = 10;
    struct mixer_page copy = mp;
    enum TemplateType before = MIXER_GetTemplate(0);
    EXPECT_EQ(PAGE_SaveMixerSetup(&mp), 0);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(MIXER_GetTemplate(0), before);
    EXPECT_EQ(memcmp(&copy, &mp, sizeof(mp)), 0);
    run_ms(300);
    ExpectGolden("pages_dialog_mixer_full.pbm");
}

}  // namespace
