// SPDX-License-Identifier: MIT
// The page as one file: the minified index.html with the minified style
// sheet and scripts it names (page.css, page.js, the program's hello-world.js)
// written into it, so that the browser fetches none and nothing waits for them. Its
// Content-Security-Policy then allows each by its hash, and nothing else
// inline:
//   node inline.mjs INDEX_HTML OUTPUT FILE...
// Each FILE is read from the folder of INDEX_HTML's output beside it, by its
// name as the page refers to it.
import { createHash } from 'node:crypto';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [index, output, ...files] = process.argv.slice(2);
if (!index || !output || !files.length) {
  console.error('usage: inline.mjs INDEX_HTML OUTPUT FILE...');
  process.exit(2);
}
const fail = (line) => {
  console.error(`inline.mjs: ${line}`);
  process.exit(1);
};
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

let html = readFileSync(index, 'utf8');
const hashes = { 'script-src': [], 'style-src': [] };
for (const file of files) {
  const name = path.basename(file);
  const text = readFileSync(file, 'utf8').trim();
  let reference, element, directive;
  if (name.endsWith('.css')) {
    reference = `<link rel="stylesheet" href="${name}">`;
    element = `<style>${text}</style>`;
    directive = 'style-src';
  } else if (name.endsWith('.js')) {
    reference = `<script src="${name}"></script>`;
    element = `<script>${text}</script>`;
    directive = 'script-src';
  } else {
    fail(`no way to inline ${file}`);
  }
  // What would end the element early cannot be inside it, nor, in a
  // script, what would make the parser look for its end elsewhere.
  const tag = name.endsWith('.css') ? 'style' : 'script';
  if (text.includes(`</${tag}`)) fail(`${file} holds its own end tag`);
  if (tag == 'script' && text.includes('<!--')) fail(`${file} holds <!--, which would change where it ends`);
  if (html.split(reference).length != 2) fail(`${index} does not refer to ${name} once, as ${reference}`);
  html = html.replace(reference, () => element);
  hashes[directive].push(hash(text));
}
// The policy: each directive that allowed the files as the page's own
// allows the inlined ones by their hashes instead ('self' stays where the
// page still loads files of that kind).
const policy = /(<meta http-equiv="Content-Security-Policy" content=")([^"]*)(">)/;
if (!policy.test(html)) fail(`${index} has no Content-Security-Policy`);
html = html.replace(policy, (_, start, directives, end) => start + directives.split(';').map((entry) => {
  const [directive, ...sources] = entry.trim().split(/\s+/);
  if (!hashes[directive]?.length) return entry.trim();
  const stillFetched = directive == 'script-src' ? /<script src=/.test(html) : /<link rel="stylesheet"/.test(html);
  const kept = sources.filter((source) => source != "'self'" || stillFetched);
  return [directive, ...kept, ...hashes[directive]].join(' ');
}).join('; ') + end);
writeFileSync(`${output}.inlining`, html, 'utf8');
renameSync(`${output}.inlining`, output);
