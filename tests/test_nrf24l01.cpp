// nRF24L01 driver: command framing, registers, payloads, bit rate and power,
// modes, reset, the BK2421 bank switch and the XN297 emulation both ways, as
// bytes on the bus. Expected frames come from the bit-level references in
// the radio kit, never from the driver.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "radio/radio_kit.h"
#include "radio/nrf24l01_traffic.h"
#include "radio/xn297_reference.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "config/tx_record.h"

using radio::Bytes;
using radio::bytes_of;

namespace {

// Base for the driver tests. The bus log is not emptied after NRF24L01_Initialize, so a test
// comparing its exact traffic also requires initialising to send nothing.
class Nrf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the simulated radio before the module is fitted and the driver started. The
        // driver keeps values of its own between calls, such as the last RF_SETUP, and
        // NRF24L01_Initialize puts that one back to 0x0F for the next test.
        radio::reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        radio::fit_module(NRF24L01);
        NRF24L01_Initialize();
    }
    // Takes the log as it reads it, so a bare traffic() call throws away set-up transactions and
    // the next call returns just what followed.
    std::vector<Bytes> traffic() { return bytes_of(radio::take()); }
};

// ------------------------------------------------------------ framing

struct FramingCase {
    const char *name;
    std::function<int()> run;              // the call; its result where one is checked
    // Expected transactions in bus order, one inner list for each, with the command byte first.
    std::vector<Bytes> traffic;
    int result;                            // -1: not checked
};

class NrfFraming : public Nrf, public ::testing::WithParamInterface<FramingCase> {};

// Prepares the chip's answers before the call, since a read takes its reply within the same
// transaction. The same three answers are loaded for each case, and a case that reads none of them
// is unaffected.
TEST_P(NrfFraming, EachCallIsOneTransactionOfTheChipsCommandSet)
{
    const FramingCase &c = GetParam();
    radio::answer(NRF24L01, 0x07, {0x0E});
    radio::answer(NRF24L01, 0x60, {0x09});
    radio::answer(NRF24L01, 0x0A, {1, 2, 3, 4, 5});
    int result = c.run();
    EXPECT_EQ(traffic(), c.traffic);
    if (c.result >= 0) {
        EXPECT_EQ(result, c.result);
    }
}

// At namespace scope so that the captureless lambdas in the table can reach it. Its 40 bytes
// exceed the chip's 32-byte FIFO, so an overlong read request still has room behind it.
uint8_t rx_buf[40];

// A register write goes out as 0x20 plus the register number, so 0x05 becomes 0x25. A read sends
// the bare number and then one 0xFF for each byte wanted. A read with no prepared answer gives
// 0xFF, as for register 0x1D and the status.
INSTANTIATE_TEST_SUITE_P(Commands, NrfFraming, ::testing::Values(
    FramingCase{"WriteRegister", [] { return (int)NRF24L01_WriteReg(0x05, 0x2A); }, {{0x25, 0x2A}}, -1},
    FramingCase{"WriteRegisterMasksTheAddress", [] { return (int)NRF24L01_WriteReg(0x25, 1); }, {{0x25, 0x01}}, -1},
    FramingCase{"WriteRegisterMulti", [] {
        const uint8_t a[5] = {0x66, 0x88, 0x68, 0x68, 0x68};
        return (int)NRF24L01_WriteRegisterMulti(0x10, a, 5); }, {{0x30, 0x66, 0x88, 0x68, 0x68, 0x68}}, -1},
    FramingCase{"ReadRegister", [] { return (int)NRF24L01_ReadReg(0x07); }, {{0x07, 0xFF}}, 0x0E},
    FramingCase{"ReadRegisterOnTheDesktopChip", [] { return (int)NRF24L01_ReadReg(0x1D); }, {{0x1D, 0xFF}}, 0xFF},
    FramingCase{"ReadRegisterMulti", [] {
        // Folds the first and last bytes into one number, 1 + 5 * 16 = 81, so a short or shifted
        // read changes the checked result.
        NRF24L01_ReadRegisterMulti(0x0A, rx_buf, 5);
        return rx_buf[0] + rx_buf[4] * 16; }, {{0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, 1 + 5 * 16},
    FramingCase{"WritePayload", [] {
        const uint8_t p[3] = {0xA5, 0x01, 0x02};
        return (int)NRF24L01_WritePayload(p, 3); }, {{0xA0, 0xA5, 0x01, 0x02}}, -1},
    FramingCase{"WritePayloadCutToTheFifo", [] {
        // Asks for 40 bytes and expects 33 on the bus: the command and the 32 bytes the FIFO can
        // hold.
        uint8_t p[40] = {};
        return (int)NRF24L01_WritePayload(p, 40); }, {[] { Bytes b(33, 0); b[0] = 0xA0; return b; }()}, -1},
    FramingCase{"ReadPayloadCutToTheFifo", [] { return (int)NRF24L01_ReadPayload(rx_buf, 40); },
                {[] { Bytes b(33, 0xFF); b[0] = 0x61; return b; }()}, -1},
    FramingCase{"FlushTx", [] { NRF24L01_FlushTx(); return 0; }, {{0xE1}}, -1},
    FramingCase{"FlushRx", [] { NRF24L01_FlushRx(); return 0; }, {{0xE2}}, -1},
    FramingCase{"GetStatusIsTheNoOperation", [] { return (int)NRF24L01_GetStatus(); }, {{0xFF}}, 0xFF},
    FramingCase{"Strobe", [] { return (int)NRF24L01_Strobe(0xE3); }, {{0xE3}}, -1},
    FramingCase{"DynamicPayloadSize", [] { return (int)NRF24L01_GetDynamicPayloadSize(); }, {{0x60, 0xFF}}, 9},
    FramingCase{"Activate", [] { return (int)NRF24L01_Activate(0x73); }, {{0x50, 0x73}}, -1},
    FramingCase{"ResetFlushesReadsStatusPowersDownAndSucceeds", [] { return NRF24L01_Reset(); },
                radio::nrf::reset_traffic(), 1},
    FramingCase{"TransmitMode", [] { NRF24L01_SetTxRxMode(TX_EN); return 0; }, radio::nrf::tx_mode(), -1},
    FramingCase{"ReceiveMode", [] { NRF24L01_SetTxRxMode(RX_EN); return 0; }, radio::nrf::rx_mode(), -1},
    FramingCase{"Off", [] { NRF24L01_SetTxRxMode(TXRX_OFF); return 0; }, radio::nrf::off_mode(), -1}),
    [](const ::testing::TestParamInfo<FramingCase> &i) { return std::string(i.param.name); });

// Complements the reset case in the table: reset must still report 1 when the chip's idle answer
// is 0x00.
TEST_F(Nrf, ResetSucceedsWhateverTheChipAnswers)
{
    radio::idle_answer(NRF24L01, 0x00);
    EXPECT_EQ(NRF24L01_Reset(), 1);
}

TEST_F(Nrf, ChipEnableGoesThroughTheModuleSwitch)
{
    NRF24L01_SetTxRxMode(TX_EN);
    // No switch fitted: chip enable low does nothing, high still sets the line.
    EXPECT_EQ(radio::switch_calls().size(), 1u);
    // With MULTIMOD fitted, chip enable low goes through the switch as well, so TX_EN now makes
    // two calls instead of one.
    radio::fit_module(MULTIMOD);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    // The switch log is not emptied in between, so the total still holds the single call made
    // before MULTIMOD was fitted: 1 + 2 + 1 = 4.
    EXPECT_EQ(radio::switch_calls().size(), 1u + 2 + 1);   // low and high, then low
}

// -------------------------------------------------- bit rate and power

struct SetupCase {
    const char *name;
    std::function<void()> run;
    Bytes rf_setup;                        // every RF_SETUP value written
};

class NrfRfSetup : public Nrf, public ::testing::WithParamInterface<SetupCase> {};

// Both settings are fields of one register, so the driver must change its own bits in a kept copy
// and leave the others. The cases that set one after the other check this.
TEST_P(NrfRfSetup, BitRateAndPowerShareTheRfSetupRegister)
{
    GetParam().run();
    std::vector<Bytes> t = traffic();
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), GetParam().rf_setup);
    // Equal counts mean that each transaction was an RF_SETUP write, so a setting that also read
    // or wrote another register would fail here.
    EXPECT_EQ(t.size(), GetParam().rf_setup.size());
}

// 250 kbps sets bit 5 and clears bit 3, so 0x0F becomes 0x27, and 1 mW then clears bits 1-2,
// giving 0x21. The eight power steps share the chip's four levels, written as 0x09, 0x0B, 0x0D and
// 0x0F at 2 Mbps.
INSTANTIATE_TEST_SUITE_P(Settings, NrfRfSetup, ::testing::Values(
    // 0x0F after initialising: 2 Mbps (bit 3), highest power (bits 1-2), LNA (bit 0)
    SetupCase{"Bitrate250k", [] { NRF24L01_SetBitrate(NRF24L01_BR_250K); }, {0x27}},
    SetupCase{"Bitrate1M", [] { NRF24L01_SetBitrate(NRF24L01_BR_1M); }, {0x07}},
    SetupCase{"Bitrate2M", [] { NRF24L01_SetBitrate(NRF24L01_BR_2M); }, {0x0F}},
    SetupCase{"Power30mW", [] { NRF24L01_SetPower(TXPOWER_30mW); }, {0x0D}},
    SetupCase{"PowerSteps", [] { for (int p = TXPOWER_100uW; p <= TXPOWER_150mW; p++) NRF24L01_SetPower(p); },
              {0x09, 0x09, 0x09, 0x0B, 0x0B, 0x0D, 0x0F, 0x0F}},
    SetupCase{"PowerOutOfRangeIsTheHighest", [] { NRF24L01_SetPower(9); }, {0x0F}},
    SetupCase{"PowerKeepsTheBitRate", [] { NRF24L01_SetBitrate(NRF24L01_BR_250K); NRF24L01_SetPower(TXPOWER_1mW); },
              {0x27, 0x21}},
    SetupCase{"BitRateKeepsThePower", [] { NRF24L01_SetPower(TXPOWER_30mW); NRF24L01_SetBitrate(NRF24L01_BR_1M); },
              {0x0D, 0x05}},
    SetupCase{"InitialiseStartsOverAt0x0F", [] { NRF24L01_SetPower(TXPOWER_100uW); NRF24L01_Initialize();
                                                 // Had the low power survived initialising, this
                                                 // write would repeat 0x09. The 0x0F shows that the
                                                 // kept register value was put back, and initialising
                                                 // adds no write of its own to the list.
                                                 NRF24L01_SetBitrate(NRF24L01_BR_2M); }, {0x09, 0x0F}}),
    [](const ::testing::TestParamInfo<SetupCase> &i) { return std::string(i.param.name); });

// ------------------------------------------------------------- BK2421

struct BankCase {
    const char *name;
    // Flags handed to the driver. The set number and extras below say the same in the kit's terms,
    // so the expected writes do not depend on the driver's own constants.
    uint16_t bank1;
    int set, extras;                       // the same set in the kit's table
    uint8_t status;                        // STATUS when read after the switch
    uint8_t report;
    // Put in front of each printed line; null prints the lines bare.
    const char *tag;
    const char *printed;
};

class NrfBank : public Nrf, public ::testing::WithParamInterface<BankCase> {};

// Bit 7 of STATUS decides the outcome: 0xFF counts as a BK2421 and returns 1, while 0x0E has the
// bit clear and returns 0. Output is captured around the call because the report is compared to
// the letter.
TEST_P(NrfBank, BankSwitchWritesBank1OnlyWhenABk2421Answers)
{
    const BankCase &c = GetParam();
    radio::answer(NRF24L01, 0x07, {c.status});
    testing::internal::CaptureStdout();
    int bk = NRF24L01_DetectBK2421(c.bank1, c.report, c.tag);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(bk, (c.status & 0x80) ? 1 : 0);
    EXPECT_EQ(traffic(), radio::nrf::bank_switch(c.set, c.extras, c.status));
}

using radio::nrf::REG_14;
using radio::nrf::REG_8;
using radio::nrf::REGS_6_11;

// BK2421_SET_2 already carries registers 6-11 and 14, so those cases mask flags off, while sets 1
// and 3 have flags added. With BK2421_REPORT_BK a plain chip still prints the first line but not
// the result. The tagged plain case lists no extras although its set has them, as no bank 1 write
// is expected.
INSTANTIATE_TEST_SUITE_P(Sets, NrfBank, ::testing::Values(
    BankCase{"Set1", BK2421_SET_1, 1, 0, 0xFF, BK2421_REPORT_BOTH, nullptr,
             "Trying to switch banks\nBK2421 detected\n"},
    BankCase{"Set2", BK2421_SET_2, 2, REGS_6_11 | REG_14, 0xFF, BK2421_REPORT_BOTH, nullptr,
             "Trying to switch banks\nBK2421 detected\n"},
    BankCase{"Set2WithoutRegister14", BK2421_SET_2 & ~BK2421_REG_14, 2, REGS_6_11, 0xFF, BK2421_REPORT_BK,
             "=>H377 : ", "=>H377 : Trying to switch banks\n=>H377 : BK2421 detected\n"},
    BankCase{"Set2WithoutRegisters6To11", BK2421_SET_2 & ~BK2421_REGS_6_11, 2, REG_14, 0xFF, BK2421_QUIET,
             nullptr, ""},
    BankCase{"Set3", BK2421_SET_3, 3, REG_14, 0xFF, BK2421_REPORT_BOTH, nullptr,
             "Trying to switch banks\nBK2421 detected\n"},
    BankCase{"Set3WithRegisters6To11", BK2421_SET_3 | BK2421_REGS_6_11, 3, REGS_6_11 | REG_14, 0xFF,
             BK2421_REPORT_BOTH, nullptr, "Trying to switch banks\nBK2421 detected\n"},
    BankCase{"Set1WithRegisters8And14", BK2421_SET_1 | BK2421_REG_8 | BK2421_REG_14, 1, REG_8 | REG_14, 0xFF,
             BK2421_REPORT_BOTH, nullptr, "Trying to switch banks\nBK2421 detected\n"},
    BankCase{"Set4", BK2421_SET_4, 4, 0, 0xFF, BK2421_REPORT_BOTH, nullptr,
             "Trying to switch banks\nBK2421 detected\n"},
    BankCase{"PlainNrf24l01", BK2421_SET_1, 1, 0, 0x0E, BK2421_REPORT_BOTH, nullptr,
             "Trying to switch banks\nnRF24L01 detected\n"},
    BankCase{"PlainNrf24l01Unreported", BK2421_SET_1, 1, 0, 0x0E, BK2421_REPORT_BK, nullptr,
             "Trying to switch banks\n"},
    BankCase{"PlainNrf24l01Tagged", BK2421_SET_2, 2, 0, 0x0E, BK2421_REPORT_BOTH, "=>H377 : ",
             "=>H377 : Trying to switch banks\n=>H377 : nRF24L01 detected\n"}),
    [](const ::testing::TestParamInfo<BankCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------- XN297 addresses

struct AddrCase {
    const char *name;
    uint8_t len;                           // asked for
    uint8_t setup_aw;
    Bytes tx_addr;                         // the XN297 sync pattern as the nRF24L01 address
};

class NrfXnAddress : public Nrf, public ::testing::WithParamInterface<AddrCase> {};

// The caller's address bytes do not show up on the bus here; they travel later at the front of
// each payload. SETUP_AW holds the clamped length less 2, so 7 is cut to 5 and gives 3, and 2 is
// raised to 3 and gives 1.
TEST_P(NrfXnAddress, TransmitAddressLengthIsClampedAndTheSyncPatternIsTheNrfAddress)
{
    const uint8_t addr[7] = {1, 2, 3, 4, 5, 6, 7};
    XN297_SetTXAddr(addr, GetParam().len);
    Bytes aw = {0x23, GetParam().setup_aw};
    Bytes tx = {0x30};
    tx.insert(tx.end(), GetParam().tx_addr.begin(), GetParam().tx_addr.end());
    EXPECT_EQ(traffic(), (std::vector<Bytes>{aw, tx}));
}

// With a 3-byte address the leading 0x55 is missing from the sync pattern, because the driver then
// sends it as the first payload byte.
INSTANTIATE_TEST_SUITE_P(Lengths, NrfXnAddress, ::testing::Values(
    AddrCase{"Seven", 7, 3, {0x55, 0x0F, 0x71, 0x0C, 0x00}},
    AddrCase{"Five", 5, 3, {0x55, 0x0F, 0x71, 0x0C, 0x00}},
    AddrCase{"Four", 4, 2, {0x55, 0x0F, 0x71, 0x0C, 0x00}},
    AddrCase{"Three", 3, 1, {0x0F, 0x71, 0x0C, 0x00, 0x00}},
    AddrCase{"Two", 2, 1, {0x0F, 0x71, 0x0C, 0x00, 0x00}}),
    [](const ::testing::TestParamInfo<AddrCase> &i) { return std::string(i.param.name); });

// Relies on whitening being on after SetUp. The transmit address is set first and its traffic
// dropped, leaving the length write and the pipe 0 address to compare.
TEST_F(Nrf, ReceiveAddressIsTheWhitenedXn297AddressInReverse)
{
    const uint8_t tx[5] = {0, 0, 0, 0, 0};
    const uint8_t rx[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    XN297_SetTXAddr(tx, 5);
    traffic();
    XN297_SetRXAddr(rx, 5);
    // byte i = 0xCC ^ whitening[4 - i]: 85 ea 4b b1 e3
    Bytes p0 = {0x2A, 0xCC ^ 0x85, 0xCC ^ 0xEA, 0xCC ^ 0x4B, 0xCC ^ 0xB1, 0xCC ^ 0xE3};
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x23, 0x03}, p0}));

    // The mode has to change before the address is set, because whitening is applied as the
    // address is written. Without it the three bytes go out unchanged, padded with zeros to five.
    XN297_SetScrambledMode(0);
    XN297_SetTXAddr(tx, 3);
    traffic();
    XN297_SetRXAddr(rx, 3);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x23, 0x01}, {0x2A, 0xCC, 0xCC, 0xCC, 0x00, 0x00}}));
}

// Bits 2 and 3 of CONFIG are the chip's CRC settings. They are masked out of the written value, so
// 0x0E becomes 0x02 and 0x0F becomes 0x03, and bit 3 instead decides whether the driver adds its
// own two CRC bytes.
TEST_F(Nrf, ConfigureClearsTheChipsCrcBitsAndSwitchesTheSoftwareCrc)
{
    const uint8_t addr[5] = {1, 2, 3, 4, 5};
    const uint8_t msg[2] = {0x12, 0x34};
    XN297_SetTXAddr(addr, 5);
    XN297_Configure(0x0E);
    XN297_WritePayload(msg, 2);
    XN297_Configure(0x0F);
    // Turns the software CRC off again, so the second payload is two bytes shorter, 7 instead of
    // 9.
    XN297_Configure(0x02);
    XN297_WritePayload(msg, 2);
    std::vector<Bytes> t = traffic();
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x00), (Bytes{0x02, 0x03, 0x02}));
    std::vector<Bytes> p = radio::nrf::payloads(t);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].size(), 5u + 2 + 2);    // address, payload, CRC
    EXPECT_EQ(p[1].size(), 5u + 2);
}

// ------------------------------------------------------- XN297 frames

struct FrameCase {
    const char *name;
    Bytes address;
    bool whitening;
    bool crc;
    Bytes msg;
};

class NrfXnFrame : public Nrf, public ::testing::WithParamInterface<FrameCase> {
protected:
    // Sets the whitening mode before the addresses, since the receive address is whitened when it
    // is written. Both directions get the same address, so one reference frame serves the write
    // and the read tests. The set-up traffic is dropped at the end.
    void setup_frame()
    {
        const FrameCase &c = GetParam();
        XN297_SetScrambledMode(c.whitening);
        XN297_SetTXAddr(c.address.data(), (uint8_t)c.address.size());
        XN297_SetRXAddr(c.address.data(), (uint8_t)c.address.size());
        XN297_Configure(c.crc ? 0x0E : 0x02);
        traffic();
    }
    // Describes the same case to the reference encoder. It must match setup_frame(), or the
    // comparison would be between two different formats.
    xn297::Frame frame() const
    {
        xn297::Frame f;
        f.address = GetParam().address;
        f.whitening = GetParam().whitening;
        f.crc = GetParam().crc;
        return f;
    }
};

TEST_P(NrfXnFrame, WrittenFrameIsTheXn297Frame)
{
    setup_frame();
    const Bytes &msg = GetParam().msg;
    XN297_WritePayload(msg.data(), (uint8_t)msg.size());
    std::vector<Bytes> p = radio::nrf::payloads(traffic());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], xn297::Plain(frame(), msg));
}

// Feeds the reference's encoded bytes to the payload read and expects the plain message back. The
// spare 0xEE byte shows that the driver writes no further than the length asked for.
TEST_P(NrfXnFrame, ReceivedFrameDecodesToTheMessage)
{
    setup_frame();
    const Bytes &msg = GetParam().msg;
    radio::answer(NRF24L01, 0x61, xn297::Received(frame(), msg));
    Bytes got(msg.size() + 1, 0xEE);       // one byte more: left alone
    XN297_ReadPayload(got.data(), (uint8_t)msg.size());
    EXPECT_EQ(Bytes(got.begin(), got.end() - 1), msg);
    EXPECT_EQ(got.back(), 0xEE);
}

TEST_P(NrfXnFrame, EnhancedFramesCarryLengthPacketIdAndNoAckFlag)
{
    setup_frame();
    const Bytes &msg = GetParam().msg;
    // Five frames take the two-bit packet id once round and back to its starting value, while the
    // no-ack flag alternates.
    for (uint8_t n = 0; n < 5; n++) {      // the packet id runs 0 1 2 3 0
        uint8_t noack = n & 1;
        XN297_WriteEnhancedPayload(msg.data(), (uint8_t)msg.size(), noack, 0x3C7D);
    }
    std::vector<Bytes> p = radio::nrf::payloads(traffic());
    ASSERT_EQ(p.size(), 5u);
    // The packet id is not reset by a start: line it up with the first frame.
    int first = -1;
    // Tries the four ids against frame 0, whose no-ack flag is 0. If id 2 matches, the frames must
    // carry 2 3 0 1 2.
    for (uint8_t pid = 0; pid < 4; pid++) {
        if (p[0] == xn297::Enhanced(frame(), msg, pid, false, 0x3C7D))
            first = pid;
    }
    // Has to stop the test here, as the loop below would otherwise count on from -1.
    ASSERT_GE(first, 0);
    for (uint8_t n = 0; n < 5; n++)
        EXPECT_EQ(p[n], xn297::Enhanced(frame(), msg, (uint8_t)((first + n) & 3), n & 1, 0x3C7D)) << (int)n;
}

TEST_P(NrfXnFrame, EnhancedReadReturnsTheLengthFieldAndThePayload)
{
    setup_frame();
    const Bytes &msg = GetParam().msg;
    radio::answer(NRF24L01, 0x61, xn297::ReceivedEnhanced(frame(), msg, 2));
    Bytes got(msg.size(), 0);
    EXPECT_EQ(XN297_ReadEnhancedPayload(got.data(), (uint8_t)msg.size()), msg.size());
    EXPECT_EQ(got, msg);
    std::vector<Bytes> t = traffic();
    ASSERT_EQ(t.size(), 1u);
    // The command, the message and the two bytes around it; the nine-byte message makes a 12-byte
    // transaction.
    EXPECT_EQ(t[0].size(), 1 + msg.size() + 2);
}

const Bytes addr5 = {0x11, 0x22, 0x33, 0x44, 0x55};
const Bytes addr4 = {0xA1, 0xB2, 0xC3, 0xD4};
const Bytes addr3 = {0x69, 0x96, 0x5A};
const Bytes nine = {0x01, 0x80, 0xFF, 0x00, 0x7E, 0x3C, 0xA5, 0x5A, 0x10};
const Bytes fifteen = {0xA5, 0xFA, 0x08, 0x80, 0x82, 0x00, 0x7D, 0xFF, 0x7C, 0x00, 0x82, 0x00, 0xAD, 0x0A, 0x52};

// Each format runs through the four frame tests above. The longest message is 23 bytes because an
// enhanced frame with a 5-byte address then fills the FIFO exactly: 5 + 23 + 4 = 32.
INSTANTIATE_TEST_SUITE_P(Formats, NrfXnFrame, ::testing::Values(
    FrameCase{"FiveByteAddressWhitenedWithCrc", addr5, true, true, fifteen},
    FrameCase{"FiveByteAddressPlainWithCrc", addr5, false, true, fifteen},
    FrameCase{"FiveByteAddressWithoutCrc", addr5, true, false, nine},
    FrameCase{"FourByteAddress", addr4, true, true, nine},
    FrameCase{"ThreeByteAddressNinePayloadBytes", addr3, true, true, nine},
    FrameCase{"ThreeByteAddressPlain", addr3, false, true, Bytes{0x42}},
    FrameCase{"LongestPayload", addr5, true, true, Bytes(23, 0x5C)}),
    [](const ::testing::TestParamInfo<FrameCase> &i) { return std::string(i.param.name); });

TEST_F(Nrf, ThreeByteAddressFrameIsPreambleAddressPayloadAndCrcWithTheCrcAfterThePreamble)
{
    XN297_SetTXAddr(addr3.data(), 3);
    XN297_Configure(0x0E);
    XN297_WritePayload(nine.data(), 9);
    std::vector<Bytes> p = radio::nrf::payloads(traffic());
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(p[0].size(), 15u);           // 1 + 3 + 9 + 2
    EXPECT_EQ(p[0][0], 0x55);
    // CRC-16/CCITT from 0xB5D2 over bytes 1-12 only, then the table entry for 3 + 9.
    uint16_t crc = 0xB5D2;
    // Starts at 1 to leave out the 0x55 preamble, then covers the 3 address bytes and 9 payload
    // bytes as they were sent, after whitening.
    for (int i = 1; i < 13; i++) {
        crc ^= (uint16_t)(p[0][i] << 8);
        for (int b = 0; b < 8; b++)
            crc = (crc & 0x8000) ? (uint16_t)((crc << 1) ^ 0x1021) : (uint16_t)(crc << 1);
    }
    crc ^= xn297::kCrcXorWhitened[9];
    // The CRC is sent high byte first.
    EXPECT_EQ(p[0][13], crc >> 8);
    EXPECT_EQ(p[0][14], crc & 0xFF);
}

// The message is cut to what the FIFO leaves after the address and trailer: 32 - 5 - 2 = 25 bytes
// for a plain frame and 32 - 5 - 4 = 23 for an enhanced one.
TEST_F(Nrf, OversizedLengthsStayInsideTheFifoAndTheCallersBuffer)
{
    XN297_SetTXAddr(addr5.data(), 5);
    XN297_Configure(0x0E);
    uint8_t msg[40] = {};
    XN297_WritePayload(msg, 40);
    XN297_WriteEnhancedPayload(msg, 40, 0, 0);
    std::vector<Bytes> p = radio::nrf::payloads(traffic());
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].size(), 32u);           // 5 + 25 + 2
    EXPECT_EQ(p[1].size(), 32u);           // 5 + 23 + 4

    uint8_t buf[41];
    // The 0xEE filling marks untouched bytes, so the first one still holding it shows where the
    // driver stopped writing.
    memset(buf, 0xEE, sizeof(buf));
    XN297_ReadPayload(buf, 40);            // 30 whitening bytes follow a 5-byte address
    EXPECT_NE(buf[29], 0xEE);
    EXPECT_EQ(buf[30], 0xEE);
    memset(buf, 0xEE, sizeof(buf));
    XN297_ReadEnhancedPayload(buf, 40);    // 28 payload bytes and the two around them
    EXPECT_EQ(buf[28], 0xEE);
    std::vector<Bytes> t = traffic();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].size(), 1u + 30);
    // Although 40 bytes were asked for, both reads stop at 30 after the command. The enhanced read
    // spends two of them around its 28 payload bytes.
    EXPECT_EQ(t[1].size(), 1u + 30);
}

}  // namespace
