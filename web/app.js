// The page around the show: the start screen, the canvas and its scaling, the
// viewer's keys and control bar, fullscreen and the sound's audio worklet.
// The show itself runs in the module (moonlark.js); it hands over frames and
// music and asks for the clock through the hooks below.
//
// Query: ?start=NAME starts at a scene; ?t=1:05 (or 65.25 or 65.25s, seconds;
// %23140, frame 140; warp_scene, a scene's start) starts there, and &paused
// holds it there; ?mute plays silently;
// ?stats shows the pacing figures in a line at the top;
// ?filter=nearest scales with square pixel blocks only (the default, sharp,
// blends the last step); ?offline&frame=N runs the offline clock (one tick per
// frame, silent) and shows frame N of the show as `moonlark frames` numbers it
// (N read as `moonlark frames --from` reads it: decimal, or 12.5s, 1:05, a
// scene).
(function () {
  'use strict';

  const params = new URLSearchParams(window.location.search);
  // The longest value a parameter may have: a scene's name, a time or a
  // frame number is far shorter, and the module takes its text on a small
  // stack. A longer one is refused here, with the usual message.
  const longestParameter = 64;
  const tooLong = ['start', 't', 'frame', 'filter'].find(function (name) {
    return params.has(name) && params.get(name).length > longestParameter;
  });
  const startScene = params.get('start') || 'title_cards';
  const offline = params.has('offline');
  const muted = params.has('mute') || offline;
  const startPaused = params.has('paused');
  const nearest = params.get('filter') === 'nearest';
  const showStats = params.has('stats');

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const frameCanvas = document.getElementById('frame');
  const startBox = document.getElementById('start');
  const startText = document.getElementById('start-text');
  const bar = document.getElementById('bar');
  const playButton = document.getElementById('play');
  const scrubber = document.getElementById('scrubber');
  const track = document.getElementById('track');
  const progress = document.getElementById('progress');
  const timeText = document.getElementById('time');
  const sceneText = document.getElementById('scene');
  const volumeText = document.getElementById('volume');
  const fullscreenButton = document.getElementById('fullscreen');
  const noticeText = document.getElementById('notice');
  const frameContext = frameCanvas.getContext('2d');
  const screenContext = canvas.getContext('2d');
  const image = frameContext.createImageData(320, 200);
  if (nearest) canvas.classList.add('nearest');

  // What the page is doing, for anyone who looks (the browser test does).
  const status = {
    state: 'loading',     // loading, ready, starting, running, ended, done, failed
    frames: 0,            // frames presented by the running show
    shownFrame: -1,       // offline: the frame on the canvas
    ticks: -1,            // the show's clock, as last reported
    position: -1,         // the frame of the show on the canvas (a seek's target while it runs)
    paused: false,
    audioClock: false,    // the clock follows the audio playback
    music: false,         // music plays
    audioBuffers: 0,      // buffers of music handed to the audio worklet
    audioState: 'none',   // the AudioContext's state
    bridging: false,      // the clock runs on the wall clock until the sound output runs
    notice: '',           // the status line's text ('' when it is hidden)
    volume: 100,          // the viewer's volume as heard, percent (0 muted), on top of the show's own
    volumeText: 'volume 100 %',  // as the viewer core writes it
    seekMs: null,         // the last seek: from the key to its frame on the canvas, ms
    scale: [1, 1],        // the canvas's whole multiple of 320x200
    // The pacing while playing, as --stats prints it: refreshes, those that
    // showed a tick again or stepped over one, the largest gap (ms) and the
    // tick's largest distance from the sound (ticks; null without sound).
    pacing: { refreshes: 0, repeats: 0, skips: 0, largestGapMs: 0, largestAudioDistance: null },
    exitCode: null,
    error: null,
  };
  window.moonlark = status;

  // ?stats: the pacing figures in a line over the picture, twice a second.
  if (showStats) {
    const line = document.createElement('div');
    line.id = 'stats';
    line.style.cssText = 'position:fixed;top:0;left:0;z-index:10;padding:2px 6px;font:12px monospace;' +
      'color:#eee;background:rgba(0,0,0,0.6);pointer-events:none';
    document.body.appendChild(line);
    setInterval(function () {
      const p = status.pacing;
      line.textContent = 'refreshes ' + p.refreshes + ' \u00b7 a tick again ' + p.repeats +
        ' \u00b7 stepped over ' + p.skips + ' \u00b7 largest gap ' + p.largestGapMs.toFixed(1) + ' ms \u00b7 ' +
        (p.largestAudioDistance === null ? 'no sound'
          : 'from the sound ' + p.largestAudioDistance.toFixed(2) + ' ticks');
    }, 500);
  }

  let module = null;
  let audio = null;  // { context, node, gain, active, stream, anchor }

  // A device whose main pointer is a finger, or that has no hover and a
  // finger among its pointers, is told to tap, without the keyboard's keys.
  // One with no pointer at all (pointer: none, hover: none) keeps the keys.
  const touchQueries = [window.matchMedia('(pointer: coarse)'),
                        window.matchMedia('(hover: none) and (any-pointer: coarse)')];
  function touchFirst() { return touchQueries.some(function (q) { return q.matches; }); }
  function startWords() { return touchFirst() ? 'tap to start' : 'click to start'; }
  function noteTouch() {
    document.documentElement.classList.toggle('touch', touchFirst());
    if (status.state === 'ready' || status.state === 'ended') startText.textContent = startWords();
  }
  touchQueries.forEach(function (q) { q.addEventListener('change', noteTouch); });
  noteTouch();

  function showStartScreen(text, isError) {
    startText.textContent = text;
    startText.className = isError ? 'error' : '';
    startBox.classList.remove('hidden');
  }

  function fail(text) {
    status.state = 'failed';
    status.error = text;
    showStartScreen(text, true);
  }

  // --- sound -------------------------------------------------------------------------
  // The worklet plays the stream of music the show hands over, in order, and
  // reports now and then which frame of the stream it played at which time of
  // the audio clock; the show's clock follows that. A new stream (a seek)
  // drops what is queued.
  const workletSource = `
class MoonlarkSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.stream = 0; this.queue = []; this.offset = 0; this.played = 0; this.quanta = 0;
    this.port.onmessage = (event) => {
      const m = event.data;
      if (m.restart !== undefined) {
        this.stream = m.restart; this.queue = []; this.offset = 0; this.played = 0; this.quanta = 0;
      } else if (m.stream === this.stream) {
        this.queue.push(m.samples);
      }
    };
  }
  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    const n = left.length, start = this.played;
    let i = 0;
    while (i < n && this.queue.length) {
      const chunk = this.queue[0];
      const take = Math.min(n - i, chunk.length / 2 - this.offset);
      for (let k = 0; k < take; ++k) {
        left[i + k] = chunk[2 * (this.offset + k)];
        right[i + k] = chunk[2 * (this.offset + k) + 1];
      }
      i += take; this.offset += take; this.played += take;
      if (2 * this.offset >= chunk.length) { this.queue.shift(); this.offset = 0; }
    }
    for (; i < n; ++i) { left[i] = 0; right[i] = 0; }
    if (this.quanta++ % 8 === 0) this.port.postMessage({ stream: this.stream, played: start, time: currentTime });
    return true;
  }
}
registerProcessor('moonlark-sound', MoonlarkSound);
`;

  function setAudioState() { status.audioState = audio ? audio.context.state : 'none'; }

  // The status line over the picture: a short message for a few seconds.
  let noticeTimer = null;
  function notice(text, ms) {
    status.notice = text;
    noticeText.textContent = text;
    noticeText.classList.remove('hidden');
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () {
      status.notice = '';
      noticeText.classList.add('hidden');
    }, ms);
  }

  // How long the start waits for the sound output. Where there is none
  // (Firefox on a machine without one), resume() never settles: the show
  // starts anyway, its clock on the wall clock until the output runs.
  const audioStartWaitMs = 300;
  function untilRunning(context) {
    return Promise.race([
      context.resume().then(setAudioState, setAudioState),
      new Promise(function (resolve) { setTimeout(resolve, audioStartWaitMs); }),
    ]).then(setAudioState);
  }

  // Called from the click that starts the show (browsers start sound only
  // after a gesture); settles once the worklet is ready or there is no sound.
  function prepareAudio() {
    if (muted) return Promise.resolve();
    if (audio) return untilRunning(audio.context);
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return Promise.resolve();
    let audioContext;
    try {
      audioContext = new AudioContextClass({ sampleRate: 44100 });
    } catch (e) {
      console.log('moonlark: no audio output (' + e + '); the show runs silently');
      return Promise.resolve();
    }
    const running = untilRunning(audioContext);
    if (!audioContext.audioWorklet) {
      console.log('moonlark: this browser has no audio worklets; the show runs silently');
      audioContext.close();
      return Promise.resolve();
    }
    const url = URL.createObjectURL(new Blob([workletSource], { type: 'application/javascript' }));
    return audioContext.audioWorklet.addModule(url).then(function () {
      URL.revokeObjectURL(url);
      const node = new AudioWorkletNode(audioContext, 'moonlark-sound',
                                        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
      const gain = audioContext.createGain();
      node.connect(gain);
      gain.connect(audioContext.destination);
      audio = { context: audioContext, node: node, gain: gain, active: false, stream: 0, anchor: null };
      node.port.onmessage = function (event) {
        if (event.data.stream === audio.stream) audio.anchor = event.data;
      };
      audioContext.onstatechange = function () {
        setAudioState();
        if (audioContext.state === 'running' && status.state === 'running' && status.notice.startsWith('No sound'))
          notice('Sound output running', 2500);
      };
      applyVolume();
      return running;
    }).then(setAudioState, function (e) {
      console.log('moonlark: no audio output (' + e + '); the show runs silently');
      audio = null;
    });
  }

  // The viewer's volume is the viewer core's (9, 0 and m, as in the window).
  function applyVolume() {
    if (module) {
      status.volume = module._moonlark_viewer_volume();
      status.volumeText = module.UTF8ToString(module._moonlark_viewer_volume_text());
    }
    if (audio) audio.gain.gain.value = status.volume / 100;
    volumeText.textContent = status.volumeText;
  }

  // --- the picture ------------------------------------------------------------------------
  // The canvas holds the frame at whole multiples of 320 and 200 device
  // pixels (nearest neighbour, so every source pixel is the same size), the
  // largest that fit; the browser scales it the rest of the way.
  function fitCanvas() {
    const rect = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const kx = nearest ? 1 : Math.max(1, Math.floor(rect.width * ratio / 320));
    const ky = nearest ? 1 : Math.max(1, Math.floor(rect.height * ratio / 200));
    if (canvas.width !== 320 * kx || canvas.height !== 200 * ky) {
      canvas.width = 320 * kx;
      canvas.height = 200 * ky;
    }
    status.scale = [kx, ky];
    drawScreen();
  }

  function drawScreen() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(frameCanvas, 0, 0, canvas.width, canvas.height);
  }
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);

  // --- the control bar -------------------------------------------------------------------------
  let chapters = [];      // { first, title }
  let showFrames = 1;
  let barTimer = null;
  let barShownAt = 0;
  let lastPointer = 'mouse';

  function showBar(ms) {
    if (status.state !== 'running' || offline) return;
    bar.classList.remove('hidden-bar');
    stage.classList.remove('idle');
    barShownAt = performance.now();
    clearTimeout(barTimer);
    barTimer = setTimeout(hideBar, ms);
  }

  function hideBar() {
    // A finger leaves :hover behind on what it tapped; only a mouse resting
    // on the bar keeps it.
    if ((lastPointer === 'mouse' && bar.matches(':hover')) || dragging) {
      barTimer = setTimeout(hideBar, 500);
      return;
    }
    bar.classList.add('hidden-bar');
    stage.classList.add('idle');
  }

  function buildMarks() {
    track.querySelectorAll('.mark').forEach(function (m) { m.remove(); });
    chapters.forEach(function (c, i) {
      if (i === 0) return;
      const mark = document.createElement('div');
      mark.className = 'mark';
      // Placed as the scrubber maps: its first pixel frame 0, its last the last frame.
      mark.style.left = (100 * c.first / (showFrames - 1)) + '%';
      mark.title = c.title;
      track.appendChild(mark);
    });
  }

  function updateBar() {
    const position = Math.max(0, status.position);
    progress.style.width = (100 * position / (showFrames - 1)) + '%';
    if (module) timeText.textContent = module.UTF8ToString(module._moonlark_format_time(position));
    let c = 0;
    while (c + 1 < chapters.length && chapters[c + 1].first <= position) ++c;
    sceneText.textContent = chapters.length ? chapters[c].title : '';
    // The button changes its icon, never its size.
    playButton.classList.toggle('paused', status.paused);
    playButton.setAttribute('aria-label', status.paused ? 'Play' : 'Pause');
    playButton.title = status.paused ? 'Play (Space)' : 'Pause (Space)';
  }

  // The time of a frame as the address writes it: the viewer core's m:ss.ff,
  // to the nearest hundredth, which reads back as the same frame.
  function addressTime(frame) { return module.UTF8ToString(module._moonlark_format_time(frame)); }

  // The address says where a paused show holds: ?t= the paused frame's time
  // and &paused, so that the address shared opens on the same still; a
  // playing show's address names no moment (the show moves on from it).
  function writeAddress(paused, position) {
    const kept = window.location.search.slice(1).split('&').filter(function (part) {
      const name = part.split('=')[0];
      return part !== '' && name !== 't' && name !== 'paused';
    });
    if (paused) kept.push('t=' + addressTime(Math.max(0, position)), 'paused');
    const query = kept.length ? '?' + kept.join('&') : window.location.pathname;
    if (query + window.location.hash !== window.location.search + window.location.hash) {
      history.replaceState(null, '', query + window.location.hash);
    }
  }

  // --- the viewer's controls -----------------------------------------------------------------
  // The viewer core in the module decides what each key does, as it does for
  // the window; the page only names the keys and carries out what is its own
  // (PageTask in src/app/web/web_main.cpp).
  const PageTask = { fullscreen: 1, volume: 2, wake: 4, screenshot: 8 };
  let viewerWaiters = [];
  let seekStartedAt = null;

  function wakeShow() {
    const waiters = viewerWaiters;
    viewerWaiters = [];
    waiters.forEach(function (resolve) { resolve(); });
  }

  function saveScreenshot(frame) {
    frameCanvas.toBlob(function (blob) {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'moonlark-' + addressTime(frame).replace(/[:.]/g, '-') + '.png';
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
    });
  }

  // A viewer key by its name (src/viewer/viewer_keys.cpp): true if it is one.
  // The ids are asked for once the module loads: while a show runs, ccall
  // would hand back a promise (the show is suspended inside the module).
  const keyIds = {};
  function learnKeyIds() {
    const names = Object.values(keyNames).concat(['WheelUp', 'WheelDown', 'DoubleClick', 'Tap']);
    names.forEach(function (name) {
      keyIds[name] = module.ccall('moonlark_key_id', 'number', ['string'], [name]);
    });
  }
  function viewerPress(name, event) {
    if (status.state !== 'running' || offline) return false;
    if (!keyIds[name]) return false;
    const before = status.position;
    seekStartedAt = performance.now();
    const tasks = module._moonlark_viewer_key(keyIds[name], event && event.shiftKey ? 1 : 0,
                                              event && event.altKey ? 1 : 0, event && event.repeat ? 1 : 0,
                                              performance.now());
    if (tasks & PageTask.volume) applyVolume();
    if (tasks & PageTask.fullscreen) toggleFullscreen();
    if (tasks & PageTask.screenshot) saveScreenshot(before);
    const ms = module._moonlark_viewer_overlay_ms();
    if (ms > 0) showBar(ms);
    wakeShow();
    return true;
  }

  let dragging = false;
  const subColumns = 256;
  function scrubTo(event) {
    if (status.state !== 'running' || offline) return;
    // The pointer's place on the scrubber, mapped by the viewer core as the
    // window maps its timeline's pixel columns; here the columns are
    // 1/subColumns of a CSS pixel, since a finger's position has fractions
    // and one CSS pixel of a phone's scrubber spans some 30 frames.
    const rect = scrubber.getBoundingClientRect();
    const x = Math.floor((event.clientX - rect.left) * subColumns);
    seekStartedAt = performance.now();
    module._moonlark_viewer_seek(module._moonlark_timeline_frame(x, Math.round(rect.width * subColumns)));
    showBar(2000);
    wakeShow();
  }
  function setDragging(on) {
    dragging = on;
    if (module) module._moonlark_viewer_drag(on ? 1 : 0);
    wakeShow();
  }
  scrubber.addEventListener('pointerdown', function (event) {
    setDragging(true);
    scrubber.setPointerCapture(event.pointerId);
    scrubTo(event);
  });
  scrubber.addEventListener('pointermove', function (event) { if (dragging) scrubTo(event); });
  scrubber.addEventListener('pointerup', function () { setDragging(false); });
  scrubber.addEventListener('pointercancel', function () { setDragging(false); });
  // The bar's buttons give up the focus after a click, so Space and Enter
  // stay the viewer's keys rather than pressing the button again.
  playButton.addEventListener('click', function (event) {
    event.stopPropagation();
    playButton.blur();
    viewerPress('Space', null);
  });
  stage.addEventListener('pointermove', function (event) {
    lastPointer = event.pointerType;
    if (event.pointerType === 'mouse') showBar(2000);
  });
  // A touch anywhere shows the bar.
  stage.addEventListener('pointerdown', function (event) {
    lastPointer = event.pointerType;
    if (event.pointerType !== 'mouse') showBar(3000);
  });
  // A tap on the picture (a finger lifted near where it went down, soon) is
  // the viewer core's Tap: pause and resume. A mouse click is no tap (the
  // mouse double-clicks for fullscreen, as in the window).
  const tapSlopPx = 12, tapMs = 500;
  let tapStart = null;
  canvas.addEventListener('pointerdown', function (event) {
    tapStart = event.pointerType === 'mouse' ? null
      : { id: event.pointerId, x: event.clientX, y: event.clientY, at: event.timeStamp };
  });
  canvas.addEventListener('pointerup', function (event) {
    const t = tapStart;
    tapStart = null;
    if (!t || t.id !== event.pointerId || event.timeStamp - t.at > tapMs ||
        Math.hypot(event.clientX - t.x, event.clientY - t.y) > tapSlopPx) return;
    viewerPress('Tap', null);
  });
  canvas.addEventListener('pointercancel', function () { tapStart = null; });

  // --- hooks the module calls ------------------------------------------------------------
  const hooks = {
    moonlarkPresent: function (rgba, frame) {
      image.data.set(rgba);
      frameContext.putImageData(image, 0, 0);
      drawScreen();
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
        if (!bar.classList.contains('hidden-bar')) updateBar();
      }
    },
    moonlarkPaused: function (paused, position) {
      status.paused = paused;
      if (audio) {
        (paused ? audio.context.suspend() : audio.context.resume()).then(setAudioState, setAudioState);
      }
      writeAddress(paused, position);
      updateBar();
    },
    moonlarkWaitViewer: function (timeout) {
      return new Promise(function (resolve) {
        viewerWaiters.push(resolve);
        setTimeout(resolve, timeout);
      });
    },
    moonlarkAudioRestart: function () {
      if (!audio) return;
      audio.stream += 1;
      audio.anchor = null;
      audio.node.port.postMessage({ restart: audio.stream });
    },
    moonlarkAudioPush: function (samples) {
      if (!audio || !audio.active) return;
      const floats = new Float32Array(samples.length);
      for (let i = 0; i < samples.length; ++i) floats[i] = samples[i] / 32768;
      audio.node.port.postMessage({ stream: audio.stream, samples: floats }, [floats.buffer]);
      ++status.audioBuffers;
    },
    // The frame of the current stream heard now: the worklet's latest report
    // carried on to the audio clock's time at the output now (the output's
    // own timestamp where the browser gives one, else the clock less the
    // output's latency); -1 while the context does not run, so the show's
    // clock goes on by the wall clock until the sound is heard again.
    moonlarkAudioPosition: function () {
      if (!audio || !audio.anchor) return -1;
      const c = audio.context;
      if (c.state !== 'running') return -1;
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      const heard = stamp && stamp.performanceTime > 0
        ? stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000
        : c.currentTime - (c.outputLatency || 0) - (c.baseLatency || 0);
      return Math.max(0, audio.anchor.played + (heard - audio.anchor.time) * c.sampleRate);
    },
    moonlarkPacing: function (refreshes, repeats, skips, largestGapMs, largestAudioDistance) {
      const p = status.pacing;
      p.refreshes = refreshes;
      p.repeats = repeats;
      p.skips = skips;
      p.largestGapMs = largestGapMs;
      p.largestAudioDistance = largestAudioDistance < 0 ? null : largestAudioDistance;
    },
    moonlarkAudioRunning: function () { return audio !== null && audio.context.state === 'running'; },
    moonlarkAudioStart: function () { if (audio) audio.active = true; },
    moonlarkAudioStop: function () { if (audio) audio.active = false; },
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
    if (seekStartedAt !== null) {
      status.seekMs = performance.now() - seekStartedAt;
      seekStartedAt = null;
    }
  };

  // --- running the show -------------------------------------------------------------------
  // ?t=: the frame of the show to start at, -1 for none; null if it is not a time.
  function startTime() {
    if (!params.has('t')) return -1;
    const frame = module.ccall('moonlark_time_at', 'number', ['string'], [params.get('t')]);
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
    prepareAudio().then(function () {
      performance.mark('moonlark-sound-ready');
      status.state = 'running';
      status.frames = 0;
      status.ticks = -1;
      status.position = -1;
      status.seekMs = null;
      fitCanvas();
      showBar(2500);
      if (audio && audio.context.state !== 'running') {
        notice('No sound output: the show runs on the wall clock, silent until the sound starts', 6000);
      }
      if (!startPaused) writeAddress(false, 0);
      performance.mark('moonlark-show-called');
      return module.ccall('moonlark_play', 'number', ['string', 'number', 'number', 'number'],
                          [startScene, muted || !audio ? 0 : 1, seekFrame, startPaused ? 1 : 0],
                          { async: true });
    }).then(function (code) {
      status.exitCode = code;
      status.state = 'ended';
      status.paused = false;
      if (audio) audio.context.suspend().then(setAudioState, setAudioState);
      bar.classList.add('hidden-bar');
      stage.classList.remove('idle');
      showStartScreen(startWords(), false);
    }, function (e) { fail('The show stopped: ' + e); });
  }

  function playOffline() {
    const entry = module.ccall('moonlark_scene_entry', 'number', ['string'], [startScene]);
    // Read as the command line reads --from: decimal as written, never hex or exponents of JavaScript's own.
    const frame = params.has('frame')
      ? module.ccall('moonlark_frame_at', 'number', ['string'], [params.get('frame')]) : entry;
    if (frame < entry) {
      fail('?frame= must be a frame number (or a time such as 12.5s, or a scene) from ' + entry +
           ' (the first frame of ' + startScene + ') to the end of the show');
      return;
    }
    startBox.classList.add('hidden');
    status.state = 'running';
    fitCanvas();
    module.ccall('moonlark_play_offline', 'number', ['string', 'number'], [startScene, frame], { async: true })
      .then(function (code) {
        status.exitCode = code;
        status.state = 'done';
      }, function (e) { fail('The show stopped: ' + e); });
  }

  // --- keys and fullscreen ---------------------------------------------------------------------
  // Escape in fullscreen: where the browser locks the key for the page
  // (Chromium), it reaches the show and ends it, as in the window; where it
  // cannot (Firefox has no keyboard lock), Escape only leaves fullscreen,
  // and a second Escape or q ends the show.
  let escapeLocked = false;
  let fullscreenLeftAt = -Infinity;  // when the browser last left fullscreen, ms
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(function () {
        if (navigator.keyboard && navigator.keyboard.lock) {
          navigator.keyboard.lock(['Escape']).then(function () {
            escapeLocked = document.fullscreenElement !== null;
          }, function () {});
        }
      }, function () {});
    }
  }
  document.addEventListener('fullscreenchange', function () {
    if (document.fullscreenElement) return;
    escapeLocked = false;
    fullscreenLeftAt = performance.now();
  });
  // The Escape that leaves an unlocked fullscreen is the browser's: the
  // page leaves fullscreen itself if the key reaches it, and a key that
  // arrives just after the browser left fullscreen on it is not taken as a
  // second press.
  function escapeLeavesFullscreen(event) {
    if (event.key !== 'Escape' || escapeLocked) return false;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
      return true;
    }
    return !event.repeat && performance.now() - fullscreenLeftAt < 150;
  }
  fullscreenButton.addEventListener('click', function (event) {
    event.stopPropagation();
    fullscreenButton.blur();
    toggleFullscreen();
  });

  // The page's names for the viewer's keys, as the core names them
  // (src/viewer/viewer_keys.cpp). Escape and q end the show.
  const keyNames = {
    ' ': 'Space', 'p': 'p', 'P': 'p', 'ArrowLeft': 'Left', 'ArrowRight': 'Right', 'PageUp': 'PageUp',
    'PageDown': 'PageDown', ',': ',', '.': '.', 'Home': 'Home', 'Escape': 'Escape', 'q': 'q', 'Q': 'q',
    'o': 'o', 'O': 'o', 'm': 'm', 'M': 'm', '9': '9', '0': '0', 'f': 'f', 'F': 'f', 's': 's', 'S': 's',
    'Enter': 'Return',
  };

  // Each key acts as it comes, so a press and release between two frames is
  // never lost.
  window.addEventListener('keydown', function (event) {
    if (event.key === 'F11') {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (escapeLeavesFullscreen(event)) {
      event.preventDefault();
      return;
    }
    if (status.state === 'running' && !offline) {
      const name = keyNames[event.key];
      if (name && !event.ctrlKey && !event.metaKey && (!event.altKey || name === 'Return') &&
          viewerPress(name, event)) {
        event.preventDefault();
      }
    } else if ((event.key === 'Enter' || event.key === ' ') && !offline) {
      event.preventDefault();
      play();
    }
  });
  // The wheel seeks and a double-click on the picture switches fullscreen, as
  // in the window.
  stage.addEventListener('wheel', function (event) {
    if (event.deltaY === 0 || bar.contains(event.target)) return;
    if (viewerPress(event.deltaY < 0 ? 'WheelUp' : 'WheelDown', null)) event.preventDefault();
  }, { passive: false });
  canvas.addEventListener('dblclick', function () { viewerPress('DoubleClick', null); });
  startBox.addEventListener('click', play);

  // --- start-up -------------------------------------------------------------------------------
  if (tooLong !== undefined) {
    fail('?' + tooLong + '= is too long (' + params.get(tooLong).length + ' characters; at most ' +
         longestParameter + ').');
    return;
  }
  createMoonlark(hooks).then(function (instance) {
    module = instance;
    if (!module.ccall('moonlark_has_scene', 'number', ['string'], [startScene])) {
      fail('There is no scene "' + startScene + '" to start at.');
      return;
    }
    showFrames = module._moonlark_show_frames();
    const count = module._moonlark_chapter_count();
    for (let i = 0; i < count; ++i) {
      chapters.push({ first: module._moonlark_chapter_first(i),
                      title: module.UTF8ToString(module._moonlark_chapter_title(i)) });
    }
    buildMarks();
    learnKeyIds();
    applyVolume();
    seekFrame = startTime();
    if (seekFrame === null) {
      fail('?t= must be a place in the show: a time such as 1:05, 65.25 or 65.25s, a frame such as %23140 ' +
           '(#140), or a scene such as warp_scene; from 0:00 to ' +
           module.UTF8ToString(module._moonlark_format_time(showFrames - 1)));
      return;
    }
    // The music loads now, while the start screen waits, rather than
    // between the click and the first frame.
    if (!muted) module._moonlark_prepare_music();
    status.state = 'ready';
    if (offline) playOffline();
    else showStartScreen(startWords(), false);
  }, function (e) { fail('The show cannot load: ' + e); });
})();
