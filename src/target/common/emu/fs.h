#pragma once

// The data directory and the directory walk (one walk open at a time).

#define FS_DATA_DIR "filesystem/rara7z"
#define FS_NAME_MAX 12

int FS_Mount(void *fat, const char *drive);  // enters FS_DATA_DIR; 1 on success
// 0 when another running handset holds the data directory: this one then
// saves nothing. The lock is advisory and ends with the process holding it.
int FS_SavesAllowed(void);
int FS_OpenDir(const char *path);            // 1 when opened
int FS_ReadDir(char *name);                  // name: FS_NAME_MAX + 1 bytes; 0 at the end
void FS_CloseDir(void);
