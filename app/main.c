/* The vexo program's starter.

   Reading the system's font configuration takes several milliseconds, and
   the program needs no font until its main frame is laid out. So the
   starter is small, in C, linked to the C library alone: it loads the
   program (libvexoprog.so, beside it), starts reading the configuration on
   a thread, and runs the program, whose connection to the display and
   application set-up take about as long as the reading. Read while the
   libraries load, it slowed their loading by as much as it saved: both
   fault in pages and allocate at once. Keeping the starter's own libraries
   out of the way also keeps every symbol lookup of the program's libraries
   as short as it was. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "programfonts.h"

static pthread_t fontThread;
static int fontThreadRunning;

static void* ReadFontConfiguration(void* init) {
  /* fontconfig keeps one configuration per process: Qt finds it read. */
  ((int (*)(void))init)();
  return NULL;
}

static void AwaitFontConfiguration(void) {
  if (fontThreadRunning) pthread_join(fontThread, NULL);
  fontThreadRunning = 0;
}

/* Without the thread Qt reads the configuration itself when it needs it. */
static void StartReadingFontConfiguration(void) {
  void* fontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
  void* init = fontconfig ? dlsym(fontconfig, "FcInit") : NULL;
  if (init) fontThreadRunning = pthread_create(&fontThread, NULL, ReadFontConfiguration, init) == 0;
}

int main(int argc, char** argv) {
  /* The program's library is the one beside the program file, never one
     the current directory or the search path offers. */
  static const char kLibrary[] = "/libvexoprog.so";
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  char* slash = n > 0 && (size_t)n < sizeof path ? memrchr(path, '/', (size_t)n) : NULL;
  if (!slash || (size_t)(slash - path) + sizeof kLibrary > sizeof path) {
    fputs("vexo: cannot tell the folder the program is in\n", stderr);
    return 127;
  }
  memcpy(slash, kLibrary, sizeof kLibrary);

  /* The program's own faces, the same on every machine: in force before
     the configuration is read. */
  VexoUseProgramFonts();
  /* Bound as the program's libraries always were, names at their first
     call, and visible to the modules the program loads. */
  void* program = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
  if (program) StartReadingFontConfiguration();
  int (*run)(int, char**, void (*)(void)) = NULL;
  if (program) *(void**)&run = dlsym(program, "VexoRun");
  if (!run) {
    const char* why = dlerror();
    fprintf(stderr, "vexo: cannot start the program: %s\n", why ? why : path);
    AwaitFontConfiguration();
    return 127;
  }
  int status = run(argc, argv, AwaitFontConfiguration);
  AwaitFontConfiguration();
  return status;
}
