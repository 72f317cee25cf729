// A test program started beside the test (the DDE peer, the command-line
// client) with its standard output, and when asked its standard input, on
// pipes of the test.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>

extern char** environ;

// Starts exe with argv (null-ended, argv[0] the program) and answers true
// with *pid set, the read end of its output in *out and, when in is given,
// the write end of its input in *in; the other ends are closed here.
// With err, the read end of its standard error in *err.
inline bool StartChild(const std::string& exe, char* const argv[], pid_t* pid, int* out,
                       int* in = nullptr, int* err = nullptr) {
  int o[2], i[2] = {-1, -1}, e[2] = {-1, -1};
  if (pipe(o) != 0) return false;
  if ((in && pipe(i) != 0) || (err && pipe(e) != 0)) {
    for (int fd : {o[0], o[1], i[0], i[1]})
      if (fd >= 0) close(fd);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, o[1], 1);
  posix_spawn_file_actions_addclose(&fa, o[0]);
  if (in) {
    posix_spawn_file_actions_adddup2(&fa, i[0], 0);
    posix_spawn_file_actions_addclose(&fa, i[1]);
  }
  if (err) {
    posix_spawn_file_actions_adddup2(&fa, e[1], 2);
    posix_spawn_file_actions_addclose(&fa, e[0]);
  }
  const bool started = posix_spawn(pid, exe.c_str(), &fa, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&fa);
  close(o[1]);
  if (in) close(i[0]);
  if (err) close(e[1]);
  if (!started) {
    close(o[0]);
    if (in) close(i[1]);
    if (err) close(e[0]);
    return false;
  }
  *out = o[0];
  if (in) *in = i[1];
  if (err) *err = e[0];
  return true;
}
