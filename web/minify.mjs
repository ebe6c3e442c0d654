// SPDX-License-Identifier: MIT
// The page's own files as the browser gets them: without the comments and
// spaces that are there for whoever reads the sources.
//   node minify.mjs CLOSURE_COMPILER SOURCE OUTPUT
// JavaScript goes through Closure Compiler's simple optimisations (names
// that other scripts read, such as Module's fields, stay as they are); a
// style sheet loses its comments and the spaces around its punctuation; an
// HTML or SVG file its comments and indentation.
import { spawnSync } from 'node:child_process';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';

const [closureCompiler, source, output] = process.argv.slice(2);
if (!closureCompiler || !source || !output) {
  console.error('usage: minify.mjs CLOSURE_COMPILER SOURCE OUTPUT');
  process.exit(2);
}
const text = readFileSync(source, 'utf8');
let minified;
if (source.endsWith('.js')) {
  const compiled = spawnSync(closureCompiler, [
    '--compilation_level', 'SIMPLE', '--language_out', 'ECMASCRIPT_2020', '--charset', 'UTF-8',
    '--js', source,
  ], { encoding: 'utf8' });
  if (compiled.error || compiled.status !== 0) {
    console.error(`minify.mjs: Closure Compiler failed on ${source}: ` +
                  (compiled.error?.message ?? compiled.stderr));
    process.exit(1);
  }
  // It warns on standard error even when it succeeds: nothing here may.
  if (compiled.stderr.trim()) {
    console.error(`minify.mjs: Closure Compiler warns on ${source}:\n${compiled.stderr}`);
    process.exit(1);
  }
  minified = compiled.stdout;
} else if (source.endsWith('.css')) {
  minified = text.replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .replace(/\s*([{};,])\s*/g, '$1')
    .replace(/:\s+/g, ':')
    .replace(/;}/g, '}')
    .trim() + '\n';
} else if (source.endsWith('.html') || source.endsWith('.svg')) {
  minified = text.replace(/<!--[\s\S]*?-->/g, '')
    .split('\n').map((line) => line.trim()).filter((line) => line).join('\n') + '\n';
} else {
  console.error(`minify.mjs: no way to minify ${source}`);
  process.exit(2);
}
writeFileSync(`${output}.minifying`, minified, 'utf8');
renameSync(`${output}.minifying`, output);
