// "hardware.ini": switches, voice player, txid and the RF module keys (config/hardware).
#include <gtest/gtest.h>

#include <string.h>

#include "config/hardware.h"
#include "config/tx_record.h"
#include "target/common/emu/spi.h"

namespace {

// One line of the file and its effect. The check takes no arguments and reads Transmitter, so each
// row can look at a different field.
struct HwCase {
    const char *section, *key, *value;
    int result;
    void (*check)();
};

void ExpectAudioFx() { EXPECT_EQ(Transmitter.audio_player, AUDIO_AUDIOFX); }
void ExpectDfPlayer() { EXPECT_EQ(Transmitter.audio_player, AUDIO_DF_PLAYER); }
void ExpectNoPlayer() { EXPECT_EQ(Transmitter.audio_player, AUDIO_NONE); }
void ExpectA7105Pin()
{
    EXPECT_EQ(Transmitter.module_enable[A7105].port, 0xAAAAAAAAu);
    // The pin is stored as a bit mask: "A13" becomes 1 << 13 = 0x2000.
    EXPECT_EQ(Transmitter.module_enable[A7105].pin, 1u << 13);
}
void ExpectNoA7105Pin() { EXPECT_EQ(Transmitter.module_enable[A7105].port, 0u); }
// The mask starts as 0xFF, and "0" clears just the CC2500 bit: 0xFF & ~(1 << 2) = 0xFB.
void ExpectCc2500NoPa() { EXPECT_EQ(Transmitter.module_poweramp, 0xFF & ~(1 << CC2500)); }
void ExpectAllPa() { EXPECT_EQ(Transmitter.module_poweramp, 0xFF); }
void ExpectNrfConfig() { EXPECT_EQ(Transmitter.module_config[NRF24L01], 0x1F); }
// The txid text is read as hex, with no prefix needed: "12ab" gives 0x12AB. The module config
// value "1f" is read the same way.
void ExpectTxid() { EXPECT_EQ(Transmitter.txid, 0x12ABu); }
void ExpectForce() { EXPECT_EQ(Transmitter.extra_hardware, FORCE_MODULES); }
void ExpectNoForce() { EXPECT_EQ(Transmitter.extra_hardware, 0); }
// 0x7000 sets bits 12, 13 and 14, the source numbers of the three SW B positions, which "3x1"
// leaves out.
void ExpectThreeByOne() { EXPECT_EQ(Transmitter.ignore_src, 0x7000u); }
void ExpectNothing() {}

// An unknown key is accepted in the unnamed section but refused in "modules", and a section such
// as "radio" is refused whole. After the prefix either "_" or "-" may stand before the module
// name.
const HwCase kCases[] = {
    { "", "voice", "audiofx", 1, ExpectAudioFx },
    { "", "voice", "DFPlayer", 1, ExpectDfPlayer },
    { "", "voice", "none", 1, ExpectNoPlayer },
    { "", "txid", "12ab", 1, ExpectTxid },
    { "", "extra-switches", "3x1", 1, ExpectThreeByOne },
    { "", "anything", "x", 1, ExpectNothing },
    { "modules", "enable_a7105", "A13", 1, ExpectA7105Pin },
    { "modules", "enable-A7105", "A13", 1, ExpectA7105Pin },
    { "modules", "enable-xyz", "A13", 0, ExpectNoA7105Pin },
    { "modules", "enable-a7105", "Q3", 0, ExpectNoA7105Pin },
    { "modules", "has_pa-cc2500", "0", 1, ExpectCc2500NoPa },
    { "modules", "has_pa-cc2500", "5", 1, ExpectAllPa },
    { "modules", "config-nrf24l01", "1f", 1, ExpectNrfConfig },
    { "modules", "force", "1", 1, ExpectForce },
    { "modules", "force", "0", 1, ExpectNoForce },
    // Keys no longer than the prefix and its separator name no module.
    { "modules", "enable", "A13", 0, ExpectNoA7105Pin },
    { "modules", "enable-", "A13", 0, ExpectNoA7105Pin },
    { "modules", "has_pa", "1", 0, ExpectAllPa },
    { "modules", "config", "1f", 0, ExpectNothing },
    { "modules", "enab", "A13", 0, ExpectNoA7105Pin },
    { "radio", "voice", "audiofx", 0, ExpectNoPlayer },
};

class HardwareLine : public ::testing::TestWithParam<HwCase> {};

TEST_P(HardwareLine, AppliesItsEffect)
{
    const HwCase &c = GetParam();
    // Rows share the global record. The checks that expect a port of 0 or no player depend on this
    // reset.
    clear_transmitter();
    // With the bits all set, a "has_pa" line that clears one is visible, and a refused one must
    // leave 0xFF.
    Transmitter.module_poweramp = 0xFF;
    // Accepting a pin prints a report line; it is captured and dropped to keep the test log short.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CONFIG_HardwareIniHandler(nullptr, c.section, c.key, c.value), c.result);
    testing::internal::GetCapturedStdout();
    c.check();
}

INSTANTIATE_TEST_SUITE_P(Table, HardwareLine, ::testing::ValuesIn(kCases));

TEST(Hardware, ModuleNamesMatchWithoutCase)
{
    EXPECT_EQ(CONFIG_ModuleIndex("cyrf6936"), CYRF6936);
    EXPECT_EQ(CONFIG_ModuleIndex("NRF24L01"), NRF24L01);
    EXPECT_EQ(CONFIG_ModuleIndex("multimod"), MULTIMOD);
    EXPECT_EQ(CONFIG_ModuleIndex(""), -1);
    // A partial name does not match: "a71" is not taken for A7105.
    EXPECT_EQ(CONFIG_ModuleIndex("a71"), -1);
}

}  // namespace
