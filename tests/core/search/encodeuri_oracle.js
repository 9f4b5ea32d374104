// Reads lines of UTF-8 text as hexadecimal bytes and writes, for each,
// ECMAScript's encodeURI of the text.
const fs = require('fs');
const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n');
lines.pop();
const out = lines.map(h => encodeURI(Buffer.from(h, 'hex').toString('utf8')));
fs.writeFileSync(process.argv[3], out.join('\n') + '\n');
