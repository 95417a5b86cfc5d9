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

  // A picture's bytes, or null when it cannot be had; the program then says which one is
  // missing, in its own box.
  async function fetchPicture(name) {
    try {
      const response = await fetch(name, {cache: 'no-cache'});
      if (!response.ok) {
        fail(`cannot fetch ${name}: the server answered ${response.status} ${response.statusText}`.trim());
        return null;
      }
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      fail(`cannot fetch ${name}: ${error.message}`);
      return null;
    }
  }

  function runProgram(pictures) {
    FS.mkdir(PictureFolder);
    pictures.forEach((bytes, index) => {
      if (bytes) FS.writeFile(`${PictureFolder}/${PictureNames[index]}`, bytes);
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
    say('Loading…');
    const pictures = await Promise.all(PictureNames.map(fetchPicture));
    window.Module = {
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
      onAbort: (what) => fail(`The program stopped: ${what}`),
    };
    const script = document.createElement('script');
    script.src = 'lumiblend.js';
    script.onerror = () => fail('cannot load the program: lumiblend.js could not be fetched');
    document.body.appendChild(script);
  }

  start();
})();
