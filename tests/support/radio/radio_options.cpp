// Radio test kit: protocol options by their label. See radio_kit.h.
#include "radio_kit.h"

#include <string.h>

#include "config/model_record.h"
#include "protocol/protocol.h"

namespace radio {

// Sets a protocol option by its visible label instead of its number. Both setters share the label
// lookup, which loads the protocol if no options are available yet, and then write to
// Model.proto_opts at the index found. When the lookup gives -1 they return before using opt.
static int option_index(const char *label, ProtoOption *opt)
{
    const char *const *opts = PROTOCOL_GetOptions();
    if (!opts) {
        PROTOCOL_Load(1);
        opts = PROTOCOL_GetOptions();
    }
    for (int i = 0; i < PROTOCOL_OptionCount(opts); i++) {
        if (PROTOCOL_GetOption(opts, i, opt) && strcmp(opt->name, label) == 0)
            return i;
    }
    return -1;
}

int set_option(const char *label, const char *value)
{
    ProtoOption opt;
    int idx = option_index(label, &opt);
    if (idx < 0)
        return 0;
    // The stored number is the text's position: the second value stores 1.
    for (int v = 0; v < opt.count; v++) {
        if (strcmp(opt.values[v], value) == 0) {
            Model.proto_opts[idx] = (int16_t)v;
            return 1;
        }
    }
    return 0;
}

int set_option(const char *label, int value)
{
    ProtoOption opt;
    int idx = option_index(label, &opt);
    if (idx < 0)
        return 0;
    // The number is not checked against the option's values.
    Model.proto_opts[idx] = (int16_t)value;
    return 1;
}

}  // namespace radio
