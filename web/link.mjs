// SPDX-License-Identifier: MIT
// Runs each link of the program for the web (CMake's linker launcher), then
// puts the WebAssembly it made inside the program's .js, which the page
// loads alone: a page opened from a folder (file://) cannot fetch a .wasm,
// and its policy allows no connections anyway.
//   node link.mjs CLOSURE_COMPILER LINK_COMMAND...
// The link runs with EM_CLOSURE_COMPILER naming Closure Compiler, which emcc
// minifies the JavaScript with. The WebAssembly goes in as a string literal
// of one character per byte, its value plus an offset, handed to the runtime
// as Module.wasmBinary. A gzipped download carries it at little more than
// the bytes' own gzipped size, where emcc's base64 (-sSINGLE_FILE) costs a
// quarter more. The offset is the one, of all 256, whose literal gzips
// smallest: it moves the most frequent bytes where a character needs no
// escape and one byte of UTF-8.
import { spawnSync } from 'node:child_process';
import { readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [closureCompiler, ...command] = process.argv.slice(2);
const linked = spawnSync(command[0], command.slice(1), {
  stdio: 'inherit',
  env: { ...process.env, EM_CLOSURE_COMPILER: closureCompiler },
});
if (linked.error) {
  console.error(`link.mjs: cannot run ${command[0]}: ${linked.error.message}`);
  process.exit(1);
}
if (linked.status !== 0) process.exit(linked.status ?? 1);

const output = command[command.indexOf('-o') + 1];
if (!output || !output.endsWith('.js')) {
  console.error(`link.mjs: the link names no .js output (-o): ${command.join(' ')}`);
  process.exit(1);
}
const wasmFile = output.replace(/\.js$/, '.wasm');
const bytes = readFileSync(wasmFile);

const ESCAPES = { 0x00: '\\x00', 0x0a: '\\n', 0x0d: '\\r', 0x22: '\\"', 0x5c: '\\\\' };
const literalOf = (offset) => {
  let literal = '';
  for (const byte of bytes) {
    const code = (byte + offset) & 0xff;
    literal += ESCAPES[code] ?? String.fromCharCode(code);
  }
  return literal;
};
let best = null;
for (let offset = 0; offset < 256; offset++) {
  const literal = literalOf(offset);
  const size = gzipSync(literal, { level: 9 }).length;
  if (!best || size < best.size) best = { offset, literal, size };
}
// Where page.js has made Module, before the runtime reads it.
const decoder = 'var Module=typeof Module!="undefined"?Module:{};' +
  `(function(s){for(var b=new Uint8Array(s.length),i=0;i<s.length;i++)b[i]=s.charCodeAt(i)-${best.offset};` +
  `Module.wasmBinary=b})("${best.literal}");\n`;
writeFileSync(`${output}.embedding`, decoder + readFileSync(output, 'utf8'), 'utf8');
renameSync(`${output}.embedding`, output);
rmSync(wasmFile);
