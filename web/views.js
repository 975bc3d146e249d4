// The "how it's made" views on the page: the view canvas over the picture, the bar's button, the
// view's name beside the time and the key list that ? and h show. Which view is shown is the viewer
// core's to say (i, Shift+i and the button are its key i, as in the window); the module draws it from
// the frame on the page with the scenes' own routines (src/app/web/web_views.cpp).
(function () {
  'use strict';
  const M = window.moonlarkPage;
  const status = M.status;
  const viewCanvas = document.getElementById('view');
  const viewContext = viewCanvas.getContext('2d');
  const viewButton = document.getElementById('view-button');
  const viewName = document.getElementById('view-name');
  const keysBox = document.getElementById('keys');

  // The largest view drawn, in device pixels: past it the browser scales the
  // canvas. A paused show draws its view once, as sharp as the picture's box
  // allows up to 1280x960 (the module's own limit); a playing one draws one
  // each frame, and at most 640x480 keeps every view within the page's
  // budget on a slow phone (there the patch's grid traces its lines over
  // every 2nd pixel's position, as natively: docs/performance.md has the
  // figures).
  const largest = { paused: [1280, 960], playing: [640, 480] };

  // What the page shows of the views, for anyone who looks (the browser test
  // does): the view chosen and the one shown ('' plain), its caption, the
  // size it is drawn at and the milliseconds the last one took, from the
  // module's start to the canvas's putImageData, with the last few hundred
  // (scripts/web_view_costs.py reads them).
  status.view = { chosen: '', shown: '', caption: '', width: 0, height: 0, drawMs: null, drawTimes: [] };
  const keptTimes = 400;
  let drawnPaused = false;  // the view on the canvas was drawn paused

  function text(pointer) { return M.module.UTF8ToString(pointer); }

  // The 4:3 picture's box in device pixels, capped, its width a multiple of
  // 8 so that the view fills it exactly at an even width and height, a size
  // `moonlark frames --view --size` also draws.
  function viewSize() {
    const rect = M.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const cap = status.paused ? largest.paused : largest.playing;
    const fits = Math.min(rect.width * ratio, rect.height * ratio * 4 / 3, cap[0], cap[1] * 4 / 3);
    const width = Math.max(16, Math.floor(fits / 8) * 8);
    return [width, width * 3 / 4];
  }

  function hideView() {
    viewCanvas.classList.add('hidden');
    status.view.width = status.view.height = 0;
  }

  // The view's name and the button, as the viewer core has them now.
  function noteView() {
    const chosen = text(M.module._moonlark_chosen_view());
    status.view.chosen = chosen;
    status.view.shown = text(M.module._moonlark_view_shown());
    status.view.caption = text(M.module._moonlark_view_caption());
    viewName.textContent = status.view.caption;
    viewButton.setAttribute('aria-pressed', chosen ? 'true' : 'false');
    if (chosen !== M.chosenView) {
      M.chosenView = chosen;
      if (status.state === 'running') M.writeAddress(status.paused, status.position);
    }
    const keys = M.module._moonlark_keys_shown() !== 0;
    keysBox.classList.toggle('hidden', !keys || status.state !== 'running');
    if (keys && !keysBox.textContent) keysBox.textContent = text(M.module._moonlark_key_list());
  }

  // Draws the view shown over the frame on the page, or hides the canvas for
  // the plain picture. The module is waiting inside its frame, so the
  // scene's buffers hold the frame on the page.
  function drawView() {
    if (!M.module || M.offline || status.state !== 'running') {
      hideView();
      return;
    }
    // With no view chosen a frame costs nothing more than the plain one
    // (a key that chooses one comes through afterPress).
    if (!M.chosenView) {
      if (status.view.width) hideView();
      return;
    }
    noteView();
    if (!status.view.shown) {
      hideView();
      return;
    }
    const [width, height] = viewSize();
    const started = performance.now();
    const at = M.module._moonlark_draw_view(width, height);
    if (!at) {
      hideView();
      return;
    }
    if (viewCanvas.width !== width || viewCanvas.height !== height) {
      viewCanvas.width = width;
      viewCanvas.height = height;
    }
    // Put straight from the module's memory, without a copy of its own; the
    // memory may have grown while it drew, so its buffer is taken afresh.
    const pixels = new Uint8ClampedArray(M.module.HEAPU8.buffer, at, width * height * 4);
    viewContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    status.view.drawMs = performance.now() - started;
    status.view.drawTimes.push(status.view.drawMs);
    if (status.view.drawTimes.length > keptTimes) status.view.drawTimes.shift();
    status.view.width = width;
    status.view.height = height;
    drawnPaused = status.paused;
    viewCanvas.classList.remove('hidden');
  }

  // After a viewer key: the view drawn again where i, Shift+i or the
  // button changed it (a seek draws it with its frame), and the key list.
  function afterPress() {
    if (!M.module || status.state !== 'running') return;
    const shown = status.view.shown, chosen = status.view.chosen;
    noteView();
    // A pause draws the view held at the paused size.
    if (status.view.shown !== shown || status.view.chosen !== chosen ||
        (status.view.shown && status.paused !== drawnPaused)) drawView();
  }

  // The show ended: the start screen shows no view and no key list.
  function showEnded() {
    hideView();
    keysBox.classList.add('hidden');
    viewName.textContent = '';
  }

  viewButton.addEventListener('click', function (event) {
    event.stopPropagation();
    viewButton.blur();
    M.viewerPress('i', null);
  });
  window.addEventListener('resize', drawView);
  document.addEventListener('fullscreenchange', drawView);

  M.drawView = drawView;
  M.viewAfterPress = afterPress;
  M.viewShowEnded = showEnded;
  M.viewLargest = largest;
})();
