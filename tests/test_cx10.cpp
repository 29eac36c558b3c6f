// CX10 over the nRF24L01's XN297 emulation, all eight receiver variants:
// set-up, ids and hop channels, the packet skeleton with each variant's
// length, stick directions and flag bits, period, the bind (the Blue-A
// handshake on a scripted receiver, and on the desktop chip where it never
// ends), and the headless handset. Frames are checked against the XN297
// reference; every byte is worked out here.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include "radio/radio_kit.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

// The values index format_names, whose strings go into the model's Format option. The commands
// test compares the same list with the driver's option strings in order, so a new format needs the
// same place in all three.
enum Format { GREEN, BLUE_A, DM007, Q282, JC3015_1, JC3015_2, MK33041, Q242 };
const char *const format_names[] = {"Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242"};

// fixed_id 0: generator state 0xAD9244D5, txid AD, 0x92 % 48 = 02, 44, D5;
// hops (0xD & 0xF) + 3, (0xA) + 22, 2 + 45, 0 + 64.
const Bytes txid0 = {0xAD, 0x02, 0x44, 0xD5};
// All five bytes are equal, so a reversed byte order would not show in the address itself. In the
// set-up test it shows through the whitening.
const Bytes address(5, 0xCC);

// The packet with every channel at 0 (sticks 1500 = DC 05), flight type.
Bytes centred(Format f)
{
    // Byte 0 is 0x55 in flight. The bind tests replace it with 0xAA and leave the rest alone.
    Bytes p = {0x55, 0xAD, 0x02, 0x44, 0xD5};
    // Blue-A alone has these four bytes, so its sticks start at byte 9 instead of 5 and its flags
    // at 17 instead of 13. They stay 0xFF until a receiver's answer overwrites them.
    if (f == BLUE_A)
        p.insert(p.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    p.insert(p.end(), {0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05});
    // The tail sets the packet length: 5 + 8 + 2 = 15 bytes by default, 4 more for Blue-A (19),
    // and 5 + 8 + 8 = 21 for Q282 and Q242.
    switch (f) {
    case BLUE_A: p.insert(p.end(), {0x10, 0x00}); break;            // channel 7 at 0 sets 0x10
    case Q282: p.insert(p.end(), {0x03, 0x00, 0x10, 0x10, 0xAA, 0xAA, 0x00, 0x00}); break;
    case Q242: p.insert(p.end(), {0x02, 0x00, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00}); break;
    default: p.insert(p.end(), {0x00, 0x00}); break;
    }
    return p;
}

// Sets the address and leaves the other fields at their defaults. Expected packets and scripted
// answers both use it, so the two directions share one framing.
xn297::Frame frame()
{
    xn297::Frame f;
    f.address = address;
    return f;
}

// Shared fixture: start() initialises the driver with a format, fly() takes it on to the end of
// the bind, and next_packet() fetches one flight packet. run(n) makes n protocol calls.
class Cx10 : public NrfProtocolTest {
protected:
    Cx10() : NrfProtocolTest(PROTOCOL_CX10, CX10_Cmds, 12) {}
    void start(Format f, uint32_t fixed_id = 0)
    {
        // The option must be in the model before INIT runs, because the driver picks its variant
        // there. A failed assertion leaves this function but not the calling test, which would go
        // on without a started protocol.
        ASSERT_TRUE(radio::set_option("Format", format_names[f]));
        begin(fixed_id, PROTOCMD_INIT, 500);
    }
    // Phase 0, four bind packets, the end of the bind.
    std::vector<Bytes> run_bind() { return run(6); }
    // Started and bound: Blue-A through a receiver that answers "bound" with
    // the bytes the packet had (so the flight packets stay the centred ones).
    void fly(Format f)
    {
        // After this the next run(1) gives the first flight packet in every format. Blue-A needs
        // its own path because without an answer its bind does not end.
        start(f);
        if (f != BLUE_A) {
            run_bind();
            return;
        }
        // The first call is the set-up phase. The answers are queued after it so that the first
        // listening call is the one that reads them.
        run(1);
        Bytes a = centred(BLUE_A);
        // Byte 9 of an answer is the bound flag. It shares its place with the low aileron byte,
        // which the builder writes again, so the 1 does not reach the flight packets.
        a[9] = 1;
        radio::answer(NRF24L01, 0x07, {0x40});
        // A STATUS read of 0x40 is the nRF24L01's data-received bit. It makes the driver fetch the
        // payload with command 0x61, which returns the frame queued on the next line.
        radio::answer(NRF24L01, 0x61, xn297::Received(frame(), a));
        // The first call reads the answer, the second one ends the bind.
        run(2);
        ASSERT_EQ(PROTOCOL_Binding(), 0u);
    }
    // Makes one protocol call and expects one payload from it. An empty result stands in when
    // nothing was sent, so the caller's comparison fails instead of indexing an empty vector.
    Bytes next_packet()
    {
        std::vector<Bytes> p = payloads(run(1));
        EXPECT_EQ(p.size(), 1u);
        return p.empty() ? Bytes() : p[0];
    }
};

// ------------------------------------------------------------- set-up

TEST_F(Cx10, StartSetsTheConstantXn297AddressOneMegabitAndBank1Set1)
{
    // Builds the whole bus traffic of INIT in order: transmit mode, the registers, then the bank
    // switch. A register write is 0x20 plus the register number, so 0x25 is the channel register
    // 0x05 and 0x31 the payload width 0x11.
    start(GREEN);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    Bytes rx = {0x2A};
    // The receive address is whitened and goes out last byte first, so the whitening table is
    // walked from index 4 down to 0.
    for (int i = 0; i < 5; i++)
        rx.push_back(0xCC ^ xn297::kWhitening[4 - i]);
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0x23, 0x03}, rx,
        {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01}, {0x31, 15}, {0x25, 2},
        {0x26, 0x07}, {0x26, 0x07}, {0x26, 0x03},                  // RF_SETUP, 1 Mbps, 10 mW
        {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x00}, {0x3D, 0x00},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
}

// ------------------------------------------------------------ variants

struct VariantCase {
    // One format's expected size, period and hops. The size is the bare packet; on the air the 5
    // address bytes and 2 CRC bytes are added, so 15 becomes 22.
    Format format;
    uint8_t size;
    uint16_t period_us;
    Bytes hops;            // for fixed_id 0
};

// Blue-A has no row here, because its bind is a handshake and not a fixed count of four packets.
// The Cx10BlueA tests cover it.
class Cx10Variant : public Cx10, public ::testing::WithParamInterface<VariantCase> {};

// The six calls of the bind give four payloads, since the first call only sets up and the last one
// only ends the bind. The bind packets must match the centred flight packet in all but byte 0.
TEST_P(Cx10Variant, FourBindPacketsOnChannel2ThenFlightOnTheHopsAtThePeriod)
{
    const VariantCase &c = GetParam();
    start(c.format);
    EXPECT_LE(PROTOCOL_Binding(), 5u);      // 1316 us * 4.36
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(6, &d);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 4u);
    Bytes bind = centred(c.format);
    bind[0] = 0xAA;
    for (const auto &b : p)
        EXPECT_EQ(b, xn297::Plain(frame(), bind));
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{2, 2, 2, 2}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // Eight calls go round the four hops twice, which also checks the step from the last hop back
    // to the first.
    t = run(8, &d);
    p = payloads(t);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0], xn297::Plain(frame(), centred(c.format)));
    EXPECT_EQ(p[0].size(), 5u + c.size + 2);
    const Bytes &h = c.hops;
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{h[0], h[1], h[2], h[3], h[0], h[1], h[2], h[3]}));
    // The delay must stay the same on each flight call, including the one where the hop index
    // wraps.
    for (unsigned delay : d)
        EXPECT_EQ(delay, c.period_us);
}

// Five rows have the hops worked out from the txid (16, 32, 47, 64). Q282 and Q242 expect their
// own runs in steps of two, 70 to 76 and 72 to 78.
INSTANTIATE_TEST_SUITE_P(Formats, Cx10Variant, ::testing::Values(
    VariantCase{GREEN, 15, 1316, {16, 32, 47, 64}},
    VariantCase{DM007, 15, 1316, {16, 32, 47, 64}},
    VariantCase{Q282, 21, 1316, {70, 72, 74, 76}},
    VariantCase{JC3015_1, 15, 1316, {16, 32, 47, 64}},
    VariantCase{JC3015_2, 15, 1316, {16, 32, 47, 64}},
    VariantCase{MK33041, 15, 1316, {16, 32, 47, 64}},
    VariantCase{Q242, 21, 1316, {72, 74, 76, 78}}),
    [](const ::testing::TestParamInfo<VariantCase> &i) {
        // GoogleTest allows letters, digits and underscores in a parameter name, so the hyphens
        // go: "JC3015-1" becomes "JC30151".
        std::string n = format_names[i.param.format];
        n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
        return n;
    });

// The last two hops come from the second txid byte, which is a remainder modulo 48. Its high
// nibble is therefore at most 2, and 2 + 64 = 66 is the highest derived channel.
TEST_F(Cx10, DerivedHopsOfAnotherIdEndAt66)
{
    // fixed_id 2: txid B4 23 EC 6B -> 4 + 3, 11 + 22, 3 + 45, 2 + 64
    start(GREEN, 2);
    // The bind runs on channel 2 whatever the id, so it has to be over before the hops can be read
    // off.
    run_bind();
    std::vector<Bytes> t = run(4);
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{7, 33, 48, 66}));
    Bytes p = {0x55, 0xB4, 0x23, 0xEC, 0x6B, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05, 0x00, 0x00};
    EXPECT_EQ(payloads(t)[0], xn297::Plain(frame(), p));
}

// ------------------------------------------------------- stick directions

struct StickCase {
    Format format;
    Bytes sticks;          // aileron, elevator, throttle, rudder at +100 %, low byte first
};

class Cx10Sticks : public Cx10, public ::testing::WithParamInterface<StickCase> {};

// Channel value 10000 is 1500 + 500 = 2000, and a reversed stick is 3000 - 2000 = 1000. At 14000
// an unclamped value would give 2200 or 800, so the second half proves the limit.
TEST_P(Cx10Sticks, FullThrowIs2000OrReversed1000)
{
    const StickCase &c = GetParam();
    fly(c.format);
    for (int i = 0; i < 4; i++)
        Channels[i] = 10000;
    Bytes p = centred(c.format);
    // The sticks fill eight bytes from here, behind Blue-A's four extra bytes or directly behind
    // the txid.
    size_t o = c.format == BLUE_A ? 9 : 5;
    for (size_t i = 0; i < 8; i++)
        p[o + i] = c.sticks[i];
    EXPECT_EQ(next_packet(), xn297::Plain(frame(), p));
    // and beyond 100 % the same
    for (int i = 0; i < 4; i++)
        Channels[i] = 14000;
    EXPECT_EQ(next_packet(), xn297::Plain(frame(), p));
}

// Both are low byte first: 2000 is 0x07D0 and 1000 is 0x03E8.
const Bytes v2000 = {0xD0, 0x07}, v1000 = {0xE8, 0x03};
// Joins the pairs in packet order: aileron, elevator, throttle, rudder. Throttle is no parameter,
// so a table row cannot give it a direction.
Bytes sticks(const Bytes &a, const Bytes &e, const Bytes &r)
{
    Bytes s = a;
    s.insert(s.end(), e.begin(), e.end());
    s.insert(s.end(), v2000.begin(), v2000.end());   // throttle is never reversed
    s.insert(s.end(), r.begin(), r.end());
    return s;
}

// A v1000 in a row means that the format reverses that stick, as full positive throw then gives
// the low end.
INSTANTIATE_TEST_SUITE_P(Formats, Cx10Sticks, ::testing::Values(
    StickCase{GREEN, sticks(v2000, v1000, v1000)},
    StickCase{BLUE_A, sticks(v2000, v1000, v1000)},
    StickCase{DM007, sticks(v1000, v1000, v1000)},
    StickCase{Q282, sticks(v1000, v1000, v2000)},
    StickCase{Q242, sticks(v1000, v1000, v2000)},
    StickCase{JC3015_1, sticks(v1000, v2000, v1000)},
    StickCase{JC3015_2, sticks(v1000, v2000, v1000)},
    StickCase{MK33041, sticks(v2000, v2000, v1000)}),
    [](const ::testing::TestParamInfo<StickCase> &i) {
        std::string n = format_names[i.param.format];
        n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
        return n;
    });

// ------------------------------------------------------------ flag bits

struct FlagCase {
    const char *name;
    Format format;
    // Counted from 1 as on the handset's display of CH1 and up, while Channels[] counts from 0;
    // the test subtracts 1.
    int ch;                // output channel 1-12
    int32_t value;
    // The index counts from the start of the packet, before address and CRC. An empty list means
    // that the channel must leave the packet exactly as it was.
    std::vector<std::pair<int, uint8_t>> bytes;   // packet bytes that change, and to what
};

class Cx10Flags : public Cx10, public ::testing::WithParamInterface<FlagCase> {};

// Compares the whole frame, so a flag that also leaks into another byte fails, as does one that
// wipes the fixed bits beside it.
TEST_P(Cx10Flags, OneChannelChangesOnlyItsFlagBits)
{
    const FlagCase &c = GetParam();
    fly(c.format);
    Channels[c.ch - 1] = c.value;
    Bytes p = centred(c.format);
    for (const auto &b : c.bytes)
        p[b.first] = b.second;
    EXPECT_EQ(next_packet(), xn297::Plain(frame(), p));
}

// Values are the complete byte, fixed bits included. The rudder's high byte 0x05 with flag 0x10
// gives 0x15, Blue-A's 0x10 with rate 2 gives 0x12, and Q282's 0x03 with flag 0x80 gives 0x83.
// Most flags use a value of 1, the smallest that counts as on.
INSTANTIATE_TEST_SUITE_P(Formats, Cx10Flags, ::testing::Values(
    // rate from channel 5 into byte o + 8: 0 up to 0, 1 up to 4999, else 2
    FlagCase{"GreenRateLow", GREEN, 5, 1, {{13, 0x01}}},
    FlagCase{"GreenRate4999", GREEN, 5, 4999, {{13, 0x01}}},
    FlagCase{"GreenRate5000", GREEN, 5, 5000, {{13, 0x02}}},
    FlagCase{"GreenRateNegative", GREEN, 5, -5000, {}},
    // channel 6 in the rudder's high byte
    FlagCase{"GreenChannel6", GREEN, 6, 1, {{12, 0x15}}},
    FlagCase{"GreenChannel7IsNotSent", GREEN, 7, 1, {}},
    FlagCase{"BlueAChannel5", BLUE_A, 5, 6000, {{17, 0x12}}},
    FlagCase{"BlueAChannel6", BLUE_A, 6, 1, {{16, 0x15}}},
    FlagCase{"BlueAChannel7ClearsItsBit", BLUE_A, 7, 1, {{17, 0x00}}},
    FlagCase{"BlueAChannel8", BLUE_A, 8, 1, {{17, 0x18}}},
    FlagCase{"Dm007Channel7", DM007, 7, 1, {{14, 0x04}}},
    FlagCase{"Dm007Channel8", DM007, 8, 1, {{14, 0x02}}},
    FlagCase{"Dm007Channel9", DM007, 9, 1, {{13, 0x04}}},
    FlagCase{"Q282Channel5", Q282, 5, 1, {{14, 0x40}}},   // the rate is replaced
    FlagCase{"Q282Channel6", Q282, 6, 1, {{12, 0x15}, {14, 0x80}}},
    FlagCase{"Q282Channel7", Q282, 7, 1, {{14, 0x10}}},
    FlagCase{"Q282Channel8", Q282, 8, 1, {{14, 0x21}}},
    FlagCase{"Q282Channel9", Q282, 9, 1, {{14, 0x08}}},
    FlagCase{"Q282Channel10", Q282, 10, 1, {{13, 0x83}}},
    FlagCase{"Q282Channel11", Q282, 11, 1, {{14, 0x04}}},
    FlagCase{"Q282Channel12", Q282, 12, 1, {{14, 0x02}}},
    FlagCase{"Q242Channel7", Q242, 7, 1, {{14, 0x01}}},
    FlagCase{"Q242Channel8", Q242, 8, 1, {{14, 0x10}}},
    FlagCase{"Q242Channel10", Q242, 10, 1, {{13, 0x82}}},
    FlagCase{"Q242Channel12", Q242, 12, 1, {{14, 0x02}}},
    FlagCase{"Jc3015_1Channel7", JC3015_1, 7, 1, {{14, 0x08}}},
    FlagCase{"Jc3015_1Channel8", JC3015_1, 8, 1, {{14, 0x10}}},
    FlagCase{"Jc3015_2Channel7", JC3015_2, 7, 1, {{14, 0x08}}},
    FlagCase{"Jc3015_2Channel6Low", JC3015_2, 6, 5000, {{12, 0x15}}},
    // above 5000 channel 6 moves from the rudder byte to byte 14
    FlagCase{"Jc3015_2Channel6High", JC3015_2, 6, 5001, {{14, 0x10}}},
    FlagCase{"Jc3015_2Channel8IsNotSent", JC3015_2, 8, 1, {}},
    FlagCase{"Mk33041Channel7", MK33041, 7, 1, {{13, 0x80}}},
    FlagCase{"Mk33041Channel8", MK33041, 8, 1, {{14, 0x01}}},
    FlagCase{"Mk33041Channel9", MK33041, 9, 1, {{14, 0x20}}},
    FlagCase{"Mk33041Channel10", MK33041, 10, 1, {{13, 0x04}}}),
    [](const ::testing::TestParamInfo<FlagCase> &i) { return std::string(i.param.name); });

// printed() also empties the output, so each comparison sees the text of one call only.
TEST_F(Cx10, EveryPacketIsPrintedWithTheChannelAboutToBeUsed)
{
    start(GREEN);
    run(1);
    printed();
    run(1);
    EXPECT_EQ(printed(), "chan 0x02, bind 1, data aa ad 02 44 d5 dc 05 dc 05 dc 05 dc 05 00 00\n");
    // These five calls are the three remaining bind packets, the end of the bind and the first
    // flight packet on channel 16. The next one is thus on the second hop, 32, printed as 0x20.
    run(5);
    printed();
    run(1);
    EXPECT_EQ(printed(), "chan 0x20, bind 0, data 55 ad 02 44 d5 dc 05 dc 05 dc 05 dc 05 00 00\n");
}

// The packet buffer outlives a stop and restart. Green does not send channel 7, so byte 14 must be
// 0 again and not the 0x04 that DM007 left there.
TEST_F(Cx10, BytesNoFormatWritesStayZeroAfterAnotherFormat)
{
    start(DM007);
    run_bind();
    Channels[6] = 1;
    next_packet();                         // byte 14 = 0x04
    // Stops the first run the way a model change would, before INIT is sent again with another
    // format.
    CX10_Cmds(PROTOCMD_DEINIT);
    start(GREEN);
    run_bind();
    EXPECT_EQ(next_packet(), xn297::Plain(frame(), centred(GREEN)));
}

TEST_F(Cx10, OutOfRangeFormatIsGreen)
{
    // The eight formats have indexes 0 to 7, so 12 names none of them. It is written straight into
    // the model because start() can only set a format by its name.
    Model.proto_opts[0] = 12;
    Model.fixed_id = 0;
    CX10_Cmds(PROTOCMD_INIT);
    run_bind();
    EXPECT_EQ(next_packet(), xn297::Plain(frame(), centred(GREEN)));
}

// -------------------------------------------------- Blue-A handshake

class Cx10BlueA : public Cx10 {
protected:
    // Builds a receiver's answer with values that differ from the transmitter's own. Bytes 5-8 are
    // the receiver's id, byte 9 the bound flag, and 0x5A in byte 18 marks a byte that the builder
    // does not rewrite.
    Bytes answer(uint8_t bound)
    {
        Bytes a = centred(BLUE_A);
        a[0] = 0xAA;
        a[5] = 0x11, a[6] = 0x22, a[7] = 0x33, a[8] = 0x44;
        a[9] = bound;
        a[18] = 0x5A;
        return a;
    }
};

// With nothing queued, the desktop chip makes the driver read a payload in each period that does
// not decode to the answer. As a period with a read sends nothing, the handshake keeps polling
// without an end.
TEST_F(Cx10BlueA, DesktopChipNeverAnswersSoTheBindNeverEnds)
{
    start(BLUE_A);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1 + 50, &d);
    // STATUS always reads "data received": what is read is never the answer,
    // and no bind packet ever goes
    EXPECT_TRUE(payloads(t).empty());
    // Fifty periods give fifty STATUS reads and fifty 19-byte payload reads; the extra first call
    // is the set-up.
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 50);
    EXPECT_EQ(radio::bursts(t, 0x61, 19).size(), 50u);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    for (unsigned delay : d)
        EXPECT_EQ(delay, 6000u);
}

TEST_F(Cx10BlueA, BindPacketThenListeningEvery6Ms)
{
    start(BLUE_A);
    run(1);
    // 0x0E has the data-received bit 0x40 clear, which sends the driver down the transmit branch
    // instead of the read branch.
    radio::answer(NRF24L01, 0x07, {0x0E});  // nothing received
    std::vector<Bytes> t = run(1);
    Bytes bind = centred(BLUE_A);
    bind[0] = 0xAA;
    Bytes payload = {0xA0};
    Bytes f = xn297::Plain(frame(), bind);
    payload.insert(payload.end(), f.begin(), f.end());
    // The order is the point of this test: poll, leave receive mode, load and send the packet,
    // then flush and listen again. The radio has to be back in receive mode when the call returns,
    // or an answer in the next 6 ms would be missed.
    std::vector<Bytes> expect = {{0x07, 0xFF}};
    std::vector<Bytes> off = radio::nrf::off_mode(), tx = radio::nrf::tx_mode(), rx = radio::nrf::rx_mode();
    expect.insert(expect.end(), off.begin(), off.end());
    expect.insert(expect.end(), tx.begin(), tx.end());
    std::vector<Bytes> send = {{0x20, 0x02}, {0x25, 2}, {0x27, 0x70}, {0xE1}, payload};
    expect.insert(expect.end(), send.begin(), send.end());
    expect.insert(expect.end(), off.begin(), off.end());
    expect.push_back({0xE2});
    expect.insert(expect.end(), rx.begin(), rx.end());
    expect.push_back({0x20, 0x03});          // software CRC on, receiving
    EXPECT_EQ(t, expect);
}

// An answer with the bound flag 0 must neither end the bind nor stop the sending for good. The
// period that reads it sends nothing, and the next one without data sends a bind packet again.
TEST_F(Cx10BlueA, AnswerThatIsNotBoundKeepsTheHandshakeGoingAndIsEchoed)
{
    start(BLUE_A);
    run(1);
    radio::answer(NRF24L01, 0x07, {0x40});
    radio::answer(NRF24L01, 0x61, xn297::Received(frame(), answer(0)));
    EXPECT_TRUE(payloads(run(1)).empty());   // nothing sent in that period
    radio::answer(NRF24L01, 0x07, {0x0E});
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    // The answer went into the packet buffer: the builder writes bytes 0-4
    // and 9-17 again, bytes 5-8 and 18 are the receiver's.
    Bytes bind = centred(BLUE_A);
    bind[0] = 0xAA;
    bind[5] = 0x11, bind[6] = 0x22, bind[7] = 0x33, bind[8] = 0x44;
    bind[18] = 0x5A;
    EXPECT_EQ(p[0], xn297::Plain(frame(), bind));
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

// Reading the bound answer and ending the bind are two calls. The first switches the radio back to
// transmit, the second clears the binding state, and flight packets follow from the third.
TEST_F(Cx10BlueA, BoundAnswerEndsTheBindAndItsIdTravelsInEveryPacket)
{
    start(BLUE_A);
    run(1);
    radio::answer(NRF24L01, 0x07, {0x40});
    radio::answer(NRF24L01, 0x61, xn297::Received(frame(), answer(1)));
    std::vector<Bytes> t = run(1);
    EXPECT_TRUE(payloads(t).empty());
    std::vector<Bytes> back = radio::nrf::off_mode(), tx = radio::nrf::tx_mode();
    back.insert(back.end(), tx.begin(), tx.end());
    // The end of the traffic is compared because the transfers before it are the poll and the
    // payload read. Leaving receive mode must come last, so that flight starts in transmit mode.
    EXPECT_EQ(std::vector<Bytes>(t.end() - 3, t.end()), back);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    run(1);                                   // the bind ends on the next call
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    Bytes p = centred(BLUE_A);
    p[5] = 0x11, p[6] = 0x22, p[7] = 0x33, p[8] = 0x44;
    p[18] = 0x5A;
    EXPECT_EQ(next_packet(), xn297::Plain(frame(), p));
    // Full aileron is 2000, so bytes 9 and 10 become D0 07. Byte 9 held the bound flag in the
    // answer, which shows that the sticks are rebuilt while the receiver's id stays.
    Channels[0] = 10000;
    p[9] = 0xD0, p[10] = 0x07;
    EXPECT_EQ(next_packet(), xn297::Plain(frame(), p));
}

// ---------------------------------------------------------- commands

TEST_F(Cx10, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(CX10_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(CX10_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 5u);
    EXPECT_EQ(CX10_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ((intptr_t)CX10_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 31;
    EXPECT_EQ(CX10_Cmds(PROTOCMD_CURRENT_ID), 31u);
    // The option list is the name, its values and a null. A second null ends the list of options,
    // so both are checked.
    const char *const *opts = (const char *const *)CX10_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Format");
    for (int i = 0; i < 8; i++)
        EXPECT_STREQ(opts[1 + i], format_names[i]);
    EXPECT_EQ(opts[9], nullptr);
    EXPECT_EQ(opts[10], nullptr);
}

TEST_F(Cx10, StopAndResetStopTheTimerAndResetTheChip)
{
    start(GREEN);
    // Drops the set-up traffic, so the comparison below sees only what DEINIT puts on the bus.
    radio::take();
    EXPECT_EQ((intptr_t)CX10_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)CX10_Cmds(PROTOCMD_RESET), 1);
}

}  // namespace

// ------------------------------------------------------- headless handset

#include "headless_run.h"
#include "radio/handset_trace.h"

namespace {

// A Green model with the four sticks mixed straight to channels 1-4. No mixer feeds channel 5,
// which carries the rate, and no fixed id is given; the expected packets carry the txid of
// fixed_id 0.
const char *const cx10_model =
    "name=CX10 green\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=CX10\n"
    "num_channels=5\n"
    "tx_power=150mW\n"
    "\n"
    "[protocol_opts]\n"
    "Format=Green\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

using radio::channel_of;

// Works out the expected Green packet from a printed "CH1=..." line, apart from the driver's own
// code. The handset's mixer output is thus checked against what went over the bus.
Bytes green_packet(const std::string &line)
{
    auto pulse = [&](int n, bool reversed) {
        int32_t v = channel_of(line, n);
        // The limit comes before the scaling and keeps the pulse within 1000 to 2000. For example
        // -2500 gives 1500 - 125 = 1375, and reversed 3000 - 1375 = 1625.
        v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
        uint16_t p = (uint16_t)(v * 500 / 10000 + 1500);
        return reversed ? (uint16_t)(3000 - p) : p;
    };
    Bytes p = {0x55, 0xAD, 0x02, 0x44, 0xD5};
    for (uint16_t v : {pulse(1, false), pulse(2, true), pulse(3, false), pulse(4, true)}) {
        p.push_back(v & 0xFF);
        p.push_back(v >> 8);
    }
    int32_t rate = channel_of(line, 5);
    // The same thresholds as in the flag table: 1 to 4999 is rate 1, and 5000 already is rate 2.
    p.push_back(rate <= 0 ? 0 : rate < 5000 ? 1 : 2);
    p.push_back(0);
    return p;
}

TEST(Cx10Handset, GreenModelBindsThenSendsItsSticksEvery1316Us)
{
    HeadlessOptions opt = WithFiles({{"models/model1.ini", cx10_model}});
    // The channels are printed once before and once after the key presses, and the run goes on for
    // 20 ms more so that the last packets carry the new sticks.
    HeadlessRun r = RunHeadless("trace-spi trace.txt\n"
                                "wait 1000\n"
                                "channels\n"
                                "key q 3\n"
                                "key r 2\n"
                                "wait 100\n"
                                "channels\n"
                                "wait 20\n", opt);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    Bytes before = xn297::Plain(frame(), green_packet(lines[0]));
    Bytes after = xn297::Plain(frame(), green_packet(lines[1]));
    // Without a difference the later checks could not tell whether a stick movement ever reached
    // the radio.
    ASSERT_NE(before, after);

    int stray = 0;   // another chip talking after the module check
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<Bytes> binds, flight;
    std::vector<unsigned> times;
    Bytes bind = green_packet(lines[0]);
    bind[0] = 0xAA;
    for (const auto &t : trace) {
        // 0xA0 is the nRF24L01's write-payload command, so each such transfer is one packet; the
        // remaining bytes are the frame.
        if (t.bytes.size() > 1 && t.bytes[0] == 0xA0) {
            Bytes f(t.bytes.begin() + 1, t.bytes.end());
            // Bind frames count as such only before the first flight packet. A later one lands in
            // flight, where it fails the check against before and after.
            if (flight.empty() && f == xn297::Plain(frame(), bind)) {
                binds.push_back(f);
            } else {
                flight.push_back(f);
                times.push_back(t.ms);
            }
        }
    }
    EXPECT_EQ(binds.size(), 4u);
    ASSERT_GT(flight.size(), 700u);
    unsigned span = times.back() - times.front();
    // There is one interval fewer than packets. The trace has whole milliseconds, hence the
    // tolerance: a span of 1000 ms stands for about 760 periods.
    EXPECT_NEAR((double)(flight.size() - 1), span / 1.316, 1.5);
    EXPECT_EQ(flight.front(), before);
    EXPECT_EQ(flight.back(), after);
    // A packet that mixes old and new sticks, or carries any third state, fails here.
    for (const auto &f : flight)
        EXPECT_TRUE(f == before || f == after);
    EXPECT_EQ(LinesStartingWith(r.out, "chan 0x").size(), flight.size() + binds.size());
}

}  // namespace
