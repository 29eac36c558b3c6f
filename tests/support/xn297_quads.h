#pragma once
// What the suites of the small XN297 quadcopter protocols (CG023, DM002,
// GW008, H8-3D) share: the nRF24L01 fixture with their start and payload
// checks (see nrf_protocol_test.h), and a headless handset run of
// a model file written into the scratch data directory, split into the
// packets the chip was given.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "radio/nrf24l01_traffic.h"
#include "radio/xn297_reference.h"
#include "headless_run.h"
#include "radio/handset_trace.h"
#include "nrf_protocol_test.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

namespace quads {

using radio::Bytes;

class Fixture : public NrfProtocolTest {
protected:
    Fixture(Protocols protocol, ProtoCmdFn cmds) : NrfProtocolTest(protocol, cmds, 11) {}
    void start(uint32_t fixed_id) { begin(fixed_id, PROTOCMD_INIT, 500); }
    // The one payload the next call writes.
    Bytes next_payload()
    {
        std::vector<Bytes> p = radio::nrf::payloads(run(1));
        EXPECT_EQ(p.size(), 1u);
        return p.empty() ? Bytes() : p[0];
    }
    void centre_channels()
    {
        for (int i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = 0;
    }
};

inline xn297::Frame frame(const Bytes &address)
{
    xn297::Frame f;
    f.address = address;
    return f;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline uint8_t sum(const Bytes &b, size_t from, size_t to)   // bytes from .. to - 1
{
    uint8_t s = 0;
    for (size_t i = from; i < to; i++)
        s += b[i];
    return s;
}

// -------------------------------------------------------- headless handset

// Sticks on the first four channels, as the models below mix them.
inline const char *mixers()
{
    return "[mixer]\nsrc=AIL\ndest=Ch1\n"
           "[mixer]\nsrc=ELE\ndest=Ch2\n"
           "[mixer]\nsrc=THR\ndest=Ch3\n"
           "[mixer]\nsrc=RUD\ndest=Ch4\n";
}

using radio::channel_of;

struct Sent {
    unsigned ms;
    uint8_t channel;       // the RF channel written last before it
    Bytes payload;
};

struct HandsetRun {
    HeadlessRun run;
    std::vector<std::string> channels;   // the "channels" lines printed
    std::vector<Sent> sent;
    int stray = 0;
};

// Writes the model as model 1 of the scratch data directory, runs the
// script with the chip traced to trace.txt, and splits the chip's trace.
inline HandsetRun run_model(const std::string &model, const std::string &script)
{
    HeadlessOptions opt = WithFiles({{"models/model1.ini", model}});
    HandsetRun h;
    h.run = RunHeadless("trace-spi trace.txt\n" + script, opt);
    h.channels = LinesStartingWith(h.run.out, "CH1=");
    std::vector<radio::TraceLine> trace = radio::run_trace(h.run, "NRF24l01", &h.stray);
    uint8_t channel = 0;
    for (const auto &t : trace) {
        if (t.bytes.size() == 2 && t.bytes[0] == 0x25)
            channel = t.bytes[1];
        if (t.bytes.size() > 1 && t.bytes[0] == 0xA0)
            h.sent.push_back({t.ms, channel, Bytes(t.bytes.begin() + 1, t.bytes.end())});
    }
    return h;
}

// A stick channel of a "channels" line as the protocols read it, clamped.
inline int32_t clamped_channel(const std::string &line, int n)
{
    int32_t v = channel_of(line, n);
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

inline int32_t scale(int32_t v, int32_t a, int32_t b)
{
    return a + (v + 10000) * (b - a) / 20000;
}

}  // namespace quads
