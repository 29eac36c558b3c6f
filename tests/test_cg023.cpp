// CG023 and YD-829 over the nRF24L01's XN297 emulation: set-up, ids and the
// RF channel from the CRC-32 of a fixed id (and the id following the model
// without one), bind and flight with the period of each format, stick bytes
// at and beyond the ends, trims, flags, and the headless handset. Frames are
// checked against the XN297 reference; values are worked out here.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

enum Format { CG023 = 0, YD829 = 1 };

class Cg023 : public NrfProtocolTest {
protected:
    Cg023() : NrfProtocolTest(PROTOCOL_CG023, CG023_Cmds, 9) {}
    void start_format(Format f, uint32_t fixed_id, const char *dyntrim = "Off")
    {
        ASSERT_TRUE(radio::set_option("Format", f == CG023 ? "CG023" : "YD-829"));
        ASSERT_TRUE(radio::set_option("Dyn Trims", dyntrim));
        start(fixed_id);
    }
    // Started, bound, the next call sends a flight packet.
    void fly(Format f, uint32_t fixed_id = 123456, const char *dyntrim = "Off")
    {
        start_format(f, fixed_id, dyntrim);
        run(22);
    }
};

xn297::Frame frame()
{
    xn297::Frame f;
    f.address = {0x26, 0xA8, 0x67, 0x35, 0xCC};
    return f;
}

// CRC-32 (IEEE) of the fixed id's four bytes, lowest first: txid 0 =
// (t & 0x3F) | 0x80 (0xAA becomes 0xAB), txid 1 = bits 8-15; RF channel
// txid 0 - 125.
struct Cg023Id {
    uint32_t fixed_id;
    uint8_t t0, t1, channel;
};
const Cg023Id id123456 = {123456, 0xAE, 0xB2, 49};           // 0x092DB2AE
const Cg023Id id12345678 = {0x12345678, 0x92, 0x87, 21};     // 0xAF6D87D2
const Cg023Id id52 = {52, 0xAB, 0xB0, 46};                   // 0x5E0DB0EA: 0xAA is avoided

// Bytes 5-8 (throttle, rudder, elevator, aileron), trims 10-12, flags.
Bytes packet(const Cg023Id &id, uint8_t type, Bytes sticks, Bytes trims, uint8_t flags)
{
    Bytes p = {type, id.t0, id.t1, 0, 0};
    p.insert(p.end(), sticks.begin(), sticks.end());
    p.push_back(0x20);
    p.insert(p.end(), trims.begin(), trims.end());
    p.push_back(flags);
    p.push_back(0);
    return p;
}

const Bytes centre = {127, 0, 127, 127};
const Bytes fixed_trims = {0x20, 0x40, 0x40};

TEST_F(Cg023, StartSetsTheXn297AddressOneMegabitTheFeatureRegistersAndBank1Set1)
{
    start_format(CG023, 123456);
    EXPECT_EQ(radio::first_delay(), 500u);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00},
        {0x22, 0x01}, {0x26, 0x07}, {0x26, 0x07}, {0x26, 0x03},   // RF_SETUP, 1 Mbps, 10 mW
        {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x00}, {0x3D, 0x00},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
}

struct IdCase {
    Format format;
    Cg023Id id;
    unsigned period_us;
    uint32_t bind_ms;
};

class Cg023Ids : public Cg023, public ::testing::WithParamInterface<IdCase> {};

TEST_P(Cg023Ids, TwentyBindPacketsOnChannel45ThenFlightOnTheIdsChannel)
{
    const IdCase &c = GetParam();
    start_format(c.format, c.id.fixed_id);
    EXPECT_EQ(PROTOCOL_Binding(), c.bind_ms);
    std::vector<unsigned> d;
    EXPECT_TRUE(run(1, &d).empty());
    std::vector<Bytes> t = run(20, &d);
    uint8_t flags = c.format == CG023 ? 0x40 : 0x08;
    Bytes bind = packet(c.id, 0xAA, centre, fixed_trims, flags);
    EXPECT_EQ(payloads(t), std::vector<Bytes>(20, xn297::Plain(frame(), bind)));
    EXPECT_EQ(radio::nrf::channels(t), Bytes(20, 45));
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + 4),
              (std::vector<Bytes>{{0x20, 0x02}, {0x25, 45}, {0x27, 0x70}, {0xE1}}));
    EXPECT_EQ(PROTOCOL_Binding(), c.bind_ms);
    EXPECT_TRUE(run(1, &d).empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    t = run(3, &d);
    EXPECT_EQ(radio::nrf::channels(t), Bytes(3, c.id.channel));
    Bytes fl = packet(c.id, 0x55, centre, fixed_trims, flags);
    EXPECT_EQ(payloads(t), std::vector<Bytes>(3, xn297::Plain(frame(), fl)));
    EXPECT_EQ(d, std::vector<unsigned>(25, c.period_us));
}

INSTANTIATE_TEST_SUITE_P(Ids, Cg023Ids, ::testing::Values(
    IdCase{CG023, id123456, 8200, 164}, IdCase{CG023, id12345678, 8200, 164},
    IdCase{CG023, id52, 8200, 164}, IdCase{YD829, id123456, 4100, 82}));

TEST_F(Cg023, WithoutAFixedIdTheIdFollowsTheModel)
{
    start_format(CG023, 0);
    run(22);
    Bytes first = payloads(run(1))[0];
    cmd(PROTOCMD_DEINIT);
    Model.tx_power = TXPOWER_30mW;            // any edit of the model
    start(0);
    run(22);
    Bytes second = payloads(run(1))[0];
    EXPECT_NE(first, second);
}

struct StickCase {
    const char *name;
    Format format;
    const char *dyntrim;
    int ch;
    int32_t value;
    Bytes sticks, trims;
    uint8_t flags;
};

class Cg023Sticks : public Cg023, public ::testing::WithParamInterface<StickCase> {};

TEST_P(Cg023Sticks, SticksTrimsAndFlagsGoIntoTheirBytes)
{
    const StickCase &c = GetParam();
    fly(c.format, 123456, c.dyntrim);
    Channels[c.ch - 1] = c.value;
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], xn297::Plain(frame(), packet(id123456, 0x55, c.sticks, c.trims, c.flags)));
}

const Bytes dyn_centre = {0x20, 0x40, 0x40};

INSTANTIATE_TEST_SUITE_P(Values, Cg023Sticks, ::testing::Values(
    StickCase{"ThrottleHigh", CG023, "Off", 3, 10000, {255, 0, 127, 127}, fixed_trims, 0x40},
    StickCase{"ThrottleLow", CG023, "Off", 3, -10000, {0, 0, 127, 127}, fixed_trims, 0x40},
    // beyond the ends the byte saturates instead of wrapping (318 would be 62)
    StickCase{"ThrottleBeyondHighSaturates", CG023, "Off", 3, 15000, {255, 0, 127, 127}, fixed_trims, 0x40},
    StickCase{"ThrottleBeyondLowSaturates", CG023, "Off", 3, -15000, {0, 0, 127, 127}, fixed_trims, 0x40},
    // rudder: at or below 0 from 60 down to 0, above 0 from 128 up to 188
    StickCase{"RudderLow", CG023, "Off", 4, -10000, {127, 60, 127, 127}, fixed_trims, 0x40},
    StickCase{"RudderJustAbove0", CG023, "Off", 4, 1, {127, 128, 127, 127}, fixed_trims, 0x40},
    StickCase{"RudderHigh", CG023, "Off", 4, 10000, {127, 188, 127, 127}, fixed_trims, 0x40},
    StickCase{"RudderBeyondLowIsNotClamped", CG023, "Off", 4, -15000, {127, 90, 127, 127}, fixed_trims, 0x40},
    StickCase{"ElevatorHigh", CG023, "Off", 2, 10000, {127, 0, 67, 127}, fixed_trims, 0x40},
    StickCase{"AileronHigh", CG023, "Off", 1, 10000, {127, 0, 127, 187}, fixed_trims, 0x40},
    StickCase{"AileronBeyondHighIsNotClamped", CG023, "Off", 1, 15000, {127, 0, 127, 217}, fixed_trims, 0x40},
    StickCase{"DynTrimsCentre", CG023, "On", 5, 0, centre, dyn_centre, 0x40},
    StickCase{"DynTrimRudder", CG023, "On", 4, 10000, {127, 188, 127, 127}, {48, 0x40, 0x40}, 0x40},
    StickCase{"DynTrimElevator", CG023, "On", 2, 10000, {127, 0, 67, 127}, {0x20, 32, 0x40}, 0x40},
    StickCase{"DynTrimAileron", CG023, "On", 1, -10000, {127, 0, 127, 67}, {0x20, 0x40, 96}, 0x40},
    StickCase{"Channel5", CG023, "Off", 5, 1, centre, fixed_trims, 0x50},
    StickCase{"Channel6", CG023, "Off", 6, 1, centre, fixed_trims, 0x41},
    StickCase{"Channel7", CG023, "Off", 7, 1, centre, fixed_trims, 0x48},
    StickCase{"Channel8", CG023, "Off", 8, 1, centre, fixed_trims, 0x44},
    StickCase{"Channel9", CG023, "Off", 9, 1, centre, fixed_trims, 0x42},
    // YD-829: aileron mirrored as -byte - 2, its own flag bits
    StickCase{"Yd829AileronHigh", YD829, "Off", 1, 10000, {127, 0, 127, 67}, fixed_trims, 0x08},
    StickCase{"Yd829AileronLow", YD829, "Off", 1, -10000, {127, 0, 127, 187}, fixed_trims, 0x08},
    StickCase{"Yd829Channel5IsNotSent", YD829, "Off", 5, 1, centre, fixed_trims, 0x08},
    StickCase{"Yd829Channel6", YD829, "Off", 6, 1, centre, fixed_trims, 0x09},
    StickCase{"Yd829Channel7", YD829, "Off", 7, 1, centre, fixed_trims, 0x88},
    StickCase{"Yd829Channel8", YD829, "Off", 8, 1, centre, fixed_trims, 0x48},
    StickCase{"Yd829Channel9", YD829, "Off", 9, 1, centre, fixed_trims, 0x28}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(Cg023, PowerChangeIsWrittenAfterTheNextPacket)
{
    fly(CG023);
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x07}));
    EXPECT_TRUE(radio::nrf::reg_writes(run(1), 0x06).empty());
}

TEST_F(Cg023, CommandsAnswerNineChannelsAutoBindAndTheOptions)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 9u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 9u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 1u);
    const char *const *o = (const char *const *)cmd(PROTOCMD_GETOPTIONS);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o[0], "Format");
    EXPECT_STREQ(o[2], "YD-829");
    EXPECT_STREQ(o[4], "Dyn Trims");
    EXPECT_STREQ(o[6], "On");
    EXPECT_EQ(o[8], nullptr);
}

TEST(Cg023Handset, ModelBindsThenSendsItsSticksEvery8Point2Ms)
{
    std::string model = NrfModelIni("CG023", 9, "AETR");
    model.insert(model.find("[radio]\n") + 8, "fixed_id=123456\n");
    NrfHeadless h = RunNrfModel(model);
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto from = [](const std::vector<int32_t> &ch, uint8_t type) {
        auto sc = [&](int n, int a, int b) {
            int32_t v = a + ((int64_t)ch[n - 1] + 10000) * (b - a) / 20000;
            return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
        };
        uint8_t rud = ch[3] <= 0 ? sc(4, 60, -60) : sc(4, 68, 188);
        return xn297::Plain(frame(), packet(id123456, type, {sc(3, 0, 255), rud, sc(2, 187, 67), sc(1, 67, 187)},
                                            fixed_trims, 0x40));
    };
    Bytes before = from(h.channels[0], 0x55), after = from(h.channels[1], 0x55);
    ASSERT_NE(before, after);
    std::vector<TimedPayload> flight;
    int binds = 0;
    for (const auto &p : h.payloads) {
        if (flight.empty() && p.bytes == from(h.channels[0], 0xAA))
            binds++;
        else
            flight.push_back(p);
    }
    EXPECT_EQ(binds, 20);
    ASSERT_GT(flight.size(), 90u);
    EXPECT_EQ(flight.front().bytes, before);
    EXPECT_EQ(flight.back().bytes, after);
    unsigned span = flight.back().ms - flight.front().ms;
    EXPECT_NEAR((double)(flight.size() - 1), span / 8.2, 1.5);
}

}  // namespace
