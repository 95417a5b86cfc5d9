// The page around the program: it fetches the two pictures the site serves beside it, loads
// the program (lumiblend.js and its wasm), runs its start-up and WinMain on the web screen and
// says in the page whatever keeps it from running, and how it ended.
'use strict';

(function () {
  const PictureFolder = '/pictures';
  const PictureNames = ['bmp1.bmp', 'bmp2.bmp'];
  const status = document.getElementById('status');
  // The program's lines on standard error, and the page's own causes, for the failure box.
  const problems = [];

  function say(text, failed) {
    status.textContent = text;
    status.classList.toggle('failed', Boolean(failed));
  }

  function fail(text) {
    problems.push(text);
    console.error(text);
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
      printErr: (line) => {
        problems.push(line);
        console.error(line);
      },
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

  start();
})();
