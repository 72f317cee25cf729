/*
 * Builds the configuration's path by replacing the file name in the running program's own path,
 * then publishes it through the environment.
 */
#define _GNU_SOURCE
#include "programfonts.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int VexoUseProgramFonts(void) {
  static const char kFile[] = "/vexo-fonts.conf";
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  char* slash = n > 0 && (size_t)n < sizeof path ? memrchr(path, '/', (size_t)n) : NULL;
  /* sizeof kFile includes the terminating zero, so the copy below also ends the string. */
  if (!slash || (size_t)(slash - path) + sizeof kFile > sizeof path) return 0;
  memcpy(slash, kFile, sizeof kFile);
  if (access(path, R_OK) != 0) return 0;
  return setenv("FONTCONFIG_FILE", path, 1) == 0;
}
