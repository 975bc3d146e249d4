// The show's running: the hooks the module calls, the start after the click or offline, and the start-up.
(function () {
  'use strict';
  const M = window.moonlarkPage;
  const status = M.status, params = M.params, offline = M.offline, muted = M.muted;
  const startScene = M.startScene, startPaused = M.startPaused, tooLong = M.tooLong;
  const longestParameter = M.longestParameter;
  const stage = M.stage, startBox = M.startBox, bar = M.bar, image = M.image, frameContext = M.frameContext;

  // --- hooks the module calls ------------------------------------------------------------
  const hooks = {
    moonlarkPresent: function (rgba, frame) {
      image.data.set(rgba);
      frameContext.putImageData(image, 0, 0);
      M.drawScreen();
      if (!offline) M.drawView();
      if (offline) status.shownFrame = frame;
      else status.frames = frame;
    },
    moonlarkState: function (frames, ticks, position, flags) {
      if (!offline) status.frames = frames;
      status.ticks = ticks;
      status.audioClock = (flags & 1) !== 0;
      status.music = (flags & 2) !== 0;
      status.paused = (flags & 4) !== 0;
      status.bridging = (flags & 8) !== 0;
      if (position !== status.position) {
        status.position = position;
        if (!bar.classList.contains('hidden-bar')) M.updateBar();
      }
    },
    // ?blend: what the frame about to be presented is (page.js's status.blend).
    moonlarkBlend: function (older, newer, steps, refreshHz, helps, whole) {
      const b = status.blend;
      b.older = older < 0 ? null : older;
      b.newer = newer;
      b.steps = steps;
      b.refreshHz = refreshHz;
      b.helps = helps;
      M.wholeFrame = whole;  // a function that gives the newer frame's RGBA, or null
    },
    moonlarkPaused: function (paused, position) {
      status.paused = paused;
      if (M.audio) {
        (paused ? M.audio.context.suspend() : M.audio.context.resume()).then(M.setAudioState, M.setAudioState);
      }
      M.writeAddress(paused, position);
      M.updateBar();
    },
    moonlarkWaitViewer: function (timeout) {
      return new Promise(function (resolve) {
        M.viewerWaiters.push(resolve);
        setTimeout(resolve, timeout);
      });
    },
    moonlarkAudioRestart: function () {
      if (!M.audio) return;
      M.audio.stream += 1;
      M.audio.anchor = null;
      M.audio.node.port.postMessage({ restart: M.audio.stream });
    },
    moonlarkAudioPush: function (samples) {
      if (!M.audio || !M.audio.active) return;
      const floats = new Float32Array(samples.length);
      for (let i = 0; i < samples.length; ++i) floats[i] = samples[i] / 32768;
      M.audio.node.port.postMessage({ stream: M.audio.stream, samples: floats }, [floats.buffer]);
      ++status.audioBuffers;
    },
    // The frame of the current stream heard now: the worklet's latest report
    // carried on to the audio clock's time at the output now (the output's
    // own timestamp where the browser gives one, else the clock less the
    // output's latency); -1 while the context does not run, so the show's
    // clock goes on by the wall clock until the sound is heard again.
    moonlarkAudioPosition: function () {
      if (!M.audio || !M.audio.anchor) return -1;
      const c = M.audio.context;
      if (c.state !== 'running') return -1;
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      const heard = stamp && stamp.performanceTime > 0
        ? stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000
        : c.currentTime - (c.outputLatency || 0) - (c.baseLatency || 0);
      return Math.max(0, M.audio.anchor.played + (heard - M.audio.anchor.time) * c.sampleRate);
    },
    moonlarkPacing: function (refreshes, repeats, skips, largestGapMs, largestAudioDistance) {
      const p = status.pacing;
      p.refreshes = refreshes;
      p.repeats = repeats;
      p.skips = skips;
      p.largestGapMs = largestGapMs;
      p.largestAudioDistance = largestAudioDistance < 0 ? null : largestAudioDistance;
    },
    moonlarkAudioRunning: function () { return M.audio !== null && M.audio.context.state === 'running'; },
    moonlarkAudioStart: function () { if (M.audio) M.audio.active = true; },
    moonlarkAudioStop: function () { if (M.audio) M.audio.active = false; },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };

  // The time of a seek: from the key to the first frame of its target drawn.
  const present = hooks.moonlarkPresent;
  hooks.moonlarkPresent = function (rgba, frame) {
    present(rgba, frame);
    if (!firstFrameMarked) {
      firstFrameMarked = true;
      performance.mark('moonlark-first-frame');
    }
    if (M.seekStartedAt !== null) {
      status.seekMs = performance.now() - M.seekStartedAt;
      M.seekStartedAt = null;
    }
  };

  // --- running the show -------------------------------------------------------------------
  // ?t=: the frame of the show to start at, -1 for none; null if it is not a time.
  function startTime() {
    if (!params.has('t')) return -1;
    const frame = M.module.ccall('moonlark_time_at', 'number', ['string'], [params.get('t')]);
    return frame >= 0 ? frame : null;
  }

  let seekFrame = -1;
  let firstFrameMarked = true;

  function play(event) {
    if (status.state !== 'ready' && status.state !== 'ended') return;
    // The start's milestones on the Performance timeline (the browser test
    // reads them): the click, the sound ready, the show called, its first frame.
    performance.mark('moonlark-click', { startTime: event && event.timeStamp ? event.timeStamp : performance.now() });
    firstFrameMarked = false;
    startBox.classList.add('hidden');
    status.state = 'starting';
    M.prepareAudio().then(function () {
      performance.mark('moonlark-sound-ready');
      status.state = 'running';
      status.frames = 0;
      status.ticks = -1;
      status.position = -1;
      status.seekMs = null;
      M.fitCanvas();
      M.showBar(2500);
      if (M.audio && M.audio.context.state !== 'running') {
        M.notice('No sound output: the show runs on the wall clock, silent until the sound starts', 6000);
      }
      if (!startPaused) M.writeAddress(false, 0);
      performance.mark('moonlark-show-called');
      return M.module.ccall('moonlark_play', 'number', ['string', 'number', 'number', 'number'],
                          [startScene, muted || !M.audio ? 0 : 1, seekFrame, startPaused ? 1 : 0],
                          { async: true });
    }).then(function (code) {
      status.exitCode = code;
      status.state = 'ended';
      status.paused = false;
      if (M.audio) M.audio.context.suspend().then(M.setAudioState, M.setAudioState);
      bar.classList.add('hidden-bar');
      stage.classList.remove('idle');
      M.viewShowEnded();
      M.showStartScreen(M.startWords(), false);
    }, function (e) { M.fail('The show stopped: ' + e); });
  }

  function playOffline() {
    const entry = M.module.ccall('moonlark_scene_entry', 'number', ['string'], [startScene]);
    // Read as the command line reads --from: decimal as written, never hex or exponents of JavaScript's own.
    const frame = params.has('frame')
      ? M.module.ccall('moonlark_frame_at', 'number', ['string'], [params.get('frame')]) : entry;
    if (frame < entry) {
      M.fail('?frame= must be a frame number (or a time such as 12.5s, or a scene) from ' + entry +
           ' (the first frame of ' + startScene + ') to the end of the show');
      return;
    }
    startBox.classList.add('hidden');
    status.state = 'running';
    M.fitCanvas();
    M.module.ccall('moonlark_play_offline', 'number', ['string', 'number'], [startScene, frame], { async: true })
      .then(function (code) {
        status.exitCode = code;
        status.state = 'done';
      }, function (e) { M.fail('The show stopped: ' + e); });
  }

  startBox.addEventListener('click', play);
  M.play = play;

  // --- start-up -------------------------------------------------------------------------------
  if (tooLong !== undefined) {
    M.fail('?' + tooLong + '= is too long (' + params.get(tooLong).length + ' characters; at most ' +
         longestParameter + ').');
    return;
  }
  if (M.blend === null) {
    M.fail('?blend= must be on or off (or 1 or 0; ?blend alone is on), not "' + params.get('blend') + '".');
    return;
  }
  createMoonlark(hooks).then(function (instance) {
    M.module = instance;
    if (!M.module.ccall('moonlark_has_scene', 'number', ['string'], [startScene])) {
      M.fail('There is no scene "' + startScene + '" to start at.');
      return;
    }
    M.showFrames = M.module._moonlark_show_frames();
    const count = M.module._moonlark_chapter_count();
    for (let i = 0; i < count; ++i) {
      M.chapters.push({ first: M.module._moonlark_chapter_first(i),
                      title: M.module.UTF8ToString(M.module._moonlark_chapter_title(i)) });
    }
    M.module._moonlark_set_blend(M.blend ? 1 : 0);
    M.buildMarks();
    M.learnKeyIds();
    M.applyVolume();
    // ?view=: a view of some scene, chosen before the show starts.
    if (params.has('view')) {
      const name = params.get('view');
      const why = M.module.ccall('moonlark_check_view', 'string', ['string'], [name]);
      if (why) {
        M.fail('?view= must name a view: ' + why + '.');
        return;
      }
      M.module.ccall('moonlark_choose_view', 'number', ['string'], [name]);
      M.chosenView = name;
    }
    seekFrame = startTime();
    if (seekFrame === null) {
      M.fail('?t= must be a place in the show: a time such as 1:05, 65.25 or 65.25s, a frame such as %23140 ' +
           '(#140), or a scene such as warp_scene; from 0:00 to ' +
           M.module.UTF8ToString(M.module._moonlark_format_time(M.showFrames - 1)));
      return;
    }
    // The music loads now, while the start screen waits, rather than
    // between the click and the first frame.
    if (!muted) M.module._moonlark_prepare_music();
    status.state = 'ready';
    if (offline) playOffline();
    else M.showStartScreen(M.startWords(), false);
  }, function (e) { M.fail('The show cannot load: ' + e); });
})();
