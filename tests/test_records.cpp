// Field widths of the two settings records, both kinds of model clear and the
// handset defaults.
#include <gtest/gtest.h>
#include <string.h>
#include <type_traits>
#include "config/model_record.h"
#include "config/tx_record.h"
#include "misc.h"

namespace {

#define WIDTH(rec, field, bytes, is_signed)                                                      \
    static_assert(sizeof(std::remove_all_extents_t<decltype(rec.field)>) == bytes, #field);      \
    static_assert(std::is_signed_v<std::underlying_type_t<std::conditional_t<                     \
        std::is_enum_v<std::remove_all_extents_t<decltype(rec.field)>>,                          \
        std::remove_all_extents_t<decltype(rec.field)>, std::type_identity<int>>>> == is_signed \
        || !std::is_enum_v<std::remove_all_extents_t<decltype(rec.field)>>, #field)

// Widths and signedness of plain integer fields.
template <typename T> constexpr bool is_int(size_t bytes, bool sgn)
{
    // For an enum std::is_signed_v is false whatever its underlying type, so passing false here
    // does not prove that a field is a plain unsigned integer. A signed check does rule enums out.
    return sizeof(T) == bytes && std::is_signed_v<T> == sgn;
}
using M = ModelRecord;
using T = TransmitterRecord;
// Strips array extents, so an array field is judged by its innermost element: proto_opts yields
// its 2-byte element and not the 10-byte array. std::declval names a member without building a
// record, and because the member access has no extra parentheses, decltype gives the declared type
// and not a reference.
#define ELEM(type, field) std::remove_all_extents_t<decltype(std::declval<type>().field)>
static_assert(is_int<ELEM(M, fixed_id)>(4, false));
// Size alone is pinned for these four fields; their signedness is left open, unlike the is_int
// lines around them.
static_assert(sizeof(ELEM(M, type)) == 1 && sizeof(ELEM(M, tx_power)) == 1);
static_assert(sizeof(ELEM(M, swash_type)) == 1 && sizeof(ELEM(M, mixer_mode)) == 1);
// Two facts are needed for an array: the element type and the total size. Ten bytes of 2-byte
// elements make five signed options, so a negative option such as the -7 used further down
// survives storage.
static_assert(is_int<ELEM(M, proto_opts)>(2, true) && sizeof(M::proto_opts) == 10);
static_assert(is_int<ELEM(M, num_channels)>(1, false) && is_int<ELEM(M, num_ppmin)>(1, false));
static_assert(is_int<ELEM(M, ppmin_centerpw)>(2, false) && is_int<ELEM(M, ppmin_deltapw)>(2, false));
static_assert(is_int<ELEM(M, train_sw)>(1, false) && is_int<ELEM(M, swash_invert)>(1, false));
static_assert(is_int<ELEM(M, swashmix)>(1, false) && sizeof(M::swashmix) == 3);
static_assert(sizeof(M::name) == 24 && sizeof(M::icon) == 24 && sizeof(M::virtname) == 100);
static_assert(is_int<ELEM(M, templates)>(1, false) && sizeof(M::templates) == 22);
static_assert(is_int<ELEM(M, safety)>(1, false) && sizeof(M::safety) == 45);
static_assert(is_int<ELEM(M, telem_alarm)>(1, false) && sizeof(M::telem_alarm) == 6);
static_assert(is_int<ELEM(M, telem_alarm_val)>(4, true) && sizeof(M::telem_alarm_val) == 24);
static_assert(is_int<ELEM(M, telem_flags)>(1, false));
// The element has to be signed because a full clear stores -1 in all eight entries.
static_assert(is_int<ELEM(M, ppm_map)>(1, true) && sizeof(M::ppm_map) == 8);
static_assert(is_int<ELEM(M, permanent_timer)>(4, false));
static_assert(sizeof(M::trims) / sizeof(Trim) == 6 && sizeof(M::mixers) / sizeof(Mixer) == 88);
static_assert(sizeof(M::limits) / sizeof(Limit) == 12 && sizeof(M::timer) / sizeof(Timer) == 4);
static_assert(sizeof(Curve::type) == 4 && is_int<ELEM(Curve, points)>(1, true) && sizeof(Curve::points) == 13);
static_assert(is_int<ELEM(Mixer, src)>(1, false) && is_int<ELEM(Mixer, dest)>(1, false));
static_assert(is_int<ELEM(Mixer, sw)>(1, false) && is_int<ELEM(Mixer, flags)>(1, false));
static_assert(is_int<ELEM(Mixer, scalar)>(1, true) && is_int<ELEM(Mixer, offset)>(1, true));
static_assert(is_int<ELEM(Limit, flags)>(1, false) && is_int<ELEM(Limit, safetysw)>(1, false));
static_assert(is_int<ELEM(Limit, safetyval)>(2, true) && is_int<ELEM(Limit, max)>(1, false));
static_assert(is_int<ELEM(Limit, min)>(1, false) && is_int<ELEM(Limit, servoscale)>(1, false));
static_assert(is_int<ELEM(Limit, servoscale_neg)>(1, false) && is_int<ELEM(Limit, failsafe)>(1, true));
static_assert(is_int<ELEM(Limit, speed)>(1, false) && is_int<ELEM(Limit, subtrim)>(2, true));
static_assert(is_int<ELEM(Trim, src)>(1, false) && is_int<ELEM(Trim, pos)>(1, false));
static_assert(is_int<ELEM(Trim, neg)>(1, false) && is_int<ELEM(Trim, step)>(1, false));
static_assert(is_int<ELEM(Trim, sw)>(1, false) && is_int<ELEM(Trim, value)>(1, true) && sizeof(Trim::value) == 3);
static_assert(is_int<ELEM(Timer, src)>(1, false) && is_int<ELEM(Timer, resetsrc)>(1, false));
// The two widths differ for a reason: timer holds a start time in seconds, such as 300, while val
// holds a running total in milliseconds that reaches hundreds of millions for a permanent timer
// and would not fit in 2 bytes.
static_assert(is_int<ELEM(Timer, timer)>(2, false) && is_int<ELEM(Timer, val)>(4, false));
static_assert(sizeof(CustomVoice) == 2 && sizeof(ButtonVoice) == 6);
static_assert(sizeof(Voice::switches) == 20 && sizeof(Voice::telemetry) == 12 && sizeof(Voice::timer) == 8);
static_assert(sizeof(Voice::mixer) == 44 && sizeof(Voice::buttons) == 84);
// Seven is an odd size, so elements lie back to back and 27 of them take 189 bytes. Padding an
// element to 8 bytes would make the array 216 and fail here.
static_assert(sizeof(elem) == 7 && sizeof(PageCfg2::elem) == 27 * 7 && sizeof(PageCfg2::quickpage) == 4);

static_assert(is_int<ELEM(T, current_model)>(1, false) && is_int<ELEM(T, language)>(1, false));
static_assert(is_int<ELEM(T, backlight)>(1, false) && is_int<ELEM(T, contrast)>(1, false));
static_assert(is_int<ELEM(T, telem)>(1, false) && is_int<ELEM(T, music_shutdown)>(1, false));
static_assert(is_int<ELEM(T, extra_hardware)>(1, false) && is_int<ELEM(T, audio_vol)>(1, false));
static_assert(sizeof(ELEM(T, audio_player)) == 1 && sizeof(ELEM(T, mode)) == 1);
static_assert(is_int<ELEM(T, batt_alarm)>(2, false) && is_int<ELEM(T, batt_critical)>(2, false));
static_assert(is_int<ELEM(T, batt_warning_interval)>(2, false) && is_int<ELEM(T, telem_alert_interval)>(2, false));
static_assert(is_int<ELEM(T, power_alarm)>(1, false) && is_int<ELEM(T, splash_delay)>(1, false));
static_assert(is_int<ELEM(T, volume)>(1, false) && is_int<ELEM(T, module_poweramp)>(1, false));
static_assert(is_int<ELEM(T, vibration_state)>(1, false) && is_int<ELEM(T, ignore_src)>(4, false));
static_assert(is_int<ELEM(T, ignore_buttons)>(4, false) && is_int<ELEM(T, txid)>(4, false));
static_assert(sizeof(T::module_enable) / sizeof(mcu_pin) == 5 && sizeof(T::module_config) == 5);
static_assert(is_int<ELEM(mcu_pin, port)>(4, false) && is_int<ELEM(mcu_pin, pin)>(2, false));
static_assert(sizeof(T::calibration) / sizeof(StickCalibration) == 4 && is_int<ELEM(StickCalibration, zero)>(2, true));
static_assert(is_int<ELEM(TouchCalibration, xoffset)>(4, true));
static_assert(is_int<ELEM(AutoDimmer, timer)>(4, false) && is_int<ELEM(AutoDimmer, backlight_dim_value)>(1, false));
static_assert(is_int<ELEM(CountDownTimerSettings, prealert_time)>(4, false));
static_assert(is_int<ELEM(CountDownTimerSettings, prealert_interval)>(2, false));
static_assert(is_int<ELEM(CountDownTimerSettings, timeup_interval)>(2, false));

// The record as a full clear must leave it, built field by field.
void expected_cleared(ModelRecord *m)
{
    // Zeroing the whole object first covers padding bytes and the fields not named below. The
    // caller compares with memcmp, so both must be defined and not left to chance.
    memset(m, 0, sizeof(*m));
    m->mixer_mode = MIXER_ADVANCED;
    m->swashmix[0] = m->swashmix[1] = m->swashmix[2] = 60;
    // An unused mixer line is not blank: its src stays 0 while scalar and flags already carry
    // defaults. Code that looks for a free line therefore has to test src and not the whole entry
    // for zero.
    for (auto &mx : m->mixers) {
        mx.scalar = 100;
        mx.flags = 0x10;
    }
    // Both end points get 150, but servoscale_neg is not set here and so is expected to stay 0,
    // although servoscale is 100.
    for (auto &l : m->limits) {
        l.max = 150;
        l.min = 150;
        l.servoscale = 100;
    }
    for (auto &t : m->trims)
        t.step = 1;
    for (auto &p : m->ppm_map)
        p = -1;
    m->ppmin_centerpw = 1500;
    m->ppmin_deltapw = 400;
}

TEST(Records, FullClearSetsEveryByteIncludingPadding)
{
    // A non-zero pattern goes in first, so a byte that clear_model skips keeps 0xA5 and breaks the
    // comparison. Starting from zeroed memory would hide skipped fields and padding.
    memset(&Model, 0xA5, sizeof(Model));
    clear_model(1);
    // Static storage keeps this large record out of the test's stack frame.
    static ModelRecord expect;
    expected_cleared(&expect);
    // Compares raw bytes, padding included, which comparing field by field could not do.
    EXPECT_EQ(memcmp(&Model, &expect, sizeof(Model)), 0);
    // Crc runs over the full size of the record, so leftover padding would make two equal models
    // give different sums.
    EXPECT_EQ(Crc(&Model, sizeof(Model)), Crc(&expect, sizeof(expect)));
    for (const auto &mx : Model.mixers)
        EXPECT_EQ(mx.src, 0);   // no mixer in use
    // expected_cleared assigns no type or protocol, so after the byte comparison these two checks
    // pin which constants have the value zero. Reordering either enum would change what a cleared
    // model means.
    EXPECT_EQ(Model.type, MODELTYPE_HELI);
    EXPECT_EQ(Model.protocol, PROTOCOL_NONE);
    EXPECT_STREQ(Model.name, "");
}

TEST(Records, TemplateClearKeepsIdentityRadioAndChannelOptions)
{
    // Begins from known defaults; the values set next all differ from them, so that kept and reset
    // fields can be told apart after the second clear.
    clear_model(1);
    strcpy(Model.name, "Heli 450");
    strcpy(Model.icon, "modelico/heli.bmp");
    Model.fixed_id = 0x12345678;
    Model.protocol = PROTOCOL_DSMX;
    Model.proto_opts[2] = -7;
    Model.num_channels = 8;
    Model.tx_power = TXPOWER_10mW;
    Model.swash_type = SWASH_TYPE_120;
    Model.swash_invert = 5;
    Model.swashmix[1] = 80;
    Model.templates[3] = MIXERTEMPLATE_CYC1;
    Model.mixers[0].src = 3;
    Model.mixers[0].scalar = 50;
    Model.mixers[0].flags = 2;
    Model.mixers[5].curve.type = CURVE_EXPO;
    Model.trims[2].value[1] = 30;
    Model.trims[2].step = 10;
    Model.trims[4].pos = 3;
    // The braces fill Limit in declaration order. The flags, 6, -50, -30, 20 and -25 must survive
    // the template clear; the 100, 90, 70 and 60 in the middle are end points and servo scales and
    // must go back to their defaults.
    Model.limits[4] = { CH_REVERSE | CH_FAILSAFE_EN, 6, -50, 100, 90, 70, 60, -30, 20, -25 };
    Model.timer[1].src = 3;
    Model.timer[1].timer = 300;
    Model.telem_alarm[0] = 4;
    Model.telem_alarm_val[0] = 1234;
    Model.pagecfg2.elem[3].src = 9;
    Model.pagecfg2.quickpage[1] = 2;
    Model.voice.buttons[2].on = 77;
    Model.permanent_timer = 98765;
    Model.ppm_map[3] = 2;
    Model.mixer_mode = MIXER_STANDARD;

    // Zero selects the partial clear. The assertions below fall into three groups: fields left as
    // they were, fields reset, and limits, where both happen within one entry.
    clear_model(0);

    EXPECT_STREQ(Model.name, "Heli 450");
    EXPECT_STREQ(Model.icon, "modelico/heli.bmp");
    EXPECT_EQ(Model.fixed_id, 0x12345678u);
    EXPECT_EQ(Model.protocol, PROTOCOL_DSMX);
    EXPECT_EQ(Model.proto_opts[2], -7);
    EXPECT_EQ(Model.num_channels, 8);
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW);
    EXPECT_EQ(Model.timer[1].src, 3);
    EXPECT_EQ(Model.timer[1].timer, 300);
    EXPECT_EQ(Model.telem_alarm[0], 4);
    EXPECT_EQ(Model.telem_alarm_val[0], 1234);
    EXPECT_EQ(Model.pagecfg2.elem[3].src, 9);
    EXPECT_EQ(Model.pagecfg2.quickpage[1], 2);
    EXPECT_EQ(Model.voice.buttons[2].on, 77);
    EXPECT_EQ(Model.permanent_timer, 98765u);

    // reset: swash, templates, mixers, trims; defaults written again
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_NONE);
    EXPECT_EQ(Model.swash_invert, 0);
    // Resetting means writing the default again, not zeroing: the 80 stored above becomes 60 and
    // not 0. The scalar, step and ppm_map checks below test the same rule.
    EXPECT_EQ(Model.swashmix[1], 60);
    EXPECT_EQ(Model.templates[3], MIXERTEMPLATE_NONE);
    EXPECT_EQ(Model.mixers[0].src, 0);
    EXPECT_EQ(Model.mixers[0].scalar, 100);
    EXPECT_EQ(Model.mixers[0].flags, 0x10);
    // The field is an unsigned 4-byte integer here, so the constant is cast to compare like with
    // like.
    EXPECT_EQ(Model.mixers[5].curve.type, (uint32_t)CURVE_NONE);
    EXPECT_EQ(Model.trims[2].value[1], 0);
    EXPECT_EQ(Model.trims[2].step, 1);
    EXPECT_EQ(Model.trims[4].pos, 0);
    EXPECT_EQ(Model.ppm_map[3], -1);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);

    // a limit keeps reverse, failsafe, safety, speed and sub-trim
    const Limit &l = Model.limits[4];
    EXPECT_EQ(l.flags, CH_REVERSE | CH_FAILSAFE_EN);
    EXPECT_EQ(l.safetysw, 6);
    EXPECT_EQ(l.safetyval, -50);
    EXPECT_EQ(l.failsafe, -30);
    EXPECT_EQ(l.speed, 20);
    EXPECT_EQ(l.subtrim, -25);
    // The end points were 100 and 90, so finding 150 in both shows that they were rewritten
    // although their neighbours in the same Limit were kept.
    EXPECT_EQ(l.max, 150);
    EXPECT_EQ(l.min, 150);
    EXPECT_EQ(l.servoscale, 100);
    EXPECT_EQ(l.servoscale_neg, 0);
}

TEST(Records, TransmitterDefaults)
{
    // As in the full model clear, a non-zero fill exposes bytes that clear_transmitter leaves
    // alone.
    memset(&Transmitter, 0x5A, sizeof(Transmitter));
    clear_transmitter();
    static TransmitterRecord expect;
    memset(&expect, 0, sizeof(expect));
    expect.current_model = 1;
    expect.backlight = 5;
    expect.contrast = 5;
    expect.volume = 10;
    expect.audio_vol = 10;
    expect.mode = MODE_2;
    expect.batt_alarm = 4100;
    expect.batt_critical = 3900;
    expect.batt_warning_interval = 30;
    expect.telem_alert_interval = 15;
    expect.splash_delay = 35;
    // 0x7E00 sets bits 9 to 14 and leaves the others clear.
    expect.ignore_src = 0x7E00;
    expect.auto_dimmer.timer = 20000;
    // These times are in milliseconds: 30000 is half a minute, with announcements 10 seconds apart
    // before and after zero.
    expect.countdown_timer_settings.prealert_time = 30000;
    expect.countdown_timer_settings.prealert_interval = 10000;
    expect.countdown_timer_settings.timeup_interval = 10000;
    // A field that is not listed above is expected to be zero, so giving a setting a new default
    // in clear_transmitter needs a matching line here.
    EXPECT_EQ(memcmp(&Transmitter, &expect, sizeof(expect)), 0);
    EXPECT_EQ(Transmitter.audio_player, AUDIO_NONE);
    EXPECT_EQ(Transmitter.language, 0);
    EXPECT_EQ(Transmitter.telem, 0);
}

}  // namespace
