// The driver's share of every frame's end. check_escape, which every scene
// loop calls once per frame, publishes the frame and reads the keyboard; what
// a frame's end means beyond that (frames replayed on the way to a seek's
// target, the viewer's seek, where Escape leads) belongs to the floor above,
// which registers it here before the first scene. So the frame services call
// up only through these pointers and include nothing above them.
#pragma once

struct FrameHooks {
  // check_escape's first call: true for a frame that is drawn but not shown;
  // check_escape then returns at once, without publishing it or reading the
  // keyboard.
  bool (*skip_frame)() = nullptr;
  // Escape is down: leaves the show and does not return.
  void (*leave_show)() = nullptr;
  // check_escape's last call, once the shown frame is published and Escape is
  // not down: may leave the running scene by throwing.
  void (*after_shown_frame)() = nullptr;
  // Asked by wait_retrace: true while frames are drawn without being shown,
  // so the wait returns at once.
  bool (*skip_retrace_wait)() = nullptr;
};

// Registers the hooks; a null member means nothing to do. With no
// leave_show, Escape ends the process through exit_program(0).
void set_frame_hooks(const FrameHooks& hooks);
