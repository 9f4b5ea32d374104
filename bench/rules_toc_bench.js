// The JavaScript side of bench_rules' table-of-contents match: the same regular
// expression with the "gi" flags over the page bench_rules wrote (already
// decoded). Usage: node bench/rules_toc_bench.js <build>/bench/rules_toc_page.html
'use strict';
const fs = require('fs');

const file = process.argv[2];
if (!file) {
  console.error('usage: node rules_toc_bench.js <decoded page>');
  process.exit(1);
}
const text = fs.readFileSync(file, 'utf8');
const pattern = '<a href="(\\d+)\\.html">(.*?)</a>';

function run() {
  const re = new RegExp(pattern, 'gi');
  const found = [];
  let m;
  while ((m = re.exec(text)) !== null) {
    found.push([m[0], m[1], m[2]]);
    if (m[0].length === 0) re.lastIndex++;
  }
  return found;
}

for (let i = 0; i < 50; i++) run();  // let the engine settle
const rounds = 300;
let count = 0;
const start = process.hrtime.bigint();
const cpuStart = process.cpuUsage();
for (let i = 0; i < rounds; i++) count = run().length;
const ms = Number(process.hrtime.bigint() - start) / 1e6 / rounds;
const cpu = process.cpuUsage(cpuStart);
const cpuMs = (cpu.user + cpu.system) / 1e3 / rounds;
console.log(`node RegExp: ${ms.toFixed(3)} ms wall, ${cpuMs.toFixed(3)} ms CPU per match of the page ` +
            `(${count} matches, ${text.length} UTF-16 units)`);
