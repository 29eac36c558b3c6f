// CYRF6936 driver: the bytes each function puts on the bus, in order.
#include <gtest/gtest.h>
#include <string.h>
#include "radio/radio_kit.h"
#include "protocol/spi/cyrf6936.h"
#include "config/tx_record.h"
#include "target/common/emu/identity.h"

using radio::Bytes;

// Strips the transfers down to their bytes, one element per transfer, and fails the test if one
// went to another module. The grouping is kept, so a burst differs from single writes of the same
// bytes.
static std::vector<Bytes> cyrf_bytes(const std::vector<radio::Xfer> &xfers)
{
    std::vector<Bytes> out;
    for (const auto &x : xfers) {
        EXPECT_EQ(x.module, CYRF6936);
        out.push_back(x.bytes);
    }
    return out;
}

// Each test starts with an emptied radio and the CYRF6936 alone. traffic() hands out the transfers
// since the last call and forgets them, so a test can check step by step.
class Cyrf : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::reset();
        radio::fit_cyrf6936_only();
    }
    std::vector<Bytes> traffic() { return cyrf_bytes(radio::take()); }
};

// The write to 0x22 goes out as 0x22 + 0x80 = 0xA2. A read sends the plain address and then a
// zero, during which the chip returns the value.
TEST_F(Cyrf, RegisterWriteSetsBit7AndReadExchangesAZero)
{
    CYRF_WriteRegister(0x22, 0x5C);
    radio::answer(CYRF6936, 0x13, {0x4E});
    EXPECT_EQ(CYRF_ReadRegister(0x13), 0x4E);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0xA2, 0x5C}, {0x13, 0x00}}));
}

// 0xAD without its low three bits is 0xA8. Power 9 is cut to three bits, which leaves 1, so 0xA9
// is written back and the upper bits survive.
TEST_F(Cyrf, SetPowerReplacesOnlyTheThreeLowBits)
{
    radio::answer(CYRF6936, CYRF_03_TX_CFG, {0xAD});
    CYRF_SetPower(9);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x03, 0x00}, {0x83, 0xA9}}));
}

// Multi-byte values go low byte first: seed 0x1234 is 0x34 into register 0x15 and 0x12 into 0x16,
// and the preamble 0x333304 is the burst 04 33 33. The two codes keep the order of their arrays.
TEST_F(Cyrf, ConfigurationWritesGoToTheirRegisters)
{
    static const uint8_t sop[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
    static const uint8_t data[3] = {0x01, 0x02, 0x03};
    CYRF_ConfigRFChannel(42);
    CYRF_ConfigCRCSeed(0x1234);
    CYRF_ConfigSOPCode(sop);
    CYRF_ConfigDataCode(data, 3);
    CYRF_WritePreamble(0x333304);
    CYRF_StartReceive();
    EXPECT_EQ(traffic(), (std::vector<Bytes>{
                             {0x80, 42},
                             {0x95, 0x34},
                             {0x96, 0x12},
                             {0xA2, 0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91},
                             {0xA3, 0x01, 0x02, 0x03},
                             {0xA4, 0x04, 0x33, 0x33},
                             {0x85, 0x80},
                         }));
}

// The buffer is cleared before the burst fills it, and the start bit 0x80 comes last, as the chip
// begins to send on it. Another order would lose or cut the packet.
TEST_F(Cyrf, PacketWriteSetsLengthClearsBufferWritesBurstAndStarts)
{
    uint8_t pkt[16];
    for (int i = 0; i < 16; i++)
        pkt[i] = 0xF0 + i;
    CYRF_WriteDataPacket(pkt);
    Bytes burst = {0xA0};
    burst.insert(burst.end(), pkt, pkt + 16);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x81, 0x10}, {0x82, 0x40}, burst, {0x82, 0x80}}));
}

// A read burst is the address without bit 7 and then one zero for each byte wanted, all in a
// single transfer.
TEST_F(Cyrf, PacketReadIsOneBurstFromTheReceiveBuffer)
{
    radio::answer(CYRF6936, CYRF_21_RX_BUFFER, {0x31, 0x32, 0x33});
    uint8_t buf[3] = {};
    CYRF_ReadDataPacketLen(buf, 3);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{0x31, 0x32, 0x33}));
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x21, 0x00, 0x00, 0x00}}));
}

TEST_F(Cyrf, ReceivedPacketIsReadOnlyWhenItCompletedCleanly)
{
    uint8_t buf[4] = {};
    // Nothing received: the status only.
    EXPECT_EQ(CYRF_ReadReceivedPacket(buf, 4), -1);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x07, 0x00}}));
    // Complete: the status read twice, cleared, count 3, the bytes.
    radio::answer(CYRF6936, CYRF_07_RX_IRQ_STATUS, {0x02, 0x00});
    radio::answer(CYRF6936, CYRF_09_RX_COUNT, {3});
    radio::answer(CYRF6936, CYRF_21_RX_BUFFER, {0x31, 0x32, 0x33});
    EXPECT_EQ(CYRF_ReadReceivedPacket(buf, 4), 3);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{0x31, 0x32, 0x33}));
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x07, 0x00}, {0x07, 0x00}, {0x87, 0x80}, {0x09, 0x00},
                                             {0x21, 0x00, 0x00, 0x00}}));
    // An error with the completion (0x03; 0x04 on the second read): not read.
    radio::answer(CYRF6936, CYRF_07_RX_IRQ_STATUS, {0x03});
    // The error shows in the first status read, so there is no second one. In the next case it
    // appears only in the second read, which is why both reads have to be looked at.
    EXPECT_EQ(CYRF_ReadReceivedPacket(buf, 4), -1);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x07, 0x00}}));
    radio::answer(CYRF6936, CYRF_07_RX_IRQ_STATUS, {0x02, 0x04});
    EXPECT_EQ(CYRF_ReadReceivedPacket(buf, 4), -1);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x07, 0x00}, {0x07, 0x00}}));
    // Longer than the buffer: cleared and counted, never copied.
    radio::answer(CYRF6936, CYRF_07_RX_IRQ_STATUS, {0x02, 0x00});
    // Five bytes against a buffer of four: the traffic ends with the count, without a burst from
    // 0x21.
    radio::answer(CYRF6936, CYRF_09_RX_COUNT, {5});
    EXPECT_EQ(CYRF_ReadReceivedPacket(buf, 4), -1);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0x07, 0x00}, {0x07, 0x00}, {0x87, 0x80}, {0x09, 0x00}}));
}

// With argument 1 the first reading, 0x11, is thrown away. 0x85 has bit 7 set and is read again,
// and 0x2C & 0x1F gives 0x0C. With argument 0 the one reading counts: 0x45 & 0x1F is 5.
TEST_F(Cyrf, RssiRereadsWhileBit7IsSetAndMasksFiveBits)
{
    radio::answer(CYRF6936, CYRF_13_RSSI, {0x11, 0x85, 0x2C});
    EXPECT_EQ(CYRF_ReadRSSI(1), 0x0C);
    EXPECT_EQ(traffic().size(), 3u);
    radio::answer(CYRF6936, CYRF_13_RSSI, {0x45});
    EXPECT_EQ(CYRF_ReadRSSI(0), 0x05);
    EXPECT_EQ(traffic().size(), 1u);
}

// The id can be read only between the two writes to register 0x25: 0xFF before the burst and 0x00
// after it.
TEST_F(Cyrf, ManufacturerIdComesFromTheChipWhenTxidIsZero)
{
    radio::answer(CYRF6936, CYRF_25_MFG_ID, {1, 2, 3, 4, 5, 6});
    uint8_t id[6] = {};
    CYRF_GetMfgData(id);
    EXPECT_EQ(Bytes(id, id + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(traffic(), (std::vector<Bytes>{{0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00}}));
}

TEST_F(Cyrf, ManufacturerIdComesFromTheSerialNumberWhenTxidIsSet)
{
    // The value only selects the source. It does not appear in the id, which must equal the serial
    // number, and the chip is not touched at all.
    Transmitter.txid = 0x1234;
    uint8_t id[6] = {}, serial[6] = {};
    CYRF_GetMfgData(id);
    MCU_SerialNumber(serial, 6);
    EXPECT_EQ(Bytes(id, id + 6), Bytes(serial, serial + 6));
    EXPECT_TRUE(radio::take().empty());
}

// The value read back from register 0x10 at the end of the sequence decides the result: 0xA5 means
// that a chip is there, and 0 gives failure.
TEST_F(Cyrf, ChipResetAnswersByTheFramingRegister)
{
    radio::answer(CYRF6936, CYRF_10_FRAMING_CFG, {0xA5});
    EXPECT_EQ(CYRF_ChipReset(), 1);
    EXPECT_EQ(traffic(), (std::vector<Bytes>{
                             {0x9D, 0x01}, {0x8C, 0xC0}, {0x8D, 0x04}, {0x8F, 0x24}, {0x8E, 0x00}, {0x10, 0x00}}));
    EXPECT_EQ(CYRF_ChipReset(), 0);   // the desktop chip reads back 0
}

// Port and pin of the module's enable entry tell the variants apart. switch_calls lists the
// expected calls to the extra switch and is empty where the variant has none.
struct ModeCase {
    const char *name;
    uint32_t port;
    uint16_t pin;
    TXRX_State mode;
    std::vector<Bytes> bytes;
    std::vector<std::pair<unsigned, unsigned>> switch_calls;
};

class CyrfModes : public Cyrf, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CyrfModes, ModeSwitchDrivesTheAmplifierOfTheVariant)
{
    const ModeCase &c = GetParam();
    Transmitter.module_enable[CYRF6936].port = c.port;
    Transmitter.module_enable[CYRF6936].pin = c.pin;
    CYRF_SetTxRxMode(c.mode);
    EXPECT_EQ(traffic(), c.bytes);
    EXPECT_EQ(radio::switch_calls(), c.switch_calls);
}

// Buychina has the two 0x0E values of the plain module swapped between transmit and receive.
// Awa24s leaves 0x0E alone and uses 0x0D together with one switch call per mode change.
INSTANTIATE_TEST_SUITE_P(Variants, CyrfModes, ::testing::Values(
    ModeCase{"PlainTx", 0xBBBBBBBB, 0x1000, TX_EN, {{0x8F, 0x28}, {0x8E, 0x80}}, {}},
    ModeCase{"PlainRx", 0xBBBBBBBB, 0x1000, RX_EN, {{0x8F, 0x2C}, {0x8E, 0x20}}, {}},
    ModeCase{"PlainOff", 0xBBBBBBBB, 0x1000, TXRX_OFF, {{0x8F, 0x24}, {0x8E, 0x00}}, {}},
    ModeCase{"SwitchedPlainTx", 0xFFFFFFFF, 0x0001, TX_EN, {{0x8F, 0x28}, {0x8E, 0x80}}, {}},
    ModeCase{"BuychinaTx", 0xFFFFFFFF, 0x0200, TX_EN, {{0x8F, 0x28}, {0x8E, 0x20}}, {}},
    ModeCase{"BuychinaRx", 0xFFFFFFFF, 0x0200, RX_EN, {{0x8F, 0x2C}, {0x8E, 0x80}}, {}},
    ModeCase{"Awa24sTx", 0xFFFFFFFF, 0x0100, TX_EN, {{0x8F, 0x28}, {0x8D, 0x40}}, {{0x8F, 0x8E}}},
    ModeCase{"Awa24sRx", 0xFFFFFFFF, 0x0100, RX_EN, {{0x8F, 0x2C}, {0x8D, 0x00}}, {{0x0F, 0x0E}}},
    ModeCase{"Awa24sOff", 0xFFFFFFFF, 0x0100, TXRX_OFF, {{0x8F, 0x24}, {0x8D, 0x00}}, {{0x0F, 0x0E}}}),
    [](const ::testing::TestParamInfo<ModeCase> &i) { return std::string(i.param.name); });

// Band scan: one RSSI reading per channel. Channel 79 reads 0, 20 and 22 read 3,
// 60 reads 5, channel 2 reads 0 (below the search range), the rest 10.
static void queue_band(int receive_go_set)
{
    Bytes rssi;
    for (int ch = 0; ch < 80; ch++) {
        uint8_t v = 10;
        if (ch == 79 || ch == 2)
            v = 0;
        if (ch == 20 || ch == 22)
            v = 0x20 | 3;   // bit 5 is not part of the reading
        if (ch == 60)
            v = 5;
        // Without the receive bit the driver reads twice for a channel, so the queue needs two
        // values. One value too few or too many would shift the readings of all channels after it.
        if (!receive_go_set)
            rssi.push_back(0x1F);   // the discarded first reading
        rssi.push_back(v);
    }
    radio::answer(CYRF6936, CYRF_13_RSSI, rssi);
    // Bit 7 of RX_CTRL still reads as set, which makes the driver take the first RSSI reading as
    // it is, one per channel.
    if (receive_go_set)
        radio::answer(CYRF6936, CYRF_05_RX_CTRL, Bytes(80, 0x80));
}

struct ScanCase {
    const char *name;
    uint8_t min, max;
    Bytes expect;
};

class CyrfScan : public Cyrf, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(CyrfScan, PicksQuietestChannelsSpacedApart)
{
    const ScanCase &c = GetParam();
    queue_band(1);
    // 0xEE is no channel of the band, so an entry that the scan leaves unwritten shows up in the
    // comparison.
    uint8_t ch[3] = {0xEE, 0xEE, 0xEE};
    CYRF_FindBestChannels(ch, 3, 4, c.min, c.max);
    EXPECT_EQ(Bytes(ch, ch + 3), c.expect);
}

// 20 and 22 tie at 3. The lower one wins, and 22 then lies within the spacing of 4, so 60 comes
// next. With the maximum at 79 that channel drops out, and the third pick is the lowest of those
// reading 10, channel 4.
INSTANTIATE_TEST_SUITE_P(Ranges, CyrfScan, ::testing::Values(
    ScanCase{"FullBand", 4, 80, {79, 20, 60}},
    ScanCase{"MinRaisedToFourMaxLoweredToEighty", 2, 100, {79, 20, 60}},
    ScanCase{"MaxItselfIsNeverPicked", 4, 79, {20, 60, 4}}),
    [](const ::testing::TestParamInfo<ScanCase> &i) { return std::string(i.param.name); });

// With equal readings the lowest free channel wins, and each pick uses up itself and the three
// above it: 4, then 8, then 12.
TEST_F(Cyrf, ScanOnTheDesktopChipGivesFourEightTwelve)
{
    uint8_t ch[3];
    CYRF_FindBestChannels(ch, 3, 4, 4, 80);
    EXPECT_EQ(Bytes(ch, ch + 3), (Bytes{4, 8, 12}));
}

// Takes the path with the discarded first reading. The picks must be the same as with the receive
// bit set, and the scan must leave the radio transmitting.
TEST_F(Cyrf, ScanListensOnEveryChannelAndEndsInTransmit)
{
    queue_band(0);
    uint8_t ch[3];
    CYRF_FindBestChannels(ch, 3, 4, 4, 80);
    EXPECT_EQ(Bytes(ch, ch + 3), (Bytes{79, 20, 60}));
    EXPECT_EQ(traffic(), radio::cyrf::band_scan_traffic());
}

TEST_F(Cyrf, ScanMarksMinspaceBelowThePickAndOneFewerAbove)
{
    // Channel 30 reads 0, 26 (30 - 4) reads 1, 34 (30 + 4) reads 2, the rest 10.
    // After the pick 30, channels 26..33 are used up: 26 must not be picked,
    // 34 must be.
    Bytes rssi;
    for (int ch = 0; ch < 80; ch++)
        rssi.push_back(ch == 30 ? 0 : ch == 26 ? 1 : ch == 34 ? 2 : 10);
    radio::answer(CYRF6936, CYRF_13_RSSI, rssi);
    radio::answer(CYRF6936, CYRF_05_RX_CTRL, Bytes(80, 0x80));
    uint8_t ch[3];
    CYRF_FindBestChannels(ch, 3, 4, 4, 80);
    // The pick 34 uses up 30 to 37 in turn. All channels left except 26 read 10, so the third pick
    // is the lowest one, 4.
    EXPECT_EQ(Bytes(ch, ch + 3), (Bytes{30, 34, 4}));
}
