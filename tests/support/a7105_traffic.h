#pragma once
// What the A7105 protocols put on the bus, split the way their tests read it:
// packets are one burst E0 05 <bytes>, then the channel write 0F ch, then the
// transmit strobe D0 (see A7105_WriteData).
#include <stddef.h>
#include <stdlib.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "headless_run.h"

namespace a7105 {

using radio::Bytes;

// The packets of len bytes written, in order.
inline std::vector<Bytes> packets(const std::vector<Bytes> &traffic, size_t len)
{
    std::vector<Bytes> out;
    for (const auto &b : traffic) {
        if (b.size() == len + 2 && b[0] == 0xE0 && b[1] == 0x05)
            out.push_back(Bytes(b.begin() + 2, b.end()));
    }
    return out;
}

// The RF channel each packet went out on.
inline Bytes packet_channels(const std::vector<Bytes> &traffic)
{
    Bytes out;
    for (size_t i = 0; i + 1 < traffic.size(); i++) {
        if (traffic[i].size() > 2 && traffic[i][0] == 0xE0 && traffic[i][1] == 0x05
            && traffic[i + 1].size() == 2 && traffic[i + 1][0] == 0x0F)
            out.push_back(traffic[i + 1][1]);
    }
    return out;
}

// A little-endian word of a packet.
inline unsigned word(const Bytes &p, size_t at) { return p[at] | p[at + 1] << 8; }

// The traffic of one chip id write.
inline Bytes id_write(uint32_t id)
{
    return {0x06, (uint8_t)(id >> 24), (uint8_t)(id >> 16), (uint8_t)(id >> 8), (uint8_t)id};
}

// The register writes of a set-up table (0xFF: left alone), in address order.
inline std::vector<Bytes> table_writes(const Bytes &values)
{
    std::vector<Bytes> out;
    for (size_t reg = 0; reg < values.size(); reg++) {
        if (values[reg] != 0xFF)
            out.push_back({(uint8_t)reg, values[reg]});
    }
    return out;
}

using radio::append;

// A model file for the headless handset: the [radio] lines and protocol
// options given, aileron, elevator, throttle and rudder on channels 1-4 and
// the throttle safety (met: the throttle stick starts low).
inline std::string model_file(const std::string &radio, const std::string &opts = "")
{
    std::string m = "name=A7105 test\n[radio]\n" + radio;
    if (!opts.empty())
        m += "[protocol_opts]\n" + opts;
    const char *src[] = {"AIL", "ELE", "THR", "RUD"};
    for (int ch = 0; ch < 4; ch++) {
        m += "[channel" + std::to_string(ch + 1) + "]\ntemplate=simple\n[mixer]\nsrc=";
        m += std::string(src[ch]) + "\ndest=Ch" + std::to_string(ch + 1) + "\n";
    }
    return m + "[safety]\nAuto=min\n";
}

// Runs the headless handset with model as the current model (model 1 of a
// scratch copy of the data directory).
inline HeadlessRun run_model(const std::string &model, const std::string &script)
{
    HeadlessOptions opt;
    opt.prepare = [model](const std::string &dir) {
        WriteFile(dir + "/filesystem/rara7z/models/model1.ini", model);
    };
    return RunHeadless(script, opt);
}

// The script of every handset run: trace, the channels, two aileron steps, again.
inline const char *stick_script()
{
    return "trace-spi trace.txt\nwait 1000\nchannels\nkey r 2\nwait 100\nchannels\nwait 20\n";
}

// The value of CHn in a `channels` line.
inline int channel_value(const std::string &line, int n)
{
    std::string key = "CH" + std::to_string(n) + "=";
    size_t at = line.find(key);
    return at == std::string::npos ? 0 : atoi(line.c_str() + at + key.size());
}

// A packet burst of a headless trace with its time.
struct TimedPacket {
    unsigned ms;
    Bytes bytes;
};

inline std::vector<TimedPacket> trace_packets(const std::vector<radio::TraceLine> &trace, size_t len)
{
    std::vector<TimedPacket> out;
    for (const auto &t : trace) {
        if (t.bytes.size() == len + 2 && t.bytes[0] == 0xE0 && t.bytes[1] == 0x05)
            out.push_back({t.ms, Bytes(t.bytes.begin() + 2, t.bytes.end())});
    }
    return out;
}

}  // namespace a7105
