// The page's parts and its address: the query's parameters, the status, the start screen, the notice.
// The page's scripts, loaded in order by index.html: page.js, sound.js, controls.js, views.js, show.js; they
// share window.moonlarkPage. The show itself runs in the module (moonlark.js); it hands over frames
// and music and asks for the clock through the hooks in show.js.
//
// Query: ?start=NAME starts at a scene; ?t=1:05 (or 65.25 or 65.25s, seconds;
// %23140, frame 140; warp_scene, a scene's start) starts there, and &paused
// holds it there; ?mute plays silently;
// ?stats shows the pacing figures in a line at the top; ?blend (or
// ?blend=on; ?blend=off, the default) mixes the two frames around each
// refresh's time on a display that is no multiple of 70 Hz;
// ?filter=nearest scales with square pixel blocks only (the default, sharp,
// blends the last step); ?view=grid starts with that "how it's made" view
// chosen (views.js); ?offline&frame=N runs the offline clock (one tick per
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
  const tooLong = ['start', 't', 'frame', 'filter', 'view', 'blend'].find(function (name) {
    return params.has(name) && params.get(name).length > longestParameter;
  });
  const startScene = params.get('start') || 'title_cards';
  const offline = params.has('offline');
  const muted = params.has('mute') || offline;
  const startPaused = params.has('paused');
  const nearest = params.get('filter') === 'nearest';
  const showStats = params.has('stats');
  // ?blend: on, also as blend=on or blend=1; blend=off or blend=0 leaves it
  // off; any other value is refused (null here) with the values it takes.
  const blendWords = { '': true, on: true, '1': true, off: false, '0': false };
  const blend = !params.has('blend') ? false
    : Object.prototype.hasOwnProperty.call(blendWords, params.get('blend')) ? blendWords[params.get('blend')] : null;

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
    // ?blend, at the frame on the canvas: asked for; the places in the show
    // of the two frames mixed (older null when it shows whole), the newer
    // one's weight in 256ths (256: whole); the display's refresh rate as the
    // pacing measured it (0 until known) and whether mixing helps there
    // (false on a multiple of 70 Hz).
    blend: { on: blend === true, older: null, newer: null, steps: 256, refreshHz: 0, helps: false },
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
          : 'from the sound ' + p.largestAudioDistance.toFixed(2) + ' ticks') + ' \u00b7 ' + blendText();
    }, 500);
  }


  // The stats line's word on blending: off, mixing (the newer frame's
  // weight), or why a frame shows whole.
  function blendText() {
    const b = status.blend;
    if (!b.on) return 'blend off';
    const hz = b.refreshHz > 0 ? b.refreshHz.toFixed(1) + ' Hz' : 'refresh rate not known yet';
    if (b.older !== null) return 'blend ' + (b.steps / 256).toFixed(2) + ' at ' + hz;
    if (b.refreshHz > 0 && !b.helps) return 'blend: ' + hz + ' is a multiple of 70, whole frames';
    return 'blend on, whole frame (' + hz + ')';
  }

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


  // The time of a frame as the address writes it: the viewer core's m:ss.ff,
  // to the nearest hundredth, which reads back as the same frame.
  function addressTime(frame) { return M.module.UTF8ToString(M.module._moonlark_format_time(frame)); }

  // The address says where a paused show holds: ?t= the paused frame's time
  // and &paused, so that the address shared opens on the same still; a
  // playing show's address names no moment (the show moves on from it).
  // The view chosen (M.chosenView, views.js) is kept as view=NAME, playing
  // or paused, so the moment shared shows what was seen.
  function writeAddress(paused, position) {
    const kept = window.location.search.slice(1).split('&').filter(function (part) {
      const name = part.split('=')[0];
      return part !== '' && name !== 't' && name !== 'paused' && name !== 'view';
    });
    if (M.chosenView) kept.push('view=' + encodeURIComponent(M.chosenView));
    if (paused) kept.push('t=' + addressTime(Math.max(0, position)), 'paused');
    const query = kept.length ? '?' + kept.join('&') : window.location.pathname;
    if (query + window.location.hash !== window.location.search + window.location.hash) {
      history.replaceState(null, '', query + window.location.hash);
    }
  }

  // What a screenshot saves: the frame on the canvas, or, while the canvas
  // shows a mix of two (?blend), the newer of them whole.
  function screenshotCanvas() {
    if (!M.wholeFrame || status.blend.older === null) return frameCanvas;
    const whole = document.createElement('canvas');
    whole.width = 320;
    whole.height = 200;
    const context = whole.getContext('2d');
    const pixels = context.createImageData(320, 200);
    pixels.data.set(M.wholeFrame());
    context.putImageData(pixels, 0, 0);
    return whole;
  }

  // What the other scripts share: the page's parts above, and the module and
  // the sound once they exist.
  const M = window.moonlarkPage = {
    params: params, longestParameter: longestParameter, tooLong: tooLong, startScene: startScene,
    offline: offline, muted: muted, blend: blend, startPaused: startPaused, nearest: nearest, status: status,
    stage: stage, canvas: canvas, frameCanvas: frameCanvas, startBox: startBox, bar: bar,
    playButton: playButton, scrubber: scrubber, track: track, progress: progress, timeText: timeText,
    sceneText: sceneText, volumeText: volumeText, fullscreenButton: fullscreenButton,
    frameContext: frameContext, screenContext: screenContext, image: image,
    module: null,
    audio: null,  // { context, node, gain, active, stream, anchor }
    chapters: [],  // { first, title }
    showFrames: 1,
    viewerWaiters: [],
    wholeFrame: null,  // ?blend: while the canvas shows a mix, a function giving the newer frame (show.js)
    seekStartedAt: null,
    chosenView: '',  // the "how it's made" view chosen ('' plain), as the viewer core has it
    startWords: startWords, showStartScreen: showStartScreen, fail: fail, notice: notice,
    addressTime: addressTime, writeAddress: writeAddress, screenshotCanvas: screenshotCanvas,
  };
})();
