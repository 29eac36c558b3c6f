// The hardware replacements: module pins, identity, directory walk, PPM line,
// SPI echo and trace.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/tx_record.h"
#include "headless_run.h"
#include "target/common/emu/fs.h"
#include "target/common/emu/identity.h"
#include "target/common/emu/periph.h"
#include "target/common/emu/power.h"
#include "target/common/emu/spi.h"

namespace {

// One parse case. Port and pin are what the slot holds after the call, for refused names too, so a
// row also pins down how far a failed parse got.
struct PinCase {
    const char *name;
    int slot;                 // index into module_enable
    int result;
    uint32_t port;            // expected when stored
    uint16_t pin;
    const char *printed;      // expected output, "" for none
};

class McuSetPin : public ::testing::TestWithParam<PinCase> {};

TEST_P(McuSetPin, ParsesPortAndPin)
{
    const PinCase &c = GetParam();
    // The slot must lie inside Transmitter.module_enable: MCU_SetPin gets nothing but this pointer
    // and the pin text, yet the line it prints names the module.
    struct mcu_pin *p = &Transmitter.module_enable[c.slot];
    // Both presets differ from the values a successful parse stores in these rows, so an untouched
    // field is visible. "H3" leaves both as they were, while "b16" has replaced the port and kept
    // pin 0x77.
    p->port = 0x1234;
    p->pin = 0x77;
    testing::internal::CaptureStdout();
    int r = MCU_SetPin(p, c.name);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(p->port, c.port);
    EXPECT_EQ(p->pin, c.pin);
    EXPECT_EQ(out, c.printed);
}

// For ports A to G the number selects one bit: B12 gives 1 << 12 = 0x1000 and G3 gives 1 << 3 =
// 0x0008. After S or F the digits are hex and stored as they are, so "S1F" gives 0x001F. "none" in
// either case succeeds silently and zeroes both fields. A result of 0 does not mean an unchanged
// slot, as the MULTIMOD row shows.
INSTANTIATE_TEST_SUITE_P(Names, McuSetPin, ::testing::Values(
    PinCase{"B12", CYRF6936, 1, 0xBBBBBBBB, 0x1000,
            "Set CYRF6936 Enable: B12 port: bbbbbbbb pin: 1000\n"},
    PinCase{"a0", A7105, 1, 0xAAAAAAAA, 0x0001, "Set A7105 Enable: a0 port: aaaaaaaa pin: 0001\n"},
    PinCase{"E15", CC2500, 1, 0xEEEEEEEE, 0x8000,
            "Set CC2500 Enable: E15 port: eeeeeeee pin: 8000\n"},
    PinCase{"G3", NRF24L01, 1, 0xABCDEFAB, 0x0008,
            "Set NRF24L01 Enable: G3 port: abcdefab pin: 0008\n"},
    PinCase{"S1F", CYRF6936, 1, 0xFFFFFFFF, 0x001F,
            "Set CYRF6936 Enable: S1F port: ffffffff pin: 001f\n"},
    PinCase{"f101", CYRF6936, 1, 0xFFFFFFFF, 0x0101,
            "Set CYRF6936 Enable: f101 port: ffffffff pin: 0101\n"},
    PinCase{"none", CYRF6936, 1, 0, 0, ""},
    PinCase{"NONE", A7105, 1, 0, 0, ""},
    // a pin above 15 is refused; the port stays stored
    PinCase{"b16", CYRF6936, 0, 0xBBBBBBBB, 0x77, ""},
    // negative and non-digit pin text is refused
    PinCase{"B-1", CYRF6936, 0, 0xBBBBBBBB, 0x77, ""},
    PinCase{"B1x", CYRF6936, 0, 0xBBBBBBBB, 0x77, ""},
    PinCase{"B", CYRF6936, 0, 0xBBBBBBBB, 0x77, ""},
    PinCase{"SXYZ", CYRF6936, 0, 0xFFFFFFFF, 0x77, ""},
    PinCase{"H3", CYRF6936, 0, 0x1234, 0x77, ""},
    PinCase{"", CYRF6936, 0, 0x1234, 0x77, ""},
    // the fifth slot is stored but not reported
    PinCase{"C2", MULTIMOD, 0, 0xCCCCCCCC, 0x0004, ""}));

TEST(McuInitModules, EnablesTheCyrfOnPortBPin12WithItsAmplifier)
{
    // Cleared first, so the values checked below can come from nowhere but MCU_InitModules.
    Transmitter.module_enable[CYRF6936] = {0, 0};
    Transmitter.module_poweramp = 0;
    MCU_InitModules();
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0xBBBBBBBBu);
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].pin, 0x1000);
    // The amplifier mask has one bit per module slot; CYRF6936 is slot 0, so its bit is 1 << 0 =
    // 1.
    EXPECT_EQ(Transmitter.module_poweramp, 1);
}

// Here len is the size handed to TxName, with the terminator counted in.
struct NameCase {
    int len;
    const char *name;
};
class TxNameCut : public ::testing::TestWithParam<NameCase> {};

// A length of 5 gives "RADI": the name cut to len - 1 characters.
TEST_P(TxNameCut, WritesTheNameCutToLenMinusOne)
{
    uint8_t buf[32];
    // The filler makes a missing terminator show up as extra x characters in the comparison.
    memset(buf, 'x', sizeof(buf));
    TxName(buf, GetParam().len);
    EXPECT_STREQ((const char *)buf, GetParam().name);
}

// "RADI-7z-Iro" has 11 characters, so 12 is the smallest length that holds it whole and 20 adds
// nothing. Length 1 leaves room for the terminator alone.
INSTANTIATE_TEST_SUITE_P(Lengths, TxNameCut, ::testing::Values(
    NameCase{5, "RADI"}, NameCase{12, "RADI-7z-Iro"}, NameCase{20, "RADI-7z-Iro"},
    NameCase{1, ""}));

struct SerialCase {
    uint32_t txid;
    uint8_t bytes[12];
};
class SerialNumber : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialNumber, DerivesFromTheTxid)
{
    // MCU_SerialNumber takes its input from this global, so the test sets it before the call and
    // puts it back to 0 at the end for the tests that follow.
    Transmitter.txid = GetParam().txid;
    uint8_t buf[16];
    memset(buf, 0x5A, sizeof(buf));
    // Asks for 16 bytes although the serial number has 12, so that byte 12 can serve as a guard.
    MCU_SerialNumber(buf, 16);
    EXPECT_EQ(0, memcmp(buf, GetParam().bytes, 12));
    EXPECT_EQ(buf[12], 0x5A);   // never more than 12 bytes
    Transmitter.txid = 0;
}

// Values from stepping the LFSR by hand (seed 0x4D3AB5D0, txid bytes lowest
// first, then the 2nd to 4th of four words with input 0, little-endian).
INSTANTIATE_TEST_SUITE_P(Txids, SerialNumber, ::testing::Values(
    SerialCase{0, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
    SerialCase{1, {0xEB, 0x15, 0x81, 0x1D, 0x15, 0x41, 0x1B, 0xB1, 0x42, 0x5B, 0x93, 0x23}},
    SerialCase{0x12345678,
               {0x1C, 0x83, 0xB8, 0xB7, 0x80, 0x38, 0x95, 0x20, 0x38, 0x15, 0x23, 0xA4}}));

TEST(SerialNumberLength, ShortBufferGetsTheFirstBytes)
{
    Transmitter.txid = 0;
    // The last byte is a guard just past the 3 bytes requested; it must keep its 0x99.
    uint8_t buf[4] = {0, 0, 0, 0x99};
    MCU_SerialNumber(buf, 3);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[2], 0xCC);
    EXPECT_EQ(buf[3], 0x99);
}

TEST(FsReadDir, CutsNamesToTwelveCharacters)
{
    TempDir dir("ostrevane-fs-");
    WriteFile(dir.path + "/abcdefghijklmnopqrst", "");
    WriteFile(dir.path + "/short.ini", "");
    // FS_ReadDir and FS_CloseDir take no handle, so the open directory is state shared by these
    // calls. The test stops here if opening fails.
    ASSERT_EQ(FS_OpenDir(dir.path.c_str()), 1);
    std::vector<std::string> names;
    // Eight spare bytes and the x filler keep a name without a terminator inside the buffer long
    // enough to be noticed in the comparison.
    char name[FS_NAME_MAX + 1 + 8];
    memset(name, 'x', sizeof(name));
    while (FS_ReadDir(name))
        names.push_back(name);
    FS_CloseDir();
    // A file system lists entries in no fixed order, so the names are sorted before they are
    // compared. The "." and ".." entries are delivered like the others.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "abcdefghijkl", "short.ini"}));
    EXPECT_EQ(FS_ReadDir(name), 0);   // closed
    EXPECT_EQ(FS_OpenDir((dir.path + "/missing").c_str()), 0);
}

TEST(Ppm, PrintsTheLowTimeAndEachPulse)
{
    volatile uint16_t pulses[] = {1500, 900, 2100, 0};
    testing::internal::CaptureStdout();
    PPM_Enable(400, pulses);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PPM: low=400 1500 0900 2100 \n");
}

TEST(Power, FixedReadingsAndDiagnostics)
{
    EXPECT_EQ(PWR_ReadVoltage(), 5100);
    EXPECT_EQ(SPIFlash_ReadID(), 0x12345678u);
    EXPECT_EQ(AUDIO_send_char('q'), 'q');
    testing::internal::CaptureStdout();
    BACKLIGHT_Brightness(7);
    LCD_Contrast(3);
    SOUND_Start(100, nullptr, 0);
    SOUND_StartWithoutVibrating(100, nullptr);
    // The two sound calls print the same "beep", and both are given a null callback here.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Backlight: 7\nContrast: 3\nbeep\nbeep\n");
}

// Filled by record() and read by the Spi test, which has to clear it before it installs the sink.
std::vector<std::string> trace;
void record(enum SPI_TraceEvent ev, int module, uint8_t byte)
{
    char s[16];
    // An entry reads event:module:byte, with the byte as two hex digits. snprintf cuts a longer
    // text instead of running past s.
    snprintf(s, sizeof(s), "%d:%d:%02X", (int)ev, module, byte);
    trace.push_back(s);
}

TEST(Spi, EchoesEveryByteAndTracesItWithTheSelectedModule)
{
    EXPECT_EQ(PROTOSPI_xfer(0x5A), 0x5A);   // no sink: nothing happens
    trace.clear();
    // Installed before the select call, so that the select itself is the first entry.
    SPI_TraceSink = record;
    SPI_TraceSelect(CC2500);
    EXPECT_EQ(PROTOSPI_xfer(0x80), 0x80);
    SPI_TraceRelease(CC2500);
    PROTOSPI_xfer(0xFF);
    // The sink is a global pointer; left in place, it would go on recording transfers made by
    // later tests.
    SPI_TraceSink = nullptr;
    // Event 1 is select, 0 a byte and 2 release, the first and last with byte 00. After the
    // release the module is -1, so the final transfer reads "0:-1:FF".
    EXPECT_EQ(trace, (std::vector<std::string>{"1:2:00", "0:2:80", "2:2:00", "0:-1:FF"}));
    EXPECT_EQ(PROTOSPI_read3wire(), 0);
    EXPECT_EQ(CYRF_Reset(), 1);
    EXPECT_EQ(A7105_Reset(), 1);
    EXPECT_EQ(CC2500_Reset(), 1);
    EXPECT_EQ(SPI_ConfigSwitch(0x0F, 0x0E), 1);
    EXPECT_EQ(SPI_ProtoGetPinConfig(CYRF6936, CSN_PIN), 0);
}

}  // namespace
