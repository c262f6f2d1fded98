// Reads an ADIF file with the adif-parser-ts package and writes what it
// sees, one line per field: "header NAME=value", "record N", "NAME=value".
// Values are escaped: backslash, CR and LF as \\, \r, \n.
//   node adif_crosscheck.js NPM_DIR FILE OUT
// The file is read byte for byte (latin1), so the parser counts lengths in
// bytes as ADIF wants; each value is then decoded as UTF-8.
'use strict';
const fs = require('fs');
const path = require('path');
const [npmDir, file, out] = process.argv.slice(2);
const { AdifParser } = require(path.join(npmDir, 'node_modules', 'adif-parser-ts'));

const esc = (s) => s.replace(/\\/g, '\\\\').replace(/\r/g, '\\r').replace(/\n/g, '\\n');
const text = (v) => Buffer.from(v, 'latin1').toString('utf8');

const parsed = AdifParser.parseAdi(fs.readFileSync(file).toString('latin1'));
const lines = [];
for (const [k, v] of Object.entries(parsed.header || {}))
  lines.push('header ' + k.toUpperCase() + '=' + esc(text(v)));
(parsed.records || []).forEach((rec, i) => {
  lines.push('record ' + (i + 1));
  for (const [k, v] of Object.entries(rec)) lines.push(k.toUpperCase() + '=' + esc(text(v)));
});
fs.writeFileSync(out, lines.join('\n') + '\n');
