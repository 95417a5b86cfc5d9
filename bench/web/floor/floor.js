// The least a page does to show a 640x480 picture at every refresh: one putImageData of a frame
// made beforehand, in each animation frame, into a canvas CSS scales. page_bench.py measures the
// program's page beside it; two frames take turns, so that every refresh changes the picture.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const frames = [0, 1].map((turn) => {
    const frame = new ImageData(canvas.width, canvas.height);
    for (let at = 0; at < frame.data.length; at += 4) {
      const x = (at / 4) % canvas.width, y = Math.floor(at / 4 / canvas.width);
      frame.data[at] = (x + turn * 64) & 255;
      frame.data[at + 1] = y & 255;
      frame.data[at + 2] = (x ^ y) & 255;
      frame.data[at + 3] = 255;
    }
    return frame;
  });
  // What page_bench.py reads, as it reads the program's page.
  window.floor = {drawn: 0};
  function draw() {
    context.putImageData(frames[window.floor.drawn++ & 1], 0, 0);
    requestAnimationFrame(draw);
  }
  requestAnimationFrame(draw);
})();
