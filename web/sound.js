// The sound: the audio worklet that plays the music, its start after the click, the volume.
(function () {
  'use strict';
  const M = window.moonlarkPage;
  const status = M.status, muted = M.muted, volumeText = M.volumeText;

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

  function setAudioState() { status.audioState = M.audio ? M.audio.context.state : 'none'; }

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
    if (M.audio) return untilRunning(M.audio.context);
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
      M.audio = { context: audioContext, node: node, gain: gain, active: false, stream: 0, anchor: null };
      node.port.onmessage = function (event) {
        if (event.data.stream === M.audio.stream) M.audio.anchor = event.data;
      };
      audioContext.onstatechange = function () {
        setAudioState();
        if (audioContext.state === 'running' && status.state === 'running' && status.notice.startsWith('No sound'))
          M.notice('Sound output running', 2500);
      };
      applyVolume();
      return running;
    }).then(setAudioState, function (e) {
      console.log('moonlark: no audio output (' + e + '); the show runs silently');
      M.audio = null;
    });
  }

  // The viewer's volume is the viewer core's (9, 0 and m, as in the window).
  function applyVolume() {
    if (M.module) {
      status.volume = M.module._moonlark_viewer_volume();
      status.volumeText = M.module.UTF8ToString(M.module._moonlark_viewer_volume_text());
    }
    if (M.audio) M.audio.gain.gain.value = status.volume / 100;
    volumeText.textContent = status.volumeText;
  }

  M.setAudioState = setAudioState;
  M.prepareAudio = prepareAudio;
  M.applyVolume = applyVolume;
})();
