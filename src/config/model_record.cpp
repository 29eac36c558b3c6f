#include "config/model_record.h"
#include "config/tx_record.h"

ModelRecord Model;
TransmitterRecord Transmitter;
