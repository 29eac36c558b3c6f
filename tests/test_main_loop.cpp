// The bench diagnostics of the start-up module and the 5 ms tick work.
#include <gtest/gtest.h>

#include <string>

#include "config/tx_record.h"
#include "main_loop.h"
#include "mixer.h"
#include "target/common/emu/spi.h"
#include "target/common/headless/headless.h"

namespace {

struct BannerCase {
    uint8_t poweramp;
    uint32_t txid;
    const char *power;
    const char *mfg;   // the echoing bus reads back the zeros it sent
};
class Banner_ : public ::testing::TestWithParam<BannerCase> {};

TEST_P(Banner_, PrintsNamePowerFlashAndMfgData)
{
    HEADLESS_Install();
    MCU_InitModules();
    Transmitter.module_poweramp = GetParam().poweramp;
    Transmitter.txid = GetParam().txid;
    testing::internal::CaptureStdout();
    Banner();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string("\nOstrevane\n"
                               "BootLoader    : 'RADI-7z-Iro'\n"
                               "Power         : '") + GetParam().power + "'\n"
                   "SPI Flash     : '12345678'\n"
                   "CYRF Mfg Data : '" + GetParam().mfg + "'\n");
    MCU_InitModules();
    Transmitter.txid = 0;
}

INSTANTIATE_TEST_SUITE_P(Modules, Banner_, ::testing::Values(
    BannerCase{0x01, 0, "100mW", "00 00 00 00 00 00"},
    BannerCase{0x1F, 0, "100mW", "00 00 00 00 00 00"},
    BannerCase{0x00, 0, "10mW", "00 00 00 00 00 00"},
    BannerCase{0x1E, 0, "10mW", "00 00 00 00 00 00"},    // amplifiers on the other modules only
    BannerCase{0x01, 1, "100mW", "EB 15 81 1D 15 41"})); // the serial number of txid 1

TEST(MediumPriority, ComputesTheChannels)
{
    MIXER_Init();
    Channels[0] = 12345;   // not a value the empty model can produce
    medium_priority_cb();
    EXPECT_NE(Channels[0], 12345);
}

}  // namespace
