// The page around the show: the start screen, the canvas, keys, fullscreen
// and the audio callback. The show itself runs in the module (moonlark.js);
// it hands over frames and asks for the clock through the hooks below.
//
// Query: ?start=NAME starts at a scene; ?mute plays silently; ?offline&frame=N
// runs the offline clock (one tick per frame, silent) and shows frame N of the
// show as `moonlark frames` numbers it (N read as `moonlark frames --from`
// reads it: decimal, or 12.5s, 1:05, a scene).
(function () {
  'use strict';

  const params = new URLSearchParams(window.location.search);
  const startScene = params.get('start') || 'title_cards';
  const offline = params.has('offline');
  const muted = params.has('mute') || offline;

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const startBox = document.getElementById('start');
  const startText = document.getElementById('start-text');
  const fullscreenButton = document.getElementById('fullscreen');
  const context = canvas.getContext('2d');
  const image = context.createImageData(320, 200);

  // What the page is doing, for anyone who looks (the browser test does).
  const status = {
    state: 'loading',     // loading, ready, running, ended, done, failed
    frames: 0,            // frames presented by the running show
    shownFrame: -1,       // offline: the frame on the canvas
    ticks: -1,            // the show's clock, as last reported
    audioClock: false,    // the clock follows the audio playback
    music: false,         // music plays
    audioBuffers: 0,      // audio buffers filled with music
    exitCode: null,
    error: null,
  };
  window.moonlark = status;

  let module = null;
  let audio = null;  // { context, node, active }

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

  // --- audio -------------------------------------------------------------------------
  function onAudioProcess(event) {
    const out = event.outputBuffer;
    const left = out.getChannelData(0);
    const right = out.getChannelData(1);
    if (!audio.active || !module) {
      left.fill(0);
      right.fill(0);
      return;
    }
    const n = out.length;
    const pointer = module._moonlark_audio(n, event.playbackTime);
    const samples = new Int16Array(module.HEAPU8.buffer, pointer, 2 * n);
    for (let i = 0; i < n; ++i) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
    ++status.audioBuffers;
  }

  // Called from the click that starts the show: browsers start sound only
  // after a gesture.
  function prepareAudio() {
    if (muted) return;
    if (!audio) {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return;
      try {
        const audioContext = new AudioContextClass({ sampleRate: 44100 });
        const node = audioContext.createScriptProcessor(2048, 0, 2);
        audio = { context: audioContext, node: node, active: false };
        node.onaudioprocess = onAudioProcess;
        node.connect(audioContext.destination);
      } catch (e) {
        console.warn('moonlark: no audio output (' + e + '); the show runs silently');
        audio = null;
        return;
      }
    }
    audio.context.resume();
  }

  // --- hooks the module calls ------------------------------------------------------------
  const hooks = {
    moonlarkPresent: function (rgba, frame) {
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      if (offline) status.shownFrame = frame;
      else status.frames = frame;
    },
    moonlarkState: function (frames, ticks, flags) {
      if (!offline) status.frames = frames;
      status.ticks = ticks;
      status.audioClock = (flags & 1) !== 0;
      status.music = (flags & 2) !== 0;
    },
    moonlarkAudioTime: function () {
      if (!audio) return 0;
      return audio.context.currentTime - (audio.context.outputLatency || 0);
    },
    moonlarkAudioStart: function () { if (audio) audio.active = true; },
    moonlarkAudioStop: function () { if (audio) audio.active = false; },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };

  // --- running the show -------------------------------------------------------------------
  function play() {
    if (status.state !== 'ready' && status.state !== 'ended') return;
    startBox.classList.add('hidden');
    prepareAudio();
    status.state = 'running';
    status.frames = 0;
    status.ticks = -1;
    module.ccall('moonlark_play', 'number', ['string', 'number'], [startScene, muted || !audio ? 0 : 1],
                 { async: true })
      .then(function (code) {
        status.exitCode = code;
        status.state = 'ended';
        if (audio) audio.context.suspend();
        showStartScreen('click to start', false);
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
    module.ccall('moonlark_play_offline', 'number', ['string', 'number'], [startScene, frame], { async: true })
      .then(function (code) {
        status.exitCode = code;
        status.state = 'done';
      }, function (e) { fail('The show stopped: ' + e); });
  }

  // --- keys and fullscreen ---------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(function () {
        // In fullscreen the browser would take Escape for itself; with the
        // key locked it reaches the show (holding it leaves fullscreen).
        if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
      }, function () {});
    }
  }
  fullscreenButton.addEventListener('click', function (event) {
    event.stopPropagation();
    toggleFullscreen();
  });

  // Scan codes (set 1): the show only tells Escape from any other key.
  function scanCode(event) { return event.key === 'Escape' ? 0x01 : 0x39; }
  window.addEventListener('keydown', function (event) {
    if (event.key === 'F11') {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (status.state === 'running' && !offline) {
      if (event.key === 'Escape') event.preventDefault();
      module._moonlark_key(scanCode(event));
    } else if ((event.key === 'Enter' || event.key === ' ') && !offline) {
      play();
    }
  });
  window.addEventListener('keyup', function (event) {
    if (status.state === 'running' && !offline) module._moonlark_key(scanCode(event) | 0x80);
  });
  startBox.addEventListener('click', play);

  // --- start-up -------------------------------------------------------------------------------
  createMoonlark(hooks).then(function (instance) {
    module = instance;
    if (!module.ccall('moonlark_has_scene', 'number', ['string'], [startScene])) {
      fail('There is no scene "' + startScene + '" to start at.');
      return;
    }
    status.state = 'ready';
    if (offline) playOffline();
    else showStartScreen('click to start', false);
  }, function (e) { fail('The show cannot load: ' + e); });
})();
