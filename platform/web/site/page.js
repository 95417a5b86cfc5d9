// The page around the program: it fetches the two pictures the site serves beside it, loads
// the program (lumiblend.js and its wasm), runs its start-up and WinMain on the web screen and
// says in the page whatever keeps it from running, and how it ended. Two BMP files dropped on
// the page, or chosen with its button, take the place of bmp1.bmp and bmp2.bmp while it runs.
'use strict';

(function () {
  const PictureFolder = '/pictures';
  const PictureNames = ['bmp1.bmp', 'bmp2.bmp'];
  const status = document.getElementById('status');
  // The program's last lines on standard error, and the page's own causes, for the failure box;
  // a program that keeps failing to reload its pictures writes a few lines every frame.
  const problems = [];
  const ProblemsKept = 20;

  function note(line) {
    problems.push(line);
    if (problems.length > ProblemsKept) problems.shift();
    console.error(line);
  }

  function say(text, failed) {
    status.textContent = text;
    status.classList.toggle('failed', Boolean(failed));
  }

  function fail(text) {
    note(text);
    say(text, true);
  }

  // A file's bytes, or why they cannot be had.
  async function fetchFile(name) {
    try {
      const response = await fetch(name, {cache: 'no-cache'});
      if (!response.ok) {
        return `cannot fetch ${name}: the server answered ${response.status} ${response.statusText}`.trim();
      }
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      return `cannot fetch ${name}: ${error.message}`;
    }
  }

  let started = false;

  function runProgram(pictures) {
    started = true;
    FS.mkdir(PictureFolder);
    pictures.forEach((bytes, index) => {
      if (typeof bytes !== 'string') FS.writeFile(`${PictureFolder}/${PictureNames[index]}`, bytes);
    });
    FS.chdir(PictureFolder);
    // main's arguments: the program's name alone.
    const name = allocateUTF8('lumiblend');
    const argv = Module._malloc(8);
    HEAP32[argv >> 2] = name;
    HEAP32[(argv >> 2) + 1] = 0;
    // Asynchronous, so that the promise holds main's own result, given when it really returns.
    Module.ccall('main', 'number', ['number', 'number'], [1, argv], {async: true}).then((exitCode) => {
      document.body.dataset.exitCode = String(exitCode);
      say(`Lumiblend has ended, with exit code ${exitCode}.` + (exitCode === 0 ? '' : ' ' + problems.join(' ')),
          exitCode !== 0);
    });
  }

  // Two BMP files become bmp1.bmp and bmp2.bmp, in the order of their names, and the program
  // reloads its pictures as it does after a lost display. The browser must be able to decode
  // each, so that the program is never handed a file it would show as nothing.
  async function takePictures(files) {
    if (!started || document.body.dataset.exitCode !== undefined) {
      say('The pictures can be changed while the program runs.', true);
      return;
    }
    const chosen = Array.from(files).sort((a, b) => a.name.localeCompare(b.name, undefined, {numeric: true}));
    if (chosen.length !== 2) {
      say(`Choose two BMP files, not ${chosen.length}: the first by name becomes bmp1.bmp, the second bmp2.bmp.`,
          true);
      return;
    }
    const contents = [];
    for (const file of chosen) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const decodable = bytes[0] === 0x42 && bytes[1] === 0x4d &&
          await createImageBitmap(new Blob([bytes])).then((bitmap) => (bitmap.close(), true), () => false);
      if (!decodable) {
        say(`${file.name} is not a BMP file this page can show; the pictures stay as they were.`, true);
        return;
      }
      contents.push(bytes);
    }
    contents.forEach((bytes, index) => FS.writeFile(`${PictureFolder}/${PictureNames[index]}`, bytes));
    Module.webScreen.queue(Module.webScreen.EventType.LoseSurfaces);
    const shown = `Showing ${chosen[0].name} and ${chosen[1].name}.`;
    say(shown);
    setTimeout(() => {
      if (status.textContent === shown) say('');
    }, 3000);
  }

  function acceptDroppedPictures() {
    const input = document.getElementById('pictures-input');
    input.addEventListener('change', () => {
      takePictures(input.files);
      input.value = '';
    });
    let depth = 0;
    document.addEventListener('dragenter', (event) => {
      event.preventDefault();
      if (depth++ === 0) document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => {
      if (--depth === 0) document.body.classList.remove('dragging');
    });
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      depth = 0;
      document.body.classList.remove('dragging');
      takePictures(event.dataTransfer.files);
    });
  }

  async function start() {
    if (typeof WebAssembly !== 'object') {
      fail('cannot run the program: this browser has no WebAssembly');
      return;
    }
    say('Loading…');
    const [wasm, ...pictures] = await Promise.all(['lumiblend.wasm', ...PictureNames].map(fetchFile));
    if (typeof wasm === 'string') {
      fail(`cannot load the program: ${wasm}`);
      return;
    }
    // A picture that cannot be had is left out: the program then says it is missing, in its
    // own box, beside this cause.
    pictures.filter((picture) => typeof picture === 'string').forEach(fail);
    window.Module = {
      wasmBinary: wasm,
      problems,
      // The name the program's lines on standard error go under.
      thisProgram: 'lumiblend',
      print: (line) => console.log(line),
      // While the fade runs, a line on standard error is a picture it could not reload: said at
      // once, as nothing else would show it.
      printErr: (line) => (started ? fail(line) : note(line)),
      onRuntimeInitialized: () => {
        if (!problems.length) say('');
        runProgram(pictures);
      },
      // Before the program runs, its wasm could not be fetched or compiled; after, it crashed.
      onAbort: (what) => fail(started ? `Lumiblend stopped: ${what}` : `cannot load the program: ${what}`),
    };
    const script = document.createElement('script');
    script.src = 'lumiblend.js';
    script.onerror = () => fail('cannot load the program: lumiblend.js could not be fetched');
    document.body.appendChild(script);
  }

  acceptDroppedPictures();
  start();
})();
