// The viewer's controls: the picture's scaling, the control bar, the keys, pointer, taps and fullscreen.
(function () {
  'use strict';
  const M = window.moonlarkPage;
  const status = M.status, offline = M.offline, nearest = M.nearest;
  const stage = M.stage, canvas = M.canvas, frameCanvas = M.frameCanvas, screenContext = M.screenContext;
  const bar = M.bar, playButton = M.playButton, scrubber = M.scrubber, track = M.track;
  const progress = M.progress, timeText = M.timeText, sceneText = M.sceneText;
  const fullscreenButton = M.fullscreenButton;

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
    M.chapters.forEach(function (c, i) {
      if (i === 0) return;
      const mark = document.createElement('div');
      mark.className = 'mark';
      // Placed as the scrubber maps: its first pixel frame 0, its last the last frame.
      mark.style.left = (100 * c.first / (M.showFrames - 1)) + '%';
      mark.title = c.title;
      track.appendChild(mark);
    });
  }

  function updateBar() {
    const position = Math.max(0, status.position);
    progress.style.width = (100 * position / (M.showFrames - 1)) + '%';
    if (M.module) timeText.textContent = M.module.UTF8ToString(M.module._moonlark_format_time(position));
    let c = 0;
    while (c + 1 < M.chapters.length && M.chapters[c + 1].first <= position) ++c;
    sceneText.textContent = M.chapters.length ? M.chapters[c].title : '';
    // The button changes its icon, never its size.
    playButton.classList.toggle('paused', status.paused);
    playButton.setAttribute('aria-label', status.paused ? 'Play' : 'Pause');
    playButton.title = status.paused ? 'Play (Space)' : 'Pause (Space)';
  }

  // --- the viewer's controls -----------------------------------------------------------------
  // The viewer core in the module decides what each key does, as it does for
  // the window; the page only names the keys and carries out what is its own
  // (PageTask in src/app/web/web_main.cpp).
  const PageTask = { fullscreen: 1, volume: 2, wake: 4, screenshot: 8 };

  function wakeShow() {
    const waiters = M.viewerWaiters;
    M.viewerWaiters = [];
    waiters.forEach(function (resolve) { resolve(); });
  }

  function download(source, name) {
    source.toBlob(function (blob) {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
    });
  }

  // The frame on screen (with ?blend the newer of the two mixed, whole);
  // with a "how it's made" view over it, the view as seen too
  // (NAME-view.png, as the window's screenshot writes it).
  function saveScreenshot(frame) {
    const name = 'moonlark-' + M.addressTime(frame).replace(/[:.]/g, '-');
    download(M.screenshotCanvas(), name + '.png');
    if (status.view && status.view.width > 0) download(document.getElementById('view'), name + '-view.png');
  }

  // A viewer key by its name (src/viewer/viewer_keys.cpp): true if it is one.
  // The ids are asked for once the module loads: while a show runs, ccall
  // would hand back a promise (the show is suspended inside the module).
  const keyIds = {};
  function learnKeyIds() {
    const names = Object.values(keyNames).concat(['WheelUp', 'WheelDown', 'DoubleClick', 'Tap']);
    names.forEach(function (name) {
      keyIds[name] = M.module.ccall('moonlark_key_id', 'number', ['string'], [name]);
    });
  }
  function viewerPress(name, event) {
    if (status.state !== 'running' || offline) return false;
    if (!keyIds[name]) return false;
    const before = status.position;
    M.seekStartedAt = performance.now();
    // i and I are told apart by the character, as mpv does: I is Shift+i
    // whatever Caps Lock says.
    const shift = name === 'i' ? event !== null && event.key === 'I' : event && event.shiftKey;
    const tasks = M.module._moonlark_viewer_key(keyIds[name], shift ? 1 : 0,
                                              event && event.altKey ? 1 : 0, event && event.repeat ? 1 : 0,
                                              performance.now());
    if (tasks & PageTask.volume) M.applyVolume();
    if (tasks & PageTask.fullscreen) toggleFullscreen();
    if (tasks & PageTask.screenshot) saveScreenshot(before);
    const ms = M.module._moonlark_viewer_overlay_ms();
    if (ms > 0) showBar(ms);
    M.viewAfterPress();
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
    M.seekStartedAt = performance.now();
    M.module._moonlark_viewer_seek(M.module._moonlark_timeline_frame(x, Math.round(rect.width * subColumns)));
    showBar(2000);
    wakeShow();
  }
  function setDragging(on) {
    dragging = on;
    if (M.module) M.module._moonlark_viewer_drag(on ? 1 : 0);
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
  // A tap on the picture (a finger lifted near where it went down, soon, by
  // the viewer core's rule, as in the window) is the viewer core's Tap:
  // pause and resume. A mouse click is no tap (the mouse double-clicks for
  // fullscreen, as in the window).
  let tapStart = null;
  canvas.addEventListener('pointerdown', function (event) {
    tapStart = event.pointerType === 'mouse' ? null
      : { id: event.pointerId, x: event.clientX, y: event.clientY, at: event.timeStamp };
  });
  canvas.addEventListener('pointerup', function (event) {
    const t = tapStart;
    tapStart = null;
    if (!t || t.id !== event.pointerId || !M.module ||
        !M.module._moonlark_is_tap(event.clientX - t.x, event.clientY - t.y, event.timeStamp - t.at)) return;
    viewerPress('Tap', null);
  });
  canvas.addEventListener('pointercancel', function () { tapStart = null; });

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
    'Enter': 'Return', 'i': 'i', 'I': 'i', 'h': 'h', 'H': 'h', '?': '?',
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
      M.play();
    }
  });
  // The wheel seeks and a double-click on the picture switches fullscreen, as
  // in the window.
  stage.addEventListener('wheel', function (event) {
    if (event.deltaY === 0 || bar.contains(event.target)) return;
    if (viewerPress(event.deltaY < 0 ? 'WheelUp' : 'WheelDown', null)) event.preventDefault();
  }, { passive: false });
  canvas.addEventListener('dblclick', function () { viewerPress('DoubleClick', null); });

  M.fitCanvas = fitCanvas;
  M.drawScreen = drawScreen;
  M.showBar = showBar;
  M.buildMarks = buildMarks;
  M.updateBar = updateBar;
  M.wakeShow = wakeShow;
  M.learnKeyIds = learnKeyIds;
  M.viewerPress = viewerPress;
})();
