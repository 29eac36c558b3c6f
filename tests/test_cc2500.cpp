// CC2500 driver: the bytes each function puts on the bus, in order, and what
// it hands back from the chip.
#include <gtest/gtest.h>
#include <string.h>
#include "radio/radio_kit.h"
#include "protocol/spi/cc2500.h"
#include "config/tx_record.h"

using radio::Bytes;

class Cc2500 : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        radio::fit_module(CC2500);
    }
    // Every transaction must have gone to the CC2500.
    std::vector<Bytes> traffic()
    {
        std::vector<radio::Xfer> x = radio::take();
        for (const auto &t : x)
            EXPECT_EQ(t.module, CC2500);
        return radio::bytes_of(x);
    }
};

TEST_F(Cc2500, RegisterWriteIsAddressThenDataAndReadsSetTheReadBit)
{
    CC2500_WriteReg(CC2500_0C_FSCTRL0, 0x5A);
    radio::answer(CC2500, 0x8E, {0xC4});
    radio::answer(CC2500, 0xF4, {0x9B});
    EXPECT_EQ(CC2500_ReadReg(CC2500_0E_FREQ1), 0xC4);
    // A status register's name carries the burst bit: 0x74 | 0x80 on the bus.
    EXPECT_EQ(CC2500_ReadReg(CC2500_34_RSSI), 0x9B);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x0C, 0x5A}, {0x8E, 0x00}, {0xF4, 0x00}}));
}

TEST_F(Cc2500, BurstsSetTheBurstBitAndReadWhileSendingZeros)
{
    const uint8_t cal[3] = {0xA1, 0xB2, 0xC3};
    uint8_t back[3] = {};
    CC2500_WriteRegisterMulti(CC2500_23_FSCAL3, cal, 3);
    radio::answer(CC2500, 0xE3, {0x11, 0x22, 0x33});
    CC2500_ReadRegisterMulti(CC2500_23_FSCAL3, back, 3);
    CC2500_Strobe(CC2500_SIDLE);
    EXPECT_EQ(Bytes(back, back + 3), (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x63, 0xA1, 0xB2, 0xC3}, {0xE3, 0, 0, 0}, {0x36}}));
}

TEST_F(Cc2500, PacketWriteFlushesFillsTheFifoAndTransmits)
{
    uint8_t pkt[18];
    for (int i = 0; i < 18; i++)
        pkt[i] = (uint8_t)(0x40 + i);
    CC2500_WriteData(pkt, 18);
    Bytes fifo = {0x7F};
    fifo.insert(fifo.end(), pkt, pkt + 18);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x3B}, fifo, {0x35}}));
}

TEST_F(Cc2500, PacketReadIsOneBurstFromTheFifo)
{
    uint8_t pkt[5] = {};
    radio::answer(CC2500, 0xFF, {9, 8, 7, 6, 5});
    CC2500_ReadData(pkt, 5);
    EXPECT_EQ(Bytes(pkt, pkt + 5), (Bytes{9, 8, 7, 6, 5}));
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0xFF, 0, 0, 0, 0, 0}}));
}

struct ModeCase {
    const char *name;
    uint8_t module_config;
    TXRX_State mode;
    std::vector<Bytes> writes;
};

class Cc2500Mode : public Cc2500, public ::testing::WithParamInterface<ModeCase> {};

// IOCFG0 (0x02) drives the transmit enable, IOCFG2 (0x00) the receive enable,
// the other way round on a module wired with the reversed option; 0x6F is the
// pin high, 0x2F low, and the pin going low is always written first.
TEST_P(Cc2500Mode, AmplifierEnablesFollowTheModeAndTheWiring)
{
    Transmitter.module_config[CC2500] = GetParam().module_config;
    CC2500_SetTxRxMode(GetParam().mode);
    EXPECT_EQ(traffic(), GetParam().writes);
}

INSTANTIATE_TEST_SUITE_P(Wiring, Cc2500Mode, ::testing::Values(
    ModeCase{"Transmit", 0, TX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}},
    ModeCase{"Receive", 0, RX_EN, {{0x02, 0x2F}, {0x00, 0x6F}}},
    ModeCase{"Off", 0, TXRX_OFF, {{0x02, 0x2F}, {0x00, 0x2F}}},
    ModeCase{"ReversedTransmit", CC2500_REVERSE_GD02, TX_EN, {{0x02, 0x2F}, {0x00, 0x6F}}},
    ModeCase{"ReversedReceive", CC2500_REVERSE_GD02, RX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}},
    ModeCase{"ReversedOff", CC2500_REVERSE_GD02, TXRX_OFF, {{0x00, 0x2F}, {0x02, 0x2F}}},
    // Any other option value is the plain wiring.
    ModeCase{"UnknownOptionIsPlain", 7, TX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}}),
    [](const ::testing::TestParamInfo<ModeCase> &i) { return std::string(i.param.name); });

TEST_F(Cc2500, PowerTableFromOneHundredMicrowattsUpAndAboveSevenAsSeven)
{
    const uint8_t table[8] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF};
    for (uint8_t p = 0; p < 8; p++)
        CC2500_SetPower(p);
    CC2500_SetPower(9);
    CC2500_SetPower(255);
    std::vector<Bytes> expect;
    for (uint8_t b : table)
        expect.push_back({0x3E, b});
    expect.push_back({0x3E, 0xFF});
    expect.push_back({0x3E, 0xFF});
    EXPECT_EQ(traffic(), expect);
}

TEST_F(Cc2500, ChipResetStrobesTurnsTheAmplifiersOffAndChecksFreq1)
{
    radio::answer(CC2500, 0x8E, {0xC4});
    EXPECT_EQ(CC2500_ChipReset(), 1);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x30}, {0x02, 0x2F}, {0x00, 0x2F}, {0x8E, 0x00}}));
    EXPECT_EQ(CC2500_ChipReset(), 0);   // the desktop chip reads back 0
}
