// Validates one .glb or .gltf file and prints the report's counts on the first line
// ("errors N warnings N infos N hints N"), then one line per error or warning.
// Resources are read only from the file's own folder.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const validator = require('gltf-validator');

const file = process.argv[2];
if (!file) {
  console.error('usage: node validate.mjs FILE.glb|FILE.gltf');
  process.exit(2);
}
const folder = path.resolve(path.dirname(file));

try {
  const bytes = await readFile(file);
  const report = await validator.validateBytes(new Uint8Array(bytes), {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: async (uri) => {
      const target = path.resolve(folder, decodeURIComponent(uri));
      if (path.dirname(target) !== folder) throw new Error(`outside the file's folder: ${uri}`);
      return new Uint8Array(await readFile(target));
    },
  });
  const n = report.issues;
  console.log(`errors ${n.numErrors} warnings ${n.numWarnings} infos ${n.numInfos} hints ${n.numHints}`);
  for (const m of n.messages)
    if (m.severity <= 1) console.log(`${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer ?? ''} ${m.message}`);
} catch (error) {
  console.log(`failed ${error}`);
  process.exit(1);
}
