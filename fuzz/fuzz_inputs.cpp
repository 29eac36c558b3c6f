// Feeds arbitrary curve and trim records, virtual channel names, switch
// configurations and source numbers through the curve, source and trim
// functions, as a hand-edited model file could hold them.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "buttons.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "trims.h"

// Lays the input over one local struct, copies parts of it into the global model and transmitter
// records, then calls the curve, source and trim functions with the rest. Results are ignored, so
// only a crash or a sanitizer report counts as failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    struct {
        Curve curve;
        Trim trims[NUM_TRIMS];
        char virtname[NUM_VIRT_CHANNELS][VIRT_NAME_LEN];
        uint32_t ignore_src;
        uint8_t mode;
        uint8_t srcs[8];
        int8_t dirs[8];
        int32_t x[4];
        int32_t raw[NUM_SOURCES];
        uint32_t buttons;
        uint8_t flags;
    } in;
    // Zeroed first because a short input fills only the leading fields; the rest then read as 0
    // and the run stays repeatable.
    memset(&in, 0, sizeof(in));
    memcpy(&in, data, size < sizeof(in) ? size : sizeof(in));

    clear_model(1);
    memcpy(Model.trims, in.trims, sizeof(in.trims));
    memcpy(Model.virtname, in.virtname, sizeof(in.virtname));
    Transmitter.ignore_src = in.ignore_src;
    Transmitter.mode = (Mode)in.mode;

    for (int32_t x : in.x)
        CURVE_Evaluate(x, &in.curve);
    char name[CURVE_NAME_LEN];
    CURVE_GetName(name, &in.curve);
    CURVE_NumPoints(&in.curve);

    char buf[INPUT_NAME_LEN];
    for (unsigned i = 0; i < 8; i++) {
        unsigned src = in.srcs[i];
        INPUT_SourceName(buf, src);
        INPUT_SourceNameAbbrevSwitchReal(buf, src);
        INPUT_NumSwitchPos(src);
        INPUT_GetFirstSwitch(src);
        INPUT_SelectSource(src, in.dirs[i], nullptr);
        INPUT_SelectAbbrevSource(src, in.dirs[i]);
        // Pairs each source with its neighbour; at i = 7 the index wraps to srcs[0].
        INPUT_GetAbbrevSource(in.srcs[(i + 1) % 8], src, in.dirs[i]);
        get_trim(src);
    }

    MIXER_Init();
    int32_t *raw = MIXER_GetInputs();
    // Fills the mixer's input array through the returned pointer, so the trim update below works
    // with arbitrary raw values.
    memcpy(raw, in.raw, sizeof(in.raw));
    MIXER_UpdateTrim(in.buttons, in.flags, nullptr);
    for (unsigned i = 0; i < NUM_TRIMS; i++)
        MIXER_GetTrimValue(i);
    MIXER_Init();
    return 0;
}
