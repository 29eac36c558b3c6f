// CG023 and YD-829 over the nRF24L01's XN297 emulation: set-up, the id from
// the fixed id's CRC (and from the records without one), the twenty bind
// packets and the flight packets at the ends of the sticks and past them,
// flag bits of both formats, dynamic trims, period, option clamping and the
// headless handset. Every byte is worked out here.
#include "xn297_quads.h"

using quads::Bytes;
using quads::concat;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

// The five address bytes go into every expected packet through frame(), bind and flight alike and
// for both formats, so a change here moves all payload expectations at once.
const Bytes address = {0x26, 0xA8, 0x67, 0x35, 0xCC};
xn297::Frame frame() { return quads::frame(address); }

// CRC-32 (reflected 0xEDB88320, from and to all ones) written out bit by bit.
uint32_t crc32(const void *data, size_t n)
{
    // The records are read as raw bytes, padding included, so the result depends on the exact
    // memory contents of the struct passed in.
    const uint8_t *p = (const uint8_t *)data;
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int b = 0; b < 8; b++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

// Centred sticks, trims off: throttle 10000 * 255 / 20000 = 127, rudder at 0
// 60 - 60 = 0, elevator 187 - 60 = 127, aileron 67 + 60 = 127.
Bytes centred(uint8_t type, uint8_t id0, uint8_t id1, uint8_t flags = 0x40)
{
    // Byte 0 is the packet type (0xAA bind, 0x55 flight), 1 and 2 the id, 5 to 8 throttle, rudder,
    // elevator and aileron, 9 to 12 the trims and 13 the flags. The tests patch single bytes by
    // these indexes, so the order must hold. The default flags are CG023's resting value; YD-829
    // callers pass 0x08.
    return {type, id0, id1, 0, 0, 127, 0, 127, 127, 0x20, 0x20, 0x40, 0x40, flags, 0};
}

class Cg023 : public quads::Fixture {
protected:
    Cg023() : Fixture(PROTOCOL_CG023, CG023_Cmds) {}
    void start_format(const char *format, const char *trims, uint32_t fixed_id)
    {
        // Both options are in place before start(), so the bind already runs in the chosen format.
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(radio::set_option("Format", format));
        ASSERT_TRUE(radio::set_option("Dyn Trims", trims));
        start(fixed_id);
    }
    // Started and through the bind: phase 0, 20 bind packets, the end.
    void fly(const char *format = "CG023", const char *trims = "Off", uint32_t fixed_id = 1)
    {
        start_format(format, trims, fixed_id);
        // 1 + 20 + 1 callbacks use up the whole bind, so the next callback sends the first flight
        // packet. Fewer would leave a test looking at a bind packet.
        run(22);
        ASSERT_EQ(PROTOCOL_Binding(), 0u);
    }
};

TEST_F(Cg023, StartWritesTheXn297AddressRfSetupAndFeatureRegisters)
{
    start(1);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    // The first byte of a write is 0x20 plus the register number, so 0x26 writes register 6; 0xE1
    // and 0xE2 are commands without data.
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00},         // XN297 preamble as the address
        {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01},
        {0x26, 0x07}, {0x26, 0x07}, {0x26, 0x03},                    // RF_SETUP, 1 Mbps, 10 mW
        {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x00}, {0x3D, 0x00},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    // The three pieces are joined into one list and compared whole, so an extra, missing or
    // reordered transfer fails the test.
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
}

// ----------------------------------------------------------------- ids

struct IdCase {
    const char *name;
    uint32_t fixed_id;
    // For fixed id 1 the CRC ends in B879: 0x79 & 0x3F is 0x39, with 0x80 set it is 0xB9, and the
    // next byte up gives 0xB8.
    uint8_t id0, id1;      // CRC-32 of the four bytes: low 6 bits | 0x80, bits 15-8
    // As id0 lies in 0x80 to 0xBF, the channel lies in 3 to 66; 0xB9 is 185 and gives 60.
    uint8_t channel;       // id0 - 125
};

class Cg023Id : public Cg023, public ::testing::WithParamInterface<IdCase> {};

// The 22 callbacks must yield exactly 20 payloads, because the first and last of them send
// nothing. Bind and flight packets differ only in the type byte while the sticks are centred.
TEST_P(Cg023Id, TwentyBindPacketsOnChannel45ThenFlightOnTheIdsChannel)
{
    const IdCase &c = GetParam();
    start_format("CG023", "Off", c.fixed_id);
    EXPECT_EQ(PROTOCOL_Binding(), 164u);        // 20 * 8.2 ms
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(22, &d);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 20u);
    for (const auto &b : p)
        EXPECT_EQ(b, xn297::Plain(frame(), centred(0xAA, c.id0, c.id1)));
    // Round brackets matter: this is twenty copies of 45, while braces would make the two bytes 20
    // and 45.
    EXPECT_EQ(radio::nrf::channels(t), Bytes(20, 45));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    t = run(3, &d);
    p = payloads(t);
    // The size is asserted before p[0] is read, so a silent protocol fails here instead of
    // indexing an empty vector.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], xn297::Plain(frame(), centred(0x55, c.id0, c.id1)));
    EXPECT_EQ(radio::nrf::channels(t), Bytes(3, c.channel));
    for (unsigned delay : d)
        EXPECT_EQ(delay, 8200u);
}

INSTANTIATE_TEST_SUITE_P(FixedIds, Cg023Id, ::testing::Values(
    IdCase{"One", 1, 0xB9, 0xB8, 60},               // CRC 99F8B879
    IdCase{"Two", 2, 0x97, 0x17, 26},               // CRC 8B4D1797
    IdCase{"NotTheBindType", 52, 0xAB, 0xB0, 46}),  // CRC 5E0DB0EA: 0x2A | 0x80 is 0xAA
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

TEST_F(Cg023, WithoutAFixedIdTheIdFollowsTheRecordsAndChangesWithAnEdit)
{
    auto expected_channel = [] {
        // The two CRCs are added as 32-bit values and a carry out of the top is dropped.
        uint32_t t = crc32(&Model, sizeof(Model)) + crc32(&Transmitter, sizeof(Transmitter));
        uint8_t id0 = (t & 0x3F) | 0x80;
        // 0xAA is the bind type, and 170 - 125 would also be 45, the bind channel. Moving it to
        // 0xAB gives channel 46 and keeps flight apart from bind on both counts.
        return (uint8_t)((id0 == 0xAA ? 0xAB : id0) - 125);
    };
    std::vector<uint8_t> seen;
    for (const char *name : {"first", "second", "third"}) {
        CG023_Cmds(PROTOCMD_DEINIT);
        snprintf(Model.name, sizeof(Model.name), "%s", name);
        Model.fixed_id = 0;
        // Taken after the name and fixed_id are written, since both are part of the record the CRC
        // covers. An edit to Model between this line and the start would make the expectation
        // stale.
        uint8_t want = expected_channel();
        start(0);
        run(22);
        EXPECT_EQ(radio::nrf::channels(run(1)), Bytes{want}) << name;
        seen.push_back(want);
    }
    // Only one difference is asked for, because there are just 63 possible channels and two names
    // may well land on the same one.
    EXPECT_TRUE(seen[0] != seen[1] || seen[1] != seen[2]);
}

// ------------------------------------------------------------- packets

struct PacketCase {
    const char *name;
    const char *format;
    const char *trims;
    int32_t ail, ele, thr, rud;
    // Must hold eight values, in packet order: throttle, rudder, elevator, aileron, then the four
    // trim bytes. That is not the order of the channel fields above.
    Bytes sticks;          // bytes 5-12
};

class Cg023Packet : public Cg023, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Cg023Packet, SticksAndTrims)
{
    const PacketCase &c = GetParam();
    // The sticks are moved only after the bind, so the next payload is the first one to carry
    // them.
    fly(c.format, c.trims);
    Channels[0] = c.ail, Channels[1] = c.ele, Channels[2] = c.thr, Channels[3] = c.rud;
    bool yd = strcmp(c.format, "YD-829") == 0;
    Bytes p = centred(0x55, 0xB9, 0xB8, yd ? 0x08 : 0x40);
    // Only bytes 5 to 12 are replaced; type, id, flags and the last byte keep their centred values
    // and are checked along with the sticks.
    for (int i = 0; i < 8; i++)
        p[5 + i] = c.sticks[i];
    EXPECT_EQ(next_payload(), xn297::Plain(frame(), p));
}

// Results outside a byte wrap modulo 256: YD-829's centred aileron is -129, and -129 + 256 = 127.
// Half left rudder is 60 - 5000 * 120 / 20000 = 30. With trims on, byte 9 stays at 0x20 and only
// bytes 10 to 12 move.
INSTANTIATE_TEST_SUITE_P(Sticks, Cg023Packet, ::testing::Values(
    // throttle 0 .. 255; rudder 60 .. 0 at and below centre, 68 .. 188 above;
    // elevator 187 .. 67; aileron 67 .. 187
    PacketCase{"Low", "CG023", "Off", -10000, -10000, -10000, -10000, {0, 60, 187, 67, 0x20, 0x20, 0x40, 0x40}},
    PacketCase{"High", "CG023", "Off", 10000, 10000, 10000, 10000, {255, 188, 67, 187, 0x20, 0x20, 0x40, 0x40}},
    // just right of centre: 68 + 10001 * 120 / 20000 = 128
    PacketCase{"RudderJustRight", "CG023", "Off", 0, 0, 0, 1, {127, 128, 127, 127, 0x20, 0x20, 0x40, 0x40}},
    PacketCase{"RudderHalfLeft", "CG023", "Off", 0, 0, 0, -5000, {127, 30, 127, 127, 0x20, 0x20, 0x40, 0x40}},
    // past the ends the scales go on: aileron 67 + 25000 * 120 / 20000 = 217,
    // elevator 187 -+ 150 = 37 and 217, rudder 60 + 30 = 90 or 68 + 150 = 218; the
    // throttle stops at its byte's ends (318 and -63 would wrap)
    PacketCase{"PastHigh", "CG023", "Off", 15000, 15000, 15000, 15000, {255, 218, 37, 217, 0x20, 0x20, 0x40, 0x40}},
    PacketCase{"PastLow", "CG023", "Off", -15000, -15000, -15000, -15000, {0, 90, 217, 37, 0x20, 0x20, 0x40, 0x40}},
    // trims: rudder 16 .. 48, elevator and aileron 96 .. 32
    PacketCase{"TrimsCentre", "CG023", "On", 0, 0, 0, 0, {127, 0, 127, 127, 0x20, 32, 64, 64}},
    PacketCase{"TrimsLow", "CG023", "On", -10000, -10000, -10000, -10000, {0, 60, 187, 67, 0x20, 16, 96, 96}},
    PacketCase{"TrimsHigh", "CG023", "On", 10000, 10000, 10000, 10000, {255, 188, 67, 187, 0x20, 48, 32, 32}},
    // YD-829 mirrors the aileron: -127 - 2 = 127, -67 - 2 = 187, -187 - 2 = 67
    PacketCase{"Yd829Centre", "YD-829", "Off", 0, 0, 0, 0, {127, 0, 127, 127, 0x20, 0x20, 0x40, 0x40}},
    PacketCase{"Yd829Low", "YD-829", "Off", -10000, 0, 0, 0, {127, 0, 127, 187, 0x20, 0x20, 0x40, 0x40}},
    PacketCase{"Yd829High", "YD-829", "Off", 10000, 0, 0, 0, {127, 0, 127, 67, 0x20, 0x20, 0x40, 0x40}}),
    [](const ::testing::TestParamInfo<PacketCase> &i) { return std::string(i.param.name); });

struct FlagCase {
    const char *name;
    const char *format;
    // Counted from 1 as on the handset, so channel 5 is Channels[4].
    int ch;
    int32_t value;
    // The whole byte, including the bit the format sends at rest: 0x40 for CG023 and 0x08 for
    // YD-829.
    uint8_t flags;         // byte 13
};

class Cg023Flags : public Cg023, public ::testing::WithParamInterface<FlagCase> {};

// The other channels stay at zero, so a flag set by the wrong channel shows up as well as a
// missing one.
TEST_P(Cg023Flags, OneChannelSetsItsFlag)
{
    const FlagCase &c = GetParam();
    fly(c.format);
    Channels[c.ch - 1] = c.value;
    Bytes p = centred(0x55, 0xB9, 0xB8, c.flags);
    EXPECT_EQ(next_payload(), xn297::Plain(frame(), p));
}

// A flag is on only above zero: channel 5 at 1 gives 0x40 | 0x10 = 0x50, at 0 it stays 0x40. The
// same bit can differ in meaning: 0x40 is constant in CG023 but is channel 8's flag in YD-829.
INSTANTIATE_TEST_SUITE_P(Channels, Cg023Flags, ::testing::Values(
    FlagCase{"Cg023Ch5", "CG023", 5, 1, 0x50},
    FlagCase{"Cg023Ch5AtZero", "CG023", 5, 0, 0x40},
    FlagCase{"Cg023Ch6", "CG023", 6, 10000, 0x41},
    FlagCase{"Cg023Ch7", "CG023", 7, 1, 0x48},
    FlagCase{"Cg023Ch8", "CG023", 8, 1, 0x44},
    FlagCase{"Cg023Ch9", "CG023", 9, 1, 0x42},
    FlagCase{"Cg023Ch10NotSent", "CG023", 10, 10000, 0x40},
    FlagCase{"Yd829Ch5NotSent", "YD-829", 5, 10000, 0x08},
    FlagCase{"Yd829Ch6", "YD-829", 6, 1, 0x09},
    FlagCase{"Yd829Ch7", "YD-829", 7, 1, 0x88},
    FlagCase{"Yd829Ch8", "YD-829", 8, 1, 0x48},
    FlagCase{"Yd829Ch9", "YD-829", 9, 1, 0x28},
    FlagCase{"Yd829Ch9Negative", "YD-829", 9, -10000, 0x08}),
    [](const ::testing::TestParamInfo<FlagCase> &i) { return std::string(i.param.name); });

// -------------------------------------------------------------- options

struct OptionCase {
    const char *name;
    int16_t format, trims;     // as a hand-edited file may hold them
    unsigned period_us;
    uint32_t bind_ms;
    uint8_t trim_byte;         // byte 10 with the rudder at +100 %
};

class Cg023Option : public Cg023, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(Cg023Option, ValuesOutOfRangeAreHeldToTheEnds)
{
    const OptionCase &c = GetParam();
    // Written straight into the model, past set_option, so that values no menu choice offers reach
    // the protocol.
    Model.proto_opts[0] = c.format;
    Model.proto_opts[1] = c.trims;
    start(1);
    EXPECT_EQ(PROTOCOL_Binding(), c.bind_ms);
    std::vector<unsigned> d;
    run(22, &d);
    for (unsigned delay : d)
        EXPECT_EQ(delay, c.period_us);
    // Only the rudder moves, so byte 10 alone tells whether dynamic trims are on: 48 at full
    // right, 0x20 when off. The elevator and aileron trims are 0x40 at centre either way.
    Channels[3] = 10000;
    Bytes p = payloads(run(1))[0];
    Bytes cg = centred(0x55, 0xB9, 0xB8), yd = centred(0x55, 0xB9, 0xB8, 0x08);
    // The period shows which format the option was held to, and that decides the expected flags
    // byte.
    Bytes want = c.period_us == 4100 ? yd : cg;
    want[6] = 188;
    want[10] = c.trim_byte;
    EXPECT_EQ(p, xn297::Plain(frame(), want));
}

// Format 7 is held to 1 (YD-829) and -3 to 0 (CG023); trims 40 counts as on and -1 as off. The
// bind time follows the period, 20 * 4.1 ms = 82 ms.
INSTANTIATE_TEST_SUITE_P(Options, Cg023Option, ::testing::Values(
    OptionCase{"Plain", 0, 0, 8200, 164, 0x20},
    OptionCase{"Yd829WithTrims", 1, 1, 4100, 82, 48},
    OptionCase{"FormatTooHigh", 7, 0, 4100, 82, 0x20},
    OptionCase{"Negative", -3, -1, 8200, 164, 0x20},
    OptionCase{"TrimsTooHigh", 0, 40, 8200, 164, 48}),
    [](const ::testing::TestParamInfo<OptionCase> &i) { return std::string(i.param.name); });

// ------------------------------------------------------- bind and power

TEST_F(Cg023, Yd829BindsTwiceAsFastAndEachSendWritesAChangedPower)
{
    start_format("YD-829", "Off", 2);
    EXPECT_EQ(PROTOCOL_Binding(), 82u);
    std::vector<unsigned> d;
    // The first callback sends no packet; it is run separately so that the next one's traffic is
    // exactly one bind packet.
    run(1, &d);
    std::vector<Bytes> t = run(1, &d);
    Bytes bind = centred(0xAA, 0x97, 0x17, 0x08);
    // Configuration, channel, status clear and transmit flush come before the payload, and the
    // comparison holds that order.
    std::vector<Bytes> expect = {{0x20, 0x02}, {0x25, 45}, {0x27, 0x70}, {0xE1},
                                 concat({{0xA0}, xn297::Plain(frame(), bind)})};
    EXPECT_EQ(t, expect);
    Model.tx_power = TXPOWER_100mW;
    t = run(1, &d);
    // The power write is the last transfer of the callback, after the payload, so a new setting
    // first affects the following packet.
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x07}));         // 1 Mbps, 100 mW
    // With the power unchanged, register 6 is left alone.
    EXPECT_EQ(radio::nrf::reg_writes(run(1), 0x06), Bytes{});
    for (unsigned delay : d)
        EXPECT_EQ(delay, 4100u);
}

TEST_F(Cg023, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(CG023_Cmds(PROTOCMD_NUMCHAN), 9u);
    EXPECT_EQ(CG023_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 9u);
    EXPECT_EQ(CG023_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ((intptr_t)CG023_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 77;
    EXPECT_EQ(CG023_Cmds(PROTOCMD_CURRENT_ID), 77u);
    const char *const *o = (const char *const *)CG023_Cmds(PROTOCMD_GETOPTIONS);
    // Each option is its name, its choices and a null; one more null ends the list. The position
    // of a choice is the value stored in proto_opts.
    const char *want[] = {"Format", "CG023", "YD-829", nullptr, "Dyn Trims", "Off", "On", nullptr, nullptr};
    for (int i = 0; i < 9; i++) {
        if (want[i])
            EXPECT_STREQ(o[i], want[i]);
        else
            EXPECT_EQ(o[i], nullptr);
    }
    start(1);
    // Drops the start-up traffic so that only what the deinit sends is compared below.
    radio::take();
    EXPECT_EQ((intptr_t)CG023_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
}

// ------------------------------------------------------ headless handset

TEST(Cg023Handset, ModelBindsThenSendsItsSticksEvery8200Us)
{
    std::string model = std::string("name=CG023\nmixermode=Advanced\n[radio]\nprotocol=CG023\n"
                                    "num_channels=9\nfixed_id=1\ntx_power=150mW\n\n"
                                    "[protocol_opts]\nFormat=CG023\n\n") + quads::mixers();
    // The first wait far outlasts the 164 ms bind, so the first reading is taken in flight. The
    // keys then move sticks, and the second reading gives the values the last packets must carry.
    quads::HandsetRun h = quads::run_model(model, "wait 1500\nchannels\nkey q 3\nkey r 2\nwait 300\nchannels\nwait 20\n");
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto packet = [](const std::string &line) {
        int32_t a = quads::clamped_channel(line, 1), e = quads::clamped_channel(line, 2);
        int32_t t = quads::clamped_channel(line, 3), r = quads::clamped_channel(line, 4);
        Bytes p = centred(0x55, 0xB9, 0xB8);
        p[5] = (uint8_t)quads::scale(t, 0, 255);
        p[6] = (uint8_t)(r <= 0 ? quads::scale(r, 60, -60) : quads::scale(r, 68, 188));
        // The rudder has two scales that do not meet: 0 at centre, but 128 one step to the right.
        p[7] = (uint8_t)quads::scale(e, 187, 67);
        p[8] = (uint8_t)quads::scale(a, 67, 187);
        return xn297::Plain(frame(), p);
    };
    Bytes before = packet(h.channels[0]), after = packet(h.channels[1]);
    // Without a real change between the readings, the checks on the first and last packets would
    // prove nothing.
    ASSERT_NE(before, after);
    size_t binds = 0;
    std::vector<quads::Sent> flight;
    for (const auto &s : h.sent) {
        // Once flight has begun, a packet on channel 45 is counted as flight and fails the channel
        // check below, rather than passing as a late bind.
        if (s.channel == 45 && flight.empty())
            binds++;
        else
            flight.push_back(s);
    }
    EXPECT_EQ(binds, 20u);
    ASSERT_GT(flight.size(), 150u);
    // n packets span n - 1 periods of 8.2 ms; the margin allows for the coarseness of the time
    // stamps.
    EXPECT_NEAR((double)(flight.size() - 1), (flight.back().ms - flight.front().ms) / 8.2, 1.5);
    EXPECT_EQ(flight.front().payload, before);
    EXPECT_EQ(flight.back().payload, after);
    for (const auto &s : flight) {
        EXPECT_EQ(s.channel, 60);
        // No third set of stick values may appear, so a packet mixing old and new sticks fails.
        EXPECT_TRUE(s.payload == before || s.payload == after);
    }
}

}  // namespace
