// FQ777 over the nRF24L01: set-up, the address of an id, the software
// framing of each payload (against a bit-stream reference written here), the
// bind and flight payloads at and beyond the stick ends, flag bits, the
// 144-packet trim pattern, three writes per call, and the headless handset.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

class Fq777 : public NrfProtocolTest {
protected:
    Fq777() : NrfProtocolTest(PROTOCOL_FQ777, FQ777_Cmds, 10) {}
};

const uint8_t ssv_xor[30] = {0x80, 0x44, 0x64, 0x75, 0x6C, 0x71, 0x2A, 0x36, 0x7C, 0xF1, 0x6E, 0x52, 0x09, 0x9D, 0x1F,
                             0x78, 0x3F, 0xE1, 0xEE, 0x16, 0x6D, 0xE8, 0x73, 0x09, 0x15, 0xD7, 0x92, 0xE7, 0x03, 0xBA};

// The frame as a bit stream: the CRC (CCITT, from 0x3C18, bit by bit) runs
// over seven zero bits, the address last byte first, the 9-bit control field
// (6-bit length, 2-bit packet id, no-ack 0) and the payload; then the
// payload and the CRC are whitened, and control field, payload and CRC go
// out most significant bit first, padded with zeros to whole bytes.
Bytes frame(const Bytes &addr, uint8_t pid, const Bytes &payload)
{
    std::vector<int> crc_bits(7, 0), out;
    auto push = [](std::vector<int> &v, unsigned value, int bits) {
        for (int i = bits - 1; i >= 0; i--)
            v.push_back((value >> i) & 1);
    };
    for (int i = 4; i >= 0; i--)
        push(crc_bits, addr[i], 8);
    unsigned pcf = (unsigned)payload.size() << 3 | (pid & 3) << 1;
    push(crc_bits, pcf, 9);
    for (uint8_t b : payload)
        push(crc_bits, b, 8);
    uint16_t crc = 0x3C18;
    for (int bit : crc_bits) {
        bool top = ((crc >> 15) & 1) ^ bit;
        crc = (uint16_t)(crc << 1);
        if (top)
            crc ^= 0x1021;
    }
    size_t n = payload.size();
    crc ^= (uint16_t)(ssv_xor[n] << 8 | ssv_xor[n + 1]);
    push(out, pcf, 9);
    for (size_t i = 0; i < n; i++)
        push(out, payload[i] ^ ssv_xor[i], 8);
    push(out, crc, 16);
    Bytes f((out.size() + 7) / 8, 0);
    for (size_t i = 0; i < out.size(); i++)
        f[i / 8] |= (uint8_t)(out[i] << (7 - i % 8));
    return f;
}

// Generator (0xB2C54A2F, fixed_id bytes, four zero steps): address bits
// 8-15, bits 0-7, then 00 E7 67.
const Bytes addr0 = {0x44, 0xD5, 0x00, 0xE7, 0x67};
const Bytes addr123456 = {0x01, 0x0F, 0x00, 0xE7, 0x67};
const Bytes bind_addr = {0xE7, 0xE7, 0xE7, 0xE7, 0x67};
const uint8_t hops[4] = {77, 67, 39, 7};

Bytes bind_payload(const Bytes &addr)
{
    return {0x20, 0x15, 0x05, 0x06, addr[0], addr[1], addr[2], (uint8_t)(addr[0] + addr[1] + addr[2])};
}

Bytes flight_payload(uint8_t thr, uint8_t rud, uint8_t ele, uint8_t ail, uint8_t trim = 0x60, uint8_t flags = 0x41)
{
    Bytes p = {thr, rud, ele, ail, trim, flags, 0};
    uint8_t s = 0;
    for (uint8_t b : p)
        s += b;
    p.push_back(s);
    return p;
}

Bytes with_command(uint8_t command, const Bytes &data)
{
    Bytes b = {command};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// One call's traffic for a frame sent on hop channel hop.
std::vector<Bytes> call_traffic(uint8_t hop, const Bytes &f)
{
    Bytes w = with_command(0xA0, f);
    return {{0x20, 0x02}, {0x25, hop}, {0x27, 0x70}, {0xE1}, w, w, w};
}

TEST(Fq777Frame, ReferenceFrameOfAKnownPayloadHasTheHeaderAndLength)
{
    Bytes f = frame(bind_addr, 2, bind_payload(addr0));
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[0], 0x22);          // control field 0x44 (length 8, id 2) >> 1
    EXPECT_EQ(f[1] >> 7, 0);        // its last bit
    EXPECT_EQ(f[11] & 0x7F, 0);     // padding
}

TEST_F(Fq777, StartSets250KbpsTheBindAddressAndBank1Set1)
{
    start(0);
    EXPECT_EQ(radio::first_delay(), 500u);
    EXPECT_EQ(PROTOCOL_Binding(), 40u);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        with_command(0x30, bind_addr), {0xE1}, {0xE2}, {0x21, 0x00}, {0x22, 0x00}, {0x23, 0x03}, {0x24, 0x00},
        {0x26, 0x27}, {0x26, 0x23},               // 250 kbps, 10 mW
        {0x50, 0x73}, {0x3C, 0x00}, {0x3D, 0x01}, {0x50, 0x73},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
}

struct Fq777Id {
    uint32_t fixed_id;
    Bytes addr;
};

class Fq777Ids : public Fq777, public ::testing::WithParamInterface<Fq777Id> {};

TEST_P(Fq777Ids, TwentyBindFramesOnTheBindAddressThenFlightOnTheTransmittersAddress)
{
    const Fq777Id &id = GetParam();
    start(id.fixed_id);
    std::vector<unsigned> d;
    for (int i = 0; i < 20; i++) {
        std::vector<Bytes> t = run(1, &d);
        std::vector<Bytes> expect = call_traffic(hops[i % 4], frame(bind_addr, i % 4, bind_payload(id.addr)));
        if (i == 19)
            expect.push_back(with_command(0x30, id.addr));
        EXPECT_EQ(t, expect) << i;
        EXPECT_EQ(PROTOCOL_Binding(), i < 19 ? 40u : 0u) << i;
    }
    for (int i = 0; i < 5; i++) {
        std::vector<Bytes> t = run(1, &d);
        EXPECT_EQ(t, call_traffic(hops[i % 4], frame(id.addr, i % 4, flight_payload(50, 50, 50, 50)))) << i;
    }
    EXPECT_EQ(d, std::vector<unsigned>(25, 2000));
}

INSTANTIATE_TEST_SUITE_P(Ids, Fq777Ids, ::testing::Values(Fq777Id{0, addr0}, Fq777Id{123456, addr123456}));

class Fq777Flight : public Fq777 {
protected:
    void fly()
    {
        start(0);
        run(20);
    }
    // The payload the next call frames (the hop index runs 0 .. 3).
    void expect_next(const Bytes &payload)
    {
        std::vector<Bytes> p = payloads(run(1));
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0], frame(addr0, index++ % 4, payload));
    }
    int index = 0;
};

struct StickCase {
    const char *name;
    int ch;
    int32_t value;
    Bytes payload;
};

class Fq777Sticks : public Fq777Flight, public ::testing::WithParamInterface<StickCase> {};

TEST_P(Fq777Sticks, SticksAreScaledTo0To100)
{
    const StickCase &c = GetParam();
    fly();
    Channels[c.ch - 1] = c.value;
    expect_next(c.payload);
}

INSTANTIATE_TEST_SUITE_P(Values, Fq777Sticks, ::testing::Values(
    StickCase{"ThrottleHigh", 3, 10000, flight_payload(100, 50, 50, 50)},
    StickCase{"ThrottleLow", 3, -10000, flight_payload(0, 50, 50, 50)},
    StickCase{"ThrottleBeyond", 3, 15000, flight_payload(100, 50, 50, 50)},
    StickCase{"ThrottleJustBelowCentre", 3, -1, flight_payload(49, 50, 50, 50)},   // 49.995
    StickCase{"RudderHighIs0", 4, 10000, flight_payload(50, 0, 50, 50)},
    StickCase{"ElevatorHalf", 2, 5000, flight_payload(50, 50, 75, 50)},
    StickCase{"AileronLowIs100", 1, -10000, flight_payload(50, 50, 50, 100)},
    StickCase{"Channel6", 6, 1, flight_payload(50, 50, 50, 50, 0x60, 0xC1)},
    StickCase{"Channel9", 9, 1, flight_payload(50, 50, 50, 50, 0x60, 0x45)},
    StickCase{"Channel10ClearsBit6", 10, 1, flight_payload(50, 50, 50, 50, 0x60, 0x01)},
    StickCase{"Channel7IsNotSent", 7, 1, flight_payload(50, 50, 50, 50)}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(Fq777Flight, Channel10ClearsBit6AfterChannel6SetsIt)
{
    fly();
    Channels[5] = 1;
    Channels[9] = 1;
    expect_next(flight_payload(50, 50, 50, 50, 0x60, 0x81));
}

TEST_F(Fq777Flight, TrimByteFollowsA144PacketPattern)
{
    fly();
    for (int m = 0; m < 146; m++) {
        uint8_t trim = m % 144 < 36 ? 0x60 : m % 144 < 72 ? 0x20 : m % 144 < 109 ? 0x60 : 0xA0;
        SCOPED_TRACE(m);
        expect_next(flight_payload(50, 50, 50, 50, trim));
    }
}

TEST_F(Fq777Flight, PowerChangeIsWrittenAfterTheNextFrames)
{
    fly();
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x27}));
    EXPECT_TRUE(radio::nrf::reg_writes(run(1), 0x06).empty());
}

TEST_F(Fq777, BindCommandStartsLikeInitAndCommandsAnswerTheFacts)
{
    start(0, PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 40u);
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 10u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 10u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 1u);
    const char *const *opts = (const char *const *)cmd(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Format");
    EXPECT_STREQ(opts[1], "124 SSV");
    EXPECT_EQ(opts[2], nullptr);
    EXPECT_EQ(opts[3], nullptr);
}

TEST(Fq777Handset, ModelBindsThenSendsItsSticksThreeTimesEvery2Ms)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("FQ777", 10, "AETR"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto payload = [](const std::vector<int32_t> &ch) {
        auto sc = [&](int n, int a, int b) {
            int32_t v = ch[n - 1];
            v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
            return (uint8_t)(a + (v + 10000) * (b - a) / 20000);
        };
        return std::make_pair(sc(3, 0, 100), Bytes{sc(4, 100, 0), sc(2, 0, 100), sc(1, 100, 0)});
    };
    ASSERT_GT(h.payloads.size(), 3u * 500);
    int binds = 0;
    size_t k = 0;
    for (; k + 2 < h.payloads.size(); k += 3) {
        EXPECT_EQ(h.payloads[k].bytes, h.payloads[k + 1].bytes);
        EXPECT_EQ(h.payloads[k].bytes, h.payloads[k + 2].bytes);
        if ((size_t)binds == k / 3 && binds < 20 &&
            h.payloads[k].bytes == frame(bind_addr, binds % 4, bind_payload(addr0)))
            binds++;
    }
    EXPECT_EQ(binds, 20);
    // the last frame: the sticks of the second `channels` line, with the packet
    // count's trim byte and the hop index as packet id
    size_t calls = h.payloads.size() / 3, flights = calls - 20;
    auto s = payload(h.channels[1]);
    uint8_t m = (flights - 1) % 144;
    uint8_t trim = m < 36 ? 0x60 : m < 72 ? 0x20 : m < 109 ? 0x60 : 0xA0;
    Bytes last = flight_payload(s.first, s.second[0], s.second[1], s.second[2], trim);
    EXPECT_EQ(h.payloads.back().bytes, frame(addr0, (calls - 1) % 4, last));
    auto s0 = payload(h.channels[0]);
    ASSERT_NE(s0, s);
    unsigned span = h.payloads.back().ms - h.payloads.front().ms;
    EXPECT_NEAR((double)(calls - 1), span / 2.0, 1.5);
}

}  // namespace
