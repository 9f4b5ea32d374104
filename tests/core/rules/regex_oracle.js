// Runs the cases of regex_oracle_test through ECMAScript's own RegExp.
// Input: one case a line, "p s r" (pattern, subject, replacement), each string
// written as "x" followed by the hex of its UTF-8 bytes.
// Output: one line a case: "err" when the pattern does not compile, else "ok",
// the replaced subject, then for every match its value and groups joined by
// ",", in the same string form (a group that took part in no match is empty).
'use strict';
const fs = require('fs');

const hex = (s) => 'x' + Buffer.from(s, 'utf8').toString('hex');
const unhex = (t) => Buffer.from(t.slice(1), 'hex').toString('utf8');

const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((l) => l.length > 0);
const results = lines.map((line) => {
  const [p, s, r] = line.split(' ').map(unhex);
  let re;
  try {
    re = new RegExp(p, 'gi');
  } catch (e) {
    return 'err';
  }
  const parts = ['ok', hex(s.replace(re, r))];
  for (const m of s.matchAll(re)) parts.push(Array.from(m, (g) => hex(g === undefined ? '' : g)).join(','));
  return parts.join(' ');
});
fs.writeFileSync(process.argv[3], results.join('\n') + '\n');
