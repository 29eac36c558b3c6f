// The bench diagnostics of the start-up module and the 5 ms tick work.
#include <gtest/gtest.h>

#include <string>

#include "config/tx_record.h"
#include "main_loop.h"
#include "mixer.h"
#include "target/common/headless/headless.h"

namespace {

TEST(Banner, PrintsNamePowerFlashAndMfgData)
{
    HEADLESS_Install();
    Transmitter.txid = 0;
    testing::internal::CaptureStdout();
    Banner();
    std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "\nOstrevane\n"
                             "BootLoader    : 'RADI-7z-Iro'\n"
                             "Power         : '100mW'\n"
                             "SPI Flash     : '12345678'\n"
                             "CYRF Mfg Data : '";
    EXPECT_EQ(out.substr(0, head.size()), head);
}

TEST(MediumPriority, ComputesTheChannels)
{
    MIXER_Init();
    Channels[0] = 12345;   // not a value the empty model can produce
    medium_priority_cb();
    EXPECT_NE(Channels[0], 12345);
}

}  // namespace
