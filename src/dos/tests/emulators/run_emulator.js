// Runs one DOS session of dosbox_run.py in the WebAssembly DOSBox or
// DOSBox-X of the emulators package, headless in Node, with no X server:
// drive C's files and the configuration in, the files the session wrote
// back out once its batch has written DONE.TXT and said so.
// Usage: node run_emulator.js dosbox|dosbox-x WORK_DIR SECONDS
'use strict';
const fs = require('fs');
const path = require('path');

const [backend, work, seconds] = process.argv.slice(2);
const dist = path.join(__dirname, 'node_modules', 'emulators', 'dist') + '/';
// The package draws into the browser's ImageData; Node has none.
global.ImageData = class {
  constructor(data, width, height) { this.data = data; this.width = width; this.height = height; }
};
require(dist + 'emulators.js');
const emulators = global.emulators;
emulators.pathPrefix = dist;
const start = { 'dosbox': emulators.dosboxNode, 'dosbox-x': emulators.dosboxXNode }[backend];
if (!start) {
  console.error('run_emulator.js: no back end ' + backend);
  process.exit(2);
}

const drive = path.join(work, 'c');
const given = fs.readdirSync(drive);
// Fresh copies: a small Buffer shares an 8 KB pool, which would come in
// whole as the file.
const init = [{ dosboxConf: fs.readFileSync(path.join(work, 'dosbox.conf'), 'utf8'), jsdosConf: { version: '8' } }];
for (const name of given) init.push({ path: name, contents: new Uint8Array(fs.readFileSync(path.join(drive, name))) });

const END_MARK = 'SENTRIK-SESSION-END';  // dosbox_run.py's last line writes it
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Once the session's files are out, a fault of the emulator as it is shut
// down (DOSBox-X's, now and then) changes nothing of the run.
let written = false;
const said = [];  // the console's last lines, for a fault's report
const fault = (error) => {
  console.error('run_emulator.js: ' + (written ? 'after the files were read: ' : '') + (error && error.stack || error) +
                '\nthe console last said:\n' + said.join(''));
  process.exit(written ? 0 : 1);
};
process.on('uncaughtException', fault);
process.on('unhandledRejection', fault);

(async () => {
  const ci = await start.call(emulators, init);
  // The session's last line says so on the console; till then the tree of
  // files is asked for only every few seconds, in case that line is missed.
  let ended = false;
  ci.events().onStdout((text) => {
    if (text.includes(END_MARK)) ended = true;
    said.push(text);
    if (said.length > 12) said.shift();
  });
  const deadline = Date.now() + Number(seconds) * 1000;
  let tree = null;
  for (let polls = 0; ; ++polls) {
    if (ended || polls % 30 === 29) {
      tree = await ci.fsTree();
      if (tree.nodes.some((n) => n.name === 'DONE.TXT')) break;
    }
    if (Date.now() > deadline) {
      console.error('run_emulator.js: the session did not end in ' + seconds + ' s');
      await ci.exit();
      process.exit(124);
    }
    await sleep(100);
  }
  for (const node of tree.nodes) {
    if (node.nodes !== null || node.name === 'DONE.TXT') continue;
    if (given.includes(node.name)) continue;
    fs.writeFileSync(path.join(drive, node.name), await ci.fsReadFile(node.name));
  }
  written = true;
  await ci.exit();
  process.exit(0);
})().catch(fault);
