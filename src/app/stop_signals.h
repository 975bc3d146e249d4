// The signals that stop an offline run (frames, record) part way: Ctrl-C
// (SIGINT), SIGTERM, a closed terminal (SIGHUP) and SIGQUIT. While a guard is
// alive they only set a flag; the run stops at the next frame, removes its
// temporary files and exits with 128 + the signal (130, 143, 129, 131). A
// signal ignored from the start (nohup) stays ignored; the previous handlers
// come back afterwards.
#pragma once

class StopSignalGuard {
 public:
  StopSignalGuard();
  ~StopSignalGuard();
  StopSignalGuard(const StopSignalGuard&) = delete;
  StopSignalGuard& operator=(const StopSignalGuard&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

// True once one of the signals has arrived.
bool stop_requested();
// The signal that arrived (0: none).
int stop_signal();
// 128 + the signal, the status the run exits with.
inline int stop_exit_code() { return 128 + stop_signal(); }
// A worker process forked by the run ends with it: if the parent goes (even
// by SIGKILL), the worker gets SIGTERM, which it takes as a stop signal.
// False if the parent has already gone.
bool end_with_parent(int parent_pid);
