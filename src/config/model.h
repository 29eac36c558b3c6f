#pragma once
#include <stdint.h>
#include "config/model_record.h"

// The model store: slot files "models/model%d.ini" (0 = "models/default.ini"),
// templates under "template/", layouts under "layout/", icons under "modelico/".

#define MODEL_MAX_SLOTS   255
#define MODEL_PATH_LEN    64       // longest model, template or layout path built here
#define MODEL_ICON_NAME_LEN 14     // longest bare icon file name ("modelico/" + 14 fits icon)

// Loads slot model_num (0 = the default model) and makes it current; returns 1.
int CONFIG_ReadModel(int model_num);
// Writes Model to the slot's file, atomically; returns 1, or 0 on failure (the
// old file stays as it was).
int CONFIG_WriteModel(int model_num);
// 1 when Model differs from what the last load produced.
int CONFIG_IsModelChanged(void);
// Writes Model to the current slot when it changed; returns 1 when nothing
// needed writing or the write succeeded, 0 when a needed write failed.
int CONFIG_SaveModelIfNeeded(void);
// Replaces Model by the default model, keeping the current slot number.
void CONFIG_ResetModel(void);
uint8_t CONFIG_GetCurrentModel(void);
// Applies "template/" + filename to the current model; 1, or 0 on a parse failure.
int CONFIG_ReadTemplate(const char *filename);
// Replaces the main-page layout by the one in filename; 1, or 0 on a parse failure.
int CONFIG_ReadLayout(const char *filename);
// Default icon path of a model type ("modelico/heli.bmp" ...).
const char *CONFIG_GetIcon(enum ModelType type);
// Icon to show for the current model (own icon, "media/noicon.bmp", or default).
const char *CONFIG_GetCurrentIcon(void);
// "modelico/%s" from a bare icon file name into name (at least MODEL_NAME_LEN
// bytes). A value that is too long or holds "/", "\\" or ".." leaves name
// empty and gives 0; else 1.
int CONFIG_ParseIconName(char *name, const char *value);
// "heli", "plane", "multi" to 0, 1, 2; anything else 0 with a diagnostic.
enum ModelType CONFIG_ParseModelType(const char *value);

// One "[protocol_opts]" line against the option list opts into values: a
// numeric option is clamped to its range, a choice stores its index. 0 when
// name is no option of the list; 1 otherwise (also without a list).
int CONFIG_ReadProtoOption(const char *const *opts, int16_t *values, const char *name,
                           const char *value);

// INI callbacks of the model file, also used by the model file list preview.
int CONFIG_ModelIniHandler(void *user, const char *section, const char *name, const char *value);
int CONFIG_LayoutIniHandler(void *user, const char *section, const char *name, const char *value);

// Writes path of slot model_num into buf (len bytes); returns buf.
const char *CONFIG_ModelFilename(char *buf, int len, int model_num);
