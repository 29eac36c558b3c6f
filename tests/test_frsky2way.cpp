// FrSky D8 over the CC2500, one-way ("Frsky-V8") and two-way ("Frsky"): ids
// and CRC-8 seeds, chip set-up, hop sequence and table, bind and data
// packets, cadence, trims, the receive window with its frames decoded into
// telemetry, and the desktop's stand-in receiver, as bytes on the bus. Every
// value is worked out here from the packet formats.
#include <gtest/gtest.h>
#include <string.h>
#include "radio/hand_ids.h"
#include "headless_model.h"
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "telemetry.h"
#include "target/common/emu/frsky_telemetry.h"

using radio::Bytes;
using radio::run;
using radio::bytes_of;

// CRC-8, polynomial 0x07, most significant bit first, as defined.
static uint8_t hand_crc8(uint8_t init, const Bytes &data, size_t len)
{
    // The register starts at init as given, with no reversal and no final XOR. len may be shorter
    // than data, so a packet's own CRC byte can be left out: hand_crc8(seed, p[0], 14) covers
    // bytes 0 to 13 and stops before byte 14. It must not exceed data.size(), which is not checked
    // here.
    uint8_t r = init;
    for (size_t i = 0; i < len; i++) {
        // The byte goes in at the top of the register; eight shifts then push it out, and 0x07 is
        // XORed in whenever a 1 leaves at the top.
        r ^= data[i];
        for (int b = 0; b < 8; b++)
            r = (uint8_t)((r << 1) ^ ((r & 0x80) ? 0x07 : 0));
    }
    return r;
}

static uint8_t reverse8(uint8_t v)
{
    // Bit b moves to bit 7 - b. The feedback constant 0x83 = 1000 0011 becomes 1100 0001 = 0xC1,
    // which is how the mirrored CRC below gets its polynomial.
    uint8_t r = 0;
    for (int b = 0; b < 8; b++)
        r |= ((v >> b) & 1) << (7 - b);
    return r;
}

// The least-significant-first CRC-8 (register shifted right, 0x83 fed back,
// start value reversed, result not reversed), worked as its mirror image: the
// register reversed runs most significant bit first with the reversed
// polynomial 0xC1 over the reversed bytes.
static uint8_t hand_crc8_le(uint8_t init, const Bytes &data)
{
    // The start value is loaded unreversed, because the right-shifting form reverses it and this
    // register is the mirror of that one. With no data the result is reverse8(init).
    uint8_t r = init;
    for (uint8_t byte : data) {
        r ^= reverse8(byte);
        for (int b = 0; b < 8; b++)
            r = (uint8_t)((r << 1) ^ ((r & 0x80) ? 0xC1 : 0));
    }
    // The register is the mirror image of the real one, so it is turned round once more before it
    // is returned.
    return reverse8(r);
}

// Proves the hand-written CRCs before the packet tests rely on them. If a CRC expectation further
// down fails while this test passes, the fault lies in the packet or the seed, not in the helper.
TEST(FrskyChecksums, TheHandWorkedCrcsMeetTheirCheckValues)
{
    const Bytes nine = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(hand_crc8(0, nine, 9), 0xF4);
    // Both forms of the reflected CRC agree on a few inputs.
    auto le_direct = [](uint8_t init, const Bytes &data) {
        // The direct form starts from the reversed value and shifts right. It shares no step with
        // hand_crc8_le, so agreement checks both the reversed polynomial and the reversal at the
        // end.
        uint8_t r = reverse8(init);
        for (uint8_t byte : data) {
            r ^= byte;
            for (int b = 0; b < 8; b++)
                r = (r & 1) ? (uint8_t)((r >> 1) ^ 0x83) : (uint8_t)(r >> 1);
        }
        return r;
    };
    // 0x6B is the start value the one-way seed uses; 0x00 and 0xFF add the two extremes, where
    // reversing the start value changes nothing.
    for (uint8_t init : {0x00, 0x6B, 0xFF})
        EXPECT_EQ(hand_crc8_le(init, nine), le_direct(init, nine)) << (int)init;
    // Pins one output of the shared generator, from which the FrSky X tests draw their hop step.
    EXPECT_EQ(radio::hand_lfsr(0, 0), 0x24238003u);
}

// Goes with the TXPOWER_10mW that the fixture puts into Model.tx_power; the two have to change
// together.
static const uint8_t PATABLE_10MW = 0xA9;

// The chip set-up both forms write after the reset (fine and coarse trims
// filled in): register, one-way value, two-way value.
static std::vector<Bytes> setup_writes(int two_way, int8_t fine, int8_t course, int bind)
{
    // The order of the rows is part of the expectation, since callers compare the whole list with
    // the recorded traffic. Rows 0x0C and 0x0F hold 0 as placeholders and are filled in by the
    // loop below.
    const uint8_t rows[][3] = {
        {0x17, 0x0C, 0x0C}, {0x18, 0x18, 0x18}, {0x06, 0xFF, 0x19}, {0x07, 0x04, 0x04},
        {0x08, 0x05, 0x05}, {0x3E, 0xFE, 0xFF}, {0x0B, 0x08, 0x08}, {0x0C, 0, 0},
        {0x0D, 0x5C, 0x5C}, {0x0E, 0x58, 0x76}, {0x0F, 0, 0},       {0x10, 0xAA, 0xAA},
        {0x11, 0x10, 0x39}, {0x12, 0x93, 0x11}, {0x13, 0x23, 0x23}, {0x14, 0x7A, 0x7A},
        {0x15, 0x41, 0x42}, {0x19, 0x16, 0x16}, {0x1A, 0x6C, 0x6C}, {0x1B, 0x43, 0x03},
        {0x1C, 0x40, 0x40}, {0x1D, 0x91, 0x91}, {0x21, 0x56, 0x56}, {0x22, 0x10, 0x10},
        {0x23, 0xA9, 0xA9}, {0x24, 0x0A, 0x0A}, {0x25, 0x00, 0x00}, {0x26, 0x11, 0x11},
        {0x29, 0x59, 0x59}, {0x2C, 0x88, 0x88}, {0x2D, 0x31, 0x31}, {0x2E, 0x0B, 0x0B},
        {0x03, 0x07, 0x07}, {0x09, 0x00, 0x00},
    };
    std::vector<Bytes> out;
    for (const auto &r : rows) {
        // two_way is used as a column index, so it has to be 0 or 1.
        uint8_t v = r[1 + two_way];
        // The fine trim goes in as a two's complement byte in both forms: -2 becomes 0xFE.
        if (r[0] == 0x0C)
            v = (uint8_t)fine;
        // The coarse trim is an offset from a base that differs between the forms. With a trim of
        // 0 the one-way form writes -99 = 0x9D and the two-way form 39 = 0x27.
        if (r[0] == 0x0F)
            v = (uint8_t)(two_way ? course + 39 : course - 99);
        // The two-way form has 0x03 here for data and takes the one-way value 0x43 while it binds.
        // The one-way row holds 0x43 in either state.
        if (r[0] == 0x1B && two_way && bind)
            v = 0x43;
        out.push_back({r[0], v});
    }
    out.push_back({0x00, 0x2F});   // transmit mode
    out.push_back({0x02, 0x6F});
    // Register 0x3E is also written by a row above with another value, so the power setting can be
    // told apart only by register and value together.
    out.push_back({0x3E, PATABLE_10MW});
    // A command without a value is a transfer of one byte, so it appears as a one-byte entry.
    out.push_back({0x36});
    return out;
}

// Common ground for both forms: a CC2500 fitted, an empty model and fresh mixer and telemetry
// state. The protocol is left to the derived fixtures, which set it after this set-up has run.
class Frsky : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Transmitter, Model and the telemetry are globals that outlive a test, so everything a
        // test reads is put back to a known state here.
        radio::reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        radio::fit_module(CC2500);
        clear_model(1);
        // Eight channels fill all the slots of both forms. Tests that want the value for slots
        // beyond the model lower this before they start.
        Model.num_channels = 8;
        Model.tx_power = TXPOWER_10mW;
        MIXER_Init();
        TELEMETRY_Init();
        // Bind state is global as well; clearing it lets the later checks of PROTOCOL_Binding see
        // what the start under test did.
        PROTOCOL_SetBindState(0);
    }
};

// ------------------------------------------------------------ one-way

class FrskyV8 : public Frsky {
protected:
    void SetUp() override
    {
        // The base set-up comes first because its clear_model call works on the same Model that
        // receives the protocol here.
        Frsky::SetUp();
        Model.protocol = PROTOCOL_FRSKY1WAY;
    }
    // Starts; what it printed.
    std::string start(ProtoCmds cmd = PROTOCMD_INIT, uint32_t fixed_id = 0)
    {
        // This overwrites any fixed id a test has put into Model, with 0 when the argument is left
        // out. It precedes the command because the id is worked out during the start.
        Model.fixed_id = fixed_id;
        // The capture spans just the command, so the returned text can be compared whole with the
        // line showing the id and the seed.
        testing::internal::CaptureStdout();
        FRSKY1WAY_Cmds(cmd);
        std::string out = testing::internal::GetCapturedStdout();
        // EXPECT is used rather than ASSERT because an ASSERT returns without a value, which a
        // function returning a string cannot do.
        EXPECT_TRUE(radio::timer_armed());
        EXPECT_EQ(radio::first_delay(), 10000u);
        return out;
    }
    // 0x7F is the FIFO write command and 15 the packet length. The bursts come back without the
    // command byte, so index 0 is the packet's own first byte.
    static std::vector<Bytes> packets(const std::vector<Bytes> &t) { return radio::bursts(t, 0x7F, 15); }
};

struct V8IdCase {
    const char *name;
    uint32_t fixed_id;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one FrskyV8 already has.
class FrskyV8Ids : public FrskyV8, public ::testing::WithParamInterface<V8IdCase> {};

TEST_P(FrskyV8Ids, IdAndCrcSeedComeFromTheSerialNumberAndFixedId)
{
    uint32_t a = radio::hand_serial_id(GetParam().fixed_id);
    // The one-way id has 15 bits: the top bit of the low half is dropped, so 0xA5B6 would go out
    // as 0x25B6.
    uint16_t id = a & 0x7FFF;
    // The seed is itself a CRC, started at 0x6B and run over the masked high id byte first, then
    // the low byte. Swapping the two bytes would give another seed.
    uint8_t seed = hand_crc8_le(0x6B, {(uint8_t)((a >> 8) & 0x7F), (uint8_t)a});
    char line[32];
    snprintf(line, sizeof(line), "%04x - %02x\n", id, seed);
    // The whole output has to match, including lower-case digits, zero padding and the line end.
    EXPECT_EQ(start(PROTOCMD_INIT, GetParam().fixed_id), line);
    std::vector<Bytes> p = packets(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][1], id & 0xFF);
    EXPECT_EQ(p[0][2], id >> 8);
    // Byte 14 closes a data packet: the CRC of the 14 bytes before it, started from the seed
    // worked out of the id. Bind packets use a fixed start value instead.
    EXPECT_EQ(p[0][14], hand_crc8(seed, p[0], 14));
}

// The third case sets bits in the top byte of the 32-bit fixed id. The lambda supplies readable
// test names, which must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Ids, FrskyV8Ids, ::testing::Values(
    V8IdCase{"NoFixedId", 0}, V8IdCase{"FixedId", 123456}, V8IdCase{"HighBytes", 0xA5000001u}),
    [](const ::testing::TestParamInfo<V8IdCase> &i) { return std::string(i.param.name); });

// The trims have opposite signs so that a sign error or a swap of the two registers shows up in
// the comparison.
TEST_F(FrskyV8, StartSetsUpTheChipWithTheTrims)
{
    Model.proto_opts[0] = 5;    // fine
    Model.proto_opts[1] = -3;   // coarse: FREQ0 = -3 - 99 = -102 = 0x9A
    start();
    // The complete traffic is compared, so an extra write or a changed order fails as well as a
    // wrong value.
    EXPECT_EQ(bytes_of(radio::take()), setup_writes(0, 5, -3, 0));
    EXPECT_EQ(radio::resets(CC2500), 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(FrskyV8, HopsOnASeededSequenceOverFiftyChannels)
{
    start();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(4, &d);
    // The delays are in microseconds: 9006 is the 9.006 ms packet spacing that the handset test
    // measures again.
    EXPECT_EQ(d, std::vector<unsigned>(4, 9006));
    // seed 1 -> 170, 28900, 674, 23611; (seed & 0xFF) mod 50 = 20, 28, 12, 9;
    // channel = index * 5 + 6.
    EXPECT_EQ(radio::writes_of(t, 0x0A), (Bytes{106, 146, 66, 51}));
    std::vector<Bytes> p = packets(t);
    ASSERT_EQ(p.size(), 4u);
    // These are the generator states after one to four steps. Bytes 3 and 4 carry them low byte
    // first: 28900 = 0x70E4 goes out as E4 70, and 0xE4 = 228 mod 50 = 28 is the hop index.
    const uint16_t seeds[4] = {170, 28900, 674, 23611};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(p[k][3], seeds[k] & 0xFF) << k;
        EXPECT_EQ(p[k][4], seeds[k] >> 8) << k;
    }
    // Each packet: idle, the channel, then the FIFO.
    EXPECT_EQ(t[0], (Bytes{0x36}));
    // Entry 3, between the two commands checked below, is the packet itself, which the checks on p
    // cover. Entry 4 then starts the transmission.
    EXPECT_EQ(t[1], (Bytes{0x0A, 106}));
    EXPECT_EQ(t[2], (Bytes{0x3B}));
    EXPECT_EQ(t[4], (Bytes{0x35}));
}

TEST_F(FrskyV8, DataPacketsCarryFourChannelsEachInTurn)
{
    // With six channels the last two slots of the second packet lie beyond the model, although
    // Channels holds 10000 for both.
    Model.num_channels = 6;
    const int32_t ch[8] = {10000, -10000, 0, 5000, 2500, -2500, 10000, 10000};
    for (int i = 0; i < 8; i++)
        Channels[i] = ch[i];
    start();
    std::vector<Bytes> t = run(6);
    std::vector<Bytes> p = packets(t);
    ASSERT_EQ(p.size(), 6u);
    // v = ch * 1536 / 10000 + 2248: 3784, 712, 2248, 3016; 2632, 1864; channels
    // 7 and 8 are beyond the model's six: 2248.
    const uint16_t low[4] = {3784, 712, 2248, 3016};
    const uint16_t high[4] = {2632, 1864, 2248, 2248};
    // 0x0F marks channels 1-4 and 0xF0 channels 5-8. The fifth packet is marked 0x00 yet carries
    // channels 1-4, which is why the choice below tests for 0xF0 alone.
    const uint8_t marks[6] = {0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x0F};
    for (int k = 0; k < 6; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p[k][0], 0x0E);
        EXPECT_EQ(p[k][5], marks[k]);
        const uint16_t *v = marks[k] == 0xF0 ? high : low;
        // Slot i takes bytes 6 + 2i and 7 + 2i, low byte first, so the last slot ends at byte 13,
        // just before the CRC.
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(p[k][6 + 2 * i], v[i] & 0xFF);
            EXPECT_EQ(p[k][7 + 2 * i], v[i] >> 8);
        }
    }
    // Channel 1 once more as plain bytes, 3784 = 0x0EC8, so the byte order is fixed independently
    // of the loop above.
    EXPECT_EQ(p[0][6], 0xC8);
    EXPECT_EQ(p[0][7], 0x0E);
    // The power is applied again with every fifth packet.
    EXPECT_EQ(radio::count(t, {0x3E, PATABLE_10MW}), 1);
}

TEST_F(FrskyV8, BindSendsTwoHundredPacketsWithTheHopGroupsThenData)
{
    std::string out = start(PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    uint32_t a = radio::hand_serial_id(0);
    // The id in a bind packet is masked to 15 bits just as in the data packets; a receiver bound
    // with other bits would not match them.
    uint8_t id_lo = a & 0xFF, id_hi = (a >> 8) & 0x7F;
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(200, &d);
    // Bind packets are much further apart than data packets: 200 times 53.46 ms makes about 10.7
    // seconds of binding.
    EXPECT_EQ(d, std::vector<unsigned>(200, 53460));
    std::vector<Bytes> p = packets(t);
    ASSERT_EQ(p.size(), 200u);
    EXPECT_EQ(radio::writes_of(t, 0x0A), Bytes(200, 0));   // all on channel 0
    // State 0: group b = 0, channels of hop indexes 0-4: 6, 11, 16, 21, 26.
    Bytes first = {0x0E, 0x03, 0x01, id_lo, id_hi, 0, 6, 11, 16, 21, 26, 0, 0, 0, 0};
    // The bind CRC starts from the fixed value 0x93, not from the seed derived from the id, and
    // covers the same 14 bytes.
    first[14] = hand_crc8(0x93, first, 14);
    EXPECT_EQ(p[0], first);
    // State 9 (and 199): b = 45, channels 45 * 5 + 6 = 231 ... 251.
    Bytes ninth = {0x0E, 0x03, 0x01, id_lo, id_hi, 45, 231, 236, 241, 246, 251, 0, 0, 0, 0};
    ninth[14] = hand_crc8(0x93, ninth, 14);
    EXPECT_EQ(p[9], ninth);
    // The group comes from the state modulo 10, so packet 199 repeats packet 9.
    EXPECT_EQ(p[199], ninth);
    // Binding is still on after the 200th packet. The next call switches it off and sends the
    // first data packet in that same call.
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    // Emptied so that the comparison below sees the delay of the next call alone.
    d.clear();
    p = packets(run(1, &d));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(d, (std::vector<unsigned>{9006}));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][5], 0x0F);
}

TEST_F(FrskyV8, TrimChangesAreWrittenBeforeTheNextPacketOnly)
{
    start();
    // One packet goes out with the old trims first, so the writes looked for below can come from
    // nothing but the change.
    run(1);
    Model.proto_opts[0] = -7;   // fine
    // Two packets are run and a single write is expected, which shows the trim is not repeated
    // with the second.
    std::vector<Bytes> t = run(2);
    EXPECT_EQ(radio::writes_of(t, 0x0C), (Bytes{0xF9}));
    // Both trim registers are written when either changes; the coarse one goes out with its old
    // value, -99 = 0x9D.
    EXPECT_EQ(radio::writes_of(t, 0x0F), (Bytes{(uint8_t)(0 - 99)}));
}

TEST_F(FrskyV8, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTOCMD_NUMCHAN), 8u);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTOCMD_GETOPTIONS), 0u);
    // The command's result is unsigned, so it is cast to a signed type where the answer is
    // compared with a signed constant or, as for the reset below, with -1.
    EXPECT_EQ((intptr_t)FRSKY1WAY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_FRSKY);
    Model.fixed_id = 321;
    // The id is answered straight from the model, before any start. The start() that follows sets
    // it back to 0.
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTOCMD_CURRENT_ID), 321u);
    start();
    EXPECT_EQ((intptr_t)FRSKY1WAY_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    // Makes the chip's next reset report failure, which the protocol passes on as -1.
    radio::reset_result(CC2500, 0);
    EXPECT_EQ((intptr_t)FRSKY1WAY_Cmds(PROTOCMD_RESET), -1);
}

// ------------------------------------------------------------ two-way

// Hop index to radio channel: idx * 30 mod 235, one more for 3, 23 and 47,
// 0 beyond 47.
static uint8_t hand_chan(int idx)
{
    // Bind packets list five channels at a time, and the last group begins at 45, so indexes 48
    // and 49 are asked for as well.
    if (idx > 47)
        return 0;
    // Index 3 gives 90 + 1 = 91, index 23 gives 690 mod 235 + 1 = 221 and index 47 gives 0 + 1 =
    // 1. The remainders stop at 230, so the result fits a byte.
    return (uint8_t)((idx * 30) % 235 + (idx == 3 || idx == 23 || idx == 47));
}

class FrskyD8 : public Frsky {
protected:
    void SetUp() override
    {
        Frsky::SetUp();
        Model.protocol = PROTOCOL_FRSKY2WAY;
        // The protocol has to be chosen before it is loaded, and loaded before its options can be
        // set by name.
        PROTOCOL_Load(1);
        // The second voltage is scaled by this gain. At 100 the frame tests' raw 100 comes out as
        // 1320.
        ASSERT_TRUE(radio::set_option("AD2GAIN", 100));
        // All 16 low bits count here, unlike the one-way form, which masks off the top one.
        id = (uint16_t)radio::hand_serial_id(0);
    }
    // A failed ASSERT leaves this function, not the test that called it, so the calling test still
    // runs on.
    void start(ProtoCmds cmd = PROTOCMD_INIT)
    {
        FRSKY2WAY_Cmds(cmd);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 10000u);
    }
    static std::vector<Bytes> packets(const std::vector<Bytes> &t) { return radio::bursts(t, 0x7F, 18); }
    // The set-up that follows the common one.
    std::vector<Bytes> tail(int bind)
    {
        // The address register gets 0x03 for binding, the same value bind packets carry after
        // their length byte, and the low id byte for data. The common set-up wrote 0x00 there, so
        // this has to come after it.
        return {{0x09, bind ? (uint8_t)0x03 : (uint8_t)(id & 0xFF)}, {0x07, 0x04}, {0x36}, {0x0A, 0x00},
                {0x23, 0x89}, {0x3A}};
    }
    uint16_t id;
};

TEST_F(FrskyD8, StartSetsUpTheChipForDataAndTheFirstCallAgain)
{
    ASSERT_TRUE(radio::set_option("Freq-Fine", -2));
    ASSERT_TRUE(radio::set_option("Freq-Course", 10));   // FREQ0 = 10 + 39 = 0x31
    start();
    std::vector<Bytes> expect = setup_writes(1, -2, 10, 0);
    for (const Bytes &b : tail(0))
        expect.push_back(b);
    EXPECT_EQ(bytes_of(radio::take()), expect);
    // The first call ends the (empty) bind: the set-up again, then the first packet.
    std::vector<Bytes> t = run(1);
    // Guards the next line: with less traffic than expected, the iterator would run past the end.
    ASSERT_GE(t.size(), expect.size());
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + expect.size()), expect);
}

TEST_F(FrskyD8, BindSetsUpWithTheBindGainAndAddress)
{
    start(PROTOCMD_BIND);
    // With both trims at 0, register 0x0F is expected to hold 39, and the last argument asks for
    // the bind gain 0x43.
    std::vector<Bytes> expect = setup_writes(1, 0, 0, 1);
    for (const Bytes &b : tail(1))
        expect.push_back(b);
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_F(FrskyD8, TenBindPacketsCarryTheHopTableThenDataStarts)
{
    start(PROTOCMD_BIND);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(10, &d);
    EXPECT_EQ(d, std::vector<unsigned>(10, 9000));
    std::vector<Bytes> p = packets(t);
    ASSERT_EQ(p.size(), 10u);
    for (int s = 0; s < 10; s++) {
        SCOPED_TRACE(s);
        int b = s * 5;
        // 0x11 = 17 is the number of bytes after the length byte. Six header bytes, five channels,
        // six zeros and the closing 0x01 make the 18.
        Bytes expect = {0x11, 0x03, 0x01, (uint8_t)(id & 0xFF), (uint8_t)(id >> 8), (uint8_t)b};
        for (int i = 0; i < 5; i++)
            expect.push_back(hand_chan(b + i));
        expect.insert(expect.end(), 6, 0);
        expect.push_back(0x01);
        EXPECT_EQ(p[s], expect);
    }
    EXPECT_EQ(Bytes(p[0].begin() + 6, p[0].begin() + 11), (Bytes{0, 30, 60, 91, 120}));
    // Indexes 45 to 49 written out: 1350 mod 235 = 175, 1380 mod 235 = 205, then 1 for index 47
    // and 0 for the two beyond the table.
    EXPECT_EQ(Bytes(p[9].begin() + 6, p[9].begin() + 11), (Bytes{175, 205, 1, 0, 0}));
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    // The eleventh call does three things: it ends the bind, sets the chip up again with the data
    // address and sends the first data packet.
    t = run(1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(radio::count(t, {0x09, (uint8_t)(id & 0xFF)}), 1);   // the data address
    EXPECT_EQ(packets(t).size(), 1u);
}

TEST_F(FrskyD8, CycleIsThreePacketsThenTuneAndListen)
{
    start();
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(9, &d);
    // The first cycle is one packet short because the counter starts at 1. A full cycle is the
    // last five entries, 9000 + 9000 + 7500 + 1300 + 9200 = 36000 microseconds for three packets.
    EXPECT_EQ(d, (std::vector<unsigned>{9000, 7500, 1300, 9200, 9000, 9000, 7500, 1300, 9200}));
    EXPECT_EQ(packets(t).size(), 5u);
}

TEST_F(FrskyD8, CounterRunsOneTo187AndPicksTheHop)
{
    start();
    // Four calls make up the short first cycle with three counts, and 47 cycles of five calls with
    // four counts follow. The 240th call adds one more: 3 + 188 + 1 = 192.
    std::vector<Bytes> t = run(5 * 48);   // 192 counts
    std::vector<Bytes> p = packets(t);
    Bytes chans = radio::writes_of(t, 0x0A);
    // The first call's set-up writes channel 0; then one write per count.
    ASSERT_GE(chans.size(), 1u);
    // Removing the set-up's write lines the list up with the counts, so chans[n - 1] belongs to
    // count n.
    chans.erase(chans.begin());
    std::vector<int> counters;
    for (const Bytes &pkt : p)
        counters.push_back(pkt[3]);
    // Counts 1, 2 go out, 3 tunes for reception, then 4, 5, 6 out, 7 tunes...
    std::vector<int> expect;
    for (int n = 1; n <= 192; n++) {
        // Counts 3, 7, 11 and so on tune for reception and put no packet on air, but they still
        // use up a counter value and a hop. Count 188 is sent as 0.
        if (n == 1 || n == 2 || (n > 3 && (n - 3) % 4 != 0))
            expect.push_back(n % 188);
    }
    EXPECT_EQ(counters, expect);
    ASSERT_EQ(chans.size(), 192u);
    // The hop index is the counter modulo 47. Since 188 = 4 * 47, the wrap to 0 falls where the
    // hop sequence starts again anyway, so no channel is skipped or repeated.
    for (int n = 1; n <= 192; n++)
        EXPECT_EQ(chans[n - 1], hand_chan((n % 188) % 47)) << n;
    EXPECT_EQ(hand_chan(3), 91);
    EXPECT_EQ(hand_chan(8), 5);
}

TEST_F(FrskyD8, DataPacketPacksEightTwelveBitChannels)
{
    Model.num_channels = 6;
    const int32_t ch[8] = {0, 10000, -10000, 5000, 0, 0, 10000, 10000};
    for (int i = 0; i < 8; i++)
        Channels[i] = ch[i];
    start();
    std::vector<Bytes> p = packets(run(1));
    ASSERT_EQ(p.size(), 1u);
    // v = ch * 600 / 10000 + 2250: 2250 = 0x8CA, 2850 = 0xB22, 1650 = 0x672,
    // 2550 = 0x9F6; channels 7, 8 beyond the model's six: 2250.
    Bytes expect = {0x11, (uint8_t)(id & 0xFF), (uint8_t)(id >> 8), 1, 0x00, 0x01,
                    0xCA, 0x22, 0x72, 0xF6, 0xB8, 0x96,
                    0xCA, 0xCA, 0xCA, 0xCA, 0x88, 0x88};
    // Bytes 6-9 hold the low eight bits of channels 1-4, and bytes 10-11 their top four bits, the
    // earlier channel in the lower half. Channels 1 and 2, 0x8CA and 0xB22, give CA, 22 and a
    // shared B8. Bytes 12-17 repeat the layout for channels 5-8.
    EXPECT_EQ(p[0], expect);
}

// A receiver frame of the given payload, then the two status bytes.
static Bytes d8_frame(uint16_t id, Bytes payload, uint8_t rssi_byte, uint8_t lqi_byte)
{
    // The length byte counts the id and the payload but neither itself nor the two status bytes. A
    // payload of 3 gives length 5 and a transfer of 8 bytes, so a consistent frame has a count of
    // length + 3.
    Bytes f = {(uint8_t)(payload.size() + 2), (uint8_t)(id & 0xFF), (uint8_t)(id >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(rssi_byte);
    f.push_back(lqi_byte);
    return f;
}

struct D8FrameCase {
    const char *name;
    int count;          // receive byte count; -1: the frame's own length
    // Added to the handset's own id: 1 alters the low byte and 0x100 the high byte, so both
    // comparisons are exercised.
    int id_delta;
    Bytes payload;
    // The status bytes that follow the frame. In the second, bit 7 says the CRC was right and the
    // other seven bits are the link quality.
    uint8_t rssi_byte, lqi_byte;
    int fifo_read;      // bytes read from the FIFO, -1 none
    bool accepted;
};

class FrskyD8Frames : public FrskyD8, public ::testing::WithParamInterface<D8FrameCase> {
protected:
    // Four calls to the receive window; the frame comes in the fifth.
    std::vector<Bytes> listen(uint8_t count, const Bytes &data)
    {
        start();
        // Two packets, the tuning step and the listening step. The answers are laid in after these
        // so that the read step, the fifth call, gets them: 0xFB asks for the receive count and
        // 0xFF reads the FIFO.
        run(4);
        radio::answer(CC2500, 0xFB, {count});
        radio::answer(CC2500, 0xFF, data);
        return run(1);
    }
};

TEST_P(FrskyD8Frames, FramesAreCheckedThenDecodedIntoTelemetry)
{
    const D8FrameCase &c = GetParam();
    Bytes f = d8_frame((uint16_t)(id + c.id_delta), c.payload, c.rssi_byte, c.lqi_byte);
    std::vector<Bytes> t = listen(c.count < 0 ? (uint8_t)f.size() : (uint8_t)c.count, f);
    ASSERT_GE(t.size(), 1u);
    EXPECT_EQ(t[0], (Bytes{0xFB, 0x00}));
    int read = -1;
    // Counts the bytes clocked out of the FIFO, leaving out the command byte. It stays at -1 when
    // the FIFO was not read, which differs from a read of no bytes.
    for (const Bytes &b : t) {
        if (b[0] == 0xFF)
            read = (int)b.size() - 1;
    }
    EXPECT_EQ(read, c.fifo_read);
    if (!c.accepted) {
        // A refused frame has to leave both the update flags and the stored values alone.
        EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0);
        return;
    }
    // 0x45 * 52 / 10 = 358; 100 * (100 * 132) / 1000 = 1320; 0xC5 = -59: -29 - 70.
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 358);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], 1320);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0x4B);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 0x2D);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], -99);
    for (int idt : {TELEM_FRSKY_VOLT1, TELEM_FRSKY_VOLT2, TELEM_FRSKY_RSSI, TELEM_FRSKY_LQI, TELEM_FRSKY_LRSSI})
        EXPECT_TRUE(TELEMETRY_IsUpdated(idt)) << idt;
}

// In most refused cases just one condition is broken. "CountDisagreesWithLength" reports 9 for a
// frame whose length byte calls for 8, while "TooShort" has a count that agrees but no third
// payload byte. The counts 0 and 40 are refused before the FIFO is touched, hence the -1.
INSTANTIATE_TEST_SUITE_P(Frames, FrskyD8Frames, ::testing::Values(
    D8FrameCase{"Good", -1, 0, {0x45, 100, 0x4B}, 0xC5, 0x80 | 0x2D, 8, true},
    D8FrameCase{"GoodWithMoreBytes", -1, 0, {0x45, 100, 0x4B, 1, 2, 3, 4}, 0xC5, 0x80 | 0x2D, 12, true},
    D8FrameCase{"CountDisagreesWithLength", 9, 0, {0x45, 100, 0x4B}, 0xC5, 0x80 | 0x2D, 9, false},
    D8FrameCase{"TooShort", -1, 0, {0x45, 100}, 0xC5, 0x80 | 0x2D, 7, false},
    D8FrameCase{"CrcNotOk", -1, 0, {0x45, 100, 0x4B}, 0xC5, 0x2D, 8, false},
    D8FrameCase{"OtherIdLowByte", -1, 1, {0x45, 100, 0x4B}, 0xC5, 0x80 | 0x2D, 8, false},
    D8FrameCase{"OtherIdHighByte", -1, 0x100, {0x45, 100, 0x4B}, 0xC5, 0x80 | 0x2D, 8, false},
    D8FrameCase{"NothingReceived", 0, 0, {0x45, 100, 0x4B}, 0xC5, 0x80 | 0x2D, -1, false},
    D8FrameCase{"CountBeyondTheBufferIsNotRead", 40, 0, {0x45, 100, 0x4B}, 0xC5, 0x80 | 0x2D, -1, false}),
    [](const ::testing::TestParamInfo<D8FrameCase> &i) { return std::string(i.param.name); });

TEST_F(FrskyD8, ReceiveWindowTurnsToReceptionAndBackToTransmit)
{
    start();
    run(2);
    std::vector<Bytes> t = run(1);   // tune for reception on the next hop
    // The first two writes swap the roles they have in transmit mode, which is {0x00, 0x2F} and
    // {0x02, 0x6F}. Counter 3 selects hop index 3, radio channel 91.
    EXPECT_EQ(t, (std::vector<Bytes>{{0x02, 0x2F}, {0x00, 0x6F}, {0x36}, {0x0A, hand_chan(3)}, {0x23, 0x89}}));
    // Reception is started in a call of its own, 1300 microseconds after the tuning.
    EXPECT_EQ(run(1), (std::vector<Bytes>{{0x34}}));
    t = run(1);
    ASSERT_GE(t.size(), 4u);
    // The receive count is read before the chip is turned back to transmit, and the power is set
    // again before the next packet goes out.
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + 4),
              (std::vector<Bytes>{{0xFB, 0x00}, {0x00, 0x2F}, {0x02, 0x6F}, {0x3E, PATABLE_10MW}}));
}

TEST_F(FrskyD8, TelemetryOffStillListensAndDecodes)
{
    ASSERT_TRUE(radio::set_option("Telemetry", "Off"));
    // The option changes the answer to this query; the rest of the test shows that the receive
    // window and the decoding carry on.
    EXPECT_EQ((intptr_t)FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
    start();
    run(4);
    Bytes f = d8_frame(id, {0x45, 100, 0x4B}, 0xC5, 0xAD);
    radio::answer(CC2500, 0xFB, {(uint8_t)f.size()});
    radio::answer(CC2500, 0xFF, f);
    run(1);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 358);
}

TEST_F(FrskyD8, DesktopReceiverFramesAreTakenFromTheSecondPassOn)
{
    EMU_FrskyTelemetryRestart();
    radio::fallback(EMU_FrskyTelemetryResponder);
    start();
    // Leaves the protocol right before its read step, so that each run(5) below begins by reading
    // one frame.
    run(4);
    // 17 recorded frames: each carries another handset's id the first time.
    Bytes fifo_read = {0xFF};
    fifo_read.insert(fifo_read.end(), 20, 0x00);   // each frame is 20 bytes
    for (int w = 0; w < 17; w++)
        ASSERT_EQ(radio::count(run(5), fifo_read), 1) << w;
    // The frames of the first pass were read in full but refused for their id, so no telemetry has
    // been marked as updated.
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
    // Frame 1 again, now with this id: 11 id id 45 00 4b ... 40 ad.
    run(5);
    // 69 * 52 / 10 = 358 in whole numbers. The next frame's 0x44 gives 68 * 52 / 10 = 353.
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0x45 * 52 / 10);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], 0);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0x4B);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 0x2D);
    // 0x40 / 2 - 70 = -38. The value is below 0x80, so the sign plays no part here.
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], 0x40 / 2 - 70);
    // Frame 2: 11 id id 44 00 4a ... 4c ad.
    run(5);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0x44 * 52 / 10);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0x4A);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], 0x4C / 2 - 70);
}

TEST_F(FrskyD8, TrimsFollowAtTheNextPacket)
{
    start();
    run(1);
    ASSERT_TRUE(radio::set_option("Freq-Course", -5));   // FREQ0 = -5 + 39 = 34
    std::vector<Bytes> t = run(1);
    // The fine trim is written along with the coarse one although it has not changed.
    EXPECT_EQ(radio::writes_of(t, 0x0C), (Bytes{0x00}));
    EXPECT_EQ(radio::writes_of(t, 0x0F), (Bytes{34}));
    EXPECT_TRUE(radio::writes_of(run(1), 0x0F).empty());
}

TEST_F(FrskyD8, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_NUMCHAN), 8u);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8u);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_FRSKY);
    EXPECT_EQ((intptr_t)FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    // The answer is a pointer passed as an integer, to a list of strings that the PROTOCOL_
    // helpers take apart.
    const char *const *opts = (const char *const *)FRSKY2WAY_Cmds(PROTOCMD_GETOPTIONS);
    const char *names[4] = {"Telemetry", "Freq-Fine", "Freq-Course", "AD2GAIN"};
    ASSERT_EQ(PROTOCOL_OptionCount(opts), 4);
    for (int i = 0; i < 4; i++) {
        ProtoOption o;
        ASSERT_TRUE(PROTOCOL_GetOption(opts, i, &o));
        EXPECT_STREQ(o.name, names[i]);
        // "Telemetry" is a choice between words; the three options after it are numbers.
        EXPECT_EQ(o.numeric, i > 0);
    }
    ProtoOption gain;
    PROTOCOL_GetOption(opts, 3, &gain);
    EXPECT_EQ(gain.min, 1);
    EXPECT_EQ(gain.max, 255);
    start();
    EXPECT_EQ((intptr_t)FRSKY2WAY_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    radio::reset_result(CC2500, 0);
    EXPECT_EQ((intptr_t)FRSKY2WAY_Cmds(PROTOCMD_RESET), -1);
}

// ------------------------------------------------------- headless handset

struct HandsetCase {
    const char *name;
    const char *protocol;
    size_t fifo_len;          // packet bytes after the FIFO command
    // Average rates from the call delays: one packet per 9006 microseconds, and three per 36000
    // microseconds for the two-way cycle.
    double packets_per_ms;
};

// Uses none of the fixtures above: the program runs headless from a model text, and the radio
// traffic is read back from its trace.
class FrskyHandset : public ::testing::TestWithParam<HandsetCase> {};

TEST_P(FrskyHandset, ModelTransmitsItsChannelsAtTheProtocolsCadence)
{
    const HandsetCase &c = GetParam();
    std::string model = std::string("name=D8 test\n[radio]\nprotocol=") + c.protocol +
                        "\nnum_channels=8\ntx_power=10mW\n\n"
                        "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
                        "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
                        "[safety]\nAIL=zero\n";
    // Channel values are printed before and after the key presses. The last wait leaves time for
    // packets with the final values to go out before the run ends.
    HeadlessRun r = RunModelHeadless(model, "trace-spi trace.txt\nwait 1500\nchannels\n"
                                                   "key e 3\nwait 300\nchannels\nwait 40\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    // If the keys had not moved channel 2, the two comparisons at the end could not tell old
    // packets from new ones.
    ASSERT_NE(before[1], after[1]);
    int two_way = c.fifo_len == 18;
    // Channel 2 as sent: 12 bits (two-way) or 16 (one-way, in the channel 1-4 packets).
    auto ch2 = [two_way](const Bytes &p) -> int {
        // In the two-way form channel 2 has its low byte in p[7] and its top four bits in the
        // upper half of p[10]: 0x22 and 0xB8 give 0xB22 = 2850.
        return two_way ? p[7] | (p[10] >> 4) << 8 : p[8] | p[9] << 8;
    };
    auto scaled = [two_way](int32_t v) { return two_way ? v * 600 / 10000 + 2250 : v * 1536 / 10000 + 2248; };

    // The module check at start-up resets the other fitted chips first.
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "CC2500", &stray);
    EXPECT_EQ(stray, 0);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0].bytes, (Bytes{0x17, 0x0C}));   // the set-up starts
    std::vector<unsigned> times;
    std::vector<int> sent;
    for (const auto &t : trace) {
        EXPECT_EQ(t.module, "CC2500");
        // A packet in the trace still has its FIFO command in front, so it is one byte longer than
        // fifo_len.
        if (t.bytes.size() != c.fifo_len + 1 || t.bytes[0] != 0x7F)
            continue;
        times.push_back(t.ms);
        // Because of that command byte, index 6 is packet byte 5, the mark. One-way packets marked
        // 0xF0 carry channels 5-8 and say nothing about channel 2.
        if (two_way || t.bytes[6] != 0xF0)
            sent.push_back(ch2(Bytes(t.bytes.begin() + 1, t.bytes.end())));
    }
    ASSERT_GT(times.size(), 100u);
    double span = times.back() - times.front();
    // n packets span n - 1 intervals. The tolerance of 3 allows for the uneven spacing within a
    // two-way cycle and for times in whole milliseconds.
    EXPECT_NEAR((double)(times.size() - 1), span * c.packets_per_ms, 3.0);
    ASSERT_FALSE(sent.empty());
    // A quarter of the way in lies well before the key presses, which follow a wait of 1500 ms;
    // the last packet lies after them.
    EXPECT_EQ(sent[sent.size() / 4], scaled(before[1]));
    EXPECT_EQ(sent.back(), scaled(after[1]));
}

INSTANTIATE_TEST_SUITE_P(Forms, FrskyHandset, ::testing::Values(
    HandsetCase{"OneWay", "Frsky-V8", 15, 1 / 9.006},
    HandsetCase{"TwoWay", "Frsky", 18, 3 / 36.0}),
    [](const ::testing::TestParamInfo<HandsetCase> &i) { return std::string(i.param.name); });
